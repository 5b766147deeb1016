// The records a unit configuration's body is decoded into, each with its table of HCL fields.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/model.h"
#include "config/remote_state.h"
#include "hcl/decode/record.h"

namespace cw::config {

// One `generate` block as written (also one entry of `generate` written as an attribute).
struct copperwickGenerateBlock {
  std::optional<std::string> IfDisabled;
  std::optional<std::string> CommentPrefix;
  std::optional<bool> DisableSignature;
  std::optional<bool> Disable;
  // Filled from the block label by the table in config_file.cpp, not from an attribute.
  std::string Name;
  std::string Path;
  std::string IfExists;
  std::string Contents;
};

// The locals block, kept undecoded.
struct copperwickLocal {
  // Holds the whole locals body, because its field table lists nothing but Remain.
  hcl::BodyPtr Remain;
};

// An include block let through the schema; decoded later into IncludeConfig.
struct copperwickIncludeIgnore {
  // Name is the include block's label. Remain is the rest of the block, undecoded.
  std::string Name;
  hcl::BodyPtr Remain;
};

// A unit configuration's whole body.
struct copperwickConfigFile {
  std::optional<CatalogConfig> Catalog;
  std::optional<EngineConfig> Engine;
  std::optional<TerraformConfig> Terraform;
  std::optional<std::string> TerraformBinary;
  std::optional<std::string> TerraformVersionConstraint;
  std::optional<std::string> CopperwickVersionConstraint;
  // Inputs stays an hcl::Value here; it is not split into a typed record.
  std::optional<hcl::Value> Inputs;
  // The block form of `remote_state`. RemoteStateAttr below receives the attribute form of the
  // same name.
  std::optional<ConfigFile> RemoteState;
  std::optional<hcl::Value> RemoteStateAttr;
  std::optional<ModuleDependencies> Dependencies;
  std::optional<std::string> DownloadDir;
  std::optional<bool> PreventDestroy;
  std::optional<std::string> IamRole;
  // Decoded as a 64-bit integer, unlike the string IAM settings around it.
  std::optional<int64_t> IamAssumeRoleDuration;
  std::optional<std::string> IamAssumeRoleSessionName;
  std::optional<std::string> IamWebIdentityToken;
  // Filled from repeated `dependency` blocks. The single `dependencies` block fills Dependencies
  // above.
  config::Dependencies CopperwickDependencies;
  config::FeatureFlags FeatureFlags;
  std::optional<ExcludeConfig> Exclude;
  std::optional<ErrorsConfig> Errors;
  // The attribute form of `generate` stays a raw value. GenerateBlocks below collects the block
  // form, one element per block.
  std::optional<hcl::Value> GenerateAttrs;
  std::vector<copperwickGenerateBlock> GenerateBlocks;
  std::optional<copperwickLocal> Locals;
  // One element per include block, each keeping its label and its undecoded body.
  std::vector<copperwickIncludeIgnore> Include;
};
// The name the pipeline's conversion hook refers to.
using CopperwickConfigFile = copperwickConfigFile;

// ---- Section records of the partial parse: one section, the rest ignored ----

struct copperwickDependencies {
  // Each section record pairs one section with Remain. The CW_SECTION table in config_file.cpp
  // appends the Remain entry, so anything other than the section ends up there.
  std::optional<ModuleDependencies> Dependencies;
  hcl::BodyPtr Remain;
};
// Note the capital C, which tells this record apart from copperwickDependencies. It collects
// `dependency` blocks, while copperwickDependencies holds the single `dependencies` block.
struct CopperwickDependency {
  config::Dependencies Dependencies;
  hcl::BodyPtr Remain;
};
struct copperwickTerraform {
  std::optional<TerraformConfig> Terraform;
  hcl::BodyPtr Remain;
};
// Only the `source` attribute of a terraform block is decoded. Hooks, extra arguments and the rest
// stay in Remain.
struct terraformConfigSourceOnly {
  std::optional<std::string> Source;
  hcl::BodyPtr Remain;
};
struct copperwickTerraformSource {
  std::optional<terraformConfigSourceOnly> Terraform;
  hcl::BodyPtr Remain;
};
// Collects only `iam_role`, `iam_web_identity_token` and `prevent_destroy` from the top-level
// body.
struct copperwickFlags {
  std::optional<std::string> IamRole;
  std::optional<std::string> IamWebIdentityToken;
  std::optional<bool> PreventDestroy;
  hcl::BodyPtr Remain;
};
struct copperwickVersionConstraints {
  std::optional<std::string> CopperwickVersionConstraint;
  std::optional<std::string> TerraformVersionConstraint;
  std::optional<std::string> TerraformBinary;
  hcl::BodyPtr Remain;
};
struct copperwickRemoteState {
  std::optional<ConfigFile> RemoteState;
  hcl::BodyPtr Remain;
};
struct copperwickFeatureFlags {
  config::FeatureFlags FeatureFlags;
  hcl::BodyPtr Remain;
};
struct copperwickEngine {
  std::optional<EngineConfig> Engine;
  hcl::BodyPtr Remain;
};
struct copperwickExclude {
  std::optional<ExcludeConfig> Exclude;
  hcl::BodyPtr Remain;
};
struct copperwickErrors {
  std::optional<ErrorsConfig> Errors;
  hcl::BodyPtr Remain;
};
struct copperwickIncludeMultiple {
  IncludeConfigs Include;
  hcl::BodyPtr Remain;
};

// The field tables (found by the decoder through argument-dependent lookup).
#define CW_RECORD_FIELDS(R) const hcl::Fields<R>& RecordFields(hcl::RecordTag<R>)
// Each declaration is defined in config_file.cpp. It returns a reference to a table built once.
CW_RECORD_FIELDS(TerraformExtraArguments);
CW_RECORD_FIELDS(Hook);
CW_RECORD_FIELDS(ErrorHook);
CW_RECORD_FIELDS(TerraformConfig);
CW_RECORD_FIELDS(IncludeConfig);
CW_RECORD_FIELDS(ModuleDependencies);
CW_RECORD_FIELDS(EngineConfig);
CW_RECORD_FIELDS(CatalogConfig);
CW_RECORD_FIELDS(ExcludeConfig);
CW_RECORD_FIELDS(RetryBlock);
CW_RECORD_FIELDS(IgnoreBlock);
CW_RECORD_FIELDS(ErrorsConfig);
CW_RECORD_FIELDS(FeatureFlag);
CW_RECORD_FIELDS(Dependency);
CW_RECORD_FIELDS(ConfigFile);
CW_RECORD_FIELDS(copperwickGenerateBlock);
CW_RECORD_FIELDS(copperwickLocal);
CW_RECORD_FIELDS(copperwickIncludeIgnore);
CW_RECORD_FIELDS(copperwickConfigFile);
CW_RECORD_FIELDS(copperwickDependencies);
CW_RECORD_FIELDS(CopperwickDependency);
CW_RECORD_FIELDS(copperwickTerraform);
CW_RECORD_FIELDS(terraformConfigSourceOnly);
CW_RECORD_FIELDS(copperwickTerraformSource);
CW_RECORD_FIELDS(copperwickFlags);
CW_RECORD_FIELDS(copperwickVersionConstraints);
CW_RECORD_FIELDS(copperwickRemoteState);
CW_RECORD_FIELDS(copperwickFeatureFlags);
CW_RECORD_FIELDS(copperwickEngine);
CW_RECORD_FIELDS(copperwickExclude);
CW_RECORD_FIELDS(copperwickErrors);
CW_RECORD_FIELDS(copperwickIncludeMultiple);
#undef CW_RECORD_FIELDS

}  // namespace cw::config

namespace cw::hcl {

// `generate = { path = "...", if_exists = "..." }` inside a remote_state block.
template <>
struct FieldCodec<config::ConfigFileGenerate> {
  static constexpr bool kTakesNull = false;
  // Both functions are defined in config_file.cpp. Fill fails unless both `path` and `if_exists`
  // are present.
  static Type Implied();
  static bool Fill(const Value& v, config::ConfigFileGenerate& out, std::string& err);
};

}  // namespace cw::hcl
