// Locals in passes: what each pass evaluates, the locals that can never be evaluated and their diagnostics, the pass limit.
#include "config/locals.h"

#include <gtest/gtest.h>

#include "config/errors.h"
#include "hcl/syntax/parser.h"
#include "hcl/value/json.h"
#include "pipeline_fixture.h"

namespace cw::config {
namespace {

using testing::Analysis;

// With RootWorkingDir set to "/units", error logs name this file as "app/copperwick.hcl".
constexpr const char* kPath = "/units/app/copperwick.hcl";

struct Evaluated {
  std::optional<LocalsMap> locals;
  Error err;
};

Evaluated evaluate(Analysis& a, const std::string& text) {
  // The parser is built with the context's options, so diagnostics reach the fixture's handler and
  // show up in a.Details() and a.diags.
  auto [file, parseErr] = hclparse::NewParser(a.ctx->ParserOptions)->ParseFromString(text, kPath);
  EXPECT_FALSE(parseErr) << parseErr.Message();
  // If parsing fails, this returns no locals and no error; the EXPECT above has already marked the
  // test as failed.
  if (!file) return {};
  auto [locals, err] = EvaluateLocalsBlock(a.call, *a.ctx, a.logger, *file);
  return {std::move(locals), err};
}

std::string json(const LocalsMap& m) {
  auto text = hcl::MarshalJSON(LocalsObject(m));
  // On a marshal failure the error message is returned in angle brackets, so the comparison fails
  // with a readable value.
  return text ? text.value() : "<" + text.error().message + ">";
}

const char* kNotEvaluated =
    "The local reference '%s' is not evaluated. Either it is not ready yet in the current pass, or there was an "
    "error evaluating it in an earlier stage.";

std::string notEvaluated(const std::string& name) { return Sprintf(kNotEvaluated, {name}); }

TEST(EvaluateLocalsBlock, OutcomesByBlock) {
  struct Case {
    const char* name;
    std::string text;
    // JSON of the locals returned; nullptr when none are.
    const char* locals;
    // The error's text: nullptr for no error, "*" for any.
    const char* error;
    // Details of the diagnostics the handler saw, in order.
    std::vector<std::string> details;
  };
  const char* const couldNot = "Could not evaluate all locals in block.";
  // Chain trace: pass 1 evaluates only a, pass 2 gives b=2, pass 3 gives c=3. In the cycle, c=1 is
  // evaluated but a and b never are, so no map comes back at all. A failing call such as nosuch(1)
  // instead keeps what its pass had evaluated, which is a only, since b was still waiting for a.
  const Case cases[] = {
      {"no block", "inputs = {}\n", nullptr, nullptr, {}},
      {"chain in three passes", "locals {\n  c = local.b + 1\n  b = local.a + 1\n  a = 1\n}\n",
       R"({"a":1,"b":2,"c":3})", nullptr, {}},
      {"for iteration variables are not references", "locals {\n  a = [for k in [1] : k]\n}\n", R"({"a":[1]})",
       nullptr, {}},
      {"self reference", "locals {\n  a = local.a\n}\n", nullptr, couldNot, {notEvaluated("a")}},
      {"cycle", "locals {\n  a = local.b\n  b = local.a\n  c = 1\n}\n", nullptr, couldNot,
       {notEvaluated("b"), notEvaluated("a")}},
      {"missing local", "locals {\n  a = local.nope\n}\n", nullptr, couldNot, {notEvaluated("nope")}},
      {"dependency is not available to locals", "locals {\n  a = 1\n  b = dependency.vpc.outputs.id\n}\n", nullptr,
       couldNot,
       {"You can only reference to other local variables here, but it looks like you're referencing something else "
        "(\"dependency\" is not defined)"}},
      {"name that cannot be determined", "locals {\n  a = local[\"x\"]\n}\n", nullptr, couldNot,
       {"This local var name can not be determined."}},
      {"failure keeps what its pass evaluated", "locals {\n  a = 1\n  b = local.a\n  c = nosuch(1)\n}\n",
       R"({"a":1})", "*", {"There is no function named \"nosuch\"."}},
      {"values without a values file", "locals {\n  a = 1\n  b = values.region\n}\n", R"({"a":1})", "*",
       {"There is no variable named \"values\"."}},
      {"nested block", "locals {\n  a = 1\n  inner {\n  }\n}\n", nullptr, "*",
       {"Blocks are not allowed here."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Analysis a(kPath);
    Evaluated got = evaluate(a, c.text);
    if (c.locals) {
      ASSERT_TRUE(got.locals.has_value());
      EXPECT_EQ(json(*got.locals), c.locals);
    } else {
      EXPECT_FALSE(got.locals.has_value());
    }
    if (c.error == nullptr) {
      EXPECT_FALSE(got.err) << got.err.Message();
    } else {
      EXPECT_TRUE(got.err);
      // "*" accepts any error text.
      if (std::string(c.error) != "*") {
        EXPECT_EQ(got.err.Message(), c.error);
      }
    }
    // Cycle trace: the diagnostic for a's expression names b, and then the one for b's expression
    // names a.
    EXPECT_EQ(a.Details(), c.details);
  }
}

// In "  a = local.a", the six characters "  a = " come first, so the subject starts at column 7
// and ends at column 14, seven characters later.
TEST(EvaluateLocalsBlock, UnevaluableLocalsAreReportedAsCantEvaluateAtTheirExpression) {
  Analysis a(kPath);
  Evaluated got = evaluate(a, "locals {\n  a = local.a\n}\n");
  ASSERT_EQ(a.diags.size(), 1u);
  EXPECT_EQ(a.diags[0].summary, "Can't evaluate expression");
  ASSERT_TRUE(a.diags[0].subject);
  EXPECT_EQ(a.diags[0].subject->start.line, 2);
  EXPECT_EQ(a.diags[0].subject->start.column, 7);
  EXPECT_EQ(a.diags[0].subject->end.column, 14);
  // One error value satisfies both Is checks: it is a CouldNotEvaluateAllLocalsError and also
  // wraps the DiagnosticsError.
  ASSERT_TRUE(got.err.Is<CouldNotEvaluateAllLocalsError>());
  // The combined error behind it holds the handler's diagnostics.
  EXPECT_TRUE(got.err.Is<hclparse::DiagnosticsError>());
  EXPECT_TRUE(a.Logged("Not all locals could be evaluated:"));
}

// Two locals blocks fail before any evaluation. The error carries a single diagnostic, the handler
// never sees it (a.diags stays empty), and no locals are returned.
TEST(EvaluateLocalsBlock, TwoBlocksAreOneErrorNotHandedToTheHandler) {
  Analysis a(kPath);
  Evaluated got = evaluate(a, "locals {\n  a = 1\n}\nlocals {\n  b = 2\n}\n");
  EXPECT_FALSE(got.locals);
  const auto* diags = got.err.As<hclparse::DiagnosticsError>();
  ASSERT_TRUE(diags);
  ASSERT_EQ(diags->diags.size(), 1u);
  EXPECT_EQ(diags->diags[0].summary, "Multiple locals block");
  EXPECT_EQ(diags->diags[0].detail,
            "Copperwick currently does not support multiple locals blocks in a single config. Consolidate to a single "
            "locals block.");
  EXPECT_TRUE(a.diags.empty());
}

// Pass 1 evaluates a and z, which refer to no locals, leaving b. Pass 2 evaluates b. The counts
// and names in each log line follow this trace.
TEST(EvaluateLocalsBlock, LogLinesOfEachPass) {
  Analysis a(kPath);
  // Setting RootWorkingDir makes the error log below show the relative path "app/copperwick.hcl".
  a.ctx->RootWorkingDir = "/units";
  // b refers to a local of the same pass, so it waits for the next one.
  Evaluated got = evaluate(a, "locals {\n  b = local.a\n  a = 1\n  z = 2\n}\n");
  ASSERT_TRUE(got.locals);
  EXPECT_TRUE(a.Logged("Found locals block: evaluating the expressions.")) << a.log;
  EXPECT_TRUE(a.Logged("Evaluated 2 locals (remaining 1): a, z")) << a.log;
  EXPECT_TRUE(a.Logged("Evaluated 1 locals (remaining 0): b")) << a.log;

  Analysis none(kPath);
  evaluate(none, "x = 1\n");
  EXPECT_TRUE(none.Logged("Did not find any locals block: skipping evaluation.")) << none.log;

  Analysis failing(kPath);
  failing.ctx->RootWorkingDir = "/units";
  evaluate(failing, "locals {\n  a = nosuch()\n}\n");
  EXPECT_TRUE(failing.Logged("Encountered error while evaluating locals in file app/copperwick.hcl")) << failing.log;

  Analysis nested(kPath);
  evaluate(nested, "locals {\n  inner {\n  }\n}\n");
  EXPECT_TRUE(nested.Logged("Encountered error while decoding locals block into name expression pairs.")) << nested.log;
}

// A chain of n locals, each referring to the one before: n passes.
std::string chain(int n) {
  // chain(3) gives l0 = 0, l1 = local.l0 + 1 and l2 = local.l1 + 1, so the values are 0, 1 and 2,
  // and one pass is needed per local.
  std::string text = "locals {\n  l0 = 0\n";
  for (int i = 1; i < n; ++i) text += "  l" + std::to_string(i) + " = local.l" + std::to_string(i - 1) + " + 1\n";
  return text + "}\n";
}

TEST(EvaluateLocalsBlock, PassLimit) {
  struct Case {
    int chainLength;
    bool maxIter;
  };
  // 1001 passes run at most: a chain of 1001 needs exactly that many.
  for (Case c : {Case{1001, false}, Case{1002, true}, Case{10000, true}}) {
    SCOPED_TRACE(c.chainLength);
    Analysis a(kPath);
    Evaluated got = evaluate(a, chain(c.chainLength));
    if (c.maxIter) {
      EXPECT_FALSE(got.locals);
      EXPECT_TRUE(got.err.Is<MaxIterError>());
      EXPECT_EQ(got.err.Message(),
                "Maximum iterations reached in attempting to evaluate locals. This is most likely a bug in "
                "Copperwick. Please file an issue on the project: https://copperwick.dev/issues");
    } else {
      ASSERT_TRUE(got.locals) << got.err.Message();
      EXPECT_EQ(got.locals->size(), static_cast<size_t>(c.chainLength));
      EXPECT_FALSE(got.err);
    }
  }
}

TEST(EvaluateLocalsBlock, EachPassSetsTheContextLocals) {
  Analysis a(kPath);
  Evaluated got = evaluate(a, "locals {\n  a = 1\n  b = local.a\n}\n");
  ASSERT_TRUE(got.locals);
  // The last pass ran with a evaluated.
  ASSERT_TRUE(a.ctx->Locals);
  // b is absent because ctx->Locals is set at the start of each pass, before that pass's results
  // are added.
  EXPECT_EQ(hcl::MarshalJSON(*a.ctx->Locals).value(), R"({"a":1})");
}

// The cases expect the first attribute step after `local`, skipping index steps: "local[0].b"
// gives b. "local" and "local[0]" give an empty name, as do other roots such as var and include.
TEST(GetLocalName, NamesTheFirstAttributeStepAfterLocal) {
  struct Case {
    const char* expr;
    const char* want;
  };
  const Case cases[] = {
      {"local.a", "a"}, {"local.a.b", "a"}, {"local[0].b", "b"}, {"local", ""}, {"local[0]", ""},
      {"var.a", ""},    {"include.a", ""},
  };
  for (const Case& c : cases) {
    hcl::syntax::ParsedExpr parsed = hcl::syntax::ParseExpression(c.expr, "t.hcl");
    ASSERT_FALSE(parsed.diags.HasErrors()) << c.expr;
    auto refs = hcl::Expression::Native(*parsed.expr).Variables();
    ASSERT_EQ(refs.size(), 1u) << c.expr;
    EXPECT_EQ(getLocalName(refs[0]), c.want) << c.expr;
  }
}

// Each blocking reference adds one error. include, feature and values do not block, and neither
// does local.a, which is already evaluated. In "var.x + dependency.y + local.c", var and
// dependency are not allowed and c is not evaluated, giving 3.
TEST(CanEvaluateLocals, OneDiagnosticPerBlockingReference) {
  LocalsMap evaluated{{"a", hcl::Value::NumberIntVal(1)}};
  struct Case {
    const char* expr;
    size_t diags;
  };
  const Case cases[] = {
      {"local.a + 1", 0},
      {"[for x in include.list : feature.f.value + values.v + local.a]", 0},
      {"local.a + local.b", 1},
      {"var.x + dependency.y + local.c", 3},
      {"[for x in [1] : x]", 0},  // iteration variables are not references
  };
  for (const Case& c : cases) {
    hcl::syntax::ParsedExpr parsed = hcl::syntax::ParseExpression(c.expr, "t.hcl");
    ASSERT_FALSE(parsed.diags.HasErrors()) << c.expr;
    hcl::Diagnostics d = canEvaluateLocals(hcl::Expression::Native(*parsed.expr), evaluated);
    EXPECT_EQ(d.size(), c.diags) << c.expr;
    for (const hcl::Diagnostic& one : d) EXPECT_EQ(one.severity, hcl::Severity::Error) << c.expr;
  }
}

}  // namespace
}  // namespace cw::config
