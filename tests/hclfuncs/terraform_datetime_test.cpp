// timestamp: the current UTC second in RFC 3339, readable by the other date functions.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "hcl/eval/eval.h"
#include "hcl/syntax/parser.h"
#include "hclfuncs/library.h"

namespace cw::hclfuncs::testing {
namespace {

// Evaluates timestamp() through a context holding TerraformFunctions, checks that the text is an
// RFC 3339 UTC second lying between two clock readings taken around the call, then passes it to
// formatdate to show that other date functions accept it.
TEST(TerraformDateTime, TimestampIsTheCurrentUtcSecond) {
  hcl::EvalContext ctx;
  ctx.Functions() = TerraformFunctions({});
  auto parsed = hcl::syntax::ParseExpression("timestamp()", "test.hcl");
  // Floored because the result has no fractional second; an unfloored start could be later than a
  // correct result from the same second.
  const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  hcl::EvalResult r = hcl::Evaluate(*parsed.expr, &ctx);
  const auto after = std::chrono::system_clock::now();
  ASSERT_TRUE(r.diags.empty());
  std::string text(r.value.AsString());
  ASSERT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << text;
  auto field = [&text](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
  using namespace std::chrono;
  // Offsets 0, 5, 8, 11, 14 and 17 are the year, month, day, hour, minute and second fields that
  // the regex above fixes in place.
  const sys_seconds at = sys_days(year(field(0, 4)) / field(5, 2) / field(8, 2)) + hours(field(11, 2)) +
                         minutes(field(14, 2)) + seconds(field(17, 2));
  EXPECT_GE(at, before);
  EXPECT_LE(at, after);
  // Other functions read it like any timestamp.
  auto year = hcl::syntax::ParseExpression(R"(formatdate("YYYY", timestamp()))", "test.hcl");
  EXPECT_EQ(std::string(hcl::Evaluate(*year.expr, &ctx).value.AsString()), text.substr(0, 4));
}

}  // namespace
}  // namespace cw::hclfuncs::testing
