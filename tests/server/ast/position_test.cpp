// Conversions between protocol and HCL positions.
#include "server/ast/position.h"

#include <gtest/gtest.h>

#include "server/ast/indexed_ast.h"

namespace cw::ast {
namespace {

TEST(PositionTest, ToAndFromHCL) {
  EXPECT_EQ(ToHCLPos({0, 0}), (hcl::Pos{1, 1, 0}));
  EXPECT_EQ(ToHCLPos({4, 7}), (hcl::Pos{5, 8, 0}));
  // Beyond what HCL positions hold: clamped, still past the end of any text.
  EXPECT_EQ(ToHCLPos({4294967295u, 4294967295u}), (hcl::Pos{2147483647, 2147483647, 0}));
  EXPECT_EQ(ToHCLPos({2147483646u, 0}), (hcl::Pos{2147483647, 1, 0}));
  EXPECT_EQ(FromHCLPos({5, 8, 99}), (lsp::Position{4, 7}));
  EXPECT_EQ(FromHCLPos({0, 0, 0}), (lsp::Position{0, 0}));  // unset positions clamp at zero
  EXPECT_EQ(FromHCLPos({-3, 1, 0}), (lsp::Position{0, 0}));

  hcl::Range r{hcl::FileName::Intern("f"), {2, 3, 10}, {2, 9, 16}};
  EXPECT_EQ(FromHCLRange(r), (lsp::Range{{1, 2}, {1, 8}}));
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
