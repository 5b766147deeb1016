// The records of an evaluated unit configuration and of its blocks, with their small methods and text forms.
//
// Ownership: a record is built by one evaluation and then only read. Sub-records
// are held by shared pointer (null = absent); merging included configurations may
// make two records share one, so a record handed out is treated as immutable.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/generate.h"
#include "config/remote_state.h"
#include "cwlog/logger.h"
#include "hcl/value/plain.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

using PlainMap = hcl::PlainMap;
using OptionalStrings = std::optional<std::vector<std::string>>;

struct TerraformExtraArguments {
  OptionalStrings Arguments;
  OptionalStrings RequiredVarFiles;
  OptionalStrings OptionalVarFiles;
  std::optional<std::map<std::string, std::string>> EnvVars;
  std::string Name;
  std::vector<std::string> Commands;

  // Required files (each at its last position), then the optional files
  // that exist; missing optional files are skipped with a debug line.
  std::vector<std::string> GetVarFiles(const cwlog::Logger& logger) const;
  std::string String() const;
};

struct Hook {
  std::optional<bool> If;
  std::optional<bool> RunOnError;
  std::optional<bool> SuppressStdout;
  std::optional<std::string> WorkingDir;
  std::string Name;
  std::vector<std::string> Commands;
  std::vector<std::string> Execute;

  std::string String() const;
};

struct ErrorHook {
  std::optional<bool> SuppressStdout;
  std::optional<std::string> WorkingDir;
  std::string Name;
  std::vector<std::string> Commands;
  std::vector<std::string> Execute;
  std::vector<std::string> OnErrors;

  std::string String() const;
};

struct TerraformConfig {
  std::optional<std::string> Source;
  OptionalStrings IncludeInCopy;
  OptionalStrings ExcludeFromCopy;
  std::optional<bool> CopyTerraformLockFile;
  std::vector<TerraformExtraArguments> ExtraArgs;
  std::vector<Hook> BeforeHooks;
  std::vector<Hook> AfterHooks;
  std::vector<ErrorHook> ErrorHooks;

  std::string String() const;
};

// The hook lists of a terraform block that may be absent (empty then).
const std::vector<Hook>& GetBeforeHooks(const TerraformConfig* tf);
const std::vector<Hook>& GetAfterHooks(const TerraformConfig* tf);
const std::vector<ErrorHook>& GetErrorHooks(const TerraformConfig* tf);
// Before hooks, then after hooks, then error hooks: each needs a non-empty
// first `execute` element. An absent block is valid.
Error ValidateHooks(const TerraformConfig* tf);

// The four include merge strategies.
enum class MergeStrategyType { NoMerge, Shallow, Deep, DeepMapOnly };
std::string_view MergeStrategyName(MergeStrategyType s);

struct IncludeConfig {
  std::optional<bool> Expose;
  std::optional<std::string> MergeStrategy;
  std::string Name;
  std::string Path;

  bool GetExpose() const { return Expose.value_or(false); }
  // "shallow" when not written; an unknown name gives NoMerge and an
  // InvalidMergeStrategyTypeError.
  std::pair<MergeStrategyType, Error> GetMergeStrategy() const;
  std::string String() const;
};
// The text form of a possibly absent include ("IncludeConfig{nil}").
std::string IncludeString(const IncludeConfig* include);

using IncludeConfigs = std::vector<IncludeConfig>;
struct IncludeConfigsMap : std::map<std::string, IncludeConfig> {
  bool ContainsPath(std::string_view path) const;
};

struct ModuleDependencies {
  std::vector<std::string> Paths;

  // Appends the other's paths that are not present yet, in its order.
  void Merge(const ModuleDependencies* other);
  std::string String() const;
};

struct EngineConfig {
  std::optional<std::string> Version;
  std::optional<std::string> Type;
  std::optional<hcl::Value> Meta;
  std::string Source;

  EngineConfig Clone() const { return *this; }
  // Takes each field the other sets (a non-empty source, a present version, type or meta).
  void Merge(const EngineConfig& other);
};

// The engine component's settings.
struct EngineSettings {
  PlainMap Meta;
  std::string Source;
  std::string Version;
  std::string Type;
};

struct CatalogConfig {
  std::optional<bool> NoShell;
  std::optional<bool> NoHooks;
  std::string DefaultTemplate;
  std::vector<std::string> URLs;

  std::string String() const;
};

