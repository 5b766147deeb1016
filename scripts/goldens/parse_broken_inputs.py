#!/usr/bin/env python3
"""Writes the broken-input parse cases: NAME.hcl files, small and deterministic.

Usage: parse_broken_inputs.py CORPUS_DIR OUT_DIR
Families: truncations of corpus files, stray or missing brackets, quotes and
template sequences, CRLF line ends, invalid characters and bytes, and
hand-written unclosed constructs and nesting depths.
"""
import os
import random
import sys

corpus, out = sys.argv[1], sys.argv[2]
rng = random.Random(20261217)
os.makedirs(out, exist_ok=True)

files = []
with open(os.path.join(corpus, "MANIFEST.tsv"), encoding="utf-8") as m:
    next(m)
    for line in m:
        rel = line.split("\t", 1)[0]
        files.append(rel)
files.sort()


def snippet(limit=900):
    """A prefix of a random corpus file cut at a line end, at most `limit` bytes."""
    rel = rng.choice(files)
    data = open(os.path.join(corpus, rel), "rb").read()
    if len(data) > limit:
        cut = data.rfind(b"\n", 0, limit)
        data = data[: cut + 1 if cut > 0 else limit]
    return rel, data


def write(name, data):
    with open(os.path.join(out, name + ".hcl"), "wb") as f:
        f.write(data)


# Truncations at random points.
for i in range(110):
    _, data = snippet()
    if len(data) < 2:
        continue
    write("trunc_%03d" % i, data[: rng.randrange(1, len(data))])

# One bracket, quote or sequence opener/closer inserted or removed.
stray = [b"{", b"}", b"[", b"]", b"(", b")", b'"', b"${", b"%{", b"<<EOT\n", b",", b"=", b":", b"?", b".", b"...", b"=>"]
for i in range(60):
    _, data = snippet(600)
    if not data:
        continue
    at = rng.randrange(0, len(data))
    write("stray_%03d" % i, data[:at] + rng.choice(stray) + data[at:])
for i in range(30):
    _, data = snippet(600)
    idx = [k for k, c in enumerate(data) if c in b'{}[]()"']
    if not idx:
        continue
    k = rng.choice(idx)
    write("missing_%03d" % i, data[:k] + data[k + 1 :])

# CRLF line ends, some truncated.
for i in range(20):
    _, data = snippet(600)
    data = data.replace(b"\n", b"\r\n")
    if i % 2 and len(data) > 2:
        data = data[: rng.randrange(1, len(data))]
    write("crlf_%03d" % i, data)

# Invalid characters and bytes dropped into real text.
junk = [b"\xff", b"\xc3", b"\xe2\x82", b"\xc0\x80", b"@", b"$", b"'", b"`", b";", b"&", b"|", b"^", b"~", b"\x00", b"\r", b"\xc2\xa0", b"\xcc\x81", b"\t"]
for i in range(40):
    _, data = snippet(500)
    if not data:
        continue
    for _ in range(rng.randint(1, 3)):
        at = rng.randrange(0, len(data) + 1)
        data = data[:at] + rng.choice(junk) + data[at:]
    write("junk_%03d" % i, data)

