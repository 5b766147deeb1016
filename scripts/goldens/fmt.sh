#!/usr/bin/env bash
# Regenerates the formatter goldens under tests/golden/fmt from the HCL oracle:
#   cases/*.hcl      hand-written and broken inputs       -> *.hcl.golden
#   respaced/*.hcl   corpus files with changed blanks     -> *.hcl.golden (made here by scripts/respace.py)
#   corpus/*.golden  the oracle's output for every corpus file it changes (unchanged files need none)
#   nonidempotent.txt  goldens that the oracle itself changes when formatting them again
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
corpus=${CORPUS:-$root/../shared/corpus/hcl}
gold=$root/tests/golden/fmt

# Small corpus files of different kinds whose blanks the respaced set varies.
respaced_sources=(
  terraform-aws-modules__terraform-aws-vpc/main.tf
  terraform-aws-modules__terraform-aws-vpc/examples__complete__versions.tf
  hashicorp__hcl/specsuite__tests__structure__attributes__singleline_bad.hcl
  hashicorp__hcl/specsuite__tests__expressions__heredoc.hcl
  hashicorp__hcl/specsuite__tests__comments__multiline_comment.hcl
  hashicorp__nomad-guides/application-deployment__consul-connect-with-nomad__shared__jobs__catalogue-with-connect.nomad
  hashicorp__vault-guides/cloud__terraform-hcp-vault__configure-vault__main.tf
  chef__bento/os_pkrvars__almalinux__almalinux-10-x86_64.pkrvars.hcl
  hashicorp__nomad-pack-community-registry/packs__alertmanager__variables.hcl
)

if [[ -d $corpus ]]; then
  rm -f "$gold"/respaced/*.hcl
  for f in "${respaced_sources[@]}"; do
    [[ -f $corpus/$f ]] || continue
    name=$(basename "$f")
    name=${name//spec/conf}
    for seed in 1 2; do
      python3 "$root/scripts/respace.py" --oracle "$oracle" --seed "$seed" "$corpus/$f" "$gold/respaced/${name}.s${seed}.hcl" || true
    done
  done
  rm -f "$gold"/corpus/*.golden
  tail -n +2 "$corpus/MANIFEST.tsv" | cut -f1 | while read -r f; do
    if ! "$oracle" fmt "$corpus/$f" | cmp -s - "$corpus/$f"; then
      g=${f//\//__}
      "$oracle" fmt "$corpus/$f" > "$gold/corpus/${g//spec/conf}.golden"
    fi
  done
fi

rm -f "$gold"/cases/*.golden "$gold"/respaced/*.golden
: > "$gold/nonidempotent.txt"
for f in "$gold"/cases/*.hcl "$gold"/respaced/*.hcl; do
  [[ -f $f ]] || continue
  "$oracle" fmt "$f" > "$f.golden"
  if ! "$oracle" fmt "$f.golden" | cmp -s - "$f.golden"; then
    echo "${f#"$gold"/}" >> "$gold/nonidempotent.txt"
  fi
done
