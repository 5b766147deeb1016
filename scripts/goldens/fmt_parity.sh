#!/usr/bin/env bash
# Formatter parity over the whole corpus: every file, and one whitespace-only
# variant of it (scripts/respace.py, seed SEED), formatted by the oracle and by
# `hcltool fmt`; prints the mismatching files and the counts.
# Usage: scripts/goldens/fmt_parity.sh [BUILD_DIR] [SEED]
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
seed=${2:-7}
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
corpus=${CORPUS:-$root/../shared/corpus/hcl}
ours=$build/tools/hcltool/hcltool
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

same=0 differ=0 resp_same=0 resp_differ=0 resp_skipped=0
while read -r f; do
  if cmp -s <("$oracle" fmt "$corpus/$f") <("$ours" fmt "$corpus/$f"); then
    same=$((same + 1))
  else
    differ=$((differ + 1)); echo "differs: $f"
  fi
  if python3 "$root/scripts/respace.py" --oracle "$oracle" --seed "$seed" "$corpus/$f" "$tmp/v" 2>/dev/null; then
    if cmp -s <("$oracle" fmt "$tmp/v") <("$ours" fmt "$tmp/v"); then
      resp_same=$((resp_same + 1))
    else
      resp_differ=$((resp_differ + 1)); echo "respaced differs: $f"; cp "$tmp/v" "$tmp/../respaced-$(basename "$f")"
    fi
  else
    resp_skipped=$((resp_skipped + 1))
  fi
done < <(tail -n +2 "$corpus/MANIFEST.tsv" | cut -f1)
echo "corpus: $same identical, $differ different; respaced: $resp_same identical, $resp_differ different, $resp_skipped without variant"
