#!/usr/bin/env bash
# Goldens of unit-file decoding from the HCL oracle, in tests/golden/config_decode/:
#   mistakes*.golden  the oracle's `content` reading of the input against schema.json
#                     (the schema the unit file's field tables derive; the test checks it)
#   types_*.golden    the oracle's `decodeattrs` of the input into the attribute's type
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
[ -x "$oracle" ] || { echo "oracle not found at $oracle (set HCL_ORACLE)" >&2; exit 2; }
d=$here/tests/golden/config_decode
cd "$d"
for f in mistakes.hcl mistakes.hcl.json realistic.hcl realistic.hcl.json; do
  "$oracle" content --schema schema.json --filename "$f" "$f" > "$f.golden"
done
"$oracle" decodeattrs --type '"bool"' --filename types_bool.hcl types_bool.hcl > types_bool.hcl.golden
"$oracle" decodeattrs --type '"number"' --filename types_number.hcl types_number.hcl > types_number.hcl.golden
"$oracle" decodeattrs --type '"string"' --filename types_string.hcl types_string.hcl > types_string.hcl.golden
echo "config_decode goldens written to $d"
