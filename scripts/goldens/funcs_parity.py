#!/usr/bin/env python3
"""Differential check of the base function library against the HCL oracle.

Generates calls of every base function (wrong arity, wrong types, nulls,
unknowns, huge and negative numbers, unicode, empty collections, plus
function-specific arguments), evaluates each with `hcl-oracle eval` and
`hcltool eval` and compares the output bytes.

    funcs_parity.py --hcltool build/tools/hcltool/hcltool [--count N] [--seed S]
                    [--jobs J] [--show N] [--exprs FILE]

--exprs checks the expressions of FILE (one per line) instead of generating.
Exit status 1 when a difference is found. Expressions whose oracle run takes
longer than the timeout are counted apart (the oracle itself is slow there).
"""
import argparse, collections, concurrent.futures, json, os, random, subprocess, sys, tempfile

VARS = {
    "us": {"unknown": True, "type": "string"},
    "un": {"unknown": True, "type": "number"},
    "ub": {"unknown": True, "type": "bool"},
    "ud": {"unknown": True},
    "ul": {"unknown": True, "type": ["list", "string"]},
    "um": {"unknown": True, "type": ["map", "string"]},
    "uset": {"unknown": True, "type": ["set", "string"]},
    "uo": {"unknown": True, "type": ["object", {"a": "string", "b": "number"}]},
    "ut": {"unknown": True, "type": ["tuple", ["string", "number"]]},
    "lwu": {"value": ["a", None], "type": ["list", "string"]},
    "sl": {"value": ["b", "a", "c"], "type": ["list", "string"]},
    "ss": {"value": ["b", "a"], "type": ["set", "string"]},
    "ms": {"value": {"k": "v", "a": "b"}, "type": ["map", "string"]},
    "mn": {"value": {"x": 1, "y": 2}, "type": ["map", "number"]},
    "nl": {"value": None, "type": ["list", "string"]},
    "ns": {"value": None, "type": "string"},
}

STRINGS = ['""', '"a"', '"abc"', '"héllo"', '"e\\u0301x"', '"🏳️‍🌈x"', '"a,b,,c"', '"  x  "', '"x\\n"',
           '"hello\\r\\n\\n"', '"A b_c-d"', '"1"', '"-12.5"', '"true"', '"false"', '"1e3"', '"ǆx"', '"ΣΑΣ"',
           '"straße"', '"\\t x \\u00a0"', '"<a&b>"', '"%d"', '"x\\ny\\n"', '"${"', '"0x10"']
NUMBERS = ["0", "1", "-1", "2", "3", "2.5", "-2.5", "1e30", "-1e30", "1e400", "1/3", "0.1", "100", "-0",
           "9223372036854775807", "9223372036854775808", "-9223372036854775809", "1/0", "-1/0", "62", "16", "1024"]
OTHERS = ["true", "false", "null", "[]", '["a", "b"]', '["a", 1]', "[1, 2, 3]", '[["a"], ["b", "c"]]', "{}",
          '{a = 1}', '{a = "x", b = "y"}', '{a = [1], b = {c = 2}}', 'tolist([])', 'toset([])', 'tomap({})',
          'tolist(["x", "y"])', 'toset(["b", "a", "b"])', 'tomap({a = "1", b = "2"})', '[null]', '[1, null]',
          '[[]]', '[[1, [2]], 3]', '{"1" = 1, B = 2, a = 3}', 'tolist([1, 2])', 'toset([3, 1, 2])']
UNKNOWNS = ["us", "un", "ub", "ud", "ul", "um", "uset", "uo", "ut", "[us]", '["a", us]', "{a = us}", "lwu",
            "sl", "ss", "ms", "mn", "nl", "ns", '[ud]']
POOL = STRINGS + NUMBERS + OTHERS + UNKNOWNS

