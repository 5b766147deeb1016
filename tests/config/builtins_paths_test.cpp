// The path built-ins through the evaluation context: the parent-folder search on real trees, include-relative paths, directories, mark_as_read.
#include "config/builtins_paths.h"

#include <gtest/gtest.h>

#include "config/errors.h"
#include "config/eval_helpers.h"
#include "platform/path.h"

namespace cw::config {
namespace {

using testing::evalWith;
using testing::quietLogger;
using testing::TempTree;

// Builds the full text of a failed function-call diagnostic, so errors can be compared exactly.
std::string callFailed(const std::string& function, const std::string& message) {
  return "Error in function call: Call to function \"" + function + "\" failed: " + message + ".";
}

// WorkingDir becomes the configuration's directory, and maxFolders bounds how many parent folders
// the search may visit.
ParsingContextPtr contextFor(const std::string& configPath, int maxFolders = 100) {
  auto ctx = NewParsingContext(quietLogger());
  ctx->CopperwickConfigPath = configPath;
  ctx->WorkingDir = platform::Dir(configPath);
  ctx->MaxFoldersToCheck = maxFolders;
  return ctx;
}

// The unit sits in a/b/c. Its own folder is skipped, so the search visits a/b and then a, and a
// limit of 2 still finds a/copperwick.hcl. With a missing name, the fallback is returned only when
// the search reached the root. If the limit runs out first, or is 0, the call fails and ignores
// the fallback.
TEST(FindInParentFolders, SearchesParentsOnlyAndPrefersTheJSONUnitFile) {
  TempTree tree("find-parents");
  tree.write("a/copperwick.hcl");
  tree.write("a/common/vars.hcl");
  tree.write("a/b/c/copperwick.hcl");
  const std::string unit = tree.path("a/b/c/copperwick.hcl");
  // A name expected to be absent from every ancestor of the temporary tree, up to the filesystem
  // root, so the search must reach the root.
  const std::string missing = "cw-never-there.hcl";

  struct Case {
    const char* name;
    std::string expr;
    int maxFolders;
    std::string want;       // the result, when the call succeeds
    std::string wantError;  // else the diagnostic
  };
  const Case cases[] = {
      {"default file in a grandparent", "find_in_parent_folders()", 100, tree.path("a/copperwick.hcl"), ""},
      {"named default file", "find_in_parent_folders(\"copperwick.hcl\")", 100, tree.path("a/copperwick.hcl"), ""},
      {"relative path below a parent", "find_in_parent_folders(\"common/vars.hcl\")", 100,
       tree.path("a/common/vars.hcl"), ""},
      {"fallback at the root", "find_in_parent_folders(\"" + missing + "\", \"none\")", 100, "none", ""},
      {"root without fallback", "find_in_parent_folders(\"" + missing + "\")", 100, "",
       callFailed("find_in_parent_folders", "ParentFileNotFoundError: Could not find a " + missing +
                                                " in any of the parent folders of " + unit +
                                                ". Cause: Traversed all the way to the root.")},
      {"limit used up ignores the fallback", "find_in_parent_folders(\"" + missing + "\", \"none\")", 2, "",
       callFailed("find_in_parent_folders", "ParentFileNotFoundError: Could not find a " + missing +
                                                " in any of the parent folders of " + unit +
                                                ". Cause: Exceeded maximum folders to check (2).")},
      {"the limit counts folders", "find_in_parent_folders()", 2, tree.path("a/copperwick.hcl"), ""},
      {"no limit at all", "find_in_parent_folders()", 0, "",
       callFailed("find_in_parent_folders", "ParentFileNotFoundError: Could not find a copperwick.hcl in any of the "
                                            "parent folders of " + unit + ". Cause: Exceeded maximum folders to check (0).")},
      {"three arguments", "find_in_parent_folders(\"a\", \"b\", \"c\")", 100, "",
       callFailed("find_in_parent_folders", "Expected 0, 1, or 2 params for function find_in_parent_folders, but got 3")},
  };
  // A fresh context per case carries that case's limit. A successful result that is unknown or
  // null becomes "?", which no expected path equals.
  for (const Case& c : cases) {
    auto out = evalWith(*contextFor(unit, c.maxFolders), c.expr);
    if (c.wantError.empty()) {
      EXPECT_EQ(out.error, "") << c.name;
      EXPECT_EQ(out.value.IsKnown() && !out.value.IsNull() ? std::string(out.value.AsString()) : "?", c.want) << c.name;
    } else {
      EXPECT_EQ(out.error, c.wantError) << c.name;
    }
  }

  // A JSON unit file nearer than the native one wins; the configuration's
  // own directory is never searched.
  tree.write("a/b/copperwick.hcl.json", "{}");
  EXPECT_EQ(evalWith(*contextFor(unit), "find_in_parent_folders()").value.AsString(),
            tree.path("a/b/copperwick.hcl.json"));
}

// A strict control that is always enforced, because Evaluate fails on every call, under the name
// that the default-file guard checks.
struct Enforced : StrictControl {
  std::string Name() const override { return "root-copperwick-hcl"; }
  Error Evaluate(const cwlog::Logger&, bool) const override { return Error::New("use root.hcl instead"); }
};

// The unit folder is never created, so the search starts from a path that does not exist, one
// level below the tree root.
TEST(FindInParentFolders, RootFileControlGuardsOnlyTheDefaultName) {
  TempTree tree("find-strict");
  tree.write("copperwick.hcl");
  tree.write("root.hcl");
  auto ctx = contextFor(tree.path("unit/copperwick.hcl"));
  ctx->StrictControls.push_back(std::make_shared<Enforced>());

  // Both the call without arguments and the call naming copperwick.hcl explicitly trip the
  // control. The error keeps the control's message and is wrapped as an ExitCodeError with code 1.
  for (const Texts& args : {Texts{}, Texts{"copperwick.hcl"}}) {
    auto [path, err] = FindInParentFolders({}, *ctx, quietLogger(), args);
    EXPECT_EQ(err.Message(), "use root.hcl instead");
    const auto* exit = err.As<ExitCodeError>();
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->Code, 1);
  }
  // Any other file name bypasses the control and is found normally in the tree root.
  auto [path, err] = FindInParentFolders({}, *ctx, quietLogger(), {"root.hcl"});
  EXPECT_FALSE(err);
  EXPECT_EQ(path, tree.path("root.hcl"));
}

// A context for /r/x/y/copperwick.hcl with the given includes.
ParsingContextPtr withIncludes(std::vector<IncludeConfig> includes, bool asOriginal = false) {
  auto ctx = contextFor("/r/x/y/copperwick.hcl");
  // Each include is stored both in the ordered list and in the map keyed by its label, as the
  // built-ins look them up both ways.
  auto track = std::make_shared<TrackInclude>();
  for (const auto& inc : includes) {
    track->CurrentList.push_back(inc);
    track->CurrentMap[inc.Name] = inc;
  }
  // Models a parse reached through an include. The first include becomes Original, and the current
  // list and map are emptied, so the built-ins have to fall back to Original.
  if (asOriginal && !includes.empty()) {
    track->Original = std::make_shared<IncludeConfig>(includes.front());
    track->CurrentList.clear();
    track->CurrentMap.clear();
  }
  ctx->TrackInclude = track;
  return ctx;
}

// An IncludeConfig with only a label and a path. Every other member keeps its default.
IncludeConfig include(std::string name, std::string path) {
  IncludeConfig inc;
  inc.Name = std::move(name);
  inc.Path = std::move(path);
  return inc;
}

// The unit is /r/x/y. For root, whose directory is /r, "to" gives x/y and "from" gives ../.. . env
// resolves to /r/x/env.hcl, so "to" gives y and "from" gives .. . Without includes both give "."
// and the parent directory is the unit's own. With a single include any label is ignored. With two
// includes exactly one matching label is required.
TEST(IncludeRelativePaths, SelectTheIncludeAndMeasureBothWays) {
  const auto root = include("root", "/r/root.hcl");
  const auto env = include("env", "../env.hcl");  // relative to the unit's directory: /r/x
  struct Case {
    const char* name;
    ParsingContextPtr ctx;
    std::string expr;
    std::string want;
    std::string wantError;
  };
  const Case cases[] = {
      {"no tracking record: to", contextFor("/r/x/y/copperwick.hcl"), "path_relative_to_include()", ".", ""},
      {"no tracking record: from", contextFor("/r/x/y/copperwick.hcl"), "path_relative_from_include()", ".", ""},
      {"no tracking record: parent dir", contextFor("/r/x/y/copperwick.hcl"), "get_parent_copperwick_dir()", "/r/x/y",
       ""},
      {"tracking record without includes", withIncludes({}), "path_relative_to_include()", ".", ""},
      {"tracking record without includes: from", withIncludes({}), "path_relative_from_include()", ".", ""},
      {"single include: to", withIncludes({root}), "path_relative_to_include()", "x/y", ""},
      {"single include: from", withIncludes({root}), "path_relative_from_include()", "../..", ""},
      {"single include: parent dir", withIncludes({root}), "get_parent_copperwick_dir()", "/r", ""},
      {"single include ignores the label", withIncludes({root}), "path_relative_to_include(\"nope\")", "x/y", ""},
      {"relative include path", withIncludes({env}), "path_relative_to_include()", "y", ""},
      {"read through an include", withIncludes({root}, true), "path_relative_from_include()", "../..", ""},
      {"read through an include: to", withIncludes({root}, true), "path_relative_to_include()", "x/y", ""},
      {"two includes by label", withIncludes({root, env}), "path_relative_from_include(\"env\")", "..", ""},
      {"two includes by label: parent dir", withIncludes({root, env}), "get_parent_copperwick_dir(\"root\")", "/r", ""},
      {"two includes without label", withIncludes({root, env}), "path_relative_to_include()", "",
       callFailed("path_relative_to_include",
                  "Expected 1 params for function path_relative_from_include, but got 0")},
      {"two includes with an unknown label", withIncludes({root, env}), "path_relative_to_include(\"nope\")", "",
       callFailed("path_relative_to_include", "There is no include block in the current config with the label 'nope'")},
      {"two includes with two labels", withIncludes({root, env}), "get_parent_copperwick_dir(\"root\", \"env\")", "",
       callFailed("get_parent_copperwick_dir",
                  "Expected 1 params for function path_relative_from_include, but got 2")},
  };
  // The value is checked only when no error was expected or produced, so an unexpected error is
  // reported once, not again with a bogus value.
  for (const Case& c : cases) {
    auto out = evalWith(*c.ctx, c.expr);
    EXPECT_EQ(out.error, c.wantError) << c.name;
    if (c.wantError.empty() && out.error.empty()) {
      EXPECT_EQ(out.value.AsString(), c.want) << c.name;
    }
  }
}

// These read only the path strings in the context, so nothing needs to exist on disk. An extra
// argument is rejected by the arity check before any call, which gives a different message than
// callFailed.
TEST(DirectoryFunctions, ReadThePathsOfTheParsingContext) {
  auto ctx = contextFor("/units/app/copperwick.hcl");
  ctx->OriginalCopperwickConfigPath = "/units/orig/copperwick.hcl";
  EXPECT_EQ(evalWith(*ctx, "get_copperwick_dir()").value.AsString(), "/units/app");
  EXPECT_EQ(evalWith(*ctx, "get_original_copperwick_dir()").value.AsString(), "/units/orig");
  EXPECT_EQ(evalWith(*ctx, "get_platform()").value.AsString(), "linux");
  EXPECT_EQ(evalWith(*ctx, "get_copperwick_dir(1)").error,
            "Too many function arguments: Function \"get_copperwick_dir\" expects only 0 argument(s).");
}

// A relative argument is resolved against the configuration's directory and cleaned, so
// "vars/../x.yaml" is recorded as /units/app/x.yaml. It is recorded once despite three calls, and
// the argument is returned unchanged.
TEST(MarkAsRead, RecordsTheAbsolutePathOnceAndReturnsTheArgument) {
  auto ctx = contextFor("/units/app/copperwick.hcl");
  // One eval context serves every call, so all of them record into the same ctx->FilesRead.
  auto [eval, err] = createCopperwickEvalContext({}, *ctx, quietLogger(), ctx->CopperwickConfigPath);
  ASSERT_FALSE(err);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(testing::evalIn(*eval, "mark_as_read(\"vars/../x.yaml\")").value.AsString(), "vars/../x.yaml");
  }
  EXPECT_EQ(testing::evalIn(*eval, "mark_as_read(\"/abs/y.json\")").value.AsString(), "/abs/y.json");
  EXPECT_EQ(*ctx->FilesRead, (std::vector<std::string>{"/units/app/x.yaml", "/abs/y.json"}));
  EXPECT_EQ(testing::evalIn(*eval, "mark_as_read(\"a\", \"b\")").error,
            callFailed("mark_as_read", "Expected 1 params for function mark_as_read, but got 2"));
}

}  // namespace
}  // namespace cw::config
