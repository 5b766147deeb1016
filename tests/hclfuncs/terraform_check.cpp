// Evaluating expressions with the Terraform table, and checking tables of cases against the results.
#include "terraform_check.h"

#include <gtest/gtest.h>

#include "hcl/syntax/parser.h"
#include "hcl/value/json.h"
#include "hclfuncs/library.h"

namespace cw::hclfuncs::testing {

namespace {

const hcl::EvalContext& context() {
  // One context is shared by every evaluation. The lambda builds it once, on first use, and it is
  // handed out only by const reference, so no test can change what the others see.
  static const hcl::EvalContext ctx = [] {
    using hcl::Type;
    using hcl::Value;
    hcl::EvalContext c;
    // The whole function table is replaced by what TerraformFunctions({}) returns.
    c.Functions() = TerraformFunctions({});
    const hcl::Marks s = hcl::Marks::Sensitive();
    c.SetVariable("unknown_string", Value::Unknown(Type::String()));
    c.SetVariable("unknown_number", Value::Unknown(Type::Number()));
    c.SetVariable("unknown_bool", Value::Unknown(Type::Bool()));
    c.SetVariable("unknown_list", Value::Unknown(Type::List(Type::String())));
    c.SetVariable("unknown_map", Value::Unknown(Type::Map(Type::String())));
    c.SetVariable("dyn", Value::DynamicVal());
    c.SetVariable("secret", Value::StringVal("s3cret").WithMarks(s));
    c.SetVariable("secret_list", Value::ListVal({Value::StringVal("a"), Value::StringVal("b")}).WithMarks(s));
    c.SetVariable("secret_map", Value::MapVal({{"a", Value::StringVal("x")}}).WithMarks(s));
    // Only attribute `a` is marked, so the object itself is not sensitive.
    c.SetVariable("nested_secret",
                  Value::ObjectVal({{"a", Value::StringVal("x").WithMarks(s)}, {"b", Value::StringVal("y")}}));
    return c;
  }();
  return ctx;
}

}  // namespace

// A parse failure is reported as a test failure and returns a default EvalResult. The caller's
// checks then fail on its value instead of dereferencing a null expression.
hcl::EvalResult EvalTerraform(std::string_view src) {
  auto parsed = hcl::syntax::ParseExpression(src, "test.hcl");
  EXPECT_FALSE(parsed.diags.HasErrors()) << src;
  if (parsed.diags.HasErrors() || parsed.expr == nullptr) return {};
  return hcl::Evaluate(*parsed.expr, &context());
}

void CheckValues(std::span<const ValueCase> cases) {
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.expr);
    hcl::EvalResult r = EvalTerraform(c.expr);
    // Any diagnostic at all fails a value case, warnings included.
    for (const auto& d : r.diags) ADD_FAILURE() << d.summary << ": " << d.detail;
    // Marks are removed at every depth before rendering, so the text comparison ignores them.
    // Sensitivity is checked on its own, at the top level only.
    EXPECT_EQ(r.value.UnmarkedDeep().DebugString(), c.value);
    if (c.type != nullptr) {
      // The type is compared only when the case gives one.
      EXPECT_EQ(hcl::TypeToJSON(r.value.type()), c.type);
    }
    EXPECT_EQ(r.value.IsSensitive(), c.sensitive);
  }
}

void CheckErrors(std::span<const ErrorCase> cases) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.expr);
    hcl::EvalResult r = EvalTerraform(c.expr);
    std::string all;
    for (const auto& d : r.diags) all += d.summary + ": " + d.detail + "\n";
    // Exactly one diagnostic is required. On a mismatch, the message shows the value when there
    // were none, or every diagnostic when there were several.
    ASSERT_EQ(r.diags.size(), 1u) << (r.diags.empty() ? "value " + r.value.DebugString() : all);
    EXPECT_EQ(r.diags[0].summary, c.summary);
    EXPECT_EQ(r.diags[0].detail, c.detail);
    // A failed call must also leave the result unknown.
    EXPECT_FALSE(r.value.IsKnown());
  }
}

}  // namespace cw::hclfuncs::testing
