#!/usr/bin/env bash
# Diagnostic text goldens in tests/golden/diagtext/: hand-written NAME.hcl
# inputs and the oracle's `diagtext` output for each at several widths, as
# NAME.wWIDTH.json. Optional companions of an input:
#   NAME.filename     the --filename to parse it under (default test.hcl)
#   NAME.schema.json  a schema to read the body with (--schema)
# Inputs on which the oracle fails get no golden; they are listed on stderr.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
dir=$here/tests/golden/diagtext
widths="0 12 40"
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }

rm -f "$dir"/*.w*.json
n=0
for f in "$dir"/*.hcl; do
  base=${f%.hcl}
  args=()
  [ -f "$base.filename" ] && args+=(--filename "$(cat "$base.filename")")
  [ -f "$base.schema.json" ] && args+=(--schema "$base.schema.json")
  for w in $widths; do
    out=$base.w$w.json
    if timeout 30 "$oracle" diagtext --width "$w" "${args[@]}" "$f" >"$out.tmp" 2>/dev/null; then
      mv "$out.tmp" "$out"
      n=$((n + 1))
    else
      rm -f "$out.tmp"
      echo "oracle failed on ${f##*/} at width $w; no golden" >&2
    fi
  done
done
echo "wrote $n diagtext goldens in $dir"
