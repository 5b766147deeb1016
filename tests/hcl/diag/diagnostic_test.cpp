// Diagnostics lists keep order across appends and see errors among warnings.
#include "hcl/diag/diagnostic.h"

#include <gtest/gtest.h>

namespace cw::hcl {
namespace {

// Builds a diagnostic with only a severity and a summary; the other fields keep their defaults.
Diagnostic Make(Severity s, std::string summary) {
  Diagnostic d;
  d.severity = s;
  d.summary = std::move(summary);
  return d;
}

// Append keeps the appended list's order after the existing entries, and HasErrors turns true once
// any entry is an error.
TEST(Diagnostics, AppendKeepsLibraryOrderAndDetectsErrors) {
  Diagnostics a;
  a.Add(Make(Severity::Warning, "first"));
  EXPECT_FALSE(a.HasErrors());
  Diagnostics b;
  b.Add(Make(Severity::Error, "second"));
  b.Add(Make(Severity::Warning, "third"));
  a.Append(std::move(b));
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].summary, "first");
  EXPECT_EQ(a[1].summary, "second");
  EXPECT_EQ(a[2].summary, "third");
  EXPECT_TRUE(a.HasErrors());
}

// Each position is {line, column, byte}; RangeBetween takes the earlier start and the later end,
// so swapping the arguments gives the same range.
TEST(Range, BetweenCoversBothInEitherOrder) {
  auto name = FileName::Intern("f.hcl");
  Range a{name, {1, 1, 0}, {1, 4, 3}};
  Range b{name, {2, 2, 10}, {2, 5, 13}};
  EXPECT_EQ(RangeBetween(a, b), (Range{name, {1, 1, 0}, {2, 5, 13}}));
  EXPECT_EQ(RangeBetween(b, a), (Range{name, {1, 1, 0}, {2, 5, 13}}));
}

}  // namespace
}  // namespace cw::hcl
