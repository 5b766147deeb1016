// The partial parse: sections read against narrow schemas, what stops it and what is collected, the exclude block, the configuration cache.
#include "config/partial.h"

#include <gtest/gtest.h>

#include "config/config_caches.h"
#include "config/errors.h"
#include "pipeline_fixture.h"

namespace cw::config {
namespace {

using testing::Analysis;
using testing::TempTree;
using S = PartialDecodeSectionType;

// Runs PartialParseConfigString and PartialParseConfigFile on text and temporary files through the
// Analysis fixture, with the helper applying a decode list before each parse and returning config
// and error together. Tests show each section reads only its own attributes and blocks, that an
// unparsable file, an unknown section code or a failing section decode yields no config, while a
// failing feature block is collected as an error beside a config. Exclude is evaluated after
// feature flags, and the partial-parse cache returns a value unaffected by changes to an earlier
// result. Each case builds its own Analysis so logs and diagnostics do not mix.
struct Parsed {
  std::shared_ptr<CopperwickConfig> config;
  Error err;
};

// The fixture's call context and logger are passed so caches and log lines end up in the Analysis.
Parsed partial(Analysis& a, const std::string& path, const std::string& text, std::vector<S> sections) {
  ParsingContextPtr ctx = a.ctx->WithDecodeList(std::move(sections));
  auto [config, err] = PartialParseConfigString(a.call, *ctx, a.logger, path, text);
  return {config, err};
}

TEST(PartialParseConfig, SectionsReadOnlyWhatTheyName) {
  TempTree tree("cw-partial-sections");
  const std::string path = tree.Path("app/copperwick.hcl");
  // Everything outside the requested sections may be wrong.
  const std::string text = R"(locals {
  role = "arn:aws:iam::1:role/x"
}
iam_role = local.role
iam_web_identity_token = "tok"
prevent_destroy = true
terraform {
  source = "mod//app"
  not_an_attribute = oops(
}
)";
  Analysis a(path);
  Parsed got = partial(a, path, text, {S::CopperwickFlags});
  // The file does not parse as a whole; sections need a parsed file.
  EXPECT_FALSE(got.config);

