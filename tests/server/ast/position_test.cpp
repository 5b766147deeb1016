// Conversions between protocol and HCL positions.
#include "server/ast/position.h"

#include <gtest/gtest.h>

#include "server/ast/indexed_ast.h"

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
  EXPECT_EQ(m.FromHCL(hcl::Pos{2, 4, 9}), (lsp::Position{1, 3}));
  EXPECT_EQ(m.FromHCL(hcl::Pos{0, 0, 0}), (lsp::Position{0, 0}));  // unset positions clamp at zero
  EXPECT_EQ(m.FromHCL(hcl::Pos{-3, 1, 0}), (lsp::Position{0, 0}));
  hcl::Range r{hcl::FileName::Intern("f"), {2, 1, 6}, {2, 3, 8}};
  EXPECT_EQ(m.FromHCL(r), (lsp::Range{{1, 0}, {1, 2}}));
}

// Characters are bytes in the protocol and grapheme clusters in HCL columns.
TEST(PositionTest, NonAsciiLinesConvertThroughTheText) {
  struct Case {
    const char* text;
    lsp::Position protocol;
    hcl::Pos hcl;  // what ToHCL gives (byte 0); FromHCL of it with the byte set gives protocol back
    int32_t byte;
  } cases[] = {
      {"\xC3\xA9 = x\n", {0, 2}, {1, 2, 0}, 2},                 // after a two-byte letter
      {"e\xCC\x81x\n", {0, 3}, {1, 2, 0}, 3},                   // e + combining accent: one column
      {"a\n\xF0\x9F\x98\x80" "b\n", {1, 4}, {2, 2, 0}, 6},          // emoji on the second line
      {"\xEF\xBB\xBF" "a = b\n", {0, 7}, {1, 5, 0}, 7},             // the byte order mark takes no column
      {"\xEF\xBB\xBF" "a = b\n", {0, 1}, {1, 1, 0}, 1},             // inside the mark: the first column
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const PositionMap m(c.text);
    EXPECT_EQ(m.ToHCL(c.protocol), c.hcl);
    hcl::Pos withByte = c.hcl;
    withByte.byte = c.byte;
    EXPECT_EQ(m.FromHCL(withByte), c.protocol);
  }
}

TEST(PositionTest, AttrStepNameRangeSkipsTheDot) {
  ParseResult p = ParseHCLFile("t.hcl", "a = local.region\n");
  const auto* expr = p.ast->Index().At(1).back()->As<hcl::syntax::ScopeTraversalExpr>();
  ASSERT_NE(expr, nullptr);
  const hcl::Traverser& step = expr->traversal.at(1);
  EXPECT_EQ(step.range.start.column, 10);  // the dot
  hcl::Range name = TraverseAttrIdentRange(step);
  EXPECT_EQ(name.start, (hcl::Pos{1, 11, 10}));
  EXPECT_EQ(name.end, step.range.end);
}

}  // namespace
}  // namespace cw::ast
