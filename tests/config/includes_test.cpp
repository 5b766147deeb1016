// Include blocks over real file trees: which file wins under each strategy, exposure through `include`, the one-level rule, files that cannot be read, and dependency blocks merged through includes.
#include "config/includes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/errors.h"
#include "config/unit_pipeline.h"
#include "pipeline_fixture.h"

namespace cw::config {
namespace {

using testing::Analysis;
using testing::TempTree;

// "{root}" in an expected text stands for the tree's directory.
std::string expand(std::string text, const TempTree& tree) {
  // 6 is the length of "{root}". Each pass searches from the start and replaces the first
  // remaining occurrence until none is left.
  for (size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, tree.Path());
  return text;
}

// The inputs are rendered as text such as "map[c:1 k:b only_a:a]", the form used by every expected
// string below.
std::string inputsText(const CopperwickConfig& c) { return PlainText(hcl::PlainValue{c.Inputs}); }

// Whether the combined error lists `message` as one whole entry.
bool listsError(const Error& err, const std::string& message) {
  // Entries of the combined error appear as lines of the form "* message\n". Matching the bullet
  // and the newline too means only a whole entry counts, not part of a longer one.
  return err.Message().find("* " + message + "\n") != std::string::npos;
}

struct Evaluated {
  std::shared_ptr<CopperwickConfig> config;
  Error err;
};

// The child "app/copperwick.hcl" evaluated from its text, as the server does.
Evaluated evaluateChild(const TempTree& tree, Analysis& a, const std::string& text) {
  // The text is parsed directly under the child's path, and the file does not have to exist.
  // Relative include paths such as "../a.hcl" therefore resolve from app/.
  auto [config, err] = ParseConfigString(a.call, *a.ctx, a.logger, tree.Path("app/copperwick.hcl"), text);
  return {config, err};
}

// kInputsA sets k and only_a, while kInputsB sets only k. Merging the two shows which file wins a
// shared key and that keys nobody else sets survive.
const char* kInputsA = "inputs = {\n  k = \"a\"\n  only_a = \"a\"\n}\n";
const char* kInputsB = "inputs = {\n  k = \"b\"\n}\n";
const char* kIncludeAB =
    "include \"a\" {\n  path = \"../a.hcl\"\n}\ninclude \"b\" {\n  path = \"../b.hcl\"\n}\n";

// In each case the included files are written to disk and the child is evaluated from its text.
// The test then checks the merged inputs and, when a case gives one, the contents of the
// "provider" generate block.
TEST(HandleInclude, MergeStrategiesDecideWhichFileWins) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::string child;
    std::string inputs;
    std::string generateContents;  // of the block "provider", when expected
  };
  const std::string lists = "inputs = {\n  l = [\"a\"]\n  m = { x = 1 }\n}\n";
  const std::string childLists = "inputs = {\n  l = [\"b\"]\n  m = { y = 2 }\n}\n";
  const std::string gen = "generate \"provider\" {\n  path = \"p.tf\"\n  if_exists = \"skip\"\n  contents = \"%s\"\n}\n";
  // Puts `contents` in place of the "%s" placeholder of the generate template.
  auto generate = [&](const std::string& contents) {
    return std::string(gen).replace(gen.find("%s"), 2, contents);
  };
  // Trace of the second case: a gives k=a and only_a=a, and b, included later, overrides k with b.
  // The child adds only c=1, so the result is map[c:1 k:b only_a:a]. In the first case the child's
  // own k=child overrides both files.
  const Case cases[] = {
      {"the child wins over both includes", {{"a.hcl", kInputsA}, {"b.hcl", kInputsB}},
       std::string(kIncludeAB) + "inputs = {\n  k = \"child\"\n}\n", "map[k:child only_a:a]", ""},
      {"without the child's key the later include wins", {{"a.hcl", kInputsA}, {"b.hcl", kInputsB}},
       std::string(kIncludeAB) + "inputs = {\n  c = 1\n}\n", "map[c:1 k:b only_a:a]", ""},
      {"no_merge contributes nothing", {{"root.hcl", "inputs = {\n  r = 1\n}\n"}},
       "include \"root\" {\n  path = \"../root.hcl\"\n  merge_strategy = \"no_merge\"\n}\ninputs = {\n  c = 1\n}\n",
       "map[c:1]", ""},
      {"shallow merge replaces lists and maps", {{"root.hcl", lists}},
       "include \"root\" {\n  path = \"../root.hcl\"\n}\n" + childLists, "map[l:[b] m:map[y:2]]", ""},
      {"deep merge concatenates lists and merges maps", {{"root.hcl", lists}},
       "include \"root\" {\n  path = \"../root.hcl\"\n  merge_strategy = \"deep\"\n}\n" + childLists,
       "map[l:[a b] m:map[x:1 y:2]]", ""},
      {"deep merge takes the child's generate block of the same name", {{"root.hcl", generate("root")}},
       "include \"root\" {\n  path = \"../root.hcl\"\n  merge_strategy = \"deep\"\n}\n" + generate("child"), "map[]",
       "child"},
      {"a JSON included file", {{"root.hcl.json", R"({"inputs": {"j": "json"}, "locals": {"x": 1}})"}},
       "include \"root\" {\n  path = \"../root.hcl.json\"\n}\ninputs = {\n  c = 1\n}\n", "map[c:1 j:json]", ""},
      {"an included file with a dependency block", {{"root.hcl", "dependency \"vpc\" {\n  config_path = \"../vpc\"\n}\n"
                                                                  "inputs = {\n  r = 1\n}\n"}},
       "include \"root\" {\n  path = \"../root.hcl\"\n}\n", "map[r:1]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree per case keeps one case's files from being picked up by another.
    TempTree tree("cw-include-merge");
    // The vpc directory gives the dependency case's config_path "../vpc" an existing target.
    tree.Mkdir("vpc");
    for (const auto& [rel, text] : c.files) tree.Write(rel, text);
    Analysis a(tree.Path("app/copperwick.hcl"));
    Evaluated got = evaluateChild(tree, a, c.child);
    ASSERT_TRUE(got.config) << got.err.Message();
    EXPECT_FALSE(got.err) << got.err.Message();
    EXPECT_EQ(inputsText(*got.config), c.inputs);
    if (!c.generateContents.empty()) {
      ASSERT_EQ(got.config->GenerateConfigs.count("provider"), 1u);
      EXPECT_EQ(got.config->GenerateConfigs.at("provider").Contents, c.generateContents);
    }
    // Every included file must be listed in FilesRead under its absolute path in the tree.
    for (const auto& [rel, _] : c.files) {
      if (rel == "vpc") continue;
      EXPECT_NE(std::find(a.ctx->FilesRead->begin(), a.ctx->FilesRead->end(), tree.Path(rel)), a.ctx->FilesRead->end())
          << rel << " not in FilesRead";
    }
  }
}

// Only the child's locals survive the merge (c, not root's r), while root's prevent_destroy is
// carried over. ProcessedIncludes records the path as written, "../root.hcl", not the resolved
// one.
TEST(HandleInclude, MergedConfigurationKeepsTheChildsLocalsAndRecordsItsIncludes) {
  TempTree tree("cw-include-record");
  tree.Write("root.hcl", "locals {\n  r = 1\n}\nprevent_destroy = true\n");
  Analysis a(tree.Path("app/copperwick.hcl"));
  Evaluated got = evaluateChild(tree, a, "include \"root\" {\n  path = \"../root.hcl\"\n}\nlocals {\n  c = 2\n}\n");
  ASSERT_TRUE(got.config) << got.err.Message();
  EXPECT_EQ(PlainText(hcl::PlainValue{*got.config->Locals}), "map[c:2]");
  EXPECT_EQ(got.config->PreventDestroy, std::optional<bool>(true));
  ASSERT_EQ(got.config->ProcessedIncludes.count("root"), 1u);
  EXPECT_EQ(got.config->ProcessedIncludes.at("root").Path, "../root.hcl");
  EXPECT_TRUE(a.Logged("Included config " + tree.Path("root.hcl") +
                       " has strategy shallow merge: merging config in (shallow)."));
}

// In every failure the child configuration is still returned with just its own inputs, map[c:1].
// The failure appears as one entry in the combined error.
TEST(HandleInclude, FailuresLeaveTheChildUnmergedWithTheMessage) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::string child;
    std::string error;
  };
  const std::string childInputs = "inputs = {\n  c = 1\n}\n";
  // "deep_map_only" is listed among the valid strategy names, yet it has no include merge rule, so
  // it gives the internal-error message rather than the unknown-strategy one.
  const Case cases[] = {
      {"an included file that includes again",
       {{"root.hcl", "include \"grand\" {\n  path = \"grand.hcl\"\n}\ninputs = {\n  r = 1\n}\n"}, {"grand.hcl", ""}},
       "include \"root\" {\n  path = \"../root.hcl\"\n}\n" + childInputs,
       "{root}/app/copperwick.hcl includes ../root.hcl, which itself includes grand.hcl. Only one level of includes is "
       "allowed."},
      {"a file that includes itself", {}, "include \"self\" {\n  path = \"copperwick.hcl\"\n}\n" + childInputs,
       "{root}/app/copperwick.hcl includes copperwick.hcl, which itself includes copperwick.hcl. Only one level of "
       "includes is allowed."},
      {"an include cycle", {{"a.hcl", "include \"back\" {\n  path = \"copperwick.hcl\"\n}\n"}},
       "include \"a\" {\n  path = \"../a.hcl\"\n}\n" + childInputs,
       "{root}/app/copperwick.hcl includes ../a.hcl, which itself includes copperwick.hcl. Only one level of includes "
       "is allowed."},
      {"a missing included file", {}, "include \"root\" {\n  path = \"../missing.hcl\"\n}\n" + childInputs,
       "Dependency file not found: {root}/missing.hcl"},
      {"an empty include path", {}, "include \"root\" {\n  path = \"\"\n}\n" + childInputs,
       "The include configuration in {root}/app/copperwick.hcl must specify a 'path' parameter"},
      {"an unknown merge strategy", {{"root.hcl", ""}},
       "include \"root\" {\n  path = \"../root.hcl\"\n  merge_strategy = \"bogus\"\n}\n" + childInputs,
       "Include merge strategy bogus is unknown. Valid strategies are: no_merge, shallow, deep, deep_map_only"},
      {"deep_map_only has no merge rule for includes", {{"root.hcl", ""}},
       "include \"root\" {\n  path = \"../root.hcl\"\n  merge_strategy = \"deep_map_only\"\n}\n" + childInputs,
       "An internal error occurred (code UNKNOWN_MERGE_STRATEGY_deep_map_only). Please report it on the project "
       "repository."},
      {"a shallow merge of two generate blocks of one name",
       {{"root.hcl", "generate \"p\" {\n  path = \"p.tf\"\n  if_exists = \"skip\"\n  contents = \"root\"\n}\n"}},
       "include \"root\" {\n  path = \"../root.hcl\"\n}\n" + childInputs +
           "generate \"p\" {\n  path = \"p.tf\"\n  if_exists = \"skip\"\n  contents = \"child\"\n}\n",
       "Detected generate blocks with the same name: [p]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree("cw-include-fail");
    for (const auto& [rel, text] : c.files) tree.Write(rel, text);
    // The child is also written to disk because the self-include and cycle cases read it back as
    // an included file.
    tree.Write("app/copperwick.hcl", c.child);
    Analysis a(tree.Path("app/copperwick.hcl"));
    Evaluated got = evaluateChild(tree, a, c.child);
    ASSERT_TRUE(got.config) << got.err.Message();
    EXPECT_TRUE(listsError(got.err, expand(c.error, tree))) << got.err.Message();
    EXPECT_EQ(inputsText(*got.config), "map[c:1]");
  }
}

