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

struct Evaluated {
  syntax::ParsedExpr parsed;
  EvalResult result;
};

Evaluated eval(std::string_view src, const EvalContext* ctx) {
  Evaluated e;
  e.parsed = syntax::ParseExpression(src, "test.hcl");
  EXPECT_FALSE(e.parsed.diags.HasErrors()) << src;
  e.result = Evaluate(*e.parsed.expr, ctx);
  return e;
}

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

TEST(EvaluateMarks, SensitiveInputsGiveSensitiveResults) {
  EvalContext ctx;
  Value secret = Value::StringVal("s3cret").WithMarks(Marks::Sensitive());
  ctx.SetVariable("secret", secret);
  ctx.SetVariable("flag", Value::True().WithMarks(Marks::Sensitive()));
  ctx.SetVariable("list", Value::ListVal({Value::StringVal("a"), Value::StringVal("b")}).WithMarks(Marks::Sensitive()));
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
  for (const char* src : exprs) {
    Evaluated e = eval(src, &ctx);
    EXPECT_FALSE(e.result.diags.HasErrors()) << src;
    EXPECT_TRUE(e.result.value.DeepMarks().IsSensitive()) << src;
  }
}

TEST(EvaluateContext, ReferencesWithoutTablesAreRefused) {
  struct Case {
    const char* src;
    const EvalContext* ctx;
    const char* summary;
  };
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

TEST(EvaluateCalls, HostFunctionErrorsKeepTheirTextAndPointAtTheirArgument) {
  FunctionParam p;
  p.name = "args";
  p.type = Type::String();
  FunctionSpec s;
  s.var_param = p;
  s.return_type = Type::String();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    if (a.size() > 2) return FunctionResult::Fail(FunctionError::Arg(2, "third is wrong"));
    return FunctionResult::Fail(FunctionError::Call(
        "ParentFileNotFoundError: Could not find a root.hcl in any of the parent folders of /a/b. Cause: "
        "Traversed all the way to the root."));
  };
  EvalContext ctx;
  ctx.SetFunction("find_in_parent_folders", Function(std::move(s)));
  ctx.SetVariable("xs", Value::TupleVal({Value::StringVal("b"), Value::StringVal("c")}));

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
  const Shape shapes[] = {{"[", "]"}, {"(", ")"}, {"{a = ", "}"}, {"\"${", "}\""}, {"-", ""}};
  EvalContext ctx;
  ctx.Variables();
  for (const Shape& s : shapes) {
    std::string src;
    for (int i = 0; i < depth; ++i) src += s.open;
    src += "1";
    for (int i = 0; i < depth; ++i) src += s.close;
    Evaluated e = eval(src, &ctx);
    EXPECT_FALSE(e.result.diags.HasErrors()) << s.open;
    EXPECT_TRUE(e.result.value.IsWhollyKnown()) << s.open;
  }
}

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

}  // namespace
}  // namespace cw::hcl
