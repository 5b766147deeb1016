#!/usr/bin/env python3
"""Writes JSON-syntax inputs for parser parity: generated configurations and mutations of them.

Usage: parsejson_inputs.py OUT_DIR [COUNT] [SEED]
Families: well-formed configuration-like documents (blocks as nested objects,
arrays of objects, "//" comments, templates in strings, unicode, escapes,
numbers of every shape), then byte-level mutations of those (deletions,
insertions of JSON punctuation and tricky bytes, swaps, truncations) and
token-level ones (trailing commas, '=' for ':', bare words, bad escapes,
control characters, tabs and carriage returns between tokens).
"""
import json
import os
import random
import sys

out = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 20261217)
os.makedirs(out, exist_ok=True)

NAMES = ["resource", "variable", "locals", "name", "region", "tags", "count", "source",
         "inputs", "dependency", "config_path", "include", "path", "terraform", "ami",
         "instance_type", "enabled", "vpc_id", "//", "", "é", "e\u0301", "日本", "a b",
         "x-y", "_u", "🇩🇪", "k\"q", "tab\there"]
STRINGS = ["plain", "${var.x}", "${local.a}-${var.b}", "%{if x}y%{endif}", "$${esc}",
           "${", "${x", "line\nbreak", "quote\"inside", "back\\slash", "\u00e9t\u00e9",
           "e\u0301", "🇩🇪 flag", "\u2028sep", "ctl\u0001", "", " ", "${upper(\"a\")}",
           "${[for s in var.l : s]}", "\ud83d\ude00"]
NUMBERS = ["0", "-0", "1", "-1", "12", "1.5", "-0.25", "1e3", "1E-3", "2.5e+10",
           "123456789012345678901234567890", "0.000001", "1e400", "1e2147483646",
           "10e2147483646", "0.1e2147483647", "1e-2147483649", "1e-2147483650",
           "0e99999999999999999", "1e99999999999999999999"]
RAW_NUMBERS = ["01", "-", "+1", ".5", "1.", "1e", "1e+", "1.2.3", "1-2", "--1", "1ee5", "0x10"]
KEYWORDS = ["true", "false", "null", "tru", "fals", "nul", "True", "NULL", "undefined",
            "NaN", "Infinity", "nil", "none", "yes", "t", "x_y", "fule", "nue"]
PUNCT = ["{", "}", "[", "]", ",", ":", "=", "\"", "\\", " ", "\t", "\r", "\n", "\r\n",
         "/", "#", "'", "`", "@", "$", "\x00", "\x01", "\x7f", "\xc3", "\xa9", "\xff",
         "\ufeff", "é", "\u0301", "-", "+", ".", "e", "1", "0", "a", "_"]


def ws():
    return rng.choice(["", "", "", " ", "\n", "\n  ", "\t", "\r\n", "  \t", "\r"])


def enc(s):
    """A JSON string literal, sometimes with escapes where plain text would do."""
    text = json.dumps(s, ensure_ascii=rng.random() < 0.2)
    if rng.random() < 0.1:
        text = text.replace("/", "\\/")
    return text


def scalar():
    r = rng.random()
    if r < 0.45:
        return enc(rng.choice(STRINGS + NAMES))
    if r < 0.7:
        return rng.choice(NUMBERS)
    if r < 0.9:
        return rng.choice(["true", "false", "null"])
    return enc("".join(rng.choice("abc${}%\"\\\n") for _ in range(rng.randint(0, 8))))


def value(depth):
    r = rng.random()
    if depth > 4 or r < 0.5:
        return scalar()
    if r < 0.75:
        return obj(depth + 1)
    items = [value(depth + 1) for _ in range(rng.randint(0, 4))]
    return "[" + ws() + ("," + ws()).join(items) + ws() + "]"


def obj(depth):
    props = []
    for _ in range(rng.randint(0, 5)):
        props.append(enc(rng.choice(NAMES)) + ws() + ":" + ws() + value(depth))
    return "{" + ws() + ("," + ws()).join(props) + ws() + "}"


def document():
    if rng.random() < 0.15:
        return "[" + ws() + ("," + ws()).join(obj(1) for _ in range(rng.randint(0, 3))) + ws() + "]"
    return ws() + obj(0) + ws()


def byte_mutation(text):
    b = bytearray(text.encode("utf-8", "surrogatepass"))
    for _ in range(rng.randint(1, 3)):
        op = rng.random()
        pos = rng.randint(0, len(b))
        if op < 0.3 and b:
            del b[min(pos, len(b) - 1)]
        elif op < 0.65:
            b[pos:pos] = rng.choice(PUNCT).encode("utf-8", "surrogatepass") if rng.random() < 0.9 \
                else bytes([rng.choice([0xc3, 0xa9, 0xff, 0x80, 0xed])])
        elif op < 0.8 and len(b) > 2:
            i = rng.randint(0, len(b) - 2)
            b[i], b[i + 1] = b[i + 1], b[i]
        else:
            b = b[:pos]
    return bytes(b)


def token_mutation(text):
    edits = [
        (",}", "}"), (",]", "]"), (":", "="), (":", " "), (",", ""), ("}", "]"), ("]", "}"),
        ("\"", "'"), ("true", rng.choice(KEYWORDS)), ("1", rng.choice(RAW_NUMBERS)),
        ("\\\"", "\\q"), ("\\\\", "\\u12"), (" ", "\t"), ("\n", "\r"), ("{", "{{"), ("[", "[["),
    ]
    for _ in range(rng.randint(1, 2)):
        a, b = rng.choice(edits)
        idx = [i for i in range(len(text)) if text.startswith(a, i)]
        if a == ",}":
            text = text.replace("}", ",}", 1) if "}" in text else text
            continue
        if a == ",]":
            text = text.replace("]", ",]", 1) if "]" in text else text
            continue
        if idx:
            i = rng.choice(idx)
            text = text[:i] + b + text[i + len(a):]
    return text.encode("utf-8", "surrogatepass")


def deep(n, ch):
    return ({"[": "[" * n + "]" * n, "{": "{\"a\":" * n + "1" + "}" * n}[ch]).encode()


fixed = [b"", b"{}", b"[]", b"1", b"\"s\"", b"null", deep(100, "["), deep(100, "{"),
         b"{\"a\":1}{\"b\":2}", b"\xef\xbb\xbf{}", b"{\"a\":\"\\ud800\\udc00\\udbff\"}"]
n = 0
for data in fixed:
    open(os.path.join(out, "fixed_%03d.json" % n), "wb").write(data)
    n += 1
for i in range(count):
    doc = document()
    r = rng.random()
    if r < 0.3:
        data = doc.encode("utf-8", "surrogatepass")
    elif r < 0.7:
        data = byte_mutation(doc)
    else:
        data = token_mutation(doc)
    open(os.path.join(out, "gen_%05d.json" % i), "wb").write(data)
print("wrote %d inputs in %s" % (n + count, out))
