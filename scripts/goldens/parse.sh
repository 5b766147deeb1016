#!/usr/bin/env bash
# Parse goldens from the HCL oracle:
#   tests/golden/parse/cases/NAME.hcl      hand-written inputs -> NAME.parse.json
#   tests/golden/parse/corpus/FILES.txt    a representative subset of ../shared/corpus/hcl
#                                          -> corpus/<path with / as @>.parse.json
# The whole corpus is too large to keep as goldens; parse_corpus_parity.sh
# compares every corpus file against the oracle directly.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
corpus=${CORPUS:-$here/../shared/corpus/hcl}
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }

n=0
for f in "$here"/tests/golden/parse/cases/*.hcl; do
  timeout 30 "$oracle" parse "$f" >"${f%.hcl}.parse.json"
  n=$((n + 1))
done
echo "cases: $n goldens"

if [ -d "$corpus" ]; then
  dir=$here/tests/golden/parse/corpus
  rm -f "$dir"/*.parse.json
  m=0
  while read -r rel; do
    [ -n "$rel" ] || continue
    timeout 30 "$oracle" parse "$corpus/$rel" >"$dir/${rel//\//@}.parse.json"
    m=$((m + 1))
  done <"$dir/FILES.txt"
  echo "corpus subset: $m goldens"
else
  echo "corpus not found at $corpus; corpus goldens left as they are" >&2
fi
