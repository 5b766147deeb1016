#!/usr/bin/env bash
# Compares `hcltool diagtext` with `hcl-oracle diagtext` on generated broken
# inputs (parse_broken_inputs.py over the corpus), the broken-input goldens,
# the diagtext goldens and the corpus itself, each at several widths, and on
# generated body-reading cases with their schemas (content_inputs.py, read
# with --schema), and prints the counts and the cases that differ.
#   diagtext_parity.sh [HCLTOOL]     default: build/tools/hcltool/hcltool
#   WIDTHS="0 1 12 40 80"            the --width values tried on every input
#   SCHEMA_CASES=1000                how many body-reading cases to generate
# Inputs nested deeper than our parser's limit of 500 levels differ by design
# ("Nesting too deep" instead of the reference's later diagnostics); they are
# counted as accepted. Exit status 0 when every other case is byte-identical,
# 1 otherwise, 2 when a tool or the corpus is missing.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
hcltool=${1:-$here/build/tools/hcltool/hcltool}
corpus=${CORPUS:-$here/../shared/corpus/hcl}
widths=${WIDTHS:-0 1 12 40 80}
schema_cases=${SCHEMA_CASES:-1000}
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }
[ -x "$hcltool" ] || { echo "hcltool not found at $hcltool" >&2; exit 2; }
[ -d "$corpus" ] || { echo "corpus not found at $corpus (set CORPUS)" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/gen" "$tmp/out" "$tmp/schema"
python3 "$here/scripts/goldens/parse_broken_inputs.py" "$corpus" "$tmp/gen" >/dev/null
python3 "$here/scripts/goldens/content_inputs.py" "$corpus" "$tmp/schema" "$schema_cases" >/dev/null
{
  ls "$tmp"/gen/*.hcl
  ls "$here"/tests/golden/parse_broken/*.hcl
  ls "$here"/tests/golden/diagtext/*.hcl 2>/dev/null || true
  tail -n +2 "$corpus/MANIFEST.tsv" | cut -f1 | sed "s|^|$corpus/|"
} >"$tmp/files"
# One case per line: input, width, schema (- for none).
{
  for w in $widths; do sed "s|\$| $w -|" "$tmp/files"; done
  for f in "$tmp"/schema/*.hcl; do
    for w in 0 40; do echo "$f $w ${f%.hcl}.schema.json"; done
  done
} >"$tmp/cases"
export oracle hcltool tmp
# Both tools run on every case, several cases at a time.
xargs -P "$(nproc)" -L1 sh -c '
  f=$0 w=$1 schema=$2
  set -- --width "$w"
  [ "$schema" = - ] || set -- "$@" --schema "$schema"
  n=$(printf "%s.w%s" "$f" "$w" | tr / @)
  timeout 60 "$oracle" diagtext "$@" "$f" >"$tmp/out/$n.want" 2>/dev/null || true
  timeout 60 "$hcltool" diagtext "$@" "$f" >"$tmp/out/$n.got" 2>/dev/null || true
  if cmp -s "$tmp/out/$n.want" "$tmp/out/$n.got"; then rm -f "$tmp/out/$n.want" "$tmp/out/$n.got";
  else echo "$f $*" >>"$tmp/differ.$$"; fi
' <"$tmp/cases"
total=$(wc -l <"$tmp/cases")
cat "$tmp"/differ.* 2>/dev/null | sort >"$tmp/differ" || true
grep -E '/deep_[a-z_]*_50[1-9]\.hcl ' "$tmp/differ" >"$tmp/accepted" || true
grep -vE '/deep_[a-z_]*_50[1-9]\.hcl ' "$tmp/differ" >"$tmp/unexpected" || true
accepted=$(wc -l <"$tmp/accepted")
differ=$(wc -l <"$tmp/unexpected")
echo "diagtext parity: $((total - differ - accepted)) of $total cases identical, $accepted accepted (nesting limit), $differ differ"
sed "s|^$tmp/gen/|generated: |; s|^$tmp/schema/|generated with schema: |; s|^|  differs: |" "$tmp/unexpected"
[ "$differ" -eq 0 ]
