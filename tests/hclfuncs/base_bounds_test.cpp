// Calls whose reference result would take gigabytes or minutes fail quickly with a message instead.
#include <gtest/gtest.h>

#include <chrono>

#include "hclfuncs/base_test_util.h"

namespace {

using cw::hclfuncs::testing::BaseContext;
using cw::hclfuncs::testing::Eval;
using cw::hclfuncs::testing::FirstDetail;

// `name` becomes the test's name, `expr` is evaluated as given, and `detail_part` only has to
// occur somewhere in the first error's detail.
struct BoundCase {
  const char* name;
  const char* expr;
  const char* detail_part;  // a part of the error detail
};

class BaseBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BaseBounds, FailsFastInsteadOfBuildingHugeResults) {
  const BoundCase& c = GetParam();
  auto ctx = BaseContext();
  // A steady clock is used so that wall-clock adjustments cannot shorten or lengthen the measured
  // time.
  auto start = std::chrono::steady_clock::now();
  auto r = Eval(c.expr, ctx);
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(r.diags.HasErrors()) << c.expr;
  // FirstDetail gives "" when there are no diagnostics, so the search then fails and the empty
  // detail is printed.
  EXPECT_NE(FirstDetail(r).find(c.detail_part), std::string::npos) << FirstDetail(r);
  EXPECT_LT(seconds, 5.0) << c.expr;
}

// The sizes are worked out as follows. In the YAML case each anchor repeats the one before it ten
// times, so `g` expands to 10^7 scalars. setproduct asks for 1000^3 = 10^9 combinations.
// formatlist builds 100 strings of 10^6 characters each, 10^8 bytes in all, above the 67108864 of
// 64 MiB. The JSON case opens 3000 brackets.
const BoundCase kCases[] = {
    {"indent_of_many_lines", "indent(1e9, \"a\\nb\\nc\")", "larger than 64 MiB"},
    {"format_width", "format(\"%1000001d\", 1)", "too large"},
    {"format_precision", "format(\"%.1000001f\", 1)", "too large"},
    {"format_fixed_point_of_huge_number", "format(\"%f\", 1e2000000)", "too many digits"},
    {"format_integer_of_huge_number", "format(\"%d\", 1e2000000)", "too many digits"},
    {"replace_between_every_rune",
     "replace(format(\"%1000000s\", \"\"), \"\", \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\")",
     "larger than 64 MiB"},
    {"formatlist_total_size", "formatlist(\"%1000000s\", range(100))", "larger than 64 MiB"},
    {"setproduct_count", "setproduct(range(1000), range(1000), range(1000))", "more than"},
    {"range_count", "range(0, 1e30)", "more than 1024 values"},
    {"yaml_alias_expansion",
     "yamldecode(\"a: &a [x,x,x,x,x,x,x,x,x,x]\\nb: &b [*a,*a,*a,*a,*a,*a,*a,*a,*a,*a]\\nc: &c [*b,*b,*b,*b,*b,*b,*b,*b,*b,*b]\\n"
     "d: &d [*c,*c,*c,*c,*c,*c,*c,*c,*c,*c]\\ne: &e [*d,*d,*d,*d,*d,*d,*d,*d,*d,*d]\\nf: &f [*e,*e,*e,*e,*e,*e,*e,*e,*e,*e]\\n"
     "g: [*f,*f,*f,*f,*f,*f,*f,*f,*f,*f]\")",
     "too many values"},
    {"json_nesting", "jsondecode(format(\"%s\", join(\"\", [for i in range(1000) : \"[[[\"])))", "exceeded max depth"},
};

// Case names become gtest test names, so each must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Calls, BaseBounds, ::testing::ValuesIn(kCases), [](const auto& info) { return info.param.name; });

}  // namespace
