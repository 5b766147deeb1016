#!/usr/bin/env bash
# Decodeattrs goldens from the HCL oracle (attributes read, evaluated and converted):
#   tests/golden/decodeattrs/cases/NAME.hcl  inputs, each decoded into every type of
#                                            TYPES.txt with vars.json -> cases/NAME.golden
# A .golden file holds, per type, a line "=== TYPE_JSON" followed by the oracle's output line.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }

python3 - "$oracle" "$here/tests/golden/decodeattrs" <<'PY'
import pathlib, subprocess, sys
oracle, d = sys.argv[1], pathlib.Path(sys.argv[2])
types = [t for t in (d / "TYPES.txt").read_text(encoding="utf-8").splitlines() if t.strip()]
n = 0
for case in sorted((d / "cases").glob("*.hcl")):
    chunks = []
    for t in types:
        r = subprocess.run([oracle, "decodeattrs", "--type", t, "--vars", str(d / "vars.json"), str(case)],
                           capture_output=True, timeout=60)
        if r.returncode != 0:
            sys.exit(f"{case}: oracle exit {r.returncode}: {r.stderr.decode()}")
        chunks.append(f"=== {t}\n" + r.stdout.decode())
    case.with_suffix(".golden").write_text("".join(chunks), encoding="utf-8")
    n += 1
print(f"cases: {n} inputs x {len(types)} types")
PY
