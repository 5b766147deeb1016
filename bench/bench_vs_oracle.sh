#!/usr/bin/env bash
# Throughput of ours against the HCL oracle on the same files, measured
# alternately (oracle, ours, oracle, ours, ...) so that machine load affects
# both alike, through the `bench` subcommand both tools share. Prints each run
# and the ratio of the median MB/s figures.
# Usage: bench/bench_vs_oracle.sh [-o parse|fmt|eval] [-n ITERATIONS] [-r ROUNDS] [-v VARS.json] [FILE...]
#   default files: for eval, bench/eval_inputs/*.hcl with its vars.json;
#   otherwise every file of ../shared/corpus/hcl (MANIFEST.tsv)
#   HCLTOOL=path/to/hcltool, HCL_ORACLE=path/to/hcl-oracle
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
ours=${HCLTOOL:-}
if [ -z "$ours" ]; then
  # The default build first: build-asan and the like sort before it.
  for d in "$here"/build "$here"/build*; do
    [ -x "$d/tools/hcltool/hcltool" ] && { ours=$d/tools/hcltool/hcltool; break; }
  done
fi
op=eval
iterations=
rounds=3
vars=$here/bench/eval_inputs/vars.json
while getopts "o:n:r:v:" opt; do
  case $opt in
    o) op=$OPTARG ;;
    n) iterations=$OPTARG ;;
    r) rounds=$OPTARG ;;
    v) vars=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
case $op in parse | fmt | eval) ;; *) echo "unknown op $op" >&2; exit 2 ;; esac
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }
[ -n "$ours" ] && [ -x "$ours" ] || { echo "hcltool not found (build it or set HCLTOOL)" >&2; exit 2; }

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  if [ "$op" = eval ]; then
    files=("$here"/bench/eval_inputs/*.hcl)
  else
    corpus=${CORPUS:-$here/../shared/corpus/hcl}
    [ -f "$corpus/MANIFEST.tsv" ] || { echo "no files given and no corpus at $corpus" >&2; exit 2; }
    while IFS=$'\t' read -r rel _; do files+=("$corpus/$rel"); done < <(tail -n +2 "$corpus/MANIFEST.tsv")
  fi
fi
[ -n "$iterations" ] || { [ "$op" = eval ] && iterations=500 || iterations=3; }
args=("$op" "$iterations")
[ "$op" = eval ] && args+=("$vars")

echo "oracle: $oracle"
echo "ours:   $ours"

mbps() { sed -n 's/.*"mb_per_s":\([0-9.]*\).*/\1/p'; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

theirs_all=()
ours_all=()
for ((r = 1; r <= rounds; r++)); do
  t=$("$oracle" bench "${args[@]}" "${files[@]}")
  o=$("$ours" bench "${args[@]}" "${files[@]}")
  echo "round $r oracle: $t"
  echo "round $r ours:   $o"
  theirs_all+=("$(echo "$t" | mbps)")
  ours_all+=("$(echo "$o" | mbps)")
done
tm=$(printf '%s\n' "${theirs_all[@]}" | median)
om=$(printf '%s\n' "${ours_all[@]}" | median)
awk -v t="$tm" -v o="$om" -v op="$op" 'BEGIN {
  printf "median MB/s %s: oracle %.3f, ours %.3f, ratio %.1fx\n", op, t, o, (t > 0 ? o / t : 0) }'
