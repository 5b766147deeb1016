// Sensitive marks through the base functions (the oracle has no marks, so these are checked here).
#include <gtest/gtest.h>

#include "hclfuncs/base_test_util.h"

namespace {

using cw::hcl::Marks;
using cw::hcl::Type;
using cw::hcl::Value;
using cw::hclfuncs::testing::BaseContext;
using cw::hclfuncs::testing::Eval;
using cw::hclfuncs::testing::FirstDetail;

// `secret_list` is marked as a whole list. `inner` is unmarked, and only its attribute `a` carries
// the mark.
cw::hcl::EvalContext markedContext() {
  auto ctx = BaseContext();
  ctx.SetVariable("secret", Value::StringVal("abc").WithMarks(Marks::Sensitive()));
  ctx.SetVariable("secret_list",
                  Value::ListVal({Value::StringVal("a"), Value::StringVal("b")}).WithMarks(Marks::Sensitive()));
  ctx.SetVariable("inner", Value::ObjectVal({{"a", Value::StringVal("x").WithMarks(Marks::Sensitive())},
                                             {"b", Value::StringVal("y")}}));
  return ctx;
}

struct MarkCase {
  const char* name;
  const char* expr;
  // Whether the result's top level must be sensitive. Marks nested inside the result are not
  // looked at.
  bool sensitive;
};

class BaseMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(BaseMarks, ResultIsSensitiveExactlyWhenTheInputMakesIt) {
  const MarkCase& c = GetParam();
  auto ctx = markedContext();
  // Any error fails the case before the mark is checked, since only a successful value can be
  // compared.
  auto r = Eval(c.expr, ctx);
  ASSERT_FALSE(r.diags.HasErrors()) << c.expr << ": " << FirstDetail(r);
  EXPECT_EQ(r.value.IsSensitive(), c.sensitive) << c.expr;
}

// These cases show where marks go. A marked argument read as a whole (length, element, a lookup
// key) marks the result. `jsonencode` turns the nested mark of `inner` into a mark on its string.
// `keys` and `merge` leave a mark that sits inside an attribute where it is, so their top-level
// results stay unmarked.
const MarkCase kCases[] = {
    {"upper_of_secret", "upper(secret)", true},
    {"jsonencode_of_nested_secret", "jsonencode(inner)", true},
    {"keys_ignore_nested_marks", "keys(inner)", false},
    {"length_of_secret_list", "length(secret_list)", true},
    {"element_of_secret_list", "element(secret_list, 0)", true},
    {"lookup_with_secret_key", "lookup({abc = 1}, secret, 0)", true},
    {"merge_keeps_top_level_marks", "merge({a = 1}, {b = secret})", false},
    {"concat_of_secret_list", "concat(secret_list, [\"c\"])", true},
    {"chunklist_of_secret_list", "chunklist(secret_list, 1)", true},
    {"reverse_of_secret_list", "reverse(secret_list)", true},
    {"format_of_secret", "format(\"%s!\", secret)", true},
    {"abs_of_plain_number", "abs(-1)", false},
};

// Each case's `name` field becomes its test name.
INSTANTIATE_TEST_SUITE_P(Calls, BaseMarks, ::testing::ValuesIn(kCases), [](const auto& info) { return info.param.name; });

// The details must not contain `abc`. parseint puts a placeholder where the text would go, and
// tonumber uses a generic phrase instead.
TEST(BaseMarksMessages, SensitiveValuesAreNotEchoedInErrors) {
  auto ctx = markedContext();
  EXPECT_EQ(FirstDetail(Eval("parseint(secret, 10)", ctx)),
            "Invalid value for \"number\" parameter: cannot parse (sensitive value) as a base 10 integer.");
  EXPECT_EQ(FirstDetail(Eval("tonumber(secret)", ctx)),
            "Invalid value for \"v\" parameter: cannot convert this sensitive string to number.");
}

}  // namespace