struct ExcludeConfig {
  std::optional<bool> ExcludeDependencies;
  std::optional<bool> NoRun;
  std::vector<std::string> Actions;
  bool If = false;
};

struct RetryBlock {
  std::string Label;
  std::vector<std::string> RetryableErrors;
  int64_t MaxAttempts = 0;
  int64_t SleepIntervalSec = 0;
};

struct IgnoreBlock {
  std::optional<std::map<std::string, hcl::Value>> Signals;
  std::string Label;
  std::string Message;
  std::vector<std::string> IgnorableErrors;
};

struct ErrorsConfig {
  std::vector<std::shared_ptr<RetryBlock>> Retry;
  std::vector<std::shared_ptr<IgnoreBlock>> Ignore;
};

struct FeatureFlag {
  std::optional<hcl::Value> Default;
  std::string Name;
};
using FeatureFlags = std::vector<std::shared_ptr<FeatureFlag>>;

struct Dependency {
  hcl::Value ConfigPath;
  std::optional<bool> Enabled;
  std::optional<bool> SkipOutputs;
  std::optional<hcl::Value> MockOutputs;
  OptionalStrings MockOutputsAllowedTerraformCommands;
  std::optional<bool> MockOutputsMergeWithState;
  std::optional<std::string> MockOutputsMergeStrategyWithState;
  std::optional<hcl::Value> RenderedOutputs;
  std::optional<hcl::Value> Inputs;
  std::string Name;
};
using Dependencies = std::vector<Dependency>;

// IAM role settings handed to the cloud calls.
struct RoleOptions {
  std::string RoleARN;
  std::string WebIdentityToken;
  std::string AssumeRoleSessionName;
  int64_t AssumeRoleDuration = 0;
};

using FieldsMetadataMap = std::map<std::string, std::map<std::string, PlainMap::mapped_type>>;

// The evaluated unit configuration.
struct CopperwickConfig {
  std::optional<PlainMap> Locals;
  IncludeConfigsMap ProcessedIncludes;
  std::optional<FieldsMetadataMap> FieldsMetadata;
  std::shared_ptr<TerraformConfig> Terraform;
  std::shared_ptr<ErrorsConfig> Errors;
  std::shared_ptr<config::RemoteState> RemoteState;
  std::shared_ptr<ModuleDependencies> Dependencies;
  std::shared_ptr<ExcludeConfig> Exclude;
  std::optional<bool> PreventDestroy;
  std::map<std::string, GenerateConfig> GenerateConfigs;
  std::optional<int64_t> IamAssumeRoleDuration;
  PlainMap Inputs;
  std::shared_ptr<EngineConfig> Engine;
  std::shared_ptr<CatalogConfig> Catalog;
  std::string IamWebIdentityToken;
  std::string IamAssumeRoleSessionName;
  std::string IamRole;
  std::string DownloadDir;
  std::string CopperwickVersionConstraint;
  std::string TerraformVersionConstraint;
  std::string TerraformBinary;
  config::Dependencies CopperwickDependencies;
  config::FeatureFlags FeatureFlags;
  bool IsPartial = false;

  RoleOptions GetIAMRoleOptions() const;
  // Absent without an engine block; `meta` that is not an object is an error.
  std::pair<std::optional<EngineSettings>, Error> EngineOptions() const;

  void SetFieldMetadataWithType(const std::string& kind, const std::string& name, const PlainMap& entries);
  void SetFieldMetadata(const std::string& name, const PlainMap& entries) { SetFieldMetadataWithType(name, name, entries); }
  template <class M>
  void SetFieldMetadataMap(const std::string& kind, const M& byName, const PlainMap& entries) {
    for (const auto& [name, _] : byName) SetFieldMetadataWithType(kind, name, entries);
  }
  // The entries under "kind-name" in their default text form.
  std::optional<std::map<std::string, std::string>> GetMapFieldMetadata(const std::string& kind,
                                                                        const std::string& name) const;
  std::optional<std::map<std::string, std::string>> GetFieldMetadata(const std::string& name) const {
    return GetMapFieldMetadata(name, name);
  }

  std::string String() const;
};

// The default text form of a plain value: texts as they are, numbers in
// their shortest decimal form, lists as "[a b]", maps as "map[k:v]", null as "<nil>".
std::string PlainText(const hcl::PlainValue& v);

}  // namespace cw::config
