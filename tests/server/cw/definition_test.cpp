// Go to definition: the local branch, and the targets recognised for later.
#include "server/cw/definition.h"

#include <gtest/gtest.h>

#include <string>

#include "server/cw/state.h"
#include "store_fixture.h"
#include "test_log.h"

namespace cw::server {
namespace {

struct TargetCase {
  const char* name;
  const char* fixture;
  const char* target;
  const char* context;
};

TEST(DefinitionTargetTest, IncludeThenDependencyThenLocal) {
  const TargetCase cases[] = {
      {"include path", "include \"root\" {\n  path = find_in_parent_folders(\"ro|ot.hcl\")\n}\n",
       "root", "include"},
      {"another attribute of the include",
       "include \"root\" {\n  path = \"a\"\n  mer|ge = true\n}\n", "root", "include"},
      {"include header", "incl|ude \"root\" {\n  path = \"a\"\n}\n", "", "null"},
      {"unlabelled include", "include {\n  path = \"|a\"\n}\n", "", "null"},
      {"dependency config_path", "dependency \"vpc\" {\n  config_path = \"../|vpc\"\n}\n", "vpc",
       "dependency"},
      {"dependency mock_outputs", "dependency \"vpc\" {\n  mock_outputs = { id = \"|x\" }\n}\n", "",
       "null"},
      {"local reference", "x = local.na|me\n", "name", "local"},
      {"local reference with more steps", "x = local.name.a|b\n", "name", "local"},
      {"local reference inside an include wins for the include",
       "include \"root\" {\n  path = local.|p\n}\n", "root", "include"},
      {"a bare `local`", "x = lo|cal\n", "", "null"},
      {"another root", "x = var.na|me\n", "", "null"},
      {"a definition's name", "locals {\n  na|me = 1\n}\n", "", "null"},
      {"no node", "x = 1\n\n|\n", "", "null"},
  };
  for (const TargetCase& c : cases) {
    CapturedLog log;
    StoreFixture f = MakeStore(c.fixture);
    auto [target, context] = GetDefinitionTargetWithContext(log.get(), f.store, f.cursor);
    EXPECT_EQ(target, c.target) << c.name;
    EXPECT_EQ(context, c.context) << c.name;
  }
}

struct DefCase {
  const char* name;
  const char* uri;
  const char* fixture;
  const char* want;  // range of the answer; nullptr: the empty answer at the cursor
};

TEST(DefinitionTest, JumpsFromALocalReferenceToItsName) {
  const DefCase cases[] = {
      {"reference to its definition", kUnitURI, "locals {\n  name = 1\n}\nx = local.na|me\n",
       "1:2-1:6"},
      {"cursor on `local`", kUnitURI, "locals {\n  name = 1\n}\nx = lo|cal.name\n", "1:2-1:6"},
      {"the last locals block defining the name wins", kUnitURI,
       "locals {\n  name = 1\n}\nlocals {\n    name = 2\n}\nx = local.na|me\n", "4:4-4:8"},
      {"file of no known kind", "file:///w/root.hcl", "locals {\n  name = 1\n}\nx = local.|name\n",
       "1:2-1:6"},
      {"cursor on a third step", kUnitURI, "locals {\n  name = 1\n}\nx = local.name.i|d\n",
       nullptr},
      {"local defined nowhere", kUnitURI, "x = local.na|me\n", nullptr},
      {"on the definition itself", kUnitURI, "locals {\n  na|me = 1\n}\n", nullptr},
      {"include target needs the evaluated configuration", kUnitURI,
       "include \"root\" {\n  path = \"../ro|ot.hcl\"\n}\n", nullptr},
      {"dependency target needs the evaluated configuration", kUnitURI,
       "dependency \"vpc\" {\n  config_path = \"../v|pc\"\n}\n", nullptr},
      {"stack file", "file:///w/copperwick.stack.hcl", "locals {\n  name = 1\n}\nx = local.na|me\n",
       nullptr},
      {"values file", "file:///w/copperwick.values.hcl",
       "locals {\n  name = 1\n}\nx = local.na|me\n", nullptr},
  };
  for (const DefCase& c : cases) {
    CapturedLog log;
    State state;
    Fixture f = ParseFixture(c.fixture);
    state.OpenDocument(log.get(), c.uri, f.text);
    lsp::Position pos{f.line, f.character};
    lsp::DefinitionResponse r = state.Definition(log.get(), 5, c.uri, pos);
    EXPECT_EQ(r.response.id, 5);
    EXPECT_EQ(r.result.uri, c.uri) << c.name;
    EXPECT_EQ(Str(r.result.range), c.want ? c.want : Str({pos, pos})) << c.name;
  }
}

TEST(DefinitionTest, LogLines) {
  CapturedLog log;
  State state;
  state.OpenDocument(log.get(), kUnitURI, "locals {\n  n = 1\n}\nx = local.n\n");
  state.Definition(log.get(), 1, kUnitURI, {3, 10});
  auto requested = log.With("Definition requested");
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_EQ(requested[0]["uri"], kUnitURI);
  EXPECT_EQ(requested[0]["position"], (nlohmann::ordered_json{{"line", 3}, {"character", 10}}));
  auto found = log.With("Found traversal target");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["name"], "n");
  EXPECT_EQ(found[0]["context"], "local");
  auto discovered = log.With("Definition discovered");
  ASSERT_EQ(discovered.size(), 1u);
  EXPECT_EQ(discovered[0]["target"], "n");

  state.Definition(log.get(), 2, kUnitURI, {3, 0});
  EXPECT_EQ(log.With("No definition found at").size(), 1u);
  state.Definition(log.get(), 3, kUnitURI, {4, 0});
  EXPECT_EQ(log.With("No node found at").size(), 1u);
}

}  // namespace
}  // namespace cw::server