  // Here the terraform block parses but holds an attribute no section schema expects, so only
  // sections that skip it can succeed.
  const std::string valid = R"(locals {
  role = "arn:aws:iam::1:role/x"
}
iam_role = local.role
iam_web_identity_token = "tok"
prevent_destroy = true
terraform {
  source = "mod//app"
  not_an_attribute = 1
}
copperwick_version_constraint = ">= 1.0"
terraform_version_constraint = ">= 1.5"
terraform_binary = "tofu"
dependencies {
  paths = ["../a"]
}
dependency "b" {
  config_path = "../b"
}
dependency "off" {
  config_path = "../off"
  enabled = false
}
dependency "none" {
  config_path = null
}
engine {
  source = "github.com/x/engine"
}
remote_state {
  backend = "s3"
  config = {
    bucket = "b"
  }
}
errors {
  retry "net" {
    retryable_errors = [".*timeout.*"]
    max_attempts = 3
    sleep_interval_sec = 1
  }
}
)";
  struct Case {
    const char* name;
    std::vector<S> sections;
    std::function<void(const CopperwickConfig&)> check;
  };
  // In the dependency row, "none" has a null config_path and is dropped everywhere; disabled "off"
  // is still listed but its path is left out, so Paths holds the dependencies block's ../a
  // followed by ../b.
  const Case cases[] = {
      {"copperwick_flags ignores an invalid terraform block", {S::CopperwickFlags},
       [](const CopperwickConfig& c) {
         EXPECT_EQ(c.IamRole, "arn:aws:iam::1:role/x");
         EXPECT_EQ(c.IamWebIdentityToken, "tok");
         EXPECT_EQ(c.PreventDestroy, std::optional<bool>(true));
         EXPECT_FALSE(c.Terraform);
       }},
      {"terraform_source keeps only the source", {S::TerraformSource},
       [](const CopperwickConfig& c) {
         ASSERT_TRUE(c.Terraform);
         EXPECT_EQ(c.Terraform->Source.value_or(""), "mod//app");
       }},
      {"version_constraints", {S::TerraformVersionConstraints},
       [](const CopperwickConfig& c) {
         EXPECT_EQ(c.CopperwickVersionConstraint, ">= 1.0");
         EXPECT_EQ(c.TerraformVersionConstraint, ">= 1.5");
         EXPECT_EQ(c.TerraformBinary, "tofu");
       }},
      {"dependency drops null paths and lists enabled ones", {S::DependenciesBlock, S::DependencyBlock},
       [](const CopperwickConfig& c) {
         ASSERT_EQ(c.CopperwickDependencies.size(), 2u);
         EXPECT_EQ(c.CopperwickDependencies[0].Name, "b");
         EXPECT_EQ(c.CopperwickDependencies[1].Name, "off");
         ASSERT_TRUE(c.Dependencies);
         EXPECT_EQ(c.Dependencies->Paths, (std::vector<std::string>{"../a", "../b"}));
       }},
      {"engine, remote_state and errors", {S::EngineBlock, S::RemoteStateBlock, S::ErrorsBlock},
       [](const CopperwickConfig& c) {
         ASSERT_TRUE(c.Engine);
         EXPECT_EQ(c.Engine->Source, "github.com/x/engine");
         ASSERT_TRUE(c.RemoteState);
         EXPECT_EQ(c.RemoteState->backend, "s3");
         ASSERT_TRUE(c.Errors);
         ASSERT_EQ(c.Errors->Retry.size(), 1u);
         EXPECT_EQ(c.Errors->Retry[0]->MaxAttempts, 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Analysis b(path);
    Parsed p = partial(b, path, valid, c.sections);
    ASSERT_TRUE(p.config) << p.err.Message();
    EXPECT_FALSE(p.err) << p.err.Message();
    // Checked for every section: the result is marked partial, no generate blocks are collected,
    // and locals are always evaluated with metadata recorded per key.
    EXPECT_TRUE(p.config->IsPartial);
    EXPECT_TRUE(p.config->GenerateConfigs.empty());
    ASSERT_TRUE(p.config->Locals);
    EXPECT_TRUE(p.config->GetMapFieldMetadata("locals", "role"));
    c.check(*p.config);
  }

  // With the binary path set explicitly, terraform_binary from the file is ignored while the
  // version constraints are still read.
  Analysis explicitPath(path);
  explicitPath.ctx->TFPathExplicitlySet = true;
  Parsed noBinary = partial(explicitPath, path, valid, {S::TerraformVersionConstraints});
  ASSERT_TRUE(noBinary.config);
  EXPECT_EQ(noBinary.config->TerraformBinary, "");
  EXPECT_EQ(noBinary.config->TerraformVersionConstraint, ">= 1.5");
}

TEST(PartialParseConfig, StoppingAndCollectedFailures) {
  TempTree tree("cw-partial-fail");
  const std::string path = tree.Path("copperwick.hcl");

  Analysis unknown(path);
  // An unknown section code anywhere in the list fails the whole parse with no config, even though
  // the other section is valid.
  Parsed bad = partial(unknown, path, "prevent_destroy = true\n", {S::CopperwickFlags, static_cast<S>(11)});
  EXPECT_FALSE(bad.config);
  EXPECT_EQ(bad.err.Message(),
            "Unrecognized partial block code 11. This is most likely an error in copperwick. Please file a bug report "
            "on the project repository.");

  // A feature block that cannot be decoded (its default reads local) fails
  // the base blocks: collected, the sections still read, exclude skipped.
  Analysis feature(path);
  Parsed collected = partial(feature, path,
                             "locals {\n  x = true\n}\nfeature \"f\" {\n  default = local.x\n}\n"
                             "prevent_destroy = true\nexclude {\n  if = true\n  actions = [\"plan\"]\n}\n",
                             {S::CopperwickFlags, S::ExcludeBlock});
  ASSERT_TRUE(collected.config);
  // The collected failure comes back as an error while the config is still returned with
  // prevent_destroy read.
  EXPECT_TRUE(collected.err);
  EXPECT_EQ(collected.config->PreventDestroy, std::optional<bool>(true));
  EXPECT_FALSE(collected.config->Exclude);

  Analysis section(path);
  // A type error inside a requested section stops the parse and returns the parser's diagnostics
  // error.
  Parsed decodeFails = partial(section, path, "iam_role = 1 + \"x\"\n", {S::CopperwickFlags});
  EXPECT_FALSE(decodeFails.config);
  EXPECT_TRUE(decodeFails.err.Is<hclparse::DiagnosticsError>());
}

// feature.skip.value resolves from the decoded feature block, so exclude reads true for `if` and
// the set no_run.
TEST(PartialParseConfig, ExcludeIsEvaluatedWithTheFlagsLast) {
  TempTree tree("cw-partial-exclude");
  const std::string path = tree.Path("copperwick.hcl");
  Analysis a(path);
  Parsed got = partial(a, path,
                       "feature \"skip\" {\n  default = true\n}\n"
                       "exclude {\n  if = feature.skip.value\n  actions = [\"plan\"]\n  no_run = true\n}\n",
                       {S::FeatureFlagsBlock, S::ExcludeBlock});
  ASSERT_TRUE(got.config) << got.err.Message();
  EXPECT_FALSE(got.err) << got.err.Message();
  ASSERT_TRUE(got.config->Exclude);
  EXPECT_TRUE(got.config->Exclude->If);
  EXPECT_EQ(got.config->Exclude->Actions, (std::vector<std::string>{"plan"}));
  EXPECT_EQ(got.config->Exclude->NoRun, std::optional<bool>(true));
  ASSERT_EQ(got.config->FeatureFlags.size(), 1u);
}

TEST(PartialParseConfigFile, MissingFileAndTheConfigurationCache) {
  TempTree tree("cw-partial-file");
  const std::string path = tree.Path("copperwick.hcl");
  Analysis a(path);
  ParsingContextPtr ctx = a.ctx->WithDecodeList({S::CopperwickFlags});
  // A file that does not exist gives the config-not-found error type and no config.
  auto [none, err] = PartialParseConfigFile(a.call, *ctx, a.logger, path);
  EXPECT_FALSE(none);
  EXPECT_TRUE(err.Is<CopperwickConfigNotFoundError>());

  tree.Write("copperwick.hcl", "iam_role = \"r\"\n");
  // Caching needs both the context switch and a RunCaches object on the call context.
  ctx->UsePartialParseConfigCache = true;
  a.call.caches = std::make_shared<RunCaches>();
  auto [first, e1] = PartialParseConfigFile(a.call, *ctx, a.logger, path);
  ASSERT_TRUE(first) << e1.Message();
  EXPECT_TRUE(a.Logged("Cache miss for '" + path + "' (partial parsing), decodeList: '[4]'.")) << a.log;
  // Changing the first result does not reach the second, which comes from the cache with the
  // file's own value "r".
  first->IamRole = "changed by the caller";
  auto [second, e2] = PartialParseConfigFile(a.call, *ctx, a.logger, path);
  ASSERT_TRUE(second) << e2.Message();
  EXPECT_TRUE(a.Logged("Cache hit for '" + path + "' (partial parsing), decodeList: '[4]'.")) << a.log;
  EXPECT_EQ(second->IamRole, "r");
  // Two parses with one path and one decode list leave one cache entry.
  EXPECT_EQ(a.call.caches->PartialConfigs.Size(), 1u);
}

}  // namespace
}  // namespace cw::config
