#!/usr/bin/env bash
# Parse throughput of ours against the HCL oracle on the same files, measured
# alternately (oracle, ours, oracle, ours, ...) so that machine load affects
# both alike. Prints each run and the ratio of the median MB/s figures.
# Usage: bench/parse_vs_oracle.sh [-o parse|lex] [-n ITERATIONS] [-r ROUNDS] [FILE...]
#   default files: every file of ../shared/corpus/hcl (MANIFEST.tsv)
#   THROUGHPUT=path/to/syntax_throughput, HCL_ORACLE=path/to/hcl-oracle
# `-o lex` times our lexer instead of our parser (the oracle always parses).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
ours=${THROUGHPUT:-}
if [ -z "$ours" ]; then
  for d in "$here"/build*/bench/hcl_syntax; do
    [ -x "$d/syntax_throughput" ] && { ours=$d/syntax_throughput; break; }
  done
fi
op=parse
iterations=3
rounds=3
while getopts "o:n:r:" opt; do
  case $opt in
    o) op=$OPTARG ;;
    n) iterations=$OPTARG ;;
    r) rounds=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }
[ -n "$ours" ] && [ -x "$ours" ] || { echo "syntax_throughput not found (build it or set THROUGHPUT)" >&2; exit 2; }

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  corpus=$here/../shared/corpus/hcl
  [ -f "$corpus/MANIFEST.tsv" ] || { echo "no files given and no corpus at $corpus" >&2; exit 2; }
  while IFS=$'\t' read -r rel _; do files+=("$corpus/$rel"); done < <(tail -n +2 "$corpus/MANIFEST.tsv")
fi

mbps() { sed -n 's/.*"mb_per_s":\([0-9.]*\).*/\1/p'; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

theirs_all=()
ours_all=()
for ((r = 1; r <= rounds; r++)); do
  t=$("$oracle" bench parse "$iterations" "${files[@]}")
  o=$("$ours" "$op" "$iterations" "${files[@]}")
  echo "round $r oracle: $t"
  echo "round $r ours:   $o"
  theirs_all+=("$(echo "$t" | mbps)")
  ours_all+=("$(echo "$o" | mbps)")
done
tm=$(printf '%s\n' "${theirs_all[@]}" | median)
om=$(printf '%s\n' "${ours_all[@]}" | median)
awk -v t="$tm" -v o="$om" -v op="$op" 'BEGIN {
  printf "median MB/s: oracle parse %.3f, ours %s %.3f, ratio %.1fx\n", t, op, o, (t > 0 ? o / t : 0) }'
