#!/usr/bin/env python3
"""Writes the unification cases of tests/golden/eval_unify/, then their goldens.

Unification decides the type of a conditional whose results differ in type
and the element type of tolist/toset/tomap over mixed values. This script
takes a pool of types (primitives, dynamic, collections, tuples, objects,
nested ones), declares for each an unknown, a known and a null variable in
vars.json, and writes one .cases file per form:
  conditional_types  `c ? uA : uB` (c an unknown bool) for every ordered pair:
                     the result is an unknown of the unified type
  conditional_values `true ? kA : kB` / `false ? ...` over a smaller pool: the
                     chosen value converted to the unified type
  conditional_nulls  typed nulls and the literal null against the pool
  tolist, toset      `tolist([uA, uB])` for every unordered pair
  tomap              `tomap({a = uA, b = uB})` for every unordered pair
  triples            `tolist([uA, uB, uC])` over seeded random triples
The goldens come from scripts/goldens/eval.sh run on that folder.

Usage: scripts/goldens/unify_cases.py   (oracle: $HCL_ORACLE or ~/.cache/hcl-oracle/hcl-oracle)
"""
import itertools
import json
import os
import random
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "golden", "eval_unify")

S, N, B, D = "string", "number", "bool", "dynamic"


def lst(t): return ["list", t]
def st(t): return ["set", t]
def mp(t): return ["map", t]
def tup(*ts): return ["tuple", list(ts)]
def obj(**attrs): return ["object", dict(attrs)]


# The pool: every kind, each structural kind with several element types, and
# nested shapes where the rules apply again one level down.
POOL = [
    S, N, B, D,
    lst(S), lst(N), lst(B), lst(D),
    st(S), st(N), st(B),
    mp(S), mp(N), mp(B), mp(D),
    tup(), tup(N), tup(S), tup(B), tup(N, S), tup(N, N), tup(S, B), tup(N, B), tup(D), tup(N, D),
    obj(), obj(a=N), obj(a=S), obj(a=B), obj(a=N, b=S), obj(b=N), obj(a=D), obj(a=lst(N)),
    lst(lst(N)), lst(st(S)), st(lst(S)), mp(lst(N)), lst(mp(S)),
    lst(obj(a=N)), lst(obj(a=S)), lst(obj(b=N)), lst(tup(N)),
    tup(lst(N)), tup(lst(S), B), obj(a=tup(N)), obj(a=mp(S)), mp(obj(a=N)),
]

# A smaller pool for known values: one of each shape.
VALUE_POOL = [
    S, N, B, lst(S), lst(N), st(S), st(N), mp(S), mp(N),
    tup(), tup(N), tup(N, S), tup(S, B), obj(), obj(a=N), obj(a=S), obj(a=N, b=S), obj(b=N),
    lst(lst(N)), lst(st(S)), lst(obj(a=N)), tup(lst(N)), mp(obj(a=N)),
]


def sample(t, word):
    """A known value of type t; strings are `word`."""
    if t == S: return word
    if t == N: return 1
    if t == B: return True
    if t == D: return None
    kind, arg = t
    if kind in ("list", "set"): return [] if arg == D else [sample(arg, word)]
    if kind == "map": return {} if arg == D else {"k": sample(arg, word)}
    if kind == "tuple": return [sample(e, word) for e in arg]
    return {k: sample(v, word) for k, v in arg.items()}


def variables():
    v = {"c": {"unknown": True, "type": B}}
    for i, t in enumerate(POOL):
        v["u%d" % i] = {"unknown": True, "type": t}
        v["z%d" % i] = {"value": None, "type": t}
    for i, t in enumerate(VALUE_POOL):
        # "1" converts to a number and a bool; "x" converts to neither.
        v["k%d" % i] = {"value": sample(t, "1"), "type": t}
        v["w%d" % i] = {"value": sample(t, "x"), "type": t}
    return v


def name(t):
    if isinstance(t, str): return t
    kind, arg = t
    if kind == "tuple": return "tuple_" + "_".join(name(e) for e in arg) + "_"
    if kind == "object": return "object_" + "_".join(k + "_" + name(x) for k, x in arg.items()) + "_"
    return kind + "_" + name(arg)


def write_cases(theme, header, cases):
    with open(os.path.join(OUT, theme + ".cases"), "w", encoding="utf-8") as f:
        f.write("# " + header + " (written by scripts/goldens/unify_cases.py)\n")
        seen = set()
        for case_name, expr in cases:
            assert case_name not in seen, case_name
            seen.add(case_name)
            f.write("=== %s\n%s\n" % (case_name, expr))


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "vars.json"), "w", encoding="utf-8") as f:
        json.dump(variables(), f, indent=0, separators=(",", ": "))
        f.write("\n")
    pool = list(enumerate(POOL))
    pairs = [(a, b) for a in pool for b in pool]
    write_cases("conditional_types", "c ? A : B with an unknown condition, every ordered pair of the pool",
                [("%s__%s" % (name(ta), name(tb)), "c ? u%d : u%d" % (i, j)) for (i, ta), (j, tb) in pairs])

    vals = list(enumerate(VALUE_POOL))
    cases = []
    for (i, ta), (j, tb) in itertools.product(vals, vals):
        for cond in ("true", "false"):
            cases.append(("%s_%s__%s" % (cond, name(ta), name(tb)), "%s ? k%d : k%d" % (cond, i, j)))
        cases.append(("words_%s__%s" % (name(ta), name(tb)), "true ? w%d : w%d" % (i, j)))
    write_cases("conditional_values", "known conditions over known values of a smaller pool", cases)

    cases = []
    for i, t in pool:
        cases.append(("literal_null__%s" % name(t), "c ? null : u%d" % i))
        cases.append(("%s__literal_null" % name(t), "c ? u%d : null" % i))
        cases.append(("typed_null__%s" % name(t), "c ? z%d : u%d" % (i, (i + 7) % len(POOL))))
        cases.append(("true_typed_null__%s" % name(t), "true ? z%d : u%d" % (i, (i + 3) % len(POOL))))
        cases.append(("false_literal_null__%s" % name(t), "false ? u%d : null" % i))
    write_cases("conditional_nulls", "typed nulls and the literal null against the pool", cases)

    upairs = list(itertools.combinations(pool, 2))
    for fn in ("tolist", "toset"):
        write_cases(fn, "%s over a tuple of two unknowns, every unordered pair of the pool" % fn,
                    [("%s__%s" % (name(ta), name(tb)), "%s([u%d, u%d])" % (fn, i, j)) for (i, ta), (j, tb) in upairs])
    write_cases("tomap", "tomap over an object of two unknowns, every unordered pair of the pool",
                [("%s__%s" % (name(ta), name(tb)), "tomap({a = u%d, b = u%d})" % (i, j)) for (i, ta), (j, tb) in upairs])

    rng = random.Random(11)
    triples = set()
    while len(triples) < 600:
        triples.add(tuple(sorted(rng.sample(range(len(POOL)), 3))))
    write_cases("triples", "tolist over a tuple of three unknowns, seeded random triples of the pool",
                [("%s__%s__%s" % tuple(name(POOL[k]) for k in t), "tolist([u%d, u%d, u%d])" % t)
                 for t in sorted(triples)])

    eval_sh = os.path.join(ROOT, "scripts", "goldens", "eval.sh")
    subprocess.run([eval_sh, OUT], check=True)


if __name__ == "__main__":
    sys.exit(main())