# Function-specific argument pools, by parameter position.
SPECIAL = {
    "format": [['"%s"', '"%d"', '"%5.2f|%e|%g"', '"%v %#v"', '"%[2]s %[1]s"', '"%q"', '"%x %X %o %b"',
                '"%-5s|%05d|%+d|% d"', '"%t"', '"%c"', '"%"', '"%5"', '"%[0]d"', '"%.1s|%.3s"', '"%10.3e|%-8.2f|"',
                '"%#x %#o %#b"', '"%.0f %.0f %.2f"', '"%G %E"', '"%.3g %.10g"', '"%%"', '"%*d"', '"%08.3f"', '"%T"']],
    "formatlist": [['"%s"', '"%s=%s"', '"%d"', '"%v"', '"x"', '"%[2]s"']],
    "regex": [['"[a-z]+"', '"(\\\\d+)-(\\\\d+)"', '"(?P<a>x)(?P<b>y)?"', '"(a)|(b)"', '"("', '"[a"', '"a**"',
               '"(?P<n>x)(y)"', '"\\\\"', '"x{1001}"', '"^"', '"$"', '""', '"(?i)A"', '"\\\\pL+"', '"a*"', '"\\\\C"',
               '"(?P<>x)"', '"x{2,1}"', '"\\\\8"', '"[z-a]"', '"(?<n>x)"']],
    "regexall": None,
    "replace": [None, ['"a"', '""', '"/a/"', '"b"', '"ll"']],
    "substr": [None, ["0", "1", "-1", "-3", "10", "-10", "2.5", "1e30"], ["0", "1", "2", "-1", "100", "0.5"]],
    "indent": [["0", "2", "-1", "1.5", "1e30"], None],
    "parseint": [['"100"', '"FF"', '"-10"', '"aA"', '"0x10"', '""', '"+"', '"zZ"', '"1_0"', '" 1"', '"ZZZZZZZZZZZZZZZZZZZZ"'],
                 ["10", "16", "2", "36", "37", "62", "63", "1", "1.5"]],
    "formatdate": [['"DD MMM YYYY hh:mm ZZZ"', '"EEEE, DD-MMM-YY hh:mm:ss ZZZ"', '"HH:mm:ssaa"', "\"'Date:' YYYY 'o''clock'\"",
                    '"YYY"', '"MMMMM"', '"Z ZZZZ ZZZZZ"', '"x"', "\"'abc\"", "\"''\"", '"D-M-h-H-m-s AA"', '"EEEEE"', '"ZZ"'],
                   ['"2018-01-02T23:12:01Z"', '"2018-01-02T23:12:01-08:00"', '"2018-13-02T00:00:00Z"', '"2018-01-02"',
                    '"2018-02-30T00:00:00Z"', '"2018-01-02T24:00:00Z"', '"2018-01-02T1:02:03Z"', '"2018-01-02T10:00:00.123+05:30"',
                    '"2018-01-02t10:00:00Z"', '"2018-01-02T10:00:00"', '"2018-01-02T10:00:00+00:00"', '"x"', '""',
                    '"2018-01-02T10:00:00Zx"', '"0000-01-01T00:00:00Z"', '"2018-01-02T10:0000Z"']],
    "timeadd": [['"2017-11-22T00:00:00Z"', '"2017-11-22T00:00:00+05:00"', '"2017-11-22T00:00:00.5Z"', '"x"',
                 '"2017-12-31T23:59:59-00:00"', '"9999-12-31T23:00:00Z"'],
                ['"10m"', '"-1h30m"', '"1.5s"', '"0"', '"1d"', '"10"', '""', '"-"', '"1µs"', '"1é"', '".5h"', '"2562047h"',
                 '"9999999999999999999ns"', '"1h1h1h"', '"+3ms"']],
    "jsondecode": [['"{\\"a\\": 1}"', '"[1, \\"a\\", null]"', '"true"', '""', '"[1,"', '"{\\"a\\" 1}"', '"1e1000"',
                    '" 12 "', '"[] x"', '"\\"\\\\u00e9\\""', '"{\\"a\\":1,\\"a\\":2}"', '"nul"', '"\\"abc"', '"-"',
                    '"[1]]"', '"01"', '"{\\"a\\":[{}]}"', '"1.5e-3"', '"\\"\\\\ud800\\""']],
    "csvdecode": [['"a,b\\n1,2"', '"a,b\\n1,2\\n3,4\\n"', '"a,b\\n\\"x,y\\",\\"q\\"\\"\\""', '""', '"a,a"', '"a,b\\n1,2,3"',
                   '"a,b\\n1,x\\"y"', '"a,\\"b\\n"', '"a\\r\\n1\\r\\n"', '"a\\n\\n1\\n"', '"a,b"', '"\\"a\\nb\\",c\\n1,2"', '" a , b \\n1,2"']],
    "yamldecode": [['"a: 1"', '"hello: world\\nnum: 1\\nlist: [a, 2, true, null]"', '"- 1\\n- x"', '""', '"~"', '"a: &x 1\\nb: *x"',
                    '"yes"', '"0777"', '"0x1F"', '"1_000"', '".inf"', '".nan"', '"2001-12-14"', '"a: [1, 2"', '"a: b: c"',
                    '"--- 1\\n--- 2"', '"!!str 1"', '"!!int x"', '"{1: a, y: b}"', '"*x"', '"[a, {b: c}]"', '"\'q\'"',
                    '"|\\n  x\\n  y\\n"', '"0o17"', '"-.Inf"', '"12:30"', '"!!binary aGk="', '"? [a]\\n: b"', '"a: 1\\na: 2"',
                    '"<<: {a: 1}\\nb: 2"', '"!!set {a: null}"', '"# c"', '"1.5e3"', '"+12"', '"0b101"', '"null"', '"a:\\n  - b\\n  - c"']],
    "yamlencode": [['{a = "b", c = "d"}', '{a = [1, 2, 3], b = "x y"}', '[{"a" = "b"}]', '"multi\\nline"', '"hello"', 'true',
                    'null', '1/3', '" lead"', '"x\\n"', '"x\\n\\n"', '[[1, 2], []]', '{}', '[]', '"yes"', '"1"', '""',
                    '{"a b" = {c = [true, null]}}', '"tab\\there"', '"é ü"', '1e30', '-5', '"a: b"', '"- x"', '"#x"',
                    '"' + "long text " * 12 + '"', '["x\\ny", "z"]', '{a = "multi\\nline\\n"}', '"\\u0007"']],
    "range": [["0", "1", "3", "-3", "10", "0.5", "1025", "-1/0"], ["0", "4", "1", "-2", "10", "1/0"], ["1", "2", "-1", "0", "0.3", "-0.5"]],
    "chunklist": [None, ["0", "1", "2", "-1", "1.5"]],
    "element": [None, ["0", "1", "3", "-1", "1.5", "1e30"]],
    "slice": [None, ["0", "1", "2", "-1", "1.5"], ["0", "1", "2", "3", "5"]],
    "log": [None, ["10", "2", "1", "0", "-1"]],
    "pow": [None, ["2", "0", "-1", "0.5", "400"]],
    "trim": [None, ['"!?"', '"x"', '""', '" "', '"é"']],
    "trimprefix": [None, ['"he"', '""', '"a"']],
    "trimsuffix": [None, ['"lo"', '""', '"c"']],
    "split": [['","', '""', '"b"', '"ll"'], None],
    "join": [['", "', '""', '"-"'], None],
    "lookup": [None, ['"a"', '"b"', '"k"', "us"], None],
    "zipmap": [['["a", "b"]', '["a", "a"]', '[]', '["a", null]', 'sl', '["x"]'], None],
    "setproduct": [None, None, None],
}

