// The syntax tree as the language server walks it: walk order, enter/leave pairing, and the ranges features point at.
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hcl/syntax/parser.h"
#include "hcl/syntax/walker.h"

namespace cw::hcl::syntax {
namespace {

// "Kind@line:col-line:col" for each entered node, indented by depth.
std::vector<std::string> walkLog(const Node& root, bool childScopes = true) {
  std::vector<std::string> log;
  int depth = 0;
  Walk(
      root,
      [&](const Node& n) {
        // The enter callback logs at the current depth and then deepens it, while leave undoes
        // that. So two spaces of indent mark one level of nesting. Columns are 1-based, and the
        // end position is one past the node.
        log.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + n.KindName() + "@" +
                      std::to_string(n.range.start.line) + ":" + std::to_string(n.range.start.column) + "-" +
                      std::to_string(n.range.end.line) + ":" + std::to_string(n.range.end.column));
        ++depth;
      },
      [&](const Node&) { --depth; }, childScopes);
  return log;
}

TEST(Walk, VisitsBodyGroupsThenItemsInReferenceOrder) {
  File f = ParseConfig("b = 2\nlocals {\n  x = f(1)\n}\na = 1\n", "t.hcl");
  ASSERT_TRUE(f.diags.empty());
  // Both attributes come before the block group, whatever their place in the source. The block's
  // body has no blocks, so its Blocks group carries the zero range.
  std::vector<std::string> want = {
      "Body@1:1-6:1",
      "  Attributes@1:1-1:6",
      "    Attribute@1:1-1:6",
      "      LiteralValueExpr@1:5-1:6",
      "    Attribute@5:1-5:6",
      "      LiteralValueExpr@5:5-5:6",
      "  Blocks@2:1-4:2",
      "    Block@2:1-4:2",
      "      Body@2:8-4:2",
      "        Attributes@3:3-3:11",
      "          Attribute@3:3-3:11",
      "            FunctionCallExpr@3:7-3:11",
      "              LiteralValueExpr@3:9-3:10",
      "        Blocks@0:0-0:0",
  };
  EXPECT_EQ(walkLog(*f.body), want);
}

TEST(Walk, EmptyGroupsHaveTheUnknownZeroRange) {
  File f = ParseConfig("", "t.hcl");
  const Range& r = f.body->attributes->range;
  EXPECT_EQ(r.Filename(), "<unknown>");
  EXPECT_EQ(r.start, (Pos{0, 0, 0}));
  EXPECT_EQ(r.end, (Pos{0, 0, 0}));
  EXPECT_EQ(f.body->blocks->range.Filename(), "<unknown>");
}

TEST(Walk, ForExpressionPartsAreWrappedInChildScopes) {
  ParsedExpr e = ParseExpression("{for k, v in m : k => v if v}", "t.hcl");
  ASSERT_TRUE(e.diags.empty());
  // The collection "m" is walked directly. The key, value and condition each get a ChildScope
  // wrapper covering exactly the wrapped expression.
  std::vector<std::string> want = {
      "ForExpr@1:1-1:30",
      "  ScopeTraversalExpr@1:14-1:15",
      "  ChildScope@1:18-1:19",
      "    ScopeTraversalExpr@1:18-1:19",
      "  ChildScope@1:23-1:24",
      "    ScopeTraversalExpr@1:23-1:24",
      "  ChildScope@1:28-1:29",
      "    ScopeTraversalExpr@1:28-1:29",
  };
  EXPECT_EQ(walkLog(*e.expr), want);
  // Without scopes the wrapped expressions are direct children.
  EXPECT_EQ(walkLog(*e.expr, false).size(), 5u);
}

TEST(Walk, EveryEnterHasItsLeaveInNestingOrder) {
  File f = ParseConfig("a = [x[*].y, {k = \"${v}\"}, -(1 + 2) ? b : c]\n", "t.hcl");
  std::vector<const Node*> stack;
  bool ok = true;
  size_t entered = 0;
  Walk(
      *f.body,
      [&](const Node& n) {
        stack.push_back(&n);
        ++entered;
      },
      [&](const Node& n) {
        // Pointer identity: each leave must be for the node most recently entered and not yet
        // left. The stack must end empty.
        ok = ok && !stack.empty() && stack.back() == &n;
        stack.pop_back();
      });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(stack.empty());
  // A lower bound, so that an empty walk cannot pass.
  EXPECT_GT(entered, 10u);
}

TEST(Walk, ChainsFarDeeperThanTheStackAreWalkedIteratively) {
  // A long operator chain is a deep left spine; the walk must not recurse.
  std::string src = "a = 1";
  for (int i = 0; i < 900; ++i) src += "+1";
  File f = ParseConfig(src, "t.hcl");
  size_t n = 0;
  // A null leave callback is allowed. Only entries are counted here.
  Walk(*f.body, [&](const Node&) { ++n; }, nullptr);
  // 900 additions give 900 BinaryOpExpr nodes and 901 literals, plus Body, Attributes and
  // Attribute. That is well above 1800.
  EXPECT_GT(n, 1800u);
}

struct RangeCase {
  const char* name;
  const char* src;
  // Picks a range out of the parse.
  Range (*pick)(const File&);
  // Pos is {line, column, byte}, with 1-based lines and columns and 0-based bytes. The end is
  // exclusive.
  Pos start, end;
};

// Find's result is used without a check. Each case names an attribute its source defines.
const Expr* attrExpr(const File& f, const char* name) { return f.body->attributes->Find(name)->expr; }
// Bounds-checked element of a child list: a wrong tree fails the test
// instead of reading past the list.
template <class T>
const T& at(std::span<const T> list, size_t i) {
  // Throwing lets gtest report the test as failed, instead of reading past the list.
  if (i >= list.size()) throw std::out_of_range("child list index");
  return list[i];
}

const Block* firstBlock(const File& f) { return at(f.body->blocks->items, 0); }

TEST(Ranges, FeaturesFindNamesLabelsBracesAndSteps) {
  // In "  abc = 1" the name starts at column 3, byte 2, because of the two leading spaces.
  const RangeCase cases[] = {
      {"attribute name", "  abc = 1\n", [](const File& f) { return f.body->attributes->Find("abc")->name_range; },
       {1, 3, 2}, {1, 6, 5}},
      {"attribute whole", "abc = x\n", [](const File& f) { return f.body->attributes->Find("abc")->range; },
       {1, 1, 0}, {1, 8, 7}},
      {"block type", "res \"a\" b {\n}\n", [](const File& f) { return firstBlock(f)->type_range; }, {1, 1, 0},
       {1, 4, 3}},
      {"quoted label includes quotes", "res \"a\" b {\n}\n",
       [](const File& f) { return at(firstBlock(f)->label_ranges, 0); }, {1, 5, 4}, {1, 8, 7}},
      {"bare label", "res \"a\" b {\n}\n", [](const File& f) { return at(firstBlock(f)->label_ranges, 1); },
       {1, 9, 8}, {1, 10, 9}},
      {"open brace", "res \"a\" b {\n}\n", [](const File& f) { return firstBlock(f)->open_brace_range; },
       {1, 11, 10}, {1, 12, 11}},
      {"close brace", "res \"a\" b {\n}\n", [](const File& f) { return firstBlock(f)->close_brace_range; },
       {2, 1, 12}, {2, 2, 13}},
      {"block def range", "res \"a\" b {\n}\n", [](const File& f) { return firstBlock(f)->DefRange(); },
       {1, 1, 0}, {1, 10, 9}},
      {"root step", "v = local.name[0]\n",
       [](const File& f) { return attrExpr(f, "v")->As<ScopeTraversalExpr>()->traversal.at(0).range; },
       {1, 5, 4}, {1, 10, 9}},
      {"attribute step starts at its dot", "v = local.name[0]\n",
       [](const File& f) { return attrExpr(f, "v")->As<ScopeTraversalExpr>()->traversal.at(1).range; },
       {1, 10, 9}, {1, 15, 14}},
      {"index step covers its brackets", "v = local.name[0]\n",
       [](const File& f) { return attrExpr(f, "v")->As<ScopeTraversalExpr>()->traversal.at(2).range; },
       {1, 15, 14}, {1, 18, 17}},
      {"legacy index step", "v = x.0\n",
       [](const File& f) { return attrExpr(f, "v")->As<ScopeTraversalExpr>()->traversal.at(1).range; },
       {1, 6, 5}, {1, 8, 7}},
      {"splat marker", "v = x[*].y\n", [](const File& f) { return attrExpr(f, "v")->As<SplatExpr>()->marker_range; },
       {1, 6, 5}, {1, 9, 8}},
      {"columns count characters", "v = \"é\" == x.ü\n",
       [](const File& f) {
         // "é" and "ü" are two bytes each. The ".ü" step starts at byte 13, column 13. It ends at
         // byte 16 but column 15, one column per character.
         return attrExpr(f, "v")->As<BinaryOpExpr>()->rhs->As<ScopeTraversalExpr>()->traversal.at(1).range;
       },
       {1, 13, 13}, {1, 15, 16}},
      {"heredoc flush moves the literal start", "v = <<-EOT\n    x\n    EOT\n",
       [](const File& f) { return at(attrExpr(f, "v")->As<TemplateExpr>()->parts, 0)->range; }, {2, 5, 15},
       {3, 1, 17}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    File f = ParseConfig(c.src, "t.hcl");
    // The streamed message is only evaluated when diags is non-empty. So reading diags[0] there
    // stays within the list.
    ASSERT_TRUE(f.diags.empty()) << f.diags[0].summary;
    Range r = c.pick(f);
    EXPECT_EQ(r.Filename(), "t.hcl");
    EXPECT_EQ(r.start, c.start);
    EXPECT_EQ(r.end, c.end);
  }
}

TEST(Tree, PartialTreeAfterErrorsStillHasEveryNode) {
  // Unclosed block, broken expression, block header without brace: each
  // still yields a node with a body and an expression.
  File f = ParseConfig("a = (\nb \"x\"\nc {\n  d = [1,\n", "t.hcl");
  EXPECT_TRUE(f.diags.HasErrors());
  ASSERT_NE(f.body, nullptr);
  size_t n = 0;
  Walk(*f.body, [&](const Node& node) {
    ++n;
    if (const auto* b = node.As<Block>()) {
      // Even broken constructs keep a non-null body or expression. Walkers can use them without
      // null checks.
      EXPECT_NE(b->body, nullptr);
    }
    if (const auto* a = node.As<Attribute>()) {
      EXPECT_NE(a->expr, nullptr);
    }
  }, nullptr);
  EXPECT_GT(n, 3u);
}

TEST(Tree, FileCopiesShareTheTreeAndKeepItAlive) {
  const Body* body;
  File copy;
  {
    File f = ParseConfig("a = \"x\"\n", "t.hcl");
    body = f.body;
    // Assigning copies the File handle. The original is destroyed at the closing brace, yet the
    // body pointer stays valid through the copy.
    copy = f;
  }
  ASSERT_EQ(copy.body, body);
  EXPECT_EQ(copy.body->attributes->Find("a")->name, "a");
  EXPECT_EQ(copy.bytes, "a = \"x\"\n");
}

TEST(Tree, StartRangePointsAtTheConstructsOpening) {
  struct Case {
    const char* src;
    Pos start, end;
  } cases[] = {
      {"f(x, y)", {1, 1, 0}, {1, 3, 2}},    // name and (
      {"[1, 2]", {1, 1, 0}, {1, 2, 1}},     // [
      {"{a = 1}", {1, 1, 0}, {1, 2, 1}},    // {
      {"-x", {1, 1, 0}, {1, 2, 1}},         // the operator
      {"a + b", {1, 1, 0}, {1, 2, 1}},      // the first operand
      {"x[y]", {1, 2, 1}, {1, 3, 2}},       // the [ of the index
      {"abc", {1, 1, 0}, {1, 4, 3}},        // the whole traversal
      {"((1))", {1, 3, 2}, {1, 4, 3}},      // what the parentheses enclose
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    ParsedExpr e = ParseExpression(c.src, "t.hcl");
    ASSERT_TRUE(e.diags.empty());
    Range r = StartRange(*e.expr);
    EXPECT_EQ(r.start, c.start);
    EXPECT_EQ(r.end, c.end);
  }
}

}  // namespace
}  // namespace cw::hcl::syntax
