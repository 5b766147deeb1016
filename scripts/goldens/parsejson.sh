#!/usr/bin/env bash
# JSON parser goldens from the HCL oracle, in tests/golden/parsejson/:
#   cases/NAME.json       hand-written inputs           -> cases/NAME.parsejson.json
#   generated/NAME.json   generated and mutated inputs  -> generated/NAME.parsejson.json
#   parsejson.sh              regenerate every golden from the inputs
#   parsejson.sh --inputs     first recreate generated/ (parsejson_inputs.py, fixed
#                             seed; inputs that are not valid UTF-8 are left out,
#                             see parsejson_parity.sh for why)
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
dir=$here/tests/golden/parsejson
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }

if [ "${1:-}" = "--inputs" ]; then
  rm -rf "$dir/generated"
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  python3 "$here/scripts/goldens/parsejson_inputs.py" "$tmp" 80 4242 >/dev/null
  mkdir -p "$dir/generated"
  for f in "$tmp"/gen_*.json; do
    iconv -f UTF-8 -t UTF-8 "$f" >/dev/null 2>&1 && cp "$f" "$dir/generated/"
  done
fi

n=0
for f in "$dir"/cases/*.json "$dir"/generated/*.json; do
  case $f in *.parsejson.json) continue ;; esac
  [ -e "$f" ] || continue
  timeout 30 "$oracle" parsejson "$f" >"${f%.json}.parsejson.json"
  n=$((n + 1))
done
echo "wrote $n parsejson goldens in $dir"
