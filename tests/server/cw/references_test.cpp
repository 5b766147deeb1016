// References of a local, with and without its declaration.
#include "server/cw/references.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/cw/state.h"
#include "store_fixture.h"
#include "test_log.h"

namespace cw::server {
namespace {

// A case whose want is empty expects the response result to be absent, never an empty array.
struct Case {
  const char* name;
  const char* uri;
  const char* fixture;
  bool includeDeclaration;
  std::vector<std::string> want;  // empty: result null
};

// Opens the fixture text under the case URI, asks for references at the marked cursor with request
// id 6, and compares the ranges, rendered by Str as line:character-line:character, against want in
// order; every location must point into the same document.
void check(const Case& c) {
  CapturedLog log;
  State state;
  Fixture f = ParseFixture(c.fixture);
  state.OpenDocument(log.get(), c.uri, f.text);
  lsp::ReferencesResponse r = state.TextDocumentReferences(
      log.get(), 6, c.uri, {f.line, f.character}, c.includeDeclaration);
  EXPECT_EQ(r.response.id, 6);
  if (c.want.empty()) {
    EXPECT_FALSE(r.result.has_value()) << c.name;
    return;
  }
  ASSERT_TRUE(r.result.has_value()) << c.name;
  std::vector<std::string> got;
  for (const lsp::Location& l : *r.result) {
    EXPECT_EQ(l.uri, c.uri) << c.name;
    got.push_back(Str(l.range));
  }
  EXPECT_EQ(got, c.want) << c.name;
}

// The first use precedes the declaration, which makes document order visible: 0:21 lies before the
// declaration at 2:2.
const char* const kTwoUses =
    "inputs = { a = local.x }\n"
    "locals {\n"
    "  x = 1\n"
    "  y = \"${local.|x}\"\n"
    "}\n";

TEST(ReferencesTest, LocalsInDocumentOrder) {
  // Only a cursor on a local's name, in a reference or in the locals block, yields references;
  // root.hcl, a file of no known kind, still resolves locals, but stack and values files answer
  // null even on a declaration, as does an unused local asked without its declaration.
  const Case cases[] = {
      {"with the declaration, in document order",
       kUnitURI,
       kTwoUses,
       true,
       {"0:21-0:22", "2:2-2:3", "3:15-3:16"}},
      {"without the declaration", kUnitURI, kTwoUses, false, {"0:21-0:22", "3:15-3:16"}},
      {"from the declaration's name",
       kUnitURI,
       "locals {\n  |x = 1\n}\nb = local.x\n",
       true,
       {"1:2-1:3", "3:10-3:11"}},
      {"defined but unused, without the declaration",
       kUnitURI,
       "locals {\n  |x = 1\n}\n",
       false,
       {}},
      {"defined but unused, with the declaration",
       kUnitURI,
       "locals {\n  |x = 1\n}\n",
       true,
       {"1:2-1:3"}},
      {"on a value", kUnitURI, "locals {\n  x = |1\n}\n", true, {}},
      {"on a block header", kUnitURI, "loc|als {\n  x = 1\n}\n", true, {}},
      {"attribute outside locals", kUnitURI, "|x = 1\nb = local.x\n", true, {}},
      {"unknown kind resolves locals too",
       "file:///w/root.hcl",
       "locals {\n  |x = 1\n}\n",
       true,
       {"1:2-1:3"}},
      {"stack file", "file:///w/copperwick.stack.hcl", "locals {\n  |x = 1\n}\n", true, {}},
      {"values file", "file:///w/copperwick.values.hcl", "locals {\n  |x = 1\n}\n", true, {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ReferencesTest, UnknownDocumentAnswersNull) {
  CapturedLog log;
  State state;
  EXPECT_FALSE(state.TextDocumentReferences(log.get(), 1, kUnitURI, {0, 0}, true).result);
}

// Position {0, 4} is on the value 1, and the serialised result is null rather than an empty array.
TEST(ReferencesTest, JsonResultIsNullWhenNothingIsFound) {
  CapturedLog log;
  State state;
  state.OpenDocument(log.get(), kUnitURI, "a = 1\n");
  lsp::Json j = state.TextDocumentReferences(log.get(), 3, kUnitURI, {0, 4}, true);
  EXPECT_EQ(j.dump(), R"({"id":3,"jsonrpc":"2.0","result":null})");
}

}  // namespace
}  // namespace cw::server
