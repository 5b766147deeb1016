#!/usr/bin/env bash
# Compares `hcltool parse` with `hcl-oracle parse` on every file of the corpus
# (../shared/corpus/hcl) and prints the counts and the files that differ.
#   parse_corpus_parity.sh [HCLTOOL]     default: build/tools/hcltool/hcltool
# Exit status 0 when every file is byte-identical, 1 otherwise, 2 when a tool
# or the corpus is missing.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
hcltool=${1:-$here/build/tools/hcltool/hcltool}
corpus=${CORPUS:-$here/../shared/corpus/hcl}
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }
[ -x "$hcltool" ] || { echo "hcltool not found at $hcltool" >&2; exit 2; }
[ -d "$corpus" ] || { echo "corpus not found at $corpus (set CORPUS)" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tail -n +2 "$corpus/MANIFEST.tsv" | cut -f1 >"$tmp/files"
export oracle hcltool corpus tmp
# Both tools run on every file, several files at a time.
xargs -P "$(nproc)" -I{} sh -c '
  n=$(printf %s "{}" | tr / @)
  timeout 60 "$oracle" parse "$corpus/{}" >"$tmp/$n.want" 2>/dev/null || true
  timeout 60 "$hcltool" parse "$corpus/{}" >"$tmp/$n.got" 2>/dev/null || true
  cmp -s "$tmp/$n.want" "$tmp/$n.got" || echo "{}" >>"$tmp/differ.$$"
' <"$tmp/files"
total=$(wc -l <"$tmp/files")
cat "$tmp"/differ.* 2>/dev/null | sort >"$tmp/differ" || true
differ=$(wc -l <"$tmp/differ")
echo "parse parity: $((total - differ)) of $total files identical, $differ differ"
sed 's/^/  differs: /' "$tmp/differ"
[ "$differ" -eq 0 ]
