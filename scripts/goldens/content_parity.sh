#!/usr/bin/env bash
# Body-reading parity over generated cases (content_inputs.py: mutated corpus
# snippets with schemas derived from them): each case is read by the oracle and
# by hcltool with `content`, `content --partial` and `decodeattrs` (one type of
# tests/golden/decodeattrs/TYPES.txt per case); prints the counts and keeps the
# differing cases in OUT_DIR.
# Usage: scripts/goldens/content_parity.sh [BUILD_DIR] [COUNT] [SEED] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
count=${2:-2000}
seed=${3:-20261218}
keep=${4:-/tmp/content_parity_diffs}
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
corpus=${CORPUS:-$root/../shared/corpus/hcl}
ours=$build/tools/hcltool/hcltool
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 "$root/scripts/goldens/content_inputs.py" "$corpus" "$tmp" "$count" "$seed"
python3 - "$oracle" "$ours" "$tmp" "$keep" "$root/tests/golden/decodeattrs" <<'PY'
import concurrent.futures, pathlib, random, shutil, subprocess, sys
oracle, ours, d, keep, da = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3]), pathlib.Path(sys.argv[4]), pathlib.Path(sys.argv[5])
types = [t for t in (da / "TYPES.txt").read_text().splitlines() if t.strip()]
shutil.rmtree(keep, ignore_errors=True)
keep.mkdir(parents=True)

def run(tool, args):
    try:
        r = subprocess.run([tool] + args, capture_output=True, timeout=60)
        return r.returncode, r.stdout
    except subprocess.TimeoutExpired:
        return "timeout", b""

def check(case):
    src, schema = str(case), str(case.with_suffix(".schema.json"))
    ty = types[hash(case.stem) % len(types)]
    runs = {
        "content": ["content", "--schema", schema, src],
        "partial": ["content", "--partial", "--schema", schema, src],
        "decodeattrs": ["decodeattrs", "--type", ty, "--vars", str(da / "vars.json"), src],
    }
    out = {}
    for kind, args in runs.items():
        a, b = run(oracle, args), run(ours, args)
        # Until hcltool evaluates with the whole function library, a call of a
        # function outside its test set differs for that reason alone (the
        # call, or the "Did you mean" hint drawn from the table).
        if a != b and b"Call to unknown function" in a[1] + b[1]:
            out[kind] = "function table"
            continue
        # The reference converts object attributes in Go map order, so which
        # failing attribute it names varies from run to run.
        if a != b and any(run(oracle, args) != a for _ in range(4)):
            out[kind] = "oracle varies"
            continue
        out[kind] = "identical" if a == b else "different"
        if a != b:
            (keep / f"{case.stem}.{kind}.oracle").write_bytes(a[1])
            (keep / f"{case.stem}.{kind}.ours").write_bytes(b[1])
            shutil.copy(src, keep / case.name)
            shutil.copy(schema, keep / pathlib.Path(schema).name)
            (keep / f"{case.stem}.{kind}.args").write_text(" ".join(args[:-1]))
    return out

cases = sorted(d.glob("case_*.hcl"))
verdicts = ("identical", "different", "function table", "oracle varies")
totals = {k: dict.fromkeys(verdicts, 0) for k in ("content", "partial", "decodeattrs")}
with concurrent.futures.ThreadPoolExecutor(4) as pool:
    for res in pool.map(check, cases):
        for k, verdict in res.items():
            totals[k][verdict] += 1
for k, t in totals.items():
    print(f"{k}: {t['identical']} identical, {t['different']} different, "
          f"{t['function table']} differing by a function outside hcltool's test set, "
          f"{t['oracle varies']} where the oracle's own output varies")
print(f"differing cases kept in {keep}")
PY
