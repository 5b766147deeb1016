#!/usr/bin/env bash
# JSON parser parity: generated and mutated JSON-syntax inputs
# (parsejson_inputs.py, COUNT of them from SEED) parsed by the oracle and by
# `hcltool parsejson`; prints the differing inputs (kept in OUT_DIR) and the counts.
# Differences in inputs that are not valid UTF-8 are counted apart: inside a
# string the reference's grapheme segmentation groups some invalid bytes (a
# lone 0xEC or 0xED with the two bytes after it, even a quote) where ours
# counts each stray byte as a column, so columns after such a string differ.
# Usage: scripts/goldens/parsejson_parity.sh [BUILD_DIR] [COUNT] [SEED] [OUT_DIR]
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
count=${2:-3000}
seed=${3:-20261217}
keep=${4:-}
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
ours=$build/tools/hcltool/hcltool
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 "$root/scripts/goldens/parsejson_inputs.py" "$tmp/in" "$count" "$seed" >/dev/null
same=0 differ=0 differ_bad_utf8=0 skipped=0
for f in "$tmp"/in/*.json; do
  if ! timeout 30 "$oracle" parsejson "$f" >"$tmp/want" 2>/dev/null; then
    skipped=$((skipped + 1)); continue
  fi
  "$ours" parsejson "$f" >"$tmp/got" 2>&1
  if cmp -s "$tmp/want" "$tmp/got"; then
    same=$((same + 1))
  else
    if iconv -f UTF-8 -t UTF-8 "$f" >/dev/null 2>&1; then
      differ=$((differ + 1)); echo "differs: ${f##*/}"
    else
      differ_bad_utf8=$((differ_bad_utf8 + 1)); echo "differs (invalid UTF-8): ${f##*/}"
    fi
    if [ -n "$keep" ]; then mkdir -p "$keep"; cp "$f" "$keep/"; fi
  fi
done
echo "parsejson: $same identical, $differ different, $differ_bad_utf8 different with invalid UTF-8, $skipped where the oracle failed"