FUNCS = {  # name: (min args, max fixed args, variadic)
    "abs": (1, 1, False), "ceil": (1, 1, False), "floor": (1, 1, False), "log": (2, 2, False), "pow": (2, 2, False),
    "signum": (1, 1, False), "max": (0, 0, True), "min": (0, 0, True), "parseint": (2, 2, False),
    "chomp": (1, 1, False), "indent": (2, 2, False), "join": (1, 1, True), "lower": (1, 1, False),
    "upper": (1, 1, False), "title": (1, 1, False), "trim": (2, 2, False), "trimprefix": (2, 2, False),
    "trimsuffix": (2, 2, False), "trimspace": (1, 1, False), "split": (2, 2, False), "replace": (3, 3, False),
    "strrev": (1, 1, False), "substr": (3, 3, False), "sort": (1, 1, False), "regex": (2, 2, False),
    "regexall": (2, 2, False), "format": (1, 1, True), "formatlist": (1, 1, True), "chunklist": (2, 2, False),
    "coalesce": (0, 0, True), "coalescelist": (0, 0, True), "compact": (1, 1, False), "concat": (0, 0, True),
    "contains": (2, 2, False), "distinct": (1, 1, False), "element": (2, 2, False), "flatten": (1, 1, False),
    "keys": (1, 1, False), "length": (1, 1, False), "lookup": (3, 3, False), "merge": (0, 0, True),
    "range": (0, 0, True), "reverse": (1, 1, False), "slice": (3, 3, False), "values": (1, 1, False),
    "zipmap": (2, 2, False), "setintersection": (1, 1, True), "setproduct": (0, 0, True),
    "setsubtract": (2, 2, False), "setunion": (1, 1, True), "jsondecode": (1, 1, False),
    "jsonencode": (1, 1, False), "csvdecode": (1, 1, False), "yamldecode": (1, 1, False),
    "yamlencode": (1, 1, False), "formatdate": (2, 2, False), "timeadd": (2, 2, False),
    "tobool": (1, 1, False), "tonumber": (1, 1, False), "tostring": (1, 1, False), "tolist": (1, 1, False),
    "toset": (1, 1, False), "tomap": (1, 1, False), "try": (0, 0, True), "can": (1, 1, False),
}
SPECIAL["regexall"] = SPECIAL["regex"]


