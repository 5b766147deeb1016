// Merging records of two configurations: the fields each merge takes from the child, the blocks merged by name, and what must not be shared afterwards.
#include "config/config_merge.h"

#include <gtest/gtest.h>

#include "config/errors.h"

namespace cw::config {
namespace {

cwlog::Logger quietLogger() {
  // The output callback drops every message and reports no error, so merges log nothing.
  return cwlog::New({cwlog::WithOutput([](std::string_view) { return Error(); })});
}

// Each hook gets exactly one command, which hookTexts reads with front().
Hook hook(const std::string& name, const std::string& command) {
  Hook h;
  h.Name = name;
  h.Execute = {command};
  return h;
}

std::vector<std::string> hookTexts(const std::vector<Hook>& hooks) {
  std::vector<std::string> out;
  // Renders each hook as name:command, for example init:root-init, so order and origin show in one
  // list.
  for (const Hook& h : hooks) out.push_back(h.Name + ":" + h.Execute.front());
  return out;
}

Dependency dependency(const std::string& name, hcl::Value path) {
  Dependency d;
  d.Name = name;
  d.ConfigPath = std::move(path);
  return d;
}

// A terraform record holding only before hooks and a copy list, shared by pointer as the merged
// configs hold it.
std::shared_ptr<TerraformConfig> terraform(std::vector<Hook> before, OptionalStrings includeInCopy) {
  auto tf = std::make_shared<TerraformConfig>();
  tf->BeforeHooks = std::move(before);
  tf->IncludeInCopy = std::move(includeInCopy);
  return tf;
}

// Both strategies merge hooks by name: the child's fmt replaces the root's in place and lint is
// appended, and Source comes from the child; only IncludeInCopy differs, {"a"} for shallow and
// {"b", "a"} for deep.
TEST(MergeConfig, TerraformBlocksMergeHooksByNameAndCopyListsByStrategy) {
  struct Case {
    const char* name;
    bool deep;
    std::vector<std::string> hooks;
    std::vector<std::string> includeInCopy;
  };
  const Case cases[] = {
      {"shallow keeps the parent's copy list", false, {"init:root-init", "fmt:child-fmt", "lint:child-lint"}, {"a"}},
      {"deep puts the child's copy list first", true, {"init:root-init", "fmt:child-fmt", "lint:child-lint"}, {"b", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopperwickConfig root, child;
    root.Terraform = terraform({hook("init", "root-init"), hook("fmt", "root-fmt")}, std::vector<std::string>{"a"});
    child.Terraform = terraform({hook("fmt", "child-fmt"), hook("lint", "child-lint")}, std::vector<std::string>{"b"});
    child.Terraform->Source = "child-src";
    // Holds the root's original terraform record to check afterwards that merging left it with its
    // own hooks.
    auto rootTerraform = root.Terraform;
    Error err = c.deep ? DeepMerge(root, quietLogger(), child) : Merge(root, quietLogger(), child);
    ASSERT_FALSE(err) << err.Message();
    EXPECT_EQ(hookTexts(root.Terraform->BeforeHooks), c.hooks);
    EXPECT_EQ(root.Terraform->IncludeInCopy, OptionalStrings(c.includeInCopy));
    EXPECT_EQ(root.Terraform->Source, std::optional<std::string>("child-src"));
    // The record the included configuration held before is left alone.
    EXPECT_EQ(hookTexts(rootTerraform->BeforeHooks), (std::vector<std::string>{"init:root-init", "fmt:root-fmt"}));
  }
}

// A child value replaces the root's only when set: IamRole becomes child-role, TerraformBinary
// unset in the child stays tofu, and a false PreventDestroy overrides true because the optional
// tells false from unset.
TEST(MergeConfig, ScalarsAndBlocksComeFromTheChildWhenSet) {
  CopperwickConfig root, child;
  root.IamRole = "root-role";
  root.TerraformBinary = "tofu";
  root.PreventDestroy = true;
  child.IamRole = "child-role";
  child.PreventDestroy = false;
  child.Exclude = std::make_shared<ExcludeConfig>(ExcludeConfig{std::nullopt, true, {"plan"}, true});
  child.Errors = std::make_shared<ErrorsConfig>();
  child.Errors->Retry.push_back(std::make_shared<RetryBlock>(RetryBlock{"net", {"timeout"}, 3, 5}));
  ASSERT_FALSE(Merge(root, quietLogger(), child));
  EXPECT_EQ(root.IamRole, "child-role");
  EXPECT_EQ(root.TerraformBinary, "tofu");
  EXPECT_EQ(root.PreventDestroy, std::optional<bool>(false));
  ASSERT_TRUE(root.Exclude && root.Errors);
  // Merged exclude and errors blocks are copies, so root and child never point at the same record.
  EXPECT_NE(root.Exclude, child.Exclude);
  ASSERT_EQ(root.Errors->Retry.size(), 1u);
  EXPECT_NE(root.Errors->Retry[0], child.Errors->Retry[0]) << "errors are deep-copied, not shared";
}

// The root's ../vpc comes from its vpc dependency block and ../extra is its own; the child
// redefines vpc with ../child-vpc.
TEST(MergeConfig, DependenciesPathsByStrategy) {
  struct Case {
    const char* name;
    bool deep;
    std::vector<std::string> want;
  };
  // The root lists its block's path and one of its own; the child redefines block "vpc".
  const Case cases[] = {
      {"shallow appends the child's new paths", false, {"../vpc", "../extra", "../child-vpc"}},
      {"deep drops paths of redefined blocks", true, {"../extra", "../child-vpc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopperwickConfig root, child;
    root.CopperwickDependencies = {dependency("vpc", hcl::Value::StringVal("../vpc"))};
    root.Dependencies = std::make_shared<ModuleDependencies>(ModuleDependencies{{"../vpc", "../extra"}});
    child.CopperwickDependencies = {dependency("vpc", hcl::Value::StringVal("../child-vpc"))};
    child.Dependencies = std::make_shared<ModuleDependencies>(ModuleDependencies{{"../child-vpc"}});
    ASSERT_FALSE(c.deep ? DeepMerge(root, quietLogger(), child) : Merge(root, quietLogger(), child));
    EXPECT_EQ(root.Dependencies->Paths, c.want);
  }
}

TEST(MergeConfig, DependencyBlocksMergeDeeplyFieldByField) {
  // Deep merge of one dependency: an unknown child config path keeps the known ../vpc, Enabled
  // takes the child's false, unset SkipOutputs keeps true, mock outputs merge with lists joined
  // ([a] and [b] give [a b]) and name kept, and allowed commands join as root then child.
  Dependency root = dependency("vpc", hcl::Value::StringVal("../vpc"));
  root.MockOutputs = hcl::Value::ObjectVal({{"ids", hcl::Value::TupleVal({hcl::Value::StringVal("a")})},
                                            {"name", hcl::Value::StringVal("root")}});
  root.MockOutputsAllowedTerraformCommands = std::vector<std::string>{"plan"};
  root.SkipOutputs = true;
  Dependency child = dependency("vpc", hcl::Value::Unknown(hcl::Type::String()));
  child.MockOutputs = hcl::Value::ObjectVal({{"ids", hcl::Value::TupleVal({hcl::Value::StringVal("b")})}});
  child.MockOutputsAllowedTerraformCommands = std::vector<std::string>{"validate"};
  child.Enabled = false;
  ASSERT_FALSE(DeepMerge(root, child));
  EXPECT_EQ(root.ConfigPath.AsString(), "../vpc") << "an unknown config_path does not replace a known one";
  EXPECT_EQ(root.Enabled, std::optional<bool>(false));
  EXPECT_EQ(root.SkipOutputs, std::optional<bool>(true));
  EXPECT_EQ(PlainText(*hcl::ToPlain(*root.MockOutputs)), "map[ids:[a b] name:root]");
  EXPECT_EQ(root.MockOutputsAllowedTerraformCommands, OptionalStrings(std::vector<std::string>{"plan", "validate"}));

  Dependency notAMap = dependency("vpc", hcl::Value::StringVal("../vpc"));
  notAMap.MockOutputs = hcl::Value::StringVal("flat");
  // Mock outputs that are not an object cannot be merged, and the message names the actual type.
  EXPECT_EQ(DeepMerge(root, notAMap).Message(), "value is not an object or map (it is a string)");
}

// Blocks with a name the root already has replace it in place (a becomes ../a2) and new names are
// appended (c after b); feature flag x takes the child's false default and y is added after it.
TEST(MergeConfig, BlocksMergedByNameKeepTheParentsOrder) {
  CopperwickConfig root, child;
  root.CopperwickDependencies = {dependency("a", hcl::Value::StringVal("../a")),
                                 dependency("b", hcl::Value::StringVal("../b"))};
  child.CopperwickDependencies = {dependency("c", hcl::Value::StringVal("../c")),
                                  dependency("a", hcl::Value::StringVal("../a2"))};
  root.FeatureFlags = {std::make_shared<FeatureFlag>(FeatureFlag{hcl::Value::True(), "x"})};
  child.FeatureFlags = {std::make_shared<FeatureFlag>(FeatureFlag{hcl::Value::False(), "x"}),
                        std::make_shared<FeatureFlag>(FeatureFlag{hcl::Value::True(), "y"})};
  ASSERT_FALSE(Merge(root, quietLogger(), child));
  std::vector<std::string> deps;
  for (const auto& d : root.CopperwickDependencies) deps.push_back(d.Name + "=" + std::string(d.ConfigPath.AsString()));
  EXPECT_EQ(deps, (std::vector<std::string>{"a=../a2", "b=../b", "c=../c"}));
  ASSERT_EQ(root.FeatureFlags.size(), 2u);
  EXPECT_EQ(root.FeatureFlags[0]->Name, "x");
  EXPECT_TRUE(root.FeatureFlags[0]->Default->RawEquals(hcl::Value::False()));
  EXPECT_EQ(root.FeatureFlags[1]->Name, "y");
}

TEST(MergeConfig, DeepMergeOfScalarFeatureDefaultsFails) {
  CopperwickConfig root, child;
  root.FeatureFlags = {std::make_shared<FeatureFlag>(FeatureFlag{hcl::Value::True(), "x"})};
  child.FeatureFlags = {std::make_shared<FeatureFlag>(FeatureFlag{hcl::Value::False(), "x"})};
  // Deep merge merges feature defaults as objects, so two bool defaults fail with the type in the
  // message.
  EXPECT_EQ(DeepMerge(root, quietLogger(), child).Message(), "value is not an object or map (it is a bool)");
}

// Only keys the child has change: a takes the child's file, b keeps the root's.
TEST(CopyFieldsMetadata, ChildEntriesReplaceTheParentsOfTheSameKey) {
  CopperwickConfig root, child;
  root.SetFieldMetadataWithType("inputs", "a", {{"found_in_file", hcl::PlainValue{std::string("root.hcl")}}});
  root.SetFieldMetadataWithType("inputs", "b", {{"found_in_file", hcl::PlainValue{std::string("root.hcl")}}});
  child.SetFieldMetadataWithType("inputs", "a", {{"found_in_file", hcl::PlainValue{std::string("child.hcl")}}});
  CopyFieldsMetadata(child, root);
  EXPECT_EQ(root.GetMapFieldMetadata("inputs", "a"), (std::map<std::string, std::string>{{"found_in_file", "child.hcl"}}));
  EXPECT_EQ(root.GetMapFieldMetadata("inputs", "b"), (std::map<std::string, std::string>{{"found_in_file", "root.hcl"}}));

  CopperwickConfig bare;
  CopyFieldsMetadata(child, bare);
  // Copying into a config with no metadata of its own still creates the child's entries.
  EXPECT_TRUE(bare.GetMapFieldMetadata("inputs", "a"));
}

}  // namespace
}  // namespace cw::config
