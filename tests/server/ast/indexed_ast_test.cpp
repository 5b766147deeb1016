// The node index, the locals and includes scopes, node lookup and reference walks.
#include "server/ast/indexed_ast.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/ast/walk.h"

namespace cw::ast {
namespace {

// A document with '|' marking the cursor, as a one-based HCL position.
struct Annotated {
  std::string text;
  // Line and column are one-based; annotate leaves the third member at 0.
  hcl::Pos pos;
};

Annotated annotate(std::string_view fixture) {
  Annotated a{std::string(fixture), {1, 1, 0}};
  size_t at = fixture.find('|');
  if (at == std::string_view::npos) return a;
  a.text.erase(at, 1);
  size_t lineStart = 0;
  for (size_t i = 0; i < at; ++i) {
    if (fixture[i] == '\n') {
      ++a.pos.line;
      lineStart = i + 1;
    }
  }
  // The column counts bytes rather than characters, since both offsets are byte positions.
  a.pos.column = static_cast<int64_t>(at - lineStart) + 1;
  return a;
}

// A null result maps to "none" so that finding nothing compares as a string like any node.
std::string describe(const IndexedNode* n) { return n == nullptr ? "none" : n->String(); }

// The first block that starts on a line.
const IndexedNode* blockOn(const IndexedAST& ast, int64_t line) {
  // The nodes of a line come in entry order, and the result is nullptr when no block starts there.
  for (const IndexedNode* n : ast.Index().At(line)) {
    if (n->Kind() == hcl::syntax::NodeKind::Block) return n;
  }
  return nullptr;
}

struct FindCase {
  const char* name;
  const char* fixture;
  const char* want;  // String() of the node found, or "none"
};

void checkFind(const FindCase& c) {
  Annotated a = annotate(c.fixture);
  ParseResult r = ParseHCLFile("t.hcl", a.text);
  ASSERT_NE(r.ast, nullptr);
  // String() has the form "[line:col-line:col] Kind" with an exclusive end.
  EXPECT_EQ(describe(r.ast->FindNodeAt(a.pos)), c.want) << c.name;
}

TEST(FindNodeAtTest, LineNodesAndClimb) {
  // Ranges end exclusively, so the cursor right after "1" falls outside the attribute and climbs
  // to the body. A blank line or a closing-brace line finds nothing. Without a '|', as in "line
  // before the document", the cursor is 1:1 and lands on the first attribute.
  const FindCase cases[] = {
      {"attribute name", "locals {\n  na|me = local.region\n}\n", "[2:3-2:22] Attribute"},
      {"reference value", "locals {\n  name = loc|al.region\n}\n",
       "[2:10-2:22] ScopeTraversalExpr"},
      {"on the dot of the reference", "locals {\n  name = local|.region\n}\n",
       "[2:10-2:22] ScopeTraversalExpr"},
      {"equals sign belongs to the attribute", "locals {\n  name |= 1\n}\n",
       "[2:3-2:11] Attribute"},
      {"end of the attribute is exclusive", "locals {\n  name = 1|\n}\n", "[1:8-3:2] Body"},
      {"blank line inside a block", "locals {\n  a = 1\n|\n  b = 2\n}\n", "none"},
      {"closing brace line", "locals {\n  a = 1\n|}\n", "none"},
      {"indentation climbs from the previous line", "locals {\n  a = 1\n | b = 2\n}\n",
       "[1:8-4:2] Body"},
      {"block header", "loc|als {\n  a = 1\n}\n", "[1:1-3:2] Block"},
      {"template part", "x = \"${local.a}-|b\"\n", "[1:16-1:18] LiteralValueExpr"},
      {"reference inside a template", "x = \"${loc|al.a}-b\"\n", "[1:8-1:15] ScopeTraversalExpr"},
      {"function argument", "x = f(1, local|.a)\n", "[1:10-1:17] ScopeTraversalExpr"},
      {"past the end of the document", "a = 1\n\n\n|", "none"},
      {"line before the document", "a = 1\n", "[1:1-1:6] Attribute"},
      {"empty document", "|", "none"},
  };
  for (const FindCase& c : cases) checkFind(c);
}

TEST(FindNodeAtTest, LinesOutsideTheIndexFindNothing) {
  ParseResult r = ParseHCLFile("t.hcl", "a = 1\nb = 2\n");
  // Line numbers below the first line or past the last find nothing.
  EXPECT_EQ(r.ast->FindNodeAt({-5, 1, 0}), nullptr);
  EXPECT_EQ(r.ast->FindNodeAt({1000000, 1, 0}), nullptr);
  // Far right of a line: the climb passes the line's nodes and stops at the
  // first node that ends on a later line.
  EXPECT_EQ(describe(r.ast->FindNodeAt({2, 1000000, 0})), "[1:1-3:1] Body");
}

TEST(IndexTest, NodesOfALineInEntryOrder) {
  ParseResult r = ParseHCLFile("t.hcl", "locals {\n  a = [local.b, 2]\n}\n");
  std::vector<std::string> got;
  for (const IndexedNode* n : r.ast->Index().At(2)) got.push_back(n->String());
  // The order runs outer to inner and left to right: the Attributes group and its Attribute share
  // one range, then come the tuple and its two elements.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "[2:3-2:19] Attributes", "[2:3-2:19] Attribute", "[2:7-2:19] TupleConsExpr",
                     "[2:8-2:15] ScopeTraversalExpr", "[2:17-2:18] LiteralValueExpr"}));
  // Parent chain of a local: attribute, group, body, block, group, file body.
  const IndexedNode* attr = r.ast->Index().At(2)[1];
  std::vector<std::string> chain;
  // Following parent pointers ends at the root, whose parent is null and whose node is the file
  // body.
  for (const IndexedNode* n = attr; n != nullptr; n = n->parent)
    chain.push_back(n->node->KindName());
  EXPECT_EQ(chain, (std::vector<std::string>{"Attribute", "Attributes", "Body", "Block", "Blocks",
                                             "Body"}));
  EXPECT_EQ(r.ast->Root()->parent, nullptr);
  EXPECT_EQ(r.ast->Root()->node, r.ast->HCLFile().body);
}

