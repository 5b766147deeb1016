#!/usr/bin/env bash
# Regenerates tests/golden/funcs_base/*.golden (one file per family of the base function
# library) from the HCL oracle's `eval` output.
#
# Each tests/golden/funcs_base/<family>.cases file holds cases as
#   === name
#   <expression lines>
# (lines before the first header are comments). The expression is the lines up
# to the next header joined with "\n", trailing blank lines dropped, plus one
# final "\n" (a heredoc needs a line end after its closing marker). Every case
# is evaluated with tests/golden/funcs_base/vars.json; <family>.golden gets
#   === name
#   <oracle output line>
# per case, in the same order.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
dir="$here/tests/golden/funcs_base"
oracle="${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}"
[ -x "$oracle" ] || { echo "oracle not found: $oracle (set HCL_ORACLE)" >&2; exit 1; }

python3 - "$oracle" "$dir" <<'PY'
import pathlib, subprocess, sys
oracle, d = sys.argv[1], pathlib.Path(sys.argv[2])
vars_file = d / "vars.json"

def cases(path):
    name, lines, out = None, [], []
    for line in path.read_text(encoding="utf-8").split("\n"):
        if line.startswith("=== "):
            if name is not None:
                out.append((name, lines))
            name, lines = line[4:].strip(), []
        elif name is not None:
            lines.append(line)
    if name is not None:
        out.append((name, lines))
    for name, lines in out:
        while lines and lines[-1].strip() == "":
            lines.pop()
        yield name, "\n".join(lines) + "\n"

for path in sorted(d.glob("*.cases")):
    chunks, seen = [], set()
    for name, expr in cases(path):
        if name in seen:
            sys.exit(f"{path.name}: duplicate case {name}")
        seen.add(name)
        r = subprocess.run([oracle, "eval", "--vars", str(vars_file)],
                           input=expr.encode(), capture_output=True, timeout=60)
        if r.returncode != 0:
            sys.exit(f"{path.name}:{name}: oracle exit {r.returncode}: {r.stderr.decode()}")
        chunks.append(f"=== {name}\n" + r.stdout.decode())
    path.with_suffix(".golden").write_text("".join(chunks), encoding="utf-8")
    print(f"{path.with_suffix('.golden').name}: {len(chunks)} cases")
PY
