#!/usr/bin/env bash
# Compares thousands of generated base-library calls between the HCL oracle and
# hcltool (see funcs_parity.py for the generator and options), e.g.
#   scripts/goldens/funcs_parity.sh --count 6000 --seed 7
# Builds hcltool into build/ first. Needs the oracle (HCL_ORACLE or its default path).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$here/build}"
[ -f "$build/build.ninja" ] || cmake -S "$here" -B "$build" -G Ninja >/dev/null
ninja -C "$build" hcltool >/dev/null
exec python3 "$here/scripts/goldens/funcs_parity.py" --hcltool "$build/tools/hcltool/hcltool" "$@"