TEST(IndexTest, SyntaxErrorsStillGiveATreeAndTheError) {
  // The value missing after "b =" still yields a tree. "a" is still a local, and its attribute
  // spans just "a = 1".
  ParseResult r = ParseHCLFile("t.hcl", "locals {\n  a = 1\n  b = \n");
  ASSERT_NE(r.ast, nullptr);
  EXPECT_FALSE(r.errors.empty());
  EXPECT_TRUE(r.errors.HasErrors());
  EXPECT_NE(r.ast->Locals().Find("a"), nullptr);
  EXPECT_EQ(describe(r.ast->FindNodeAt({2, 3, 0})), "[2:3-2:8] Attribute");

  ParseResult ok = ParseHCLFile("t.hcl", "a = 1\n");
  EXPECT_TRUE(ok.errors.empty());
}

// Each entry becomes "name@line", using the start line of its node. The expectations list entries
// by name, not by line, as "env@7" before "root@1" shows.
std::vector<std::string> keys(const Scope& s) {
  std::vector<std::string> out;
  for (const auto& [k, v] : s.Entries())
    out.push_back(k + "@" + std::to_string(v->Range().start.line));
  return out;
}

TEST(ScopeTest, LocalsAndIncludes) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> locals;
    std::vector<std::string> includes;
  };
  const Case cases[] = {
      {"locals of several blocks, the last one wins",
       "locals {\n  a = 1\n  b = 2\n}\nlocals {\n  a = 3\n}\n",
       {"a@6", "b@3"},
       {}},
      {"attributes outside locals are not locals",
       "a = 1\ninputs = { b = 1 }\nterraform {\n  c = 1\n}\n",
       {},
       {}},
      {"a locals block nested in another block counts",
       "generate \"x\" {\n  locals {\n    n = 1\n  }\n}\n",
       {"n@3"},
       {}},
      {"object keys inside a local are not locals",
       "locals {\n  m = {\n    k = 1\n  }\n}\n",
       {"m@2"},
       {}},
      {"labelled includes by first label; unlabelled ones left out",
       "include \"root\" {\n  path = \"a\"\n}\ninclude {\n  path = \"b\"\n}\ninclude \"env\" \"x\" "
       "{\n}\n",
       {},
       {"env@7", "root@1"}},
      {"the later include of a label wins",
       "include \"r\" {\n}\ninclude \"r\" {\n}\n",
       {},
       {"r@3"}},
  };
  for (const Case& c : cases) {
    ParseResult r = ParseHCLFile("t.hcl", c.text);
    EXPECT_EQ(keys(r.ast->Locals()), c.locals) << c.name;
    EXPECT_EQ(keys(r.ast->Includes()), c.includes) << c.name;
  }
}

TEST(ScopeTest, AddRefusesNodesWithoutAName) {
  ParseResult r = ParseHCLFile("t.hcl", "x = 1\nb {\n}\n");
  Scope s;
  // Add reports a refusal as a message in an optional string; the block "b" has no label and is
  // refused too, so nothing is stored.
  EXPECT_EQ(s.Add(r.ast->Root()), "invalid node type Body");
  const IndexedNode* block = blockOn(*r.ast, 2);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(s.Add(block).has_value());
  EXPECT_TRUE(s.Entries().empty());
}

struct LabelCase {
  const char* name;
  const char* fixture;
  const char* include;     // nullptr: not found
  const char* dependency;  // nullptr: not found
};

