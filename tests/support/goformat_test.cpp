// Message patterns and quoting as the library's texts need them.
#include "support/goformat.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(Sprintf, Verbs) {
  EXPECT_EQ(Sprintf("%s has %d items", {"list", 3}), "list has 3 items");
  EXPECT_EQ(Sprintf("Multiple %s block; %[1]s again", {"terraform"}), "Multiple terraform block; terraform again");
  EXPECT_EQ(Sprintf("%v", {std::vector<std::string>{"a", "b"}}), "[a b]");
  EXPECT_EQ(Sprintf("100%% %q", {"x\"y"}), "100% \"x\\\"y\"");
  EXPECT_EQ(Sprintf("%s and %s", {"one"}), "one and %!s(MISSING)");
  EXPECT_EQ(Sprintf("%v", {true}), "true");
}

TEST(Sprintf, ErrorfKeepsTheWrappedCause) {
  Error cause = Error::New("disk full");
  Error e = Errorf("write %s: %w", {"f", cause});
  EXPECT_EQ(e.Message(), "write f: disk full");
  EXPECT_EQ(e.Cause().Message(), "disk full");
}

TEST(QuoteText, EscapesLikeTheLibraryQuoting) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "\"plain\""},
      {"tab\tnl\n", "\"tab\\tnl\\n\""},
      {"\x01", "\"\\x01\""},
      {"h\xc3\xa9llo", "\"h\xc3\xa9llo\""},
      {"bad\xff", "\"bad\\xff\""},
      {"\xe2\x80\x8b", "\"\\u200b\""},  // zero-width space is not printable
      {"\xc2\xa0", "\"\\u00a0\""},      // nor is a no-break space
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(QuoteText(in), want) << in;
}

TEST(Sprint, BlanksOnlyBetweenNonTexts) {
  EXPECT_EQ(Sprint({"a", "b"}), "ab");
  EXPECT_EQ(Sprint({1, 2, "x", 3}), "1 2x3");
  EXPECT_EQ(SprintWords({"a", 1, "b"}), "a 1 b");
}

}  // namespace
}  // namespace cw

namespace cw {
namespace {

// Lead bytes above 0xF4 start no character: each such byte is escaped on
// its own, not taken as the start of a three-byte sequence.
TEST(QuoteText, LeadBytesBeyondUnicodeAreEscapedOneByOne) {
  EXPECT_EQ(QuoteText("\xf7\xb6\x90"), "\"\\xf7\\xb6\\x90\"");
  EXPECT_EQ(QuoteText("\xfe\x83\x8ay"), "\"\\xfe\\x83\\x8ay\"");
}

}  // namespace
}  // namespace cw