# Hand-written unclosed constructs and edge shapes.
hand = {
    "block_unclosed": b"b {\n",
    "block_unclosed_nested": b"a {\n  b {\n    c = 1\n",
    "block_extra_close": b"a {}\n}\n",
    "block_label_unquoted_number": b"a 1 {}\n",
    "block_label_unclosed_quote": b'a "x {}\n',
    "block_one_line_two_attrs": b"a { b = 1, c = 2 }\n",
    "block_one_line_nested": b"a { b {} }\n",
    "block_no_newline_after": b"a {} b {}\n",
    "attr_missing_value": b"a =\n",
    "attr_missing_value_eof": b"a =",
    "attr_double_equals": b"a == 1\n",
    "attr_duplicate": b"a = 1\na = 2\n",
    "attr_no_newline": b"a = 1 b = 2\n",
    "attr_name_only": b"a\n",
    "attr_name_string": b'"a" = 1\n',
    "template_keyword_misspelt_non_ascii": 'a = "%{ éou }"\nb = "%{ fé }"\n'.encode(),
    "quote_characters_many": b"a = `x` `y` `z`\nb = 'p' 'q' 'r'\n",
    "template_unclosed_quote": b'a = "abc\n',
    "template_unclosed_quote_eof": b'a = "abc',
    "template_unclosed_interp": b'a = "${b\n',
    "template_unclosed_interp_eof": b'a = "${b',
    "template_unclosed_if": b'a = "%{ if b }x"\n',
    "template_unclosed_for": b'a = "%{ for x in y }${x}"\n',
    "template_endif_without_if": b'a = "%{ endif }"\n',
    "template_else_twice": b'a = "%{ if b }1%{ else }2%{ else }3%{ endif }"\n',
    "template_bad_directive": b'a = "%{ while b }x%{ endwhile }"\n',
    "template_empty_interp": b'a = "${}"\n',
    "template_strip_markers": b'a = "${~ b ~}%{~ if c ~}d%{~ endif ~}"\n',
    "template_bad_escape": b'a = "\\q \\u12 \\U1234"\n',
    "template_nested_unclosed": b'a = "${ "${ b }"\n',
    "heredoc_unclosed": b"a = <<EOT\nhello\n",
    "heredoc_unclosed_interp": b"a = <<EOT\n${b\nEOT\n",
    "heredoc_marker_indented_plain": b"a = <<EOT\n  x\n  EOT\n",
    "heredoc_indent_mixed": b"a = <<-EOT\n    four\n  two\n\ttab\n  EOT\n",
    "heredoc_no_newline_after_marker": b"a = <<EOT",
    "heredoc_marker_eof_no_newline": b"a = <<EOT\nx\nEOT",
    "heredoc_lone_cr": b"a = <<EOT\nx\ry\nEOT\n",
    "heredoc_crlf": b"a = <<-EOT\r\n  x\r\n  EOT\r\n",
    "heredoc_in_call": b"a = f(<<EOT\nx\nEOT\n)\n",
    "heredoc_two_in_tuple": b"a = [<<EOT\nx\nEOT\n, <<EOT\ny\nEOT\n]\n",
    "tuple_unclosed": b"a = [1, 2\n",
    "tuple_double_comma": b"a = [1,,2]\n",
    "tuple_missing_comma": b"a = [1 2]\n",
    "object_unclosed": b"a = { b = 1\n",
    "object_missing_value": b"a = { b = }\n",
    "object_colon_and_equals": b"a = { b: 1, c = 2 }\n",
    "object_key_expression": b"a = { (b) = 1, c.d = 2 }\n",
    "object_double_comma": b"a = { b = 1,, c = 2 }\n",
    "call_unclosed": b"a = f(1, 2\n",
    "call_ellipsis_not_last": b"a = f(b..., c)\n",
    "call_trailing_comma": b"a = f(1,)\n",
    "call_namespaced": b"a = provider::p::f(1)\n",
    "for_missing_in": b"a = [for x y : x]\n",
    "for_missing_colon": b"a = [for x in y x]\n",
    "for_object_no_arrow": b"a = {for k, v in y : k}\n",
    "for_unclosed": b"a = [for x in y : x\n",
    "for_tuple_with_arrow": b"a = [for k, v in y : k => v]\n",
    "for_group_in_tuple": b"a = [for x in y : x...]\n",
    "splat_chain": b"a = b[*].c[*].d.*.e\n",
    "index_unclosed": b"a = b[\n",
    "index_unclosed_eof": b"a = b[",
    "legacy_index": b"a = b.0.c.1\n",
    "attr_after_dot_missing": b"a = b.\n",
    "conditional_missing_colon": b"a = b ? c\n",
    "conditional_missing_false": b"a = b ? c :\n",
    "binary_missing_rhs": b"a = 1 +\n",
    "unary_chain": b"a = !!!-b\n",
    "parens_unclosed": b"a = (1 + 2\n",
    "parens_extra_close": b"a = (1))\n",
    "number_malformed": b"a = 1.2.3\nb = 1e\nc = 1..2\n",
    "invalid_char_in_body": b"@ = 1\n",
    "bad_utf8_in_ident": b"a\xff = 1\n",
    "bad_utf8_in_string": b'a = "\xff"\n',
    "semicolons": b"a = 1; b = 2;\n",
    "single_quotes": b"a = 'x'\n",
    "bitwise_ops": b"a = b & c | d ^ e\n",
    "comment_unclosed": b"a = 1 /* never\n",
    "only_comment": b"# nothing\n",
    "empty": b"",
    "only_newline": b"\n",
    "bom": b"\xef\xbb\xbfa = 1\n",
    "crlf_block": b"a {\r\n  b = 1\r\n}\r\n",
    "lone_cr": b"a = 1\rb = 2\n",
    "unicode_names": b"\xc3\xa9t\xc3\xa9 = 1\nb \"\xe4\xb8\xad\" {}\n",
    "tabs_indent": b"a {\n\tb = 1\n}\n",
}
for name, data in hand.items():
    write(name, data)

# Nesting at depths around where parsers tend to set limits.
for depth in (50, 200, 499, 500, 501):
    write("deep_brackets_%d" % depth, b"a = " + b"[" * depth + b"]" * depth + b"\n")
    write("deep_brackets_unclosed_%d" % depth, b"a = " + b"[" * depth + b"\n")
for depth in (50, 300):
    write("deep_parens_%d" % depth, b"a = " + b"(" * depth + b"1" + b")" * depth + b"\n")
    write("deep_blocks_%d" % (depth // 3), b"b {\n" * (depth // 3) + b"}\n" * (depth // 3))
    write("deep_templates_%d" % depth, b'a = ' + b'"${' * depth + b"x" + b'}"' * depth + b"\n")
    write("deep_unary_%d" % depth, b"a = " + b"-" * depth + b"1\n")
