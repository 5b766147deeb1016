#!/usr/bin/env bash
# Broken-input parse goldens in tests/golden/parse_broken/: NAME.hcl inputs and
# the oracle's `parse` output next to each as NAME.parse.json.
#   parse_broken.sh            regenerate every NAME.parse.json from the inputs
#   parse_broken.sh --inputs   first recreate the inputs (deterministically, from
#                              the corpus in ../shared plus hand-written cases)
# Inputs on which the oracle itself fails (exit status not 0) get no golden; they
# are listed on stderr.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
dir=$here/tests/golden/parse_broken
corpus=${CORPUS:-$here/../shared/corpus/hcl}
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }

if [ "${1:-}" = "--inputs" ]; then
  [ -d "$corpus" ] || { echo "corpus not found at $corpus (set CORPUS)" >&2; exit 2; }
  rm -f "$dir"/*.hcl "$dir"/*.parse.json
  python3 "$here/scripts/goldens/parse_broken_inputs.py" "$corpus" "$dir"
fi

n=0
for f in "$dir"/*.hcl; do
  out=${f%.hcl}.parse.json
  if timeout 30 "$oracle" parse "$f" >"$out.tmp" 2>/dev/null; then
    mv "$out.tmp" "$out"
    n=$((n + 1))
  else
    rm -f "$out.tmp" "$out"
    echo "oracle failed on ${f##*/}; no golden" >&2
  fi
done
echo "wrote $n parse goldens in $dir"
