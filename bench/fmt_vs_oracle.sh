#!/usr/bin/env bash
# Formats the corpus with the reference (`hcl-oracle bench fmt`) and with ours
# (bench_hcl_write), alternately ROUNDS times, and prints MB/s (10^6 bytes) of
# each and the ratio ours/reference of the medians.
# Usage: bench/fmt_vs_oracle.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-3}
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
corpus=${CORPUS:-$root/../shared/corpus/hcl}
ours=$build/bench/hcl_write/bench_hcl_write
[[ -x $ours ]] || { echo "build bench_hcl_write first: $ours" >&2; exit 2; }
mapfile -t files < <(tail -n +2 "$corpus/MANIFEST.tsv" | cut -f1 | sed "s|^|$corpus/|")

ref=() mine=()
for ((i = 0; i < rounds; i++)); do
  r=$("$oracle" bench fmt 5 "${files[@]}" | python3 -c 'import json,sys; print(json.load(sys.stdin)["mb_per_s"])')
  m=$(CW_CORPUS=$corpus "$ours" --benchmark_filter=BM_FormatCorpus --benchmark_format=json 2>/dev/null |
      python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(round(b["bytes_per_second"]/1e6,3))')
  echo "round $((i + 1)): reference ${r} MB/s, ours ${m} MB/s"
  ref+=("$r") mine+=("$m")
done
python3 - "${ref[*]}" "${mine[*]}" <<'PY'
import statistics, sys
r = statistics.median(map(float, sys.argv[1].split()))
m = statistics.median(map(float, sys.argv[2].split()))
print(f"median: reference {r:.3f} MB/s, ours {m:.3f} MB/s, ratio {m / r:.1f}x")
PY
