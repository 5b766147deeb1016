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

TEST(TerraformDateTime, TimestampIsTheCurrentUtcSecond) {
  hcl::EvalContext ctx;
  ctx.Functions() = TerraformFunctions({});
  auto parsed = hcl::syntax::ParseExpression("timestamp()", "test.hcl");
  const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  hcl::EvalResult r = hcl::Evaluate(*parsed.expr, &ctx);
  const auto after = std::chrono::system_clock::now();
  ASSERT_TRUE(r.diags.empty());
  std::string text(r.value.AsString());
  ASSERT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << text;
  std::tm tm{};
  tm.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(text.substr(5, 2)) - 1;
  tm.tm_mday = std::stoi(text.substr(8, 2));
  tm.tm_hour = std::stoi(text.substr(11, 2));
  tm.tm_min = std::stoi(text.substr(14, 2));
  tm.tm_sec = std::stoi(text.substr(17, 2));
  const auto days = std::chrono::sys_days(std::chrono::year(tm.tm_year + 1900) / (tm.tm_mon + 1) / tm.tm_mday);
  const auto at = days + std::chrono::hours(tm.tm_hour) + std::chrono::minutes(tm.tm_min) + std::chrono::seconds(tm.tm_sec);
  EXPECT_GE(at, before);
  EXPECT_LE(at, after);
  // Other functions read it like any timestamp.
  auto year = hcl::syntax::ParseExpression(R"(formatdate("YYYY", timestamp()))", "test.hcl");
  EXPECT_EQ(std::string(hcl::Evaluate(*year.expr, &ctx).value.AsString()), text.substr(0, 4));
}

}  // namespace
}  // namespace cw::hclfuncs::testing
