// The error text of diagnostics, word wrapping of details, and the text writer's layout and colours.
#include "hcl/diag/diagnostic_text.h"

#include <gtest/gtest.h>

#include "hcl/diag/word_wrap.h"

namespace cw::hcl {
namespace {

// Builds a range in m.hcl from a start and an end, each given as line, column, byte.
Range R(int l1, int c1, int b1, int l2, int c2, int b2) {
  return Range{FileName::Intern("m.hcl"), {l1, c1, b1}, {l2, c2, b2}};
}

Diagnostic D(Severity s, std::string summary, std::string detail, std::optional<Range> subject,
             std::optional<Range> context = std::nullopt) {
  return Diagnostic{s, std::move(summary), std::move(detail), subject, context};
}

// A range on one line prints as line,startcol-endcol; one that spans lines prints as
// line,col-line,col. A diagnostic with no subject prints "<nil>". The severity never shows up in
// this text.
TEST(ErrorText, QuotesTheSubjectRangeSummaryAndDetail) {
  struct Case {
    const char* name;
    Diagnostic diag;
    const char* want;
  } cases[] = {
      {"one line", D(Severity::Error, "S", "D.", R(3, 1, 9, 3, 2, 10)), "m.hcl:3,1-2: S; D."},
      {"across lines", D(Severity::Error, "S", "D.", R(1, 5, 4, 2, 1, 5)), "m.hcl:1,5-2,1: S; D."},
      {"warning reads like an error", D(Severity::Warning, "W", "", R(1, 1, 0, 1, 1, 0)),
       "m.hcl:1,1-1: W; "},
      {"no subject", D(Severity::Error, "S", "D.", std::nullopt), "<nil>: S; D."},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.diag), c.want) << c.name;
}

// An empty list gives "no diagnostics". Otherwise the first entry is shown, and every other entry
// is counted, warnings included, so A plus B and C reads "and 2 other diagnostic(s)".
TEST(ErrorText, ListNamesTheFirstAndCountsTheOthers) {
  Diagnostics ds;
  EXPECT_EQ(ErrorText(ds), "no diagnostics");
  ds.Add(D(Severity::Error, "A", "a", R(1, 1, 0, 1, 2, 1)));
  EXPECT_EQ(ErrorText(ds), "m.hcl:1,1-2: A; a");
  ds.Add(D(Severity::Warning, "B", "b", std::nullopt));
  ds.Add(D(Severity::Error, "C", "c", std::nullopt));
  EXPECT_EQ(ErrorText(ds), "m.hcl:1,1-2: A; a, and 2 other diagnostic(s)");
}

// Width is counted in characters: two-byte "é" sequences count as one each, so "éé éé" is 5 wide
// and fits in 5.
TEST(WrapWords, BreaksAtSpacesLikeTheReference) {
  struct Case {
    const char* name;
    const char* text;
    size_t width;
    const char* want;
  } cases[] = {
      {"fits", "a bb ccc", 8, "a bb ccc"},
      {"breaks before the word that overflows", "a bb ccc", 5, "a bb\nccc"},
      {"long word stays whole", "a verylongword b", 4, "a\nverylongword\nb"},
      {"word exactly the width", "abcd ef", 4, "abcd\nef"},
      {"run of spaces at a break is dropped", "aa   bb", 3, "aa\nbb"},
      {"tab is a space", "aa\tbb", 3, "aa\nbb"},
      {"no-break space joins words", "aa\xc2\xa0" "bb cc", 4, "aa\xc2\xa0" "bb\ncc"},
      {"counts characters, not bytes", "\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9", 5,
       "\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9"},
      {"kept line breaks restart the count", "aaa\nbb cc", 5, "aaa\nbb cc"},
      {"spaces before a line break kept when they fit", "a  \nb", 5, "a  \nb"},
      {"spaces before a line break dropped when they overflow", "aaaa  \nb", 5, "aaaa\nb"},
      {"trailing spaces dropped when they overflow", "aaaa   ", 5, "aaaa"},
      {"invalid byte is one replacement character", "a\xff" "b c", 3, "a\xef\xbf\xbd" "b\nc"},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapWords(c.text, c.width), c.want) << c.name;
}

// A one-file source table for the writer, with an optional block name.
struct OneFile {
  // The file's text, plus a function from a byte offset to the name of the block around it (or
  // null for none).
  SourceFile file;
  // Resolves only "m.hcl"; any other name gets null. The lambda captures this, so the OneFile must
  // outlive the returned lookup.
  SourceFileLookup Lookup() const {
    return [this](const std::string& name) { return name == "m.hcl" ? &file : nullptr; };
  }
};

// Builds a fresh writer for each call, so no state carries over from one write to the next.
std::string Write(const OneFile& src, const Diagnostic& d, TextWriterOptions opts = {}) {
  std::string out;
  TextDiagnosticWriter(src.Lookup(), opts).Write(d, out);
  return out;
}

TEST(TextDiagnosticWriter, ShowsHeaderSourceLinesAndDetail) {
  OneFile src{{"a = 1\nb = 2\n", [](int64_t offset) { return offset >= 6 ? "blk \"x\"" : ""; }}};
  EXPECT_EQ(Write(src, D(Severity::Error, "Bad", "Why.", R(2, 1, 6, 2, 2, 7))),
            "Error: Bad\n\n  on m.hcl line 2, in blk \"x\":\n   2: b = 2\n\nWhy.\n\n");
  EXPECT_EQ(Write(src, D(Severity::Warning, "Hm", "", R(1, 1, 0, 1, 2, 1))),
            "Warning: Hm\n\n  on m.hcl line 1:\n   1: a = 1\n\n");
  // The context widens the lines shown; the header still names the subject.
  EXPECT_EQ(Write(src, D(Severity::Error, "Bad", "", R(2, 1, 6, 2, 2, 7), R(1, 1, 0, 2, 6, 11))),
            "Error: Bad\n\n  on m.hcl line 2, in blk \"x\":\n   1: a = 1\n   2: b = 2\n\n");
}

TEST(TextDiagnosticWriter, WithoutSubjectOrKnownFileShowsNoSource) {
  // A null block-name function means no "in ..." clause is ever added.
  OneFile src{{"a = 1\n", nullptr}};
  EXPECT_EQ(Write(src, D(Severity::Error, "Bad", "Why.", std::nullopt)), "Error: Bad\n\nWhy.\n\n");
  // The subject's file is unknown to the lookup, so the output falls back to the same form as no
  // subject: a header and the detail only.
  Range elsewhere{FileName::Intern("other.hcl"), {1, 1, 0}, {1, 2, 1}};
  EXPECT_EQ(Write(src, D(Severity::Error, "Bad", "Why.", elsewhere)), "Error: Bad\n\nWhy.\n\n");
}

TEST(TextDiagnosticWriter, ColourMarksSeverityAndHighlightsTheSubject) {
  OneFile src{{"a = 1\nbb = 2\n", nullptr}};
  // The options {0, true} mean width 0 with colour on; only the severity word and the subject's
  // characters are wrapped in escape codes.
  EXPECT_EQ(Write(src, D(Severity::Error, "Bad", "", R(2, 1, 6, 2, 3, 8)), {0, true}),
            "\x1b[31mError\x1b[0m: Bad\n\n  on m.hcl line 2:\n   2: \x1b[1;4mbb\x1b[0m = 2\n\n");
  // A subject across lines is highlighted on each line it covers; an empty
  // one is shown as the character after it.
  EXPECT_EQ(Write(src, D(Severity::Warning, "Hm", "", R(1, 5, 4, 2, 2, 7)), {0, true}),
            "\x1b[33mWarning\x1b[0m: Hm\n\n  on m.hcl line 1:\n"
            "   1: a = \x1b[1;4m1\x1b[0m\n   2: \x1b[1;4mb\x1b[0mb = 2\n\n");
  // The empty subject at byte 2 is highlighted as the one character after it, "=".
  EXPECT_EQ(Write(src, D(Severity::Error, "E", "", R(1, 3, 2, 1, 3, 2)), {0, true}),
            "\x1b[31mError\x1b[0m: E\n\n  on m.hcl line 1:\n   1: a \x1b[1;4m=\x1b[0m 1\n\n");
}

TEST(TextDiagnosticWriter, WrapsTheDetailAtTheWidth) {
  OneFile src{{"", nullptr}};
  // At width 7, "one two three" breaks before "three", since "one two three" is 13 characters.
  EXPECT_EQ(Write(src, D(Severity::Error, "S", "one two three", std::nullopt), {7, false}),
            "Error: S\n\none two\nthree\n\n");
}

}  // namespace
}  // namespace cw::hcl
