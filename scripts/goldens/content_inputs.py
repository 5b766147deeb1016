#!/usr/bin/env python3
"""Writes generated body-reading cases: NAME.hcl inputs with NAME.schema.json schemas.

Usage: content_inputs.py CORPUS_DIR OUT_DIR [COUNT] [SEED]
Inputs are corpus snippets, some mutated (names misspelt, labels added or
dropped, attributes turned into blocks and back, lines duplicated, stray
bytes). Each schema is derived from the names the input uses, so that most
items match and the rest exercise the diagnostics: names left out, made
required, misspelt, moved between attributes and blocks, wrong label counts,
nested schemas for block bodies, duplicate entries.
"""
import json
import os
import random
import re
import sys

corpus, out = sys.argv[1], sys.argv[2]
count = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 20261218)
os.makedirs(out, exist_ok=True)

files = []
with open(os.path.join(corpus, "MANIFEST.tsv"), encoding="utf-8") as m:
    next(m)
    for line in m:
        files.append(line.split("\t", 1)[0])
files.sort()

ATTR = re.compile(rb"^[ \t]*([A-Za-z_][A-Za-z0-9_-]*)[ \t]*=(?!=)", re.M)
BLOCK = re.compile(rb'^[ \t]*([A-Za-z_][A-Za-z0-9_-]*)((?:[ \t]+(?:"[^"\n]*"|[A-Za-z_][A-Za-z0-9_-]*))*)[ \t]*\{', re.M)
LABEL = re.compile(rb'"[^"\n]*"|[A-Za-z_][A-Za-z0-9_-]*')


def snippet(limit):
    data = open(os.path.join(corpus, rng.choice(files)), "rb").read()
    if len(data) > limit:
        start = rng.randrange(0, len(data) - limit)
        start = data.find(b"\n", start) + 1 if rng.random() < 0.5 else 0
        data = data[start:start + limit]
        cut = data.rfind(b"\n")
        if cut > 0 and rng.random() < 0.8:
            data = data[: cut + 1]
    return data


def typo(name):
    if not name:
        return "x"
    i = rng.randrange(len(name))
    op = rng.randrange(4)
    if op == 0:
        return name[:i] + name[i + 1:] or "y"
    if op == 1:
        return name[:i] + rng.choice("aeiouxz_") + name[i:]
    if op == 2:
        return name[:i] + rng.choice("aeiouxz") + name[i + 1:]
    return name + name[-1]


def mutate(data):
    lines = data.split(b"\n")
    for _ in range(rng.randrange(0, 4)):
        if not lines:
            break
        k = rng.randrange(len(lines))
        line = lines[k]
        op = rng.randrange(8)
        if op == 0:  # misspell the first word
            m = re.match(rb"([ \t]*)([A-Za-z_][A-Za-z0-9_-]*)", line)
            if m:
                lines[k] = m.group(1) + typo(m.group(2).decode()).encode() + line[m.end():]
        elif op == 1:  # attribute into an empty block
            m = ATTR.match(line)
            if m:
                lines[k] = line[: m.end(1)] + b" {}"
        elif op == 2:  # block header into an attribute
            m = BLOCK.match(line)
            if m:
                lines[k] = line[: m.end(1)] + b" = 1"
                lines.insert(k + 1, line[: m.start(1)] + b"x {")
        elif op == 3:  # add or drop a label
            m = BLOCK.match(line)
            if m:
                labels = m.group(2)
                if labels.strip() and rng.random() < 0.5:
                    labels = labels[: labels.rfind(b" ")] if b" " in labels.strip() else b""
                else:
                    labels += b' "extra"'
                lines[k] = line[: m.end(1)] + labels + line[m.end(2):]
        elif op == 4:
            lines.insert(k, line)
        elif op == 5:
            at = rng.randrange(len(line) + 1)
            lines[k] = line[:at] + rng.choice([b"{", b"}", b'"', b"=", b"\xc3\xa9", b"\xff", b"# "]) + line[at:]
        elif op == 6:
            lines[k] = b""
        else:
            lines.insert(k, rng.choice([b'"quoted" = 1', b"caf\xc3\xa9 = 2", b"n\xc3\xa4me {}", b'blk "a" "b" "c" {}', b"blk {}"]))
    return b"\n".join(lines)


def schema_for(data, depth=0):
    attrs = sorted({m.group(1).decode() for m in ATTR.finditer(data)})
    blocks = {}
    for m in BLOCK.finditer(data):
        blocks.setdefault(m.group(1).decode(), len(LABEL.findall(m.group(2))))
    rng.shuffle(attrs)
    out_attrs, out_blocks = [], []
    for a in attrs[: rng.randrange(0, 40) if rng.random() < 0.2 else len(attrs)]:
        r = rng.random()
        if r < 0.12:
            continue
        if r < 0.2:
            out_attrs.append({"name": typo(a), "required": rng.random() < 0.5})
        elif r < 0.25:
            out_blocks.append({"type": a, "labels": []})
        else:
            out_attrs.append({"name": a, "required": rng.random() < 0.3})
    for b, n in sorted(blocks.items()):
        r = rng.random()
        if r < 0.1:
            continue
        if r < 0.17:
            out_attrs.append({"name": b, "required": rng.random() < 0.5})
            continue
        if r < 0.25:
            b = typo(b)
        if rng.random() < 0.15:
            n = max(0, n + rng.choice([-1, 1]))
        entry = {"type": b, "labels": ["l%d" % i for i in range(n)]}
        if depth < 2 and rng.random() < 0.5:
            entry["body"] = schema_for(data, depth + 1)
        out_blocks.append(entry)
    if rng.random() < 0.3:
        out_attrs.append({"name": "absent", "required": True})
    if rng.random() < 0.1 and out_attrs:
        out_attrs.append(dict(rng.choice(out_attrs)))
    if rng.random() < 0.1 and out_blocks:
        out_blocks.append(dict(rng.choice(out_blocks), labels=[]))
    rng.shuffle(out_attrs)
    return {"attributes": out_attrs, "blocks": out_blocks}


for i in range(count):
    data = snippet(rng.choice([400, 1500, 4000]))
    if rng.random() < 0.7:
        data = mutate(data)
    name = "case_%05d" % i
    with open(os.path.join(out, name + ".hcl"), "wb") as f:
        f.write(data)
    with open(os.path.join(out, name + ".schema.json"), "w", encoding="utf-8") as f:
        json.dump(schema_for(data), f)