TEST(HandleInclude, PathsWithParentStepsAndSymlinksAreRecordedCleaned) {
  TempTree tree("cw-include-paths");
  tree.Write("real/root.hcl", "inputs = {\n  r = 1\n}\n");
  std::filesystem::create_directory_symlink(tree.Path("real"), tree.Path("shared"));
  const std::string child = tree.Path("live/app/copperwick.hcl");
  Analysis a(child);
  auto [config, err] = ParseConfigString(a.call, *a.ctx, a.logger, child,
                                         "include \"root\" {\n  path = \"../../live/../shared/root.hcl\"\n}\n");
  ASSERT_TRUE(config) << err.Message();
  EXPECT_FALSE(err) << err.Message();
  EXPECT_EQ(inputsText(*config), "map[r:1]");
  // Only the included file is listed, because the child is evaluated from its text and never read
  // from disk.
  EXPECT_EQ(*a.ctx->FilesRead, std::vector<std::string>{tree.Path("shared/root.hcl")});
}

// expose = true makes the included file's values readable as include.root.*, while no_merge keeps
// root's inputs out of the child, which is why the inputs are map[].
TEST(ExposedIncludes, IncludedLocalsAreReadableThroughInclude) {
  TempTree tree("cw-include-expose");
  tree.Write("root.hcl", "locals {\n  region = \"eu\"\n}\ninputs = {\n  r = 1\n}\n");
  Analysis a(tree.Path("app/copperwick.hcl"));
  // Exposure works whatever the strategy: a no_merge include still shows its values.
  Evaluated got = evaluateChild(tree, a,
                                "include \"root\" {\n  path = \"../root.hcl\"\n  expose = true\n"
                                "  merge_strategy = \"no_merge\"\n}\n"
                                "locals {\n  where = \"${include.root.locals.region}-1\"\n}\n");
  ASSERT_TRUE(got.config) << got.err.Message();
  EXPECT_FALSE(got.err) << got.err.Message();
  EXPECT_EQ(PlainText(hcl::PlainValue{*got.config->Locals}), "map[where:eu-1]");
  EXPECT_EQ(inputsText(*got.config), "map[]");
  EXPECT_TRUE(a.Logged("Exposing include block 'root'"));
}