TEST(LabelTest, IncludeAndDependencyLabels) {
  // The include label is found from any attribute of a labelled include, but not from its header
  // or an unlabelled include. The dependency label comes only from the config_path value directly
  // in a dependency block, not from mock_outputs or a config_path nested in an object.
  const LabelCase cases[] = {
      {"include path", "include \"root\" {\n  path = find_in_parent_folders(\"ro|ot.hcl\")\n}\n",
       "root", nullptr},
      {"any attribute of an include", "include \"root\" {\n  path = \"a\"\n  ex|pose = true\n}\n",
       "root", nullptr},
      {"include header is no attribute", "incl|ude \"root\" {\n  path = \"a\"\n}\n", nullptr,
       nullptr},
      {"unlabelled include", "include {\n  path = \"a|\"\n}\n", nullptr, nullptr},
      {"dependency config_path value", "dependency \"vpc\" {\n  config_path = \"../v|pc\"\n}\n",
       nullptr, "vpc"},
      {"dependency mock_outputs", "dependency \"vpc\" {\n  mock_outputs = { a = \"|b\" }\n}\n",
       nullptr, nullptr},
      {"config_path outside a dependency", "config_path = \"|x\"\n", nullptr, nullptr},
      {"config_path in an object inside a dependency",
       "dependency \"vpc\" {\n  mock_outputs = {\n    config_path = \"|x\"\n  }\n}\n", nullptr,
       nullptr},
  };
  for (const LabelCase& c : cases) {
    Annotated a = annotate(c.fixture);
    ParseResult r = ParseHCLFile("t.hcl", a.text);
    const IndexedNode* node = r.ast->FindNodeAt(a.pos);
    // This is an ASSERT, so a fixture whose cursor finds no node ends the test.
    ASSERT_NE(node, nullptr) << c.name;
    std::optional<std::string> inc = GetNodeIncludeLabel(node);
    std::optional<std::string> dep = GetNodeDependencyLabel(node);
    EXPECT_EQ(inc.value_or("<none>"), c.include ? c.include : "<none>") << c.name;
    EXPECT_EQ(dep.value_or("<none>"), c.dependency ? c.dependency : "<none>") << c.name;
  }
}

TEST(PredicateTest, BlocksNeedTheirLabels) {
  // Include and dependency blocks without a label are not recognised as such. IsAttribute returns
  // false for nullptr, and FindFirstParentMatch gives nullptr when no ancestor matches.
  ParseResult r = ParseHCLFile("t.hcl", "include {\n}\ndependency {\n}\ndependency \"a\" {\n}\n");
  const IndexedNode* inc = blockOn(*r.ast, 1);
  const IndexedNode* dep = blockOn(*r.ast, 3);
  const IndexedNode* depA = blockOn(*r.ast, 5);
  EXPECT_FALSE(IsIncludeBlock(inc));
  EXPECT_FALSE(IsDependencyBlock(dep));
  EXPECT_TRUE(IsDependencyBlock(depA));
  EXPECT_FALSE(IsLocalsBlock(depA));
  EXPECT_FALSE(IsAttribute(nullptr));
  EXPECT_FALSE(IsLocalAttribute(r.ast->Root()));
  EXPECT_EQ(FindFirstParentMatch(depA, IsAttribute), nullptr);
}

TEST(WalkReferencesTest, FindsRootAndNameAnywhere) {
  const char* text =
      "locals {\n"
      "  x = 1\n"
      "  a = local.x\n"
      "  b = \"${local.x.y}-${local.xx}\"\n"
      "  c = [local, var.x, local[\"x\"], f(local.x[0])]\n"
      "}\n"
      "block \"l\" {\n"
      "  nested { v = { k = local.x } }\n"
      "}\n";
  ParseResult r = ParseHCLFile("t.hcl", text);
  std::vector<std::string> got;
  // Only traversals rooted at "local" whose first step is the attribute "x" are reported.
  // "local.xx", a bare "local", the index form local["x"] and "var.x" are skipped, while matches
  // in templates, function arguments and nested blocks and objects are found. nameRange covers
  // just "x" (3:13-14 in "  a = local.x"), and steps counts the root plus each step, so local.x[0]
  // has 3.
  WalkReferences(r.ast->HCLFile().body, "local", "x",
                 [&](const hcl::syntax::ScopeTraversalExpr& e, const hcl::Range& nameRange) {
                   got.push_back(std::to_string(nameRange.start.line) + ":" +
                                 std::to_string(nameRange.start.column) + "-" +
                                 std::to_string(nameRange.end.column) + " steps " +
                                 std::to_string(e.traversal.size()));
                 });
  EXPECT_EQ(got, (std::vector<std::string>{"3:13-14 steps 2", "4:16-17 steps 3", "5:42-43 steps 3",
                                           "8:28-29 steps 2"}));
  int calls = 0;
  // A null body makes no calls to the callback.
  WalkReferences(nullptr, "local", "x", [&](auto&, auto&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace cw::ast
