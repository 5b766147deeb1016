// Feature, exclude and errors blocks: which actions an exclusion stops, how errors blocks merge by label, feature defaults as text and merged, and the exclude block read by a partial parse.
#include "config/run_controls.h"

#include <gtest/gtest.h>

#include "config/partial.h"
#include "pipeline_fixture.h"

namespace cw::config {
namespace {

using testing::Analysis;
using testing::TempTree;

// Tests the run control records as plain values and as read by a partial parse. ExcludeConfig rows
// show IsActionListed and ShouldPreventRun differ: with no_run absent only an exact,
// case-sensitive action entry prevents a run, while no_run true also accepts "all",
// case-insensitive entries and all_except_output. Errors blocks merge by label into the existing
// block objects, Clone copies them deeply, and feature flags render defaults as text and
// deep-merge object defaults. The last tests parse feature and exclude sections together, and an
// include whose errors and feature blocks merge with the child's.
TEST(ExcludeConfig, ShouldPreventRunByNoRunAndActions) {
  struct Case {
    const char* name;
    ExcludeConfig exclude;
    const char* action;
    bool listed;
    bool prevented;
  };
  // Field order in these initialisers, by the rows: exclude_dependencies, no_run, actions, if; a
  // false `if` wins over everything else, and an empty action list is neither listed nor
  // prevented.
  const Case cases[] = {
      {"if false never prevents", {std::nullopt, true, {"plan"}, false}, "plan", true, false},
      {"no_run absent: \"all\" is listed but only an exact entry prevents", {std::nullopt, std::nullopt, {"all"}, true},
       "plan", true, false},
      {"no_run absent: an exact entry prevents", {std::nullopt, std::nullopt, {"plan"}, true}, "plan", true, true},
      {"no_run absent: exact means case too", {std::nullopt, std::nullopt, {"PLAN"}, true}, "plan", true, false},
      {"no_run true: \"all\" prevents", {std::nullopt, true, {"all"}, true}, "plan", true, true},
      {"no_run true: listing ignores case", {std::nullopt, true, {"Plan"}, true}, "plan", true, true},
      {"no_run true: all_except_output spares output", {std::nullopt, true, {"all_except_output"}, true}, "output",
       false, false},
      {"no_run true: all_except_output stops apply", {std::nullopt, true, {"all_except_output"}, true}, "apply", true,
       true},
      {"no_run false never prevents", {std::nullopt, false, {"all"}, true}, "plan", true, false},
      {"no actions", {std::nullopt, true, {}, true}, "plan", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsActionListed(c.exclude, c.action), c.listed);
    EXPECT_EQ(ShouldPreventRun(c.exclude, c.action), c.prevented);
  }
}

TEST(ExcludeConfig, MergeTakesSwitchesAlwaysAndActionsOnlyWhenListed) {
  // Merge copies if, exclude_dependencies and no_run from the argument even when they are absent
  // there, so the set values above are cleared.
  ExcludeConfig base{true, true, {"plan"}, true};
  Merge(base, ExcludeConfig{std::nullopt, std::nullopt, {}, false});
  EXPECT_FALSE(base.If);
  EXPECT_FALSE(base.ExcludeDependencies);
  EXPECT_FALSE(base.NoRun);
  // The first argument lists no actions and the old ones stay; the second lists "apply" and it
  // replaces them.
  EXPECT_EQ(base.Actions, std::vector<std::string>{"plan"});
  Merge(base, ExcludeConfig{std::nullopt, std::nullopt, {"apply"}, true});
  EXPECT_EQ(base.Actions, std::vector<std::string>{"apply"});
}

TEST(ErrorsConfig, MergeUpdatesBlocksOfOneLabelInPlace) {
  ErrorsConfig mine;
  // Retry fields here are label, patterns, max attempts and sleep; ignore fields are signals,
  // label, message and patterns.
  auto net = std::make_shared<RetryBlock>(RetryBlock{"net", {"b", "a"}, 3, 5});
  mine.Retry.push_back(net);
  auto quiet = std::make_shared<IgnoreBlock>(IgnoreBlock{std::nullopt, "quiet", "old", {"x"}});
  mine.Ignore.push_back(quiet);

  ErrorsConfig other;
  other.Retry.push_back(std::make_shared<RetryBlock>(RetryBlock{"net", {"a", "c"}, 0, 10}));
  other.Retry.push_back(std::make_shared<RetryBlock>(RetryBlock{"disk", {"full"}, 1, 1}));
  other.Ignore.push_back(std::make_shared<IgnoreBlock>(
      IgnoreBlock{std::map<std::string, hcl::Value>{{"safe", hcl::Value::True()}}, "quiet", "", {"x", "w"}}));
  // Blocks are matched by label: "net" is updated in place and "disk", with a new label, is
  // appended.
  Merge(mine, &other);

  ASSERT_EQ(mine.Retry.size(), 2u);
  EXPECT_EQ(mine.Retry[0], net) << "the existing block object is updated";
  // Patterns are unioned, deduplicated and sorted: [b, a] with [a, c] gives [a, b, c]; likewise
  // [x] with [x, w] gives [w, x] below.
  EXPECT_EQ(net->RetryableErrors, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(net->MaxAttempts, 3) << "a zero limit does not replace";
  // A non-zero sleep of 10 replaces 5, while a zero max attempts leaves 3.
  EXPECT_EQ(net->SleepIntervalSec, 10);
  EXPECT_EQ(mine.Retry[1]->Label, "disk");
  ASSERT_EQ(mine.Ignore.size(), 1u);
  EXPECT_EQ(quiet->IgnorableErrors, (std::vector<std::string>{"w", "x"}));
  EXPECT_EQ(quiet->Message, "old") << "an empty message does not replace";
  ASSERT_TRUE(quiet->Signals);
  EXPECT_EQ(quiet->Signals->count("safe"), 1u);

  // A null argument leaves the record unchanged.
  Merge(mine, nullptr);
  EXPECT_EQ(mine.Retry.size(), 2u);
}

TEST(ErrorsConfig, CloneSharesNothing) {
  ErrorsConfig original;
  original.Retry.push_back(std::make_shared<RetryBlock>(RetryBlock{"net", {"a"}, 1, 1}));
  original.Ignore.push_back(std::make_shared<IgnoreBlock>(
      IgnoreBlock{std::map<std::string, hcl::Value>{{"s", hcl::Value::True()}}, "q", "m", {"x"}}));
  // Clone copies each block and the signals map, so edits through the copy leave the original
  // untouched; a null pointer gives a null result.
  auto copy = Clone(&original);
  copy->Retry[0]->RetryableErrors.push_back("b");
  (*copy->Ignore[0]->Signals)["t"] = hcl::Value::False();
  EXPECT_EQ(original.Retry[0]->RetryableErrors, std::vector<std::string>{"a"});
  EXPECT_EQ(original.Ignore[0]->Signals->size(), 1u);
  EXPECT_FALSE(Clone(static_cast<const ErrorsConfig*>(nullptr)));
}

TEST(FeatureFlag, DefaultAsString) {
  struct Case {
    const char* name;
    std::optional<hcl::Value> value;
    std::string want;
  };
  // Strings are returned without quotes or escaping, other values are written as JSON, and a flag
  // without default gives "" and no error.
  const Case cases[] = {
      {"string unchanged", hcl::Value::StringVal("on \"x\""), "on \"x\""},
      {"bool as JSON", hcl::Value::False(), "false"},
      {"number as JSON", hcl::Value::NumberIntVal(42), "42"},
      {"object as JSON", hcl::Value::ObjectVal({{"a", hcl::Value::NumberIntVal(1)}}), "{\"a\":1}"},
      {"no default", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [text, err] = DefaultAsString(FeatureFlag{c.value, "f"});
    EXPECT_FALSE(err) << err.Message();
    EXPECT_EQ(text, c.want);
  }
}

TEST(FeatureFlag, DeepMergeOfFeatureBlocks) {
  auto object = [](std::vector<hcl::ValueEntry> e) { return hcl::Value::ObjectVal(std::move(e)); };
  auto flag = [](std::string name, std::optional<hcl::Value> d) {
    return std::make_shared<FeatureFlag>(FeatureFlag{std::move(d), std::move(name)});
  };
  // Target [sizes{a:1}, gone=true] with source [new, sizes{b:2}, gone without default]: target
  // order is kept, object defaults merge to {a:1, b:2}, a source with no default clears it, and
  // the new flag is appended last.
  FeatureFlags target{flag("sizes", object({{"a", hcl::Value::NumberIntVal(1)}})), flag("gone", hcl::Value::True())};
  FeatureFlags source{flag("new", hcl::Value::True()),
                      flag("sizes", object({{"b", hcl::Value::NumberIntVal(2)}})), flag("gone", std::nullopt)};
  auto [merged, err] = DeepMergeFeatureBlocks(target, source);
  ASSERT_FALSE(err) << err.Message();
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0]->Name, "sizes");
  EXPECT_EQ(PlainText(*hcl::ToPlain(*merged[0]->Default)), "map[a:1 b:2]");
  EXPECT_EQ(merged[1]->Name, "gone");
  EXPECT_FALSE(merged[1]->Default) << "a source flag without default leaves none";
  EXPECT_EQ(merged[2]->Name, "new");
  // The merge builds new flag records instead of editing the target's.
  EXPECT_TRUE(target[1]->Default) << "the target's own records are not changed";

  FeatureFlags scalar{flag("sizes", hcl::Value::StringVal("x"))};
  // Merging an object default with a string default fails with a message naming the string's type.
  EXPECT_EQ(DeepMergeFeatureBlocks(target, scalar).second.Message(), "value is not an object or map (it is a string)");
}

TEST(EvaluateExcludeBlocks, PartialParseReadsTheExcludeBlock) {
  struct Case {
    const char* name;
    std::string block;
    std::string want;  // "if/no_run/exclude_dependencies/actions", or the error
  };
  // Rows show string booleans are accepted, an absent `if` reads as false, an absent no_run or
  // exclude_dependencies stays unset, and a text that is not a boolean fails the parse with the
  // boolean parser's message and no config.
  const Case cases[] = {
      {"string booleans", "exclude {\n  if = \"true\"\n  no_run = \"false\"\n  actions = [\"plan\"]\n}\n",
       "true/false/-/plan"},
      {"missing if is false", "exclude {\n  actions = [\"all\"]\n  exclude_dependencies = true\n}\n", "false/-/true/all"},
      {"feature flags are visible",
       "feature \"skip\" {\n  default = true\n}\nexclude {\n  if = feature.skip.value\n  actions = [\"apply\"]\n}\n",
       "true/-/-/apply"},
      {"a text that is no boolean", "exclude {\n  if = \"yes\"\n  actions = []\n}\n",
       "strconv.ParseBool: parsing \"yes\": invalid syntax"},
      {"no exclude block", "locals {\n  a = 1\n}\n", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree("cw-exclude");
    const std::string path = tree.Path("app/copperwick.hcl");
    Analysis a(path);
    // The exclude block sees `feature` built from the decoded feature blocks only.
    auto ctx = a.ctx->WithDecodeList({PartialDecodeSectionType::FeatureFlagsBlock, PartialDecodeSectionType::ExcludeBlock});
    auto [config, err] = PartialParseConfigString(a.call, *ctx, a.logger, path, c.block);
    if (err) {
      EXPECT_FALSE(config);
      EXPECT_EQ(err.Message(), c.want);
      continue;
    }
    ASSERT_TRUE(config);
    if (!config->Exclude) {
      EXPECT_EQ("none", c.want);
      continue;
    }
    const ExcludeConfig& e = *config->Exclude;
    // Unset optional booleans print as "-" so rows can tell absent from false.
    auto opt = [](const std::optional<bool>& b) { return b ? (*b ? "true" : "false") : "-"; };
    std::string actions;
    for (const auto& act : e.Actions) actions += (actions.empty() ? "" : ",") + act;
    EXPECT_EQ(std::string(e.If ? "true" : "false") + "/" + opt(e.NoRun) + "/" + opt(e.ExcludeDependencies) + "/" + actions,
              c.want);
  }
}

// The child's retry block wins where it sets a value: max attempts 5 replaces the root's 2, its
// zero sleep leaves the root's 1, and patterns are unioned and sorted.
TEST(PartialParse, IncludedErrorsAndFeatureBlocksMergeIntoTheChilds) {
  TempTree tree("cw-partial-include");
  tree.Write("root.hcl",
             "errors {\n  retry \"net\" {\n    retryable_errors = [\"b\", \"a\"]\n    max_attempts = 2\n"
             "    sleep_interval_sec = 1\n  }\n}\nfeature \"size\" {\n  default = { a = 1 }\n}\n");
  const std::string path = tree.Path("app/copperwick.hcl");
  Analysis a(path);
  auto ctx = a.ctx->WithDecodeList({PartialDecodeSectionType::ErrorsBlock, PartialDecodeSectionType::FeatureFlagsBlock});
  auto [config, err] = PartialParseConfigString(
      a.call, *ctx, a.logger, path,
      "include \"root\" {\n  path = \"../root.hcl\"\n  merge_strategy = \"deep\"\n}\n"
      "errors {\n  retry \"net\" {\n    retryable_errors = [\"a\", \"c\"]\n    max_attempts = 5\n"
      "    sleep_interval_sec = 0\n  }\n}\nfeature \"size\" {\n  default = { b = 2 }\n}\n");
  ASSERT_TRUE(config) << err.Message();
  EXPECT_FALSE(err) << err.Message();
  ASSERT_TRUE(config->Errors);
  ASSERT_EQ(config->Errors->Retry.size(), 1u);
  EXPECT_EQ(config->Errors->Retry[0]->RetryableErrors, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(config->Errors->Retry[0]->MaxAttempts, 5);
  EXPECT_EQ(config->Errors->Retry[0]->SleepIntervalSec, 1);
  ASSERT_EQ(config->FeatureFlags.size(), 1u);
  EXPECT_EQ(PlainText(*hcl::ToPlain(*config->FeatureFlags[0]->Default)), "map[a:1 b:2]");
  // The deep strategy of the labelled include is what drives the merge, as the logged line
  // confirms.
  EXPECT_TRUE(a.Logged("[Partial] Included config " + tree.Path("root.hcl") +
                       " has strategy deep merge: merging config in (deep)."));
}

}  // namespace
}  // namespace cw::config
