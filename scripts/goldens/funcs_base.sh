#!/usr/bin/env bash
# Regenerates tests/golden/funcs_base/*.golden (one file per family of the base function
# library) from the HCL oracle's `eval` output; the folder has the layout eval.sh reads.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
exec bash "$here/scripts/goldens/eval.sh" "$here/tests/golden/funcs_base"
