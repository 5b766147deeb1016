// Cursor words, code fences and document ends.
#include "server/cw/text.h"

#include <gtest/gtest.h>

#include <string>

#include "server/cw/fixture.h"

namespace cw::server {
namespace {

// Each fixture marks the cursor with '|'; `want` is the word found there.
struct WordCase {
  const char* name;
  const char* fixture;
  const char* want;
};

TEST(TextTest, GetCursorWord) {
  const WordCase cases[] = {
      {"inside a reference", "x = local.na|me\n", "local.name"},
      {"right after the word", "x = local.name| \n", "local.name"},
      {"at the end of the last line", "x = local.name|", "local.name"},
      {"at the start of the word", "x = |local.name", "local.name"},
      {"between two non-word bytes", "x = (|)", ""},
      {"hyphen stops the word", "x = local.my|-name", "local.my"},
      {"after a hyphen", "x = local.my-na|me", "name"},
      {"multi-byte bytes are not word bytes", "x = \xC3\xA9t|\xC3\xA9", "t"},
      {"carriage return is not in the line", "a = 1\r\nfoo|\r\nb", "foo"},
      {"second line", "a = 1\n  dep|\n", "dep"},
      {"empty line", "a = 1\n|\nb = 2", ""},
      {"empty document", "|", ""},
      {"digits and underscores", "  iam_role_2|", "iam_role_2"},
  };
  for (const WordCase& c : cases) {
    Fixture f = ParseFixture(c.fixture);
    EXPECT_EQ(GetCursorWord(f.text, f.line, f.character), c.want) << c.name;
  }
}

TEST(TextTest, GetCursorWordOutsideTheText) {
  // A line past the end of the document and an offset past the end of the
  // line both give the empty word rather than reading out of bounds.
  EXPECT_EQ(GetCursorWord("abc\n", 7, 0), "");
  EXPECT_EQ(GetCursorWord("abc\n", 0, 4), "");
  EXPECT_EQ(GetCursorWord("abc", 0, 3), "abc");
  EXPECT_EQ(GetCursorWord("abc", 0, 4000000000u), "");
}

TEST(TextTest, WrapAsHCLCodeFence) {
  EXPECT_EQ(WrapAsHCLCodeFence("region = \"us-east-1\""), "```hcl\nregion = \"us-east-1\"\n```");
  EXPECT_EQ(WrapAsHCLCodeFence(""), "```hcl\n\n```");
}

TEST(TextTest, GetEndOfDocument) {
  struct Case {
    std::string text;
    uint32_t line, character;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"x = 1", 0, 5},
      {"a = 1\nx = 1", 1, 5},
      {"a = 1\n", 1, 0},
      {"a = 1\r\nb = 2\r\n", 2, 0},
      {"a = 1\r", 0, 6},
      {"a = \"\xC3\xA9\"", 0, 8},  // bytes, not characters
  };
  for (const Case& c : cases) {
    DocumentEnd end = GetEndOfDocument(c.text);
    EXPECT_EQ(end.line, c.line) << c.text;
    EXPECT_EQ(end.character, c.character) << c.text;
  }
}

}  // namespace
}  // namespace cw::server
