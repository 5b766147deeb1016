// Evaluator behaviour the oracle cannot show: marks, missing contexts,
// errors of host functions as the configuration library reports them, and
// deeply nested input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hcl/eval/eval.h"
#include "hcl/eval/tryfunc.h"
#include "hcl/syntax/parser.h"

namespace cw::hcl {
namespace {

// Keeps the parsed tree next to its evaluation result, so the expression stays alive for as long
// as the test holds the pair.
struct Evaluated {
  syntax::ParsedExpr parsed;
  EvalResult result;
};

// A parse error is only a non-fatal failure tagged with the source text, and evaluation still
// follows. Several tests pass a null ctx here to mean no context at all.
Evaluated eval(std::string_view src, const EvalContext* ctx) {
  Evaluated e;
  e.parsed = syntax::ParseExpression(src, "test.hcl");
  EXPECT_FALSE(e.parsed.diags.HasErrors()) << src;
  e.result = Evaluate(*e.parsed.expr, ctx);
  return e;
}

// Takes one string and returns it unchanged. The sensitivity test uses it to see whether a mark on
// an argument reaches the call's result.
Function upperLike() {
  FunctionParam p;
  p.name = "str";
  p.type = Type::String();
  FunctionSpec s;
  s.params.push_back(p);
  s.return_type = Type::String();
  s.impl = [](const FunctionArgs& a) -> FunctionResult { return a[0]; };
  return Function(std::move(s));
}

// Each expression reaches a sensitive value through a different form: a reference, a template, a
// comparison, a condition, for expressions, a splat, an index, attribute access, a call, a
// template directive and a computed object key. Every result must evaluate without error and carry
// the sensitive mark somewhere within it.
TEST(EvaluateMarks, SensitiveInputsGiveSensitiveResults) {
  EvalContext ctx;
  Value secret = Value::StringVal("s3cret").WithMarks(Marks::Sensitive());
  ctx.SetVariable("secret", secret);
  ctx.SetVariable("flag", Value::True().WithMarks(Marks::Sensitive()));
  ctx.SetVariable("list", Value::ListVal({Value::StringVal("a"), Value::StringVal("b")}).WithMarks(Marks::Sensitive()));
  // The map itself is unmarked, so in `map[secret]` the mark can only come from the sensitive key
  // used for the lookup.
  ctx.SetVariable("map", Value::MapVal({{"s3cret", Value::NumberIntVal(1)}}));
  ctx.SetVariable("obj", Value::ObjectVal({{"a", Value::StringVal("x")}}).WithMarks(Marks::Sensitive()));
  ctx.SetFunction("f", upperLike());

  const char* exprs[] = {
      "secret",
      "\"prefix-${secret}\"",
      "secret == \"x\"",
      "flag ? 1 : 2",
      "[for x in list : x]",
      "{for x in list : x => 1}",
      "list[*]",
      "map[secret]",
      "obj.a",
      "f(secret)",
      "\"%{for x in list}${x}%{endfor}\"",
      "{(secret) = 1}",
  };
  // DeepMarks is checked rather than the top-level marks, so results built as collections pass
  // whether the mark sits on the whole value or on one of its parts.
  for (const char* src : exprs) {
    Evaluated e = eval(src, &ctx);
    EXPECT_FALSE(e.result.diags.HasErrors()) << src;
    EXPECT_TRUE(e.result.value.DeepMarks().IsSensitive()) << src;
  }
}

// A null context and a context that has no tables both refuse references. Each gives exactly one
// diagnostic, whose summary depends on whether a variable or a call was met, and the value is
// unknown.
TEST(EvaluateContext, ReferencesWithoutTablesAreRefused) {
  struct Case {
    const char* src;
    const EvalContext* ctx;
    const char* summary;
  };
  // A default EvalContext has no variable table (the context test asserts `variables()` is null),
  // so here it refuses references just as a null context does.
  EvalContext empty;
  const Case cases[] = {
      {"a.b", nullptr, "Variables not allowed"},
      {"f(1)", nullptr, "Function calls not allowed"},
      {"a", &empty, "Variables not allowed"},
      {"f()", &empty, "Function calls not allowed"},
  };
  for (const Case& c : cases) {
    Evaluated e = eval(c.src, c.ctx);
    ASSERT_EQ(e.result.diags.size(), 1u) << c.src;
    EXPECT_EQ(e.result.diags[0].summary, c.summary) << c.src;
    EXPECT_FALSE(e.result.value.IsKnown()) << c.src;
  }
  // Literals need no context at all.
  EXPECT_TRUE(eval("[1, \"a\", {b = true}]", nullptr).result.value.IsWhollyKnown());
}

// The host function takes only a variadic string parameter. Given more than two arguments it
// blames argument index 2; otherwise it fails for the whole call with a long message.
TEST(EvaluateCalls, HostFunctionErrorsKeepTheirTextAndPointAtTheirArgument) {
  FunctionParam p;
  p.name = "args";
  p.type = Type::String();
  FunctionSpec s;
  s.var_param = p;
  s.return_type = Type::String();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    // Index 2 counts from the first argument of the call, so it is the third string whether it was
    // written out or came from an expansion.
    if (a.size() > 2) return FunctionResult::Fail(FunctionError::Arg(2, "third is wrong"));
    return FunctionResult::Fail(FunctionError::Call(
        "ParentFileNotFoundError: Could not find a root.hcl in any of the parent folders of /a/b. Cause: "
        "Traversed all the way to the root."));
  };
  EvalContext ctx;
  ctx.SetFunction("find_in_parent_folders", Function(std::move(s)));
  ctx.SetVariable("xs", Value::TupleVal({Value::StringVal("b"), Value::StringVal("c")}));

