#!/usr/bin/env bash
# Content goldens from the HCL oracle (bodies read against schemas):
#   tests/golden/content/cases/NAME.hcl   hand-written inputs, each read against every
#                                         schema of schemas/ in both modes -> cases/NAME.golden
#   tests/golden/content/corpus/FILES.txt "PATH SCHEMA" lines naming a sample of
#                                         ../shared/corpus/hcl -> corpus/<path with / as @, "spec" as "conf">.golden
# A .golden file holds, per reading, a line "=== SCHEMA MODE" (MODE is content or
# partial) followed by the oracle's output line.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
corpus=${CORPUS:-$here/../shared/corpus/hcl}
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }

python3 - "$oracle" "$here/tests/golden/content" "$corpus" <<'PY'
import pathlib, subprocess, sys
oracle, d, corpus = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
schemas = sorted((d / "schemas").glob("*.json"))

def golden(src, pairs):
    chunks = []
    for schema, mode in pairs:
        args = [oracle, "content", "--schema", str(schema)] + (["--partial"] if mode == "partial" else [])
        r = subprocess.run(args + [str(src)], capture_output=True, timeout=60)
        if r.returncode != 0:
            sys.exit(f"{src}: oracle exit {r.returncode}: {r.stderr.decode()}")
        chunks.append(f"=== {schema.stem} {mode}\n" + r.stdout.decode())
    return "".join(chunks)

n = 0
for case in sorted((d / "cases").glob("*.hcl")):
    pairs = [(s, m) for s in schemas for m in ("content", "partial")]
    case.with_suffix(".golden").write_text(golden(case, pairs), encoding="utf-8")
    n += 1
print(f"cases: {n} inputs x {len(schemas)} schemas x 2 modes")

if corpus.is_dir():
    out = d / "corpus"
    for old in out.glob("*.golden"):
        old.unlink()
    m = 0
    for line in (out / "FILES.txt").read_text(encoding="utf-8").splitlines():
        if not line.strip():
            continue
        rel, schema = line.split()
        pairs = [(d / "schemas" / (schema + ".json"), mode) for mode in ("content", "partial")]
        (out / (rel.replace("/", "@").replace("spec", "conf") + ".golden")).write_text(golden(corpus / rel, pairs), encoding="utf-8")
        m += 1
    print(f"corpus sample: {m} files")
else:
    print(f"corpus not found at {corpus}; corpus goldens left as they are", file=sys.stderr)
PY
