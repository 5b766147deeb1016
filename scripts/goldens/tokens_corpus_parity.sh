#!/usr/bin/env bash
# Compares `hcltool tokens` with the oracle's `tokens` on every corpus file and
# prints the files that differ plus a summary line "tokens parity: S/N".
# Usage: tokens_corpus_parity.sh [HCLTOOL] [CORPUS_DIR]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
hcltool=${1:-$here/build/tools/hcltool/hcltool}
corpus=${2:-$here/../shared/corpus/hcl}
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }
[ -x "$hcltool" ] || { echo "hcltool not found at $hcltool" >&2; exit 2; }
[ -d "$corpus" ] || { echo "corpus not found at $corpus" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
total=0
same=0
while IFS=$'\t' read -r rel _; do
  f="$corpus/$rel"
  total=$((total + 1))
  timeout 20 "$oracle" tokens "$f" >"$tmp/want" 2>/dev/null
  timeout 20 "$hcltool" tokens "$f" >"$tmp/got" 2>/dev/null
  if cmp -s "$tmp/want" "$tmp/got"; then
    same=$((same + 1))
  else
    echo "DIFF $rel"
  fi
done < <(tail -n +2 "$corpus/MANIFEST.tsv")
echo "tokens parity: $same/$total"
