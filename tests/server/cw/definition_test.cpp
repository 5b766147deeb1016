// Go to definition: locals in the document, included files and dependency units on disk.
#include "server/cw/definition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/uri.h"

#include "server/cw/state.h"
#include "store_fixture.h"
#include "test_log.h"

namespace cw::server {
namespace {

// The expected name and context of one target lookup; the context "null" with an empty name means
// no target.
struct TargetCase {
  const char* name;
  const char* fixture;
  const char* target;
  const char* context;
};

// The cases fix the precedence. Any attribute inside a labelled include answers with the include's
// label, even a local reference in it. Then only config_path of a dependency counts. Then a local
// reference answers with its second step however many steps follow. Headers, unlabelled includes,
// definitions and other roots answer nothing.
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
    // Returns the target name together with the kind of construct that produced it, as one pair.
    auto [target, context] = GetDefinitionTargetWithContext(log.get(), f.store, f.cursor);
    EXPECT_EQ(target, c.target) << c.name;
    EXPECT_EQ(context, c.context) << c.name;
  }
}

// A definition case for a document opened under `uri`; ranges are written "line:char-line:char",
// zero-based.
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
    // The response carries the request id passed in, 5 here.
    EXPECT_EQ(r.response.id, 5);
    EXPECT_EQ(r.result.uri, c.uri) << c.name;
    // "1:2-1:6" is `name` on the second line after two spaces of indent; an empty answer is the
    // zero-width range at the cursor itself.
    EXPECT_EQ(Str(r.result.range), c.want ? c.want : Str({pos, pos})) << c.name;
  }
}

// A unit tree on disk: the document at live/copperwick.hcl includes ../root.hcl and
// depends on units in several shapes.
class DefinitionOnDiskTest : public ::testing::Test {
 protected:
  // The directory name includes the random seed and the test name, so each test of the fixture has
  // its own tree, and any leftover from an earlier run is removed before the files are written.
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("cw-definition-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    // The tree holds a root file for includes, an HCL unit (vpc), a JSON unit (db) and a directory
    // with no configuration (empty).
    write("root.hcl", "locals {\n  region = \"eu\"\n}\n");
    write("vpc/copperwick.hcl", "inputs = {}\n");
    write("db/copperwick.hcl.json", "{\"inputs\": {}}\n");
    std::filesystem::create_directories(root_ / "empty");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void write(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories((root_ / rel).parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next step reads it.
    std::ofstream(root_ / rel) << text;
  }
  std::string uriOf(const std::string& rel) const { return platform::URIFromFileName((root_ / rel).string()); }

  std::filesystem::path root_;
};

TEST_F(DefinitionOnDiskTest, FollowsIncludesAndDependencies) {
  struct Case {
    const char* name;
    std::string fixture;
    std::string want;  // URI answered at 0:0; empty: the empty answer at the cursor
  };
  // The absolute path of vpc, used to show that config_path need not be relative to the document.
  const std::string abs = (root_ / "vpc").string();
  const Case cases[] = {
      {"include path", "include \"root\" {\n  path = \"../ro|ot.hcl\"\n}\n", uriOf("root.hcl")},
      {"another attribute of the include",
       "include \"root\" {\n  path = \"../root.hcl\"\n  ex|pose = true\n}\n", uriOf("root.hcl")},
      {"include through a function", "include \"root\" {\n  path = find_in_par|ent_folders(\"root.hcl\")\n}\n",
       uriOf("root.hcl")},
      {"dependency directory", "dependency \"vpc\" {\n  config_path = \"../v|pc\"\n}\n",
       uriOf("vpc/copperwick.hcl")},
      {"dependency unit written in JSON", "dependency \"db\" {\n  config_path = \"../d|b\"\n}\n",
       uriOf("db/copperwick.hcl.json")},
      {"dependency naming the file", "dependency \"vpc\" {\n  config_path = \"../vpc/copperwick.h|cl\"\n}\n",
       uriOf("vpc/copperwick.hcl")},
      {"absolute dependency path", "dependency \"vpc\" {\n  config_path = \"" + abs + "|\"\n}\n",
       uriOf("vpc/copperwick.hcl")},
      {"missing dependency", "dependency \"gone\" {\n  config_path = \"../go|ne\"\n}\n", ""},
      {"directory without configuration", "dependency \"e\" {\n  config_path = \"../emp|ty\"\n}\n", ""},
      {"unknown config_path", "dependency \"u\" {\n  config_path = local.m|issing\n}\n", ""},
      {"mock_outputs is not a target",
       "dependency \"vpc\" {\n  config_path = \"../vpc\"\n  mock_outputs = { id = \"|x\" }\n}\n", ""},
  };
  // The document sits in live/, so `../` paths resolve against the fixture root.
  const std::string docURI = uriOf("live/copperwick.hcl");
  for (const Case& c : cases) {
    CapturedLog log(logger::kDebug);
    State state;
    Fixture f = ParseFixture(c.fixture);
    state.OpenDocument(log.get(), docURI, f.text);
    const lsp::Position pos{f.line, f.character};
    lsp::DefinitionResponse r = state.Definition(log.get(), 7, docURI, pos);
    // No target: the answer stays in the document, as a zero-width range at the cursor.
    if (c.want.empty()) {
      EXPECT_EQ(r.result.uri, docURI) << c.name;
      EXPECT_EQ(Str(r.result.range), Str({pos, pos})) << c.name;
    } else {
      EXPECT_EQ(r.result.uri, c.want) << c.name;
      // A found file is answered at its start, 0:0-0:0, and its URI is logged exactly once under
      // "URI of target".
      EXPECT_EQ(Str(r.result.range), "0:0-0:0") << c.name;
      ASSERT_EQ(log.With("URI of target").size(), 1u) << c.name;
      EXPECT_EQ(log.With("URI of target")[0]["URI"], c.want) << c.name;
    }
  }
}

TEST_F(DefinitionOnDiskTest, AMissingDependencyIsLoggedAsAWarning) {
  CapturedLog log(logger::kDebug);
  State state;
  const std::string docURI = uriOf("live/copperwick.hcl");
  state.OpenDocument(log.get(), docURI, "dependency \"gone\" {\n  config_path = \"../gone\"\n}\n");
  // {1, 19} falls on the `/` inside "../gone": two spaces, config_path (columns 2 to 12), then ` =
  // "` puts the string's first character at column 17.
  state.Definition(log.get(), 1, docURI, {1, 19});
  auto warned = log.With("Dependency does not exist");
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0]["dependency"]["Name"], "gone");
  // The logged error carries the operating system's text for a missing path.
  EXPECT_NE(warned[0]["error"].get<std::string>().find("no such file or directory"), std::string::npos);
  EXPECT_EQ(log.With("Dependencies").size(), 1u);
}

TEST(DefinitionTest, LogLines) {
  CapturedLog log;
  State state;
  state.OpenDocument(log.get(), kUnitURI, "locals {\n  n = 1\n}\nx = local.n\n");
  // Column 10 of "x = local.n" is the `n`, so the target is n in the local context.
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

  // {3, 0} is the `x` of the last line: a node is found there but no definition. {4, 0} is the
  // empty line after the final newline, where no node is found.
  state.Definition(log.get(), 2, kUnitURI, {3, 0});
  EXPECT_EQ(log.With("No definition found at").size(), 1u);
  state.Definition(log.get(), 3, kUnitURI, {4, 0});
  EXPECT_EQ(log.With("No node found at").size(), 1u);
}

}  // namespace
}  // namespace cw::server
