#!/usr/bin/env bash
# JSON body-reading and expression goldens from the HCL oracle:
#   tests/golden/json_content/NAME.json + NAME.schema
#       -> NAME.content.json (content) and NAME.partial.json (content --partial)
#   tests/golden/json_decodeattrs/NAME.json + NAME.type (+ vars.json)
#       -> NAME.decodeattrs.json
# Ranges carry the file name NAME.json, which selects the JSON syntax.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }

n=0
dir=$here/tests/golden/json_content
for f in "$dir"/*.json; do
  case $f in *.content.json | *.partial.json) continue ;; esac
  name=$(basename "$f")
  base=${f%.json}
  timeout 30 "$oracle" content --schema "$base.schema" --filename "$name" "$f" >"$base.content.json"
  timeout 30 "$oracle" content --schema "$base.schema" --partial --filename "$name" "$f" >"$base.partial.json"
  n=$((n + 2))
done
dir=$here/tests/golden/json_decodeattrs
for f in "$dir"/*.json; do
  case $f in *.decodeattrs.json | */vars.json) continue ;; esac
  name=$(basename "$f")
  base=${f%.json}
  timeout 30 "$oracle" decodeattrs --type "$(cat "$base.type")" --vars "$dir/vars.json" \
    --filename "$name" "$f" >"$base.decodeattrs.json"
  n=$((n + 1))
done
echo "wrote $n JSON body and expression goldens"
