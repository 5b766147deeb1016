// The value form of a configuration and its rendering as HCL.
#include "config/as_value.h"

#include <gtest/gtest.h>

namespace cw::config {
namespace {

using hcl::Value;

// Looks up one attribute of an object value. A missing name returns a shared "<missing>" string
// instead of a dangling reference, so a failed lookup shows up as a readable mismatch in the
// expectation that uses it rather than as a crash.
const Value& attr(const Value& object, std::string_view name) {
  static const Value missing = Value::StringVal("<missing>");
  const Value* v = object.Find(name);
  return v ? *v : missing;
}

// Collects the attribute names in the order Entries yields them. The expectation below compares
// against an alphabetical list, so it depends on that order being sorted by name.
std::vector<std::string> attributeNames(const Value& object) {
  std::vector<std::string> out;
  for (const auto& [k, v] : object.Entries()) out.push_back(k);
  return out;
}

// Converts a configuration and records a non-fatal failure carrying the conversion's message. It
// still returns whatever value came back, so the rest of the test keeps running and reports its
// own mismatches.
Value formOf(const CopperwickConfig& cfg) {
  auto [v, err] = CopperwickConfigAsCty(cfg);
  EXPECT_FALSE(err) << err.Message();
  return v;
}

// Only Inputs is set, yet fourteen attributes come out. The unset ones take defaults of differing
// shapes: an empty string, typed nulls, empty objects, an empty map, and a number type for the
// role duration.
TEST(ValueForm, OnlyInputsGivesTheAlwaysPresentAttributes) {
  CopperwickConfig cfg;
  cfg.Inputs = PlainMap{{"a", hcl::PlainValue{hcl::Number::FromInt64(1)}}};
  Value v = formOf(cfg);
  EXPECT_EQ(attributeNames(v),
            (std::vector<std::string>{"copperwick_version_constraint", "dependencies", "dependency", "download_dir",
                                      "feature", "generate", "iam_assume_role_duration", "iam_assume_role_session_name",
                                      "iam_role", "iam_web_identity_token", "inputs", "locals", "terraform_binary",
                                      "terraform_version_constraint"}));
  EXPECT_EQ(attr(v, "inputs").DebugString(), "{a = 1}");
  EXPECT_TRUE(attr(v, "inputs").type().IsObject());
  EXPECT_EQ(attr(v, "terraform_binary").DebugString(), "\"\"");
  // The null still carries an object type, as the next check shows, so consumers that inspect the
  // type see an object even when nothing was set.
  EXPECT_EQ(attr(v, "dependencies").DebugString(), "null");
  EXPECT_TRUE(attr(v, "dependencies").type().IsObject());
  EXPECT_EQ(attr(v, "dependency").DebugString(), "{}");
  EXPECT_EQ(attr(v, "feature").DebugString(), "{}");
  // generate is an empty map, while dependency and feature are empty objects, so a check on
  // generate has to use the map type and Length rather than its rendering.
  EXPECT_TRUE(attr(v, "generate").type().IsMap());
  EXPECT_EQ(attr(v, "generate").Length(), 0u);
  EXPECT_EQ(attr(v, "locals").DebugString(), "null");
  EXPECT_EQ(attr(v, "iam_assume_role_duration").type().FriendlyName(), "number");
}

// A list in locals comes back as a tuple, and a PlainValue with no content becomes null. Both are
// shapes that a JSON round trip produces.
TEST(ValueForm, LocalsGoThroughJSONSoListsAreTuples) {
  CopperwickConfig cfg;
  cfg.Locals = PlainMap{{"regions", hcl::PlainValue{hcl::PlainList{hcl::PlainValue{std::string("a")},
                                                                    hcl::PlainValue{std::string("b")}}}},
                        {"nothing", hcl::PlainValue{}}};
  Value locals = attr(formOf(cfg), "locals");
  EXPECT_TRUE(attr(locals, "regions").type().IsTuple());
  EXPECT_EQ(attr(locals, "regions").DebugString(), "[\"a\", \"b\"]");
  EXPECT_TRUE(attr(locals, "nothing").IsNull());
  // An empty map, unlike an unset one, renders as an empty object rather than null, so "set but
  // empty" and "unset" stay distinguishable.
  cfg.Locals = PlainMap{};
  EXPECT_EQ(attr(formOf(cfg), "locals").DebugString(), "{}");
}

// Fills one of each nested record and checks how each one is shaped in the value form, including
// which unset members come out null and which get defaults.
TEST(ValueForm, SubRecords) {
  CopperwickConfig cfg;
  cfg.Exclude = std::make_shared<ExcludeConfig>(ExcludeConfig{std::nullopt, true, {"plan"}, true});
  auto tf = std::make_shared<TerraformConfig>();
  // Both hooks carry the name "a". The checks below find a single entry whose execute is the
  // second hook's, so a later hook with the same name replaces an earlier one.
  tf->BeforeHooks = {Hook{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "a", {"plan"}, {"echo", "1"}},
                     Hook{true, std::nullopt, std::nullopt, std::nullopt, "a", {"apply"}, {"echo", "2"}}};
  cfg.Terraform = tf;
  Dependency vpc;
  vpc.Name = "vpc";
  vpc.ConfigPath = Value::StringVal("../vpc");
  // The dependency sets only Name and ConfigPath. Its outputs come out null, and skip comes out as
  // a bool-typed null rather than as false.
  cfg.CopperwickDependencies = {vpc};
  cfg.PreventDestroy = false;
  cfg.Dependencies = std::make_shared<ModuleDependencies>(ModuleDependencies{{"../a"}});
  auto rs = std::make_shared<Config>();
  rs->BackendName = "s3";
  rs->BackendConfig = PlainMap{{"bucket", hcl::PlainValue{std::string("b")}}};
  // config carries the backend map, while encryption and generate, which are never set, come out
  // null.
  cfg.RemoteState = NewRemoteState(rs);
  auto errors = std::make_shared<ErrorsConfig>();
  // max_attempts is read back as 3, which identifies the position of that field in RetryBlock's
  // aggregate initialisation.
  errors->Retry.push_back(std::make_shared<RetryBlock>(RetryBlock{"net", {".*timeout.*"}, 3, 5}));
  cfg.Errors = errors;
  // The flag is keyed by its name in the feature object, and its default and name both appear as
  // attributes inside that entry.
  cfg.FeatureFlags = {std::make_shared<FeatureFlag>(FeatureFlag{Value::NumberIntVal(1), "size"})};
  // Only the path is set, yet comment_prefix comes out as "# ". The conversion fills that default
  // in itself.
  cfg.GenerateConfigs["provider"].Path = "provider.tf";

  Value v = formOf(cfg);
  // no_run is not part of the exclude object; exclude_dependencies defaults to false.
  EXPECT_EQ(attr(v, "exclude").DebugString(), "{actions = [\"plan\"], exclude_dependencies = false, if = true}");
  const Value& before = attr(attr(v, "terraform"), "before_hook");
  EXPECT_EQ(before.Length(), 1u);
  EXPECT_EQ(attr(attr(before, "a"), "execute").DebugString(), "[\"echo\", \"2\"]");
  EXPECT_EQ(attr(attr(v, "terraform"), "source").DebugString(), "null");
  const Value& dep = attr(attr(v, "dependency"), "vpc");
  EXPECT_TRUE(attr(dep, "outputs").IsNull());
  EXPECT_EQ(attr(dep, "skip").DebugString(), "null");
  EXPECT_EQ(attr(dep, "skip").type().FriendlyName(), "bool");
  EXPECT_EQ(attr(dep, "config_path").DebugString(), "\"../vpc\"");
  EXPECT_EQ(attr(v, "prevent_destroy").DebugString(), "false");
  EXPECT_EQ(attr(v, "dependencies").DebugString(), "{paths = [\"../a\"]}");
  EXPECT_EQ(attr(attr(v, "remote_state"), "config").DebugString(), "{bucket = \"b\"}");
  EXPECT_EQ(attr(attr(v, "remote_state"), "encryption").DebugString(), "null");
  EXPECT_EQ(attr(attr(v, "remote_state"), "generate").DebugString(), "null");
  EXPECT_EQ(attr(attr(v, "errors"), "ignore").DebugString(), "null");
  // retry converts to a sequence, so its blocks are reached by position, here the first.
  EXPECT_EQ(attr(attr(attr(v, "errors"), "retry").Elements()[0], "max_attempts").DebugString(), "3");
  EXPECT_EQ(attr(v, "feature").DebugString(), "{size = {default = 1, name = \"size\"}}");
  EXPECT_EQ(attr(attr(attr(v, "generate"), "provider"), "comment_prefix").DebugString(), "\"# \"");
}

// The signals hold a bool and then a string, so they cannot form one map type. The whole
// conversion fails, giving a null value and a message that names both types in the order they
// appear.
TEST(ValueForm, InconsistentSignalsAreAConversionError) {
  CopperwickConfig cfg;
  auto errors = std::make_shared<ErrorsConfig>();
  auto ignore = std::make_shared<IgnoreBlock>();
  ignore->Signals = std::map<std::string, Value>{{"a", Value::True()}, {"b", Value::StringVal("x")}};
  errors->Ignore.push_back(ignore);
  cfg.Errors = errors;
  auto [v, err] = CopperwickConfigAsCty(cfg);
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(err.Message(), "inconsistent map element types (bool then string)");
}

// Each case renders one attribute named region. Scalars and tuples stay on one line, while an
// object spreads over lines with a two-space indent. An unknown value cannot be rendered, so it
// must yield an error.
TEST(RenderAttributeHCL, UsesTheWritersLayout) {
  const std::pair<Value, const char*> cases[] = {
      {Value::StringVal("us-east-1"), "region = \"us-east-1\""},
      {Value::TupleVal({Value::StringVal("a"), Value::NumberIntVal(2)}), "region = [\"a\", 2]"},
      {Value::ObjectVal({{"a", Value::NumberIntVal(1)}, {"b", Value::True()}}), "region = {\n  a = 1\n  b = true\n}"},
  };
  for (const auto& [value, want] : cases) {
    auto [text, err] = RenderAttributeHCL("region", value);
    EXPECT_FALSE(err);
    EXPECT_EQ(text, want);
  }
  auto [text, err] = RenderAttributeHCL("region", Value::Unknown(hcl::Type::String()));
  EXPECT_TRUE(err);
}

// Blocks (locals, terraform, generate) come first and top-level attributes after them. Inside
// generate the names are padded to the longest one, if_disabled, so the equals signs line up.
// if_disabled = "skip" appears without being set. The returned count must equal the number of
// bytes handed to the writer.
TEST(WriteTo, RendersBlocksThenAttributes) {
  CopperwickConfig cfg;
  cfg.Locals = PlainMap{{"region", hcl::PlainValue{std::string("eu")}}};
  auto tf = std::make_shared<TerraformConfig>();
  tf->Source = "../modules/app";
  cfg.Terraform = tf;
  cfg.GenerateConfigs["provider"] = GenerateConfig{};
  cfg.GenerateConfigs["provider"].Path = "provider.tf";
  cfg.GenerateConfigs["provider"].IfExistsStr = "overwrite";
  cfg.GenerateConfigs["provider"].Contents = "x";
  cfg.TerraformBinary = "tofu";
  cfg.Inputs = PlainMap{{"n", hcl::PlainValue{hcl::Number::FromInt64(3)}}};
  std::string out;
  // Appends every chunk to out and returns an empty Error, which reports success so the write goes
  // on.
  auto [n, err] = WriteTo(cfg, [&](std::string_view b) {
    out += b;
    return Error();
  });
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(n, static_cast<int64_t>(out.size()));
  EXPECT_EQ(out,
            "locals {\n"
            "  region = \"eu\"\n"
            "}\n"
            "terraform {\n"
            "  source = \"../modules/app\"\n"
            "}\n"
            "generate \"provider\" {\n"
            "  path        = \"provider.tf\"\n"
            "  if_exists   = \"overwrite\"\n"
            "  if_disabled = \"skip\"\n"
            "  contents    = \"x\"\n"
            "}\n"
            "terraform_binary = \"tofu\"\n"
            "inputs = {\n"
            "  n = 3\n"
            "}\n");
}

}  // namespace
}  // namespace cw::config
