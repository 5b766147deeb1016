#!/usr/bin/env python3
"""Regenerates the value-system goldens from the HCL oracle.

For every tests/golden/value/<group>/<theme>.in (one case per line; blank
lines and lines starting with '#' are skipped) writes <theme>.golden with one
oracle output line per case, in the same order:
  convert/  each case is a `convert` input document; the line is the oracle's output,
            or "EXIT <status>" when the oracle refuses the input.
  arith/    each case is an expression of literal numbers; the line is `eval` output.

Usage: scripts/goldens/value_goldens.py [ORACLE]   (default: $HCL_ORACLE or
~/.cache/hcl-oracle/hcl-oracle)
"""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GOLDEN = os.path.join(ROOT, "tests", "golden", "value")


def cases(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.strip() and not line.lstrip().startswith("#"):
                yield line


def run(oracle, sub, text):
    p = subprocess.run([oracle, sub], input=text.encode("utf-8"), capture_output=True, timeout=120)
    if p.returncode != 0:
        return "EXIT %d" % p.returncode
    out = p.stdout.decode("utf-8")
    assert out.endswith("\n") and out.count("\n") == 1, out[:200]
    return out[:-1]


def main():
    oracle = sys.argv[1] if len(sys.argv) > 1 else os.environ.get(
        "HCL_ORACLE", os.path.expanduser("~/.cache/hcl-oracle/hcl-oracle"))
    for group, sub in (("convert", "convert"), ("arith", "eval")):
        d = os.path.join(GOLDEN, group)
        for name in sorted(os.listdir(d)):
            if not name.endswith(".in"):
                continue
            lines = [run(oracle, sub, c) for c in cases(os.path.join(d, name))]
            with open(os.path.join(d, name[:-3] + ".golden"), "w", encoding="utf-8") as f:
                f.write("\n".join(lines) + "\n")
            print("%s/%s: %d cases" % (group, name[:-3], len(lines)))


if __name__ == "__main__":
    main()