// A strict control that allows label-less includes.
struct AllowBareInclude : StrictControl {
  // Evaluate returns no error whatever the logger or flag, so this control never fails the parse.
  std::string Name() const override { return "bare-include"; }
  Error Evaluate(const cwlog::Logger&, bool) const override { return {}; }
};

// A single label-less include with expose is reachable as `include.locals` directly, in both
// native and JSON syntax. Two label-less includes are an error.
TEST(ExposedIncludes, SingleBareIncludeIsExposedAtTheTop) {
  TempTree tree("cw-include-bare");
  tree.Write("root.hcl", "locals {\n  region = \"eu\"\n}\n");
  struct Case {
    const char* name;
    const char* file;
    std::string text;
    std::string locals;
    std::string error;
  };
  const Case cases[] = {
      {"native syntax", "copperwick.hcl",
       "include {\n  path = \"../root.hcl\"\n  expose = true\n}\nlocals {\n  where = include.locals.region\n}\n",
       "map[where:eu]", ""},
      {"JSON syntax", "copperwick.hcl.json",
       R"({"include": {"path": "../root.hcl", "expose": true}, "locals": {"where": "${include.locals.region}"}})",
       "map[where:eu]", ""},
      {"two label-less includes", "copperwick.hcl",
       "include {\n  path = \"../root.hcl\"\n}\ninclude {\n  path = \"../root.hcl\"\n}\n", "",
       "Multiple bare include blocks (include blocks without label) is not supported."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tree.Path(std::string("app/") + c.file);
    Analysis a(path);
    // Each case has a fresh context, so the control is added once per case.
    a.ctx->StrictControls.push_back(std::make_shared<AllowBareInclude>());
    auto [config, err] = ParseConfigString(a.call, *a.ctx, a.logger, path, c.text);
    // Error cases only check that the message contains the expected text, then skip the remaining
    // checks.
    if (!c.error.empty()) {
      EXPECT_NE(err.Message().find(c.error), std::string::npos) << err.Message();
      continue;
    }
    ASSERT_TRUE(config) << err.Message();
    EXPECT_FALSE(err) << err.Message();
    EXPECT_EQ(PlainText(hcl::PlainValue{*config->Locals}), c.locals);
    EXPECT_TRUE(a.Logged("Detected single bare include block - exposing as top level"));
  }
}

// Only top-level dependency or dependencies blocks count, so a dependency nested inside terraform
// gives false. A missing file gives false with a not-found error. An unparsable file gives a
// DiagnosticsError.
TEST(ConfigFileHasDependencyBlock, TopLevelBlocksOfEitherSyntax) {
  struct Case {
    const char* name;
    const char* file;
    const char* text;  // nullptr: the file does not exist
    bool want;
    std::string error;
  };
  const Case cases[] = {
      {"a dependency block", "a.hcl", "dependency \"vpc\" {\n  config_path = \"../vpc\"\n}\n", true, ""},
      {"a dependencies block", "b.hcl", "dependencies {\n  paths = [\"../vpc\"]\n}\n", true, ""},
      {"only nested or other blocks", "c.hcl", "terraform {\n  dependency \"x\" {}\n}\nlocals {}\n", false, ""},
      {"a JSON file with a dependency key", "d.hcl.json", R"({"dependency": {"vpc": {"config_path": "../vpc"}}})",
       true, ""},
      {"a JSON file without", "e.hcl.json", R"({"locals": {"a": 1}})", false, ""},
      {"a missing file", "missing.hcl", nullptr, false, "Dependency file not found: {root}/missing.hcl"},
  };
  // One tree serves all cases because each case writes a file under a different name.
  TempTree tree("cw-include-probe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text) tree.Write(c.file, c.text);
    auto [has, err] = configFileHasDependencyBlock(tree.Path(c.file));
    EXPECT_EQ(has, c.want);
    EXPECT_EQ(err.Message(), expand(c.error, tree));
  }
  // "locals {\n" is missing its closing brace, so parsing fails.
  tree.Write("broken.hcl", "locals {\n");
  EXPECT_TRUE(configFileHasDependencyBlock(tree.Path("broken.hcl")).second.Is<hclparse::DiagnosticsError>());
}

// Calls handleIncludeForDependency directly with a hand-built include instead of parsing a child.
// Root defines vpc, with mock outputs, and db; the child defines vpc and app.
TEST(HandleIncludeForDependency, DependencyBlocksMergeByStrategy) {
  struct Case {
    const char* name;
    const char* strategy;
    std::vector<std::string> want;  // name=config_path, in order
  };
  const Case cases[] = {
      {"shallow: the child's block wins whole", "shallow", {"vpc=../child-vpc", "db=../db", "app=../app"}},
      {"deep: fields merge into the root's block", "deep", {"vpc=../child-vpc", "db=../db", "app=../app"}},
      {"no_merge: only the child's blocks", "no_merge", {"vpc=../child-vpc", "app=../app"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree("cw-include-deps");
    tree.Write("root.hcl",
               "dependency \"vpc\" {\n  config_path = \"../vpc\"\n  mock_outputs = { id = \"root\" }\n}\n"
               "dependency \"db\" {\n  config_path = \"../db\"\n}\n");
    Analysis a(tree.Path("app/copperwick.hcl"));
    // The include is registered both in CurrentList and in CurrentMap under "root".
    auto track = std::make_shared<TrackInclude>();
    IncludeConfig inc;
    inc.Name = "root";
    inc.Path = "../root.hcl";
    inc.MergeStrategy = c.strategy;
    track->CurrentList.push_back(inc);
    track->CurrentMap["root"] = inc;
    // Two default-constructed dependencies are filled in by hand below.
    Dependencies child(2);
    child[0].Name = "vpc";
    child[0].ConfigPath = hcl::Value::StringVal("../child-vpc");
    child[1].Name = "app";
    child[1].ConfigPath = hcl::Value::StringVal("../app");
    auto [merged, err] = handleIncludeForDependency(a.call, *a.ctx->WithTrackInclude(track), a.logger, child);
    ASSERT_FALSE(err) << err.Message();
    std::vector<std::string> got;
    // Under shallow and deep the expected order is root's blocks first, with vpc replaced in place
    // by the child's, then the child's new app block. Under no_merge only the child's two blocks
    // remain.
    for (const Dependency& d : merged) got.push_back(d.Name + "=" + std::string(d.ConfigPath.AsString()));
    EXPECT_EQ(got, c.want);
    // Only the deep merge keeps the root's mocks under the child's block.
    const bool rootMocks = merged[0].MockOutputs.has_value();
    EXPECT_EQ(rootMocks, std::string(c.strategy) == "deep");
  }
}

}  // namespace
}  // namespace cw::config
