// Conversions between text positions (bytes) and HCL positions (clusters).
#include "server/ast/position.h"

#include <gtest/gtest.h>

#include "server/ast/indexed_ast.h"
#include "server/ast/walk.h"

namespace cw::ast {
namespace {

TEST(PositionTest, ToAndFromHCLOnAsciiText) {
  const PositionMap m("a = 1\nbb = 2\n\nccc\n");
  EXPECT_EQ(m.ToHCL({0, 0}), (hcl::Pos{1, 1, 0}));
  EXPECT_EQ(m.ToHCL({1, 3}), (hcl::Pos{2, 4, 0}));
  EXPECT_EQ(m.ToHCL({1, 99}), (hcl::Pos{2, 7, 0}));  // past the end of the line: its end
  EXPECT_EQ(m.ToHCL({9, 4}), (hcl::Pos{10, 1, 0}));  // past the end of the text
  // Beyond what HCL positions hold: clamped, still past the end of any text.
  EXPECT_EQ(m.ToHCL({4294967295u, 4294967295u}), (hcl::Pos{2147483647, 1, 0}));
  EXPECT_EQ(m.FromHCL(hcl::Pos{2, 4, 9}), (TextPosition{1, 3}));
  EXPECT_EQ(m.FromHCL(hcl::Pos{0, 0, 0}), (TextPosition{0, 0}));  // unset positions clamp at zero
  EXPECT_EQ(m.FromHCL(hcl::Pos{-3, 1, 0}), (TextPosition{0, 0}));
  hcl::Range r{hcl::FileName::Intern("f"), {2, 1, 6}, {2, 3, 8}};
  EXPECT_EQ(m.FromHCL(r), (TextRange{{1, 0}, {1, 2}}));
}

// Text positions count bytes, HCL columns grapheme clusters.
TEST(PositionTest, NonAsciiLinesConvertThroughTheText) {
  struct Case {
    const char* text;
    TextPosition at;
    hcl::Pos hcl;  // what ToHCL gives (byte 0); FromHCL of it with the byte set gives `at` back
    int32_t byte;
  } cases[] = {
      {"\xC3\xA9 = x\n", {0, 2}, {1, 2, 0}, 2},  // after a two-byte letter
      {"e\xCC\x81x\n", {0, 3}, {1, 2, 0}, 3},    // e + combining accent: one column
      {"a\n\xF0\x9F\x98\x80"
       "b\n",
       {1, 4},
       {2, 2, 0},
       6},  // emoji on the second line
      {"\xEF\xBB\xBF"
       "a = b\n",
       {0, 7},
       {1, 5, 0},
       7},  // the byte order mark takes no column
      {"\xEF\xBB\xBF"
       "a = b\n",
       {0, 1},
       {1, 1, 0},
       1},  // inside the mark: the first column
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const PositionMap m(c.text);
    EXPECT_EQ(m.ToHCL(c.at), c.hcl);
    hcl::Pos withByte = c.hcl;
    withByte.byte = c.byte;
    EXPECT_EQ(m.FromHCL(withByte), c.at);
  }
}

TEST(PositionTest, AttrStepNameRangeCoversTheNameAlone) {
  struct Case {
    const char* text;  // one reference to local.region, inside a template
    hcl::Pos start;
  };
  const Case cases[] = {
      {"a = \"${local.region}\"\n", {1, 14, 13}},
      {"a = \"é${local.region}\"\n", {1, 15, 15}},
      // A comment and a line break between the dot and the name are not part of it.
      {"a = \"${local. # note\nregion}\"\n", {2, 1, 21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ParseResult p = ParseHCLFile("t.hcl", c.text);
    const hcl::syntax::ScopeTraversalExpr* expr = nullptr;
    WalkReferences(p.ast->HCLFile().body, "local", "region",
                   [&](const hcl::syntax::ScopeTraversalExpr& e, const hcl::Range&) { expr = &e; });
    ASSERT_NE(expr, nullptr);
    const hcl::Traverser& step = expr->traversal.at(1);
    hcl::Range name = TraverseAttrIdentRange(step);
    EXPECT_EQ(name.start, c.start);
    EXPECT_EQ(name.end, step.range.end);
    EXPECT_EQ(std::string_view(c.text).substr(static_cast<size_t>(name.start.byte), 6), "region");
  }
}

}  // namespace
}  // namespace cw::ast
