// Static helpers: variable references, traversals from expressions, keywords, constructor items.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hcl/syntax/parser.h"
#include "hcl/syntax/static_analysis.h"

namespace cw::hcl::syntax {
namespace {

// "root.attr[idx]" text of a traversal, enough to compare references.
std::string show(const Traversal& t) {
  std::string out;
  for (const Traverser& s : t) {
    switch (s.kind) {
      case Traverser::Kind::Root: out += s.name; break;
      case Traverser::Kind::Attr: out += "." + s.name; break;
      case Traverser::Kind::Index:
        // Keys that are unknown or not strings all print as "#", so this text tells string keys
        // apart but not numeric ones. That is enough for the references compared here.
        out += "[" + (s.key.IsKnown() && s.key.type().IsString() ? std::string(s.key.AsString()) : std::string("#")) + "]";
        break;
      case Traverser::Kind::Splat: out += "[*]"; break;
    }
  }
  return out;
}

ParsedExpr parse(const char* src) {
  ParsedExpr e = ParseExpression(src, "t.hcl");
  // EXPECT rather than ASSERT: a source that fails to parse records a failure but still returns
  // its partial expression. Every case below is meant to parse cleanly.
  EXPECT_TRUE(e.diags.empty()) << src;
  return e;
}

TEST(Variables, ReferencesExceptIterationVariables) {
  struct Case {
    const char* src;
    std::vector<std::string> want;
  } cases[] = {
      {"a + b.c[\"k\"]", {"a", "b.c[k]"}},
      {"f(x, y...)", {"x", "y"}},
      {"{for k, v in m : k => v if v != z}", {"m", "z"}},
      {"[for v in v : v]", {"v"}},  // the collection is outside the loop's scope
      {"[for v in xs : [for w in v : w + u]]", {"xs", "u"}},
      {"{k = 1, (j) = 2}", {"j"}},  // a bare key is a literal, not a reference
      {"x[*].y", {"x"}},           // the splat item is not a variable
      {"\"%{ for s in list }${s}${t}%{ endfor }\"", {"list", "t"}},
      {"true ? null : false", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    ParsedExpr e = parse(c.src);
    std::vector<std::string> got;
    // The vector comparison needs the exact order and count. So the wanted lists give each
    // reference once, in the order it appears in the source. For example, "m" comes before "z".
    for (const Traversal& t : Variables(*e.expr)) got.push_back(show(t));
    EXPECT_EQ(got, c.want);
  }
}

TEST(TraversalForExpr, AcceptsOnlyStaticReferences) {
  struct Case {
    const char* src;
    const char* abs;  // nullptr: rejected
    const char* rel;
  } cases[] = {
      {"a.b[\"c\"]", "a.b[c]", ".a.b[c]"},
      {"null", "null", ".null"},  // the literal words are names here
      {"true", "true", ".true"},
      {"f(x)", nullptr, nullptr},
      {"a.b + 1", nullptr, nullptr},
      {"\"${a}\"", nullptr, nullptr},
      {"x[y]", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    ParsedExpr e = parse(c.src);
    Diagnostics diags;
    // Both calls add to the one diags list. A rejected expression therefore leaves two
    // diagnostics, one from each call. An accepted one leaves none.
    auto abs = AbsTraversalForExpr(*e.expr, diags);
    auto rel = RelTraversalForExpr(*e.expr, diags);
    if (!c.abs) {
      EXPECT_FALSE(abs);
      EXPECT_FALSE(rel);
      ASSERT_EQ(diags.size(), 2u);
      EXPECT_EQ(diags[0].summary, "Invalid expression");
      // The diagnostic underlines the whole expression from its start. It does not point at the
      // part that made it non-static.
      EXPECT_EQ(diags[0].subject->start, e.expr->range.start);
      continue;
    }
    ASSERT_TRUE(abs && rel);
    EXPECT_TRUE(diags.empty());
    EXPECT_EQ(show(*abs), c.abs);
    // A relative traversal begins with an attribute step instead of a root. So show prints a
    // leading dot: "a.b[c]" becomes ".a.b[c]".
    EXPECT_TRUE(rel->front().IsAttr());
    EXPECT_EQ(show(*rel), c.rel);
  }
}

TEST(Keywords, ExprAsKeywordAndWordChecks) {
  // Only a lone name counts as a keyword. A multi-step traversal or a quoted string gives the
  // empty string.
  EXPECT_EQ(ExprAsKeyword(*parse("string").expr), "string");
  EXPECT_EQ(ExprAsKeyword(*parse("null").expr), "null");
  EXPECT_EQ(ExprAsKeyword(*parse("a.b").expr), "");
  EXPECT_EQ(ExprAsKeyword(*parse("\"string\"").expr), "");

  EXPECT_TRUE(IsIdentifier("a_b-c1"));
  // Non-ASCII letters are allowed. A leading digit, a dot or an empty string is rejected.
  EXPECT_TRUE(IsIdentifier("näme"));
  EXPECT_FALSE(IsIdentifier("1a"));
  EXPECT_FALSE(IsIdentifier("a.b"));
  EXPECT_FALSE(IsIdentifier(""));
  EXPECT_TRUE(IsKeyword("for"));
  EXPECT_TRUE(IsKeyword("null"));
  EXPECT_FALSE(IsKeyword("locals"));
}

TEST(ConstructorItems, ListMapAndCall) {
  // One diags list is shared by every call in this test. It must still be empty at the check after
  // the call, so the count of three later covers only the wrong-kind calls.
  Diagnostics diags;
  ParsedExpr tuple = parse("[a, 1, \"x\"]");
  auto list = ExprList(*tuple.expr, diags);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 3u);

  ParsedExpr obj = parse("{a = 1, \"b\" = 2}");
  auto map = ExprMap(*obj.expr, diags);
  ASSERT_TRUE(map);
  ASSERT_EQ(map->size(), 2u);
  // Items keep source order. The bare key "a" is read back as a keyword, not as a string.
  EXPECT_EQ(ExprAsKeyword(*(*map)[0].key), "a");

  ParsedExpr call = parse("f(1, 2)");
  auto c = ExprCall(*call.expr, diags);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "f");
  EXPECT_EQ(c->args.size(), 2u);
  // In "f(1, 2)" column 2 is "(" and column 8 is one past ")". So the argument range covers both
  // parentheses.
  EXPECT_EQ(c->args_range.start.column, 2);
  EXPECT_EQ(c->args_range.end.column, 8);
  EXPECT_TRUE(diags.empty());

  // The wrong kind of expression: a diagnostic at its start, no result.
  EXPECT_FALSE(ExprList(*obj.expr, diags));
  EXPECT_FALSE(ExprMap(*tuple.expr, diags));
  EXPECT_FALSE(ExprCall(*tuple.expr, diags));
  ASSERT_EQ(diags.size(), 3u);
  EXPECT_EQ(diags[0].detail, "A static list expression is required.");
  EXPECT_EQ(diags[1].detail, "A static map expression is required.");
  EXPECT_EQ(diags[2].detail, "A static function call is required.");
}

}  // namespace
}  // namespace cw::hcl::syntax