  // For a whole-call failure, the detail wraps the message in `Call to function "NAME" failed: ...
  // .`. The message already ends in a period, hence the `..`. The subject runs from byte 0 to 23:
  // the name has 22 characters and the parenthesis is one more.
  Evaluated whole = eval("find_in_parent_folders(\"root.hcl\")", &ctx);
  ASSERT_EQ(whole.result.diags.size(), 1u);
  const Diagnostic& d = whole.result.diags[0];
  EXPECT_EQ(d.summary, "Error in function call");
  EXPECT_EQ(d.detail,
            "Call to function \"find_in_parent_folders\" failed: ParentFileNotFoundError: Could not find a root.hcl "
            "in any of the parent folders of /a/b. Cause: Traversed all the way to the root..");
  EXPECT_EQ(d.subject->start.byte, 0);
  EXPECT_EQ(d.subject->end.byte, 23);  // the name and the opening parenthesis

  // An argument that came from expanding `xs...` is located at `xs`.
  Evaluated expanded = eval("find_in_parent_folders(\"a\", xs...)", &ctx);
  // The call receives "a", "b" and "c". The third comes from `xs...`, and in
  // `find_in_parent_folders("a", xs...)` the name `xs` occupies bytes 28 to 30.
  ASSERT_EQ(expanded.result.diags.size(), 1u);
  EXPECT_EQ(expanded.result.diags[0].summary, "Invalid function argument");
  EXPECT_EQ(expanded.result.diags[0].detail, "Invalid value for \"args\" parameter: third is wrong.");
  EXPECT_EQ(expanded.result.diags[0].subject->start.byte, 28);
  EXPECT_EQ(expanded.result.diags[0].subject->end.byte, 30);
}

TEST(EvaluateNesting, DeepInputWithinTheParserLimitEvaluates) {
  // Each shape nests close to the parser's limit; evaluation must neither
  // crash nor lose the value.
  const int depth = syntax::kMaxNestingDepth - 10;
  struct Shape {
    const char* open;
    const char* close;
  };
  // The shapes are a tuple, parentheses, an object attribute, a template interpolation and unary
  // minus. The minus has no closing text, so depth 3 gives `---1`.
  const Shape shapes[] = {{"[", "]"}, {"(", ")"}, {"{a = ", "}"}, {"\"${", "}\""}, {"-", ""}};
  EvalContext ctx;
  ctx.Variables();
  for (const Shape& s : shapes) {
    std::string src;
    // Depth 2 of the first shape builds `[[1]]`, and of the fourth `"${"${1}"}"`.
    for (int i = 0; i < depth; ++i) src += s.open;
    src += "1";
    for (int i = 0; i < depth; ++i) src += s.close;
    Evaluated e = eval(src, &ctx);
    EXPECT_FALSE(e.result.diags.HasErrors()) << s.open;
    EXPECT_TRUE(e.result.value.IsWhollyKnown()) << s.open;
  }
}

// Nesting is the same as in the previous test, but every level is a call to try. The result must
// be a diagnostic summarised "Error in function call" rather than a crash.
TEST(EvaluateNesting, DeeplyNestedCallsGiveADiagnosticNotAStackOverflow) {
  EvalContext ctx;
  ctx.Variables();
  ctx.SetFunction("try", MakeTryFunction());
  std::string src;
  for (int i = 0; i < syntax::kMaxNestingDepth - 10; ++i) src += "try(";
  src += "1";
  for (int i = 0; i < syntax::kMaxNestingDepth - 10; ++i) src += ")";
  Evaluated e = eval(src, &ctx);
  ASSERT_TRUE(e.result.diags.HasErrors());
  EXPECT_EQ(e.result.diags[0].summary, "Error in function call");
}

// A fractional number used as a key matches only a name that is exactly its text, such as "1.5",
// "-0.5" or "2.25". Objects without that name add a hint about numeric indexes to the detail, maps
// only a period. Unknown containers give unknown results instead.
TEST(EvaluateIndex, FractionalKeysOnMapsAndObjectsMatchOnlyTheirText) {
  EvalContext ctx;
  ctx.SetVariable("o", Value::ObjectVal({{"name", Value::StringVal("x")}}));
  ctx.SetVariable("numbered", Value::ObjectVal({{"-0.5", Value::StringVal("neg")}, {"1.5", Value::StringVal("pos")}}));
  ctx.SetVariable("m", Value::MapVal({{"a", Value::StringVal("x")}}));
  ctx.SetVariable("mnum", Value::MapVal({{"2.25", Value::StringVal("hit")}}));
  ctx.SetVariable("uo", Value::Unknown(Type::Object({{"name", Type::String()}})));
  ctx.SetVariable("um", Value::Unknown(Type::Map(Type::String())));
  struct Case {
    const char* src;
    // Ignored whenever detail is set.
    Value want;        // when no error is expected
    const char* detail;  // the error's detail, or nullptr
  };
  // Both expected details share this text. The object form appends a sentence about numeric
  // lookup, the map form only a final period.
  const std::string missing = "The given key does not identify an element in this collection value";
  const std::string notByNumber = missing + ". An object only supports looking up attributes by name, not by numeric index.";
  const std::string notFound = missing + ".";
  // `uo[1.5]` gives a value of unknown type, while `um[1.5]` gives an unknown string, the map's
  // element type.
  const Case cases[] = {
      {"o[1.5]", Value(), notByNumber.c_str()},
      {"o[-0.5]", Value(), notByNumber.c_str()},
      {"numbered[1.5]", Value::StringVal("pos"), nullptr},
      {"numbered[-0.5]", Value::StringVal("neg"), nullptr},
      {"numbered[2.5]", Value(), notByNumber.c_str()},
      {"m[1.5]", Value(), notFound.c_str()},
      {"mnum[2.25]", Value::StringVal("hit"), nullptr},
      {"mnum[2.5]", Value(), notFound.c_str()},
      {"uo[1.5]", Value::DynamicVal(), nullptr},
      {"um[1.5]", Value::Unknown(Type::String()), nullptr},
  };
  for (const Case& c : cases) {
    Evaluated e = eval(c.src, &ctx);
    // A failing case must give exactly one "Invalid index" diagnostic. A succeeding case is
    // compared to `want` with RawEquals.
    if (c.detail != nullptr) {
      ASSERT_EQ(e.result.diags.size(), 1u) << c.src;
      EXPECT_EQ(e.result.diags[0].summary, "Invalid index") << c.src;
      EXPECT_EQ(e.result.diags[0].detail, c.detail) << c.src;
    } else {
      EXPECT_FALSE(e.result.diags.HasErrors()) << c.src;
      EXPECT_TRUE(e.result.value.RawEquals(c.want)) << c.src;
    }
  }
}

// `o[*][o[*][...[1.7]]]`: every level fails (an object indexed by a tuple),
// and a failing splat evaluates its per-element expression once more for the
// result type, so the work doubles with each level.
std::string nestedFailingSplats(int depth) {
  // The innermost index key is 1.7, which fails as a key on the object `o`.
  std::string src = "1.7";
  // Each pass wraps the previous text, so depth 2 gives `o[*][o[*][1.7]]`, and the work at depth n
  // grows like 2^n.
  for (int i = 0; i < depth; ++i) src = "o[*][" + src + "]";
  return src;
}

// Checks that an evaluation was cut off by its step budget. There must be errors, and the last one
// must be "Expression too complex" with a subject ending inside the source. The value must be
// unknown. That summary must appear exactly once, even where nested try, can or splats could
// report it again.
void expectStoppedByBudget(const EvalResult& r, const std::string& src) {
  ASSERT_TRUE(r.diags.HasErrors()) << src;
  const Diagnostic& last = r.diags[r.diags.size() - 1];
  EXPECT_EQ(last.summary, "Expression too complex") << src;
  ASSERT_TRUE(last.subject.has_value()) << src;
  EXPECT_LE(static_cast<size_t>(last.subject->end.byte), src.size()) << src;
  EXPECT_FALSE(r.value.IsKnown()) << src;
  size_t stops = 0;
  // The comparison yields a bool, which adds 1 for each matching diagnostic.
  for (const Diagnostic& d : r.diags) stops += d.summary == "Expression too complex";
  EXPECT_EQ(stops, 1u) << src;
}

TEST(EvaluateBudget, MultiplyingNestingStopsWithOneDiagnostic) {
  EvalContext ctx;
  ctx.SetVariable("o", Value::ObjectVal({{"name", Value::StringVal("x")}}));
  std::vector<Value> ten;
  // With ten elements, three nested for expressions over `l` run the innermost body 10·10·10 =
  // 1000 times, past the explicit 500-step budget used below.
  for (int i = 0; i < 10; ++i) ten.push_back(Value::NumberIntVal(i));
  ctx.SetVariable("l", Value::ListVal(std::move(ten)));
  ctx.SetFunction("try", MakeTryFunction());
  ctx.SetFunction("can", MakeCanFunction());
  // Without the budget the first would double its work forty times.
  const std::string deep = nestedFailingSplats(40);
  // Called through `eval`, which passes no budget, so this case relies on the bound Evaluate
  // applies when none is given.
  Evaluated e = eval(deep, &ctx);
  expectStoppedByBudget(e.result, deep);

  // try and can swallow their arguments' errors; running out of budget inside
  // them must still end the whole evaluation with the diagnostic.
  const std::string guarded[] = {
      "[for a in l : [for b in l : [for c in l : a + b + c]]]",
      "can([for a in l : [for b in l : [for c in l : a]]])",
      "try([for a in l : [for b in l : [for c in l : a]]], 1)",
      nestedFailingSplats(8),
  };
  for (const std::string& src : guarded) {
    syntax::ParsedExpr parsed = syntax::ParseExpression(src, "test.hcl");
    ASSERT_FALSE(parsed.diags.HasErrors()) << src;
    // Every guarded expression gets a budget of 500 steps. For `nestedFailingSplats(8)` the
    // innermost work repeats about 2^8 = 256 times, several nodes each.
    expectStoppedByBudget(Evaluate(*parsed.expr, &ctx, 500), src);
  }
}

TEST(EvaluateBudget, StopsAtTheFirstNodeBeyondTheBudget) {
  // `[1, 2]` visits three nodes: the tuple and its two elements.
  syntax::ParsedExpr parsed = syntax::ParseExpression("[1, 2]", "test.hcl");
  // One step is charged per visited node, so three steps let `[1, 2]` finish with no diagnostics.
  EvalResult enough = Evaluate(*parsed.expr, nullptr, 3);
  EXPECT_TRUE(enough.diags.empty());
  EXPECT_TRUE(enough.value.IsWhollyKnown());

  // Two steps run out at the third node, the element `2` at byte 4 (`[`=0, `1`=1, `,`=2, space=3).
  // The diagnostic points there and the whole value is unknown.
  EvalResult short1 = Evaluate(*parsed.expr, nullptr, 2);
  ASSERT_EQ(short1.diags.size(), 1u);
  EXPECT_EQ(short1.diags[0].summary, "Expression too complex");
  EXPECT_EQ(short1.diags[0].subject->start.byte, 4);  // at `2`
  EXPECT_EQ(short1.diags[0].subject->end.byte, 5);
  EXPECT_FALSE(short1.value.IsKnown());
}

TEST(EvaluateBudget, SharedBudgetBoundsManyEvaluationsTogether) {
  // Each expression alone is far below its own bound; together they exceed
  // the budget of the context they share, and every later one stops at once.
  EvalContext ctx;
  // The budget is an object shared by pointer, so every evaluation under this context and its
  // children draws from the same 10 steps.
  auto budget = std::make_shared<StepBudget>(10);
  ctx.SetBudget(budget);
  // Four nodes are visited: the tuple and its three elements.
  syntax::ParsedExpr parsed = syntax::ParseExpression("[1, 2, 3]", "test.hcl");  // four nodes
  EXPECT_TRUE(Evaluate(*parsed.expr, &ctx).diags.empty());
  EXPECT_TRUE(Evaluate(*parsed.expr, &ctx).diags.empty());
  // 10 − 4 − 4 = 2 steps remain, fewer than the third evaluation needs.
  EXPECT_EQ(budget->Remaining(), 2u);
  EvalResult third = Evaluate(*parsed.expr, &ctx);
  ASSERT_EQ(third.diags.size(), 1u);
  EXPECT_EQ(third.diags[0].summary, "Expression too complex");
  // The detail names the budget's total size, 10, rather than what remains.
  EXPECT_EQ(third.diags[0].detail,
            "Evaluation stopped here: the expressions evaluated together with this one have used up their shared "
            "budget of 10 steps.");
  EXPECT_FALSE(third.value.IsKnown());
  EXPECT_TRUE(budget->Exhausted());

  // A child context (a 'for' scope) draws from its parent's budget.
  EvalContext child = ctx.NewChild();
  // Both contexts point at the same budget object, so steps taken inside a for scope count against
  // the parent.
  EXPECT_EQ(child.Budget(), budget.get());
}

TEST(EvaluateBudget, BuiltTextCostsStepsBySize) {
  // Each level doubles the text with a handful of nodes: forty levels would
  // build a terabyte. The text's size is charged, so it stops long before.
  std::string src = "\"xxxxxxxxxxxxxxxx\"";
  // Level 1 turns the 16-character string into 32 characters and level 2 into 64, so level n
  // builds 16·2^n bytes. The `[0]` takes the string back out of the one-element tuple for the next
  // level.
  for (int i = 0; i < 40; ++i) src = "[for s in [" + src + "] : \"${s}${s}\"][0]";
  syntax::ParsedExpr parsed = syntax::ParseExpression(src, "test.hcl");
  ASSERT_FALSE(parsed.diags.HasErrors());
  // No context is given. The 100000 steps are charged by the size of the built text as well as by
  // nodes, so the doubling stops early.
  EvalResult r = Evaluate(*parsed.expr, nullptr, 100000);
  expectStoppedByBudget(r, src);
}

}  // namespace
}  // namespace cw::hcl
