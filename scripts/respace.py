#!/usr/bin/env python3
"""Writes a variant of an HCL file that differs only in the blanks between tokens.

Usage: respace.py [--seed N] [--oracle PATH] INPUT OUTPUT

Token boundaries come from `hcl-oracle tokens`. Every run of skipped blanks is
replaced by a random one (possibly none), and blanks are sometimes inserted
where two tokens touch, except inside template text and around heredoc
markers, where a blank would be text. The variant is lexed again and kept only
when its tokens (types and bytes, comments included) equal the input's; when
removing blanks merged two tokens, the variant is redone without removals.
Exit status 0 when OUTPUT was written, 1 when no valid variant was found.
"""
import argparse
import json
import os
import random
import subprocess
import sys

DEFAULT_ORACLE = os.path.expanduser("~/.cache/hcl-oracle/hcl-oracle")

# A blank after these tokens would become template text (or break a marker).
NO_BLANK_AFTER = {"TokenOQuote", "TokenQuotedLit", "TokenStringLit", "TokenOHeredoc",
                  "TokenTemplateSeqEnd", "TokenCHeredoc"}
NO_BLANK_BEFORE = {"TokenCQuote", "TokenQuotedLit", "TokenStringLit", "TokenCHeredoc",
                   "TokenTemplateInterp", "TokenTemplateControl"}

CHOICES = ["", " ", " ", "  ", "\t", " \t ", "   ", "        "]


def lex(oracle, data):
    out = subprocess.run([oracle, "tokens"], input=data, capture_output=True, check=True).stdout
    toks = json.loads(out)["tokens"]
    return [(t["type"], t["range"]["start"]["byte"], t["range"]["end"]["byte"]) for t in toks]


def signature(data, toks):
    return [(ty, data[s:e]) for ty, s, e in toks]


def variant(data, toks, rng, allow_removal):
    out = bytearray()
    last = 0
    prev_type = None
    for ty, start, end in toks:
        gap = data[last:start]
        if ty == "TokenEOF":
            out += gap  # the blanks at the end are kept: they are written back as they are
        elif gap.strip(b" \t") != b"":
            out += gap  # not plain blanks (a byte order mark): leave alone
        elif gap:
            new = rng.choice(CHOICES)
            if new == "" and not allow_removal:
                new = " "
            out += new.encode()
        elif (prev_type is not None and prev_type not in NO_BLANK_AFTER
              and ty not in NO_BLANK_BEFORE and rng.random() < 0.3):
            out += rng.choice(CHOICES[1:]).encode()
        out += data[start:end]
        last = end
        prev_type = ty
    out += data[last:]
    return bytes(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--oracle", default=os.environ.get("HCL_ORACLE", DEFAULT_ORACLE))
    ap.add_argument("input")
    ap.add_argument("output")
    args = ap.parse_args()
    data = open(args.input, "rb").read()
    toks = lex(args.oracle, data)
    want = signature(data, toks)
    rng = random.Random(f"{args.seed}:{os.path.basename(args.input)}")
    for allow_removal in (True, False):
        new = variant(data, toks, rng, allow_removal)
        if signature(new, lex(args.oracle, new)) == want:
            with open(args.output, "wb") as f:
                f.write(new)
            return 0
    print(f"respace: no whitespace-only variant of {args.input}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
