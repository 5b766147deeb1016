// The base library's helpers: grapheme clusters, Go-style quoting, whole numbers.
#include <gtest/gtest.h>

#include "hclfuncs/base_functions.h"

namespace {

using namespace cw::hclfuncs;
using cw::hcl::Value;

TEST(Graphemes, CountsClustersNotCodePoints) {
  EXPECT_EQ(GraphemeCount(""), 0u);
  EXPECT_EQ(GraphemeCount("abc"), 3u);
  EXPECT_EQ(GraphemeCount("e\u0301x"), 2u);
  EXPECT_EQ(GraphemeCount("\U0001F3F3\uFE0F\u200D\U0001F308x"), 2u);
  EXPECT_EQ(GraphemeCount("a\r\nb"), 3u);
  // A stray byte is a cluster of its own, even before a combining mark.
  EXPECT_EQ(GraphemeCount("a\xff\u0301"), 3u);
}

TEST(GoQuote, EscapesAsTheReferenceDoes) {
  EXPECT_EQ(GoQuote("plain é"), "\"plain é\"");
  EXPECT_EQ(GoQuote("q\"b\\\n\t\x01"), "\"q\\\"b\\\\\\n\\t\\x01\"");
  EXPECT_EQ(GoQuote("bad\xff"), "\"bad\\xff\"");
  EXPECT_EQ(GoQuote("\u00a0\u200b"), "\"\\u00a0\\u200b\"");
  EXPECT_EQ(GoQuoteRune('\''), "'\\''");
  EXPECT_EQ(GoQuoteRune(U'é'), "'é'");
}

TEST(WholeInt64, AcceptsOnlyWholeNumbersInRange) {
  EXPECT_EQ(WholeInt64(Value::NumberIntVal(-5)), -5);
  EXPECT_FALSE(WholeInt64(Value::NumberFloatVal(2.5)).has_value());
  EXPECT_FALSE(WholeInt64(Value::NumberVal(*cw::hcl::Number::Parse("9223372036854775808"))).has_value());
  EXPECT_FALSE(WholeInt64(Value::Unknown(cw::hcl::Type::Number())).has_value());
}

}  // namespace
