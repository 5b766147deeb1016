#!/usr/bin/env bash
# Regenerates tests/golden/tokens/*.tokens.json from the *.hcl inputs there,
# using the HCL oracle's `tokens` output (the lexer tests compare against it).
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }
dir=$here/tests/golden/tokens
n=0
for f in "$dir"/*.hcl; do
  timeout 20 "$oracle" tokens "$f" >"${f%.hcl}.tokens.json"
  n=$((n + 1))
done
echo "regenerated $n token goldens in $dir"