def gen_calls(rng, count):
    calls = []
    names = sorted(FUNCS)
    per = max(1, count // len(names))
    for name in names:
        lo, fixed, var = FUNCS[name]
        special = SPECIAL.get(name) or []
        for k in range(per):
            r = rng.random()
            if r < 0.08:  # wrong arity
                n = rng.choice([0, max(0, lo - 1), fixed + 1, fixed + 2]) if not var else rng.choice([0, 1])
            elif var:
                n = rng.choice([lo, lo + 1, lo + 2, lo + 3])
            else:
                n = fixed
            args = []
            for i in range(n):
                pool = special[i] if i < len(special) and special[i] and rng.random() < 0.75 else POOL
                if i >= len(special) and special and special[-1] and var and rng.random() < 0.5:
                    pool = special[-1]
                args.append(rng.choice(pool))
            if var and n > 0 and rng.random() < 0.08:
                args[-1] = args[-1] + "..."
            calls.append(f"{name}({', '.join(args)})")
    return calls


def run(cmd, expr, timeout):
    try:
        r = subprocess.run(cmd, input=expr.encode(), capture_output=True, timeout=timeout)
        return r.returncode, r.stdout.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return None, ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--hcltool", required=True)
    ap.add_argument("--oracle", default=os.environ.get("HCL_ORACLE", os.path.expanduser("~/.cache/hcl-oracle/hcl-oracle")))
    ap.add_argument("--count", type=int, default=3000)
    ap.add_argument("--seed", type=int, default=12)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=float, default=10)
    ap.add_argument("--show", type=int, default=40)
    ap.add_argument("--exprs")
    ap.add_argument("--out", help="write every difference here (expression, oracle, ours)")
    a = ap.parse_args()
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump(VARS, f)
        vars_path = f.name
    if a.exprs:
        calls = [l for l in open(a.exprs, encoding="utf-8").read().split("\n") if l.strip()]
    else:
        calls = sorted(set(gen_calls(random.Random(a.seed), a.count)))
    def check(expr):
        rc_o, out_o = run([a.oracle, "eval", "--vars", vars_path], expr, a.timeout)
        if rc_o is None:
            return expr, "oracle-timeout", "", ""
        rc_h, out_h = run([a.hcltool, "eval", "--vars", vars_path], expr, a.timeout)
        if rc_h is None:
            return expr, "ours-timeout", out_o, ""
        return expr, "same" if out_o == out_h else "diff", out_o, out_h
    stats = collections.Counter()
    diffs = []
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as ex:
        for expr, status, o, h in ex.map(check, calls):
            stats[status] += 1
            if status not in ("same", "oracle-timeout"):
                diffs.append((expr, status, o, h))
    os.unlink(vars_path)
    by_func = collections.Counter(d[0].split("(")[0] for d in diffs)
    for expr, status, o, h in diffs[: a.show]:
        print(f"--- {status}: {expr}\n  oracle: {o.strip()}\n  ours:   {h.strip()}")
    if a.out:
        with open(a.out, "w", encoding="utf-8") as f:
            for expr, status, o, h in diffs:
                f.write(f"--- {status}: {expr}\n  oracle: {o.strip()}\n  ours:   {h.strip()}\n")
    print(f"calls: {len(calls)}; same: {stats['same']}; different: {stats['diff']}; "
          f"ours timed out: {stats['ours-timeout']}; oracle timed out (skipped): {stats['oracle-timeout']}")
    if by_func:
        print("differences by function: " + ", ".join(f"{k} {v}" for k, v in by_func.most_common()))
    sys.exit(1 if diffs else 0)


if __name__ == "__main__":
    main()
