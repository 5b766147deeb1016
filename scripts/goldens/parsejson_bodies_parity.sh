#!/usr/bin/env bash
# JSON body-reading parity: generated and mutated JSON-syntax inputs
# (parsejson_inputs.py) read against parsejson_bodies_schema.json (content and
# content --partial) and as attributes evaluated with the golden variables
# (decodeattrs, dynamic type), by the oracle and by the test-side writer
# build/tests/hcl/json/json_documents; prints the differing inputs and the counts.
# Usage: scripts/goldens/parsejson_bodies_parity.sh [BUILD_DIR] [COUNT] [SEED] [OUT_DIR]
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
count=${2:-2000}
seed=${3:-31}
keep=${4:-}
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
ours=$build/tests/hcl/json/json_documents
schema=$root/scripts/goldens/parsejson_bodies_schema.json
vars=$root/tests/golden/json_decodeattrs/vars.json
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 "$root/scripts/goldens/parsejson_inputs.py" "$tmp/in" "$count" "$seed" >/dev/null
declare -A same differ skipped
for kind in content partial decodeattrs; do same[$kind]=0; differ[$kind]=0; skipped[$kind]=0; done
for f in "$tmp"/in/*.json; do
  iconv -f UTF-8 -t UTF-8 "$f" >/dev/null 2>&1 || continue  # see parsejson_parity.sh
  name=in.json
  for kind in content partial decodeattrs; do
    case $kind in
      content) timeout 30 "$oracle" content --schema "$schema" --filename $name "$f" >"$tmp/want" 2>/dev/null
               status=$?
               "$ours" content "$schema" full $name "$f" >"$tmp/got" 2>&1 ;;
      partial) timeout 30 "$oracle" content --schema "$schema" --partial --filename $name "$f" >"$tmp/want" 2>/dev/null
               status=$?
               "$ours" content "$schema" partial $name "$f" >"$tmp/got" 2>&1 ;;
      decodeattrs) timeout 30 "$oracle" decodeattrs --type '"dynamic"' --vars "$vars" --filename $name "$f" >"$tmp/want" 2>/dev/null
                   status=$?
                   "$ours" decodeattrs '"dynamic"' "$vars" $name "$f" >"$tmp/got" 2>&1 ;;
    esac
    # The oracle spells out every digit of numbers like 1e-147483650 and
    # times out on them; such inputs are counted apart.
    if [ $status -ne 0 ]; then
      skipped[$kind]=$((skipped[$kind] + 1))
    elif cmp -s "$tmp/want" "$tmp/got"; then
      same[$kind]=$((same[$kind] + 1))
    else
      differ[$kind]=$((differ[$kind] + 1)); echo "$kind differs: ${f##*/}"
      if [ -n "$keep" ]; then mkdir -p "$keep"; cp "$f" "$keep/"; fi
    fi
  done
done
for kind in content partial decodeattrs; do
  echo "$kind: ${same[$kind]} identical, ${differ[$kind]} different, ${skipped[$kind]} where the oracle failed"
done
