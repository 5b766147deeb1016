// A unit configuration file's records and field tables, as a configuration library declares them; shared by the decoding tests and benchmark.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hcl/decode/record.h"

namespace unitfile {

using cw::hcl::BodyPtr;
using cw::hcl::Value;

// Decoded from an "extra_arguments" block (see the TerraformConfig table): the block's label goes
// into name, and each attribute goes into the member of the same name.
struct ExtraArguments {
  // Each std::optional member here can hold "not written" apart from an empty list or map.
  std::optional<std::vector<std::string>> arguments;
  std::optional<std::vector<std::string>> required_var_files;
  std::optional<std::map<std::string, std::string>> env_vars;
  std::string name;
  std::vector<std::string> commands;
};

// Decoded from the "before_hook" and "after_hook" blocks of TerraformConfig, with the block label
// in name.
struct Hook {
  // Named if_ because if is a C++ keyword; the field table binds it to the attribute "if".
  std::optional<bool> if_;
  std::optional<bool> run_on_error;
  std::optional<std::string> working_dir;
  std::string name;
  std::vector<std::string> commands;
  std::vector<std::string> execute;
};

// Decoded from the "terraform" block of UnitFile.
struct TerraformConfig {
  std::optional<std::string> source;
  std::optional<std::vector<std::string>> include_in_copy;
  std::optional<bool> copy_terraform_lock_file;
  std::vector<ExtraArguments> extra_args;
  std::vector<Hook> before_hooks;
  // after_hooks holds shared pointers to const, while before_hooks holds values; both are bound
  // with BlockOf, so the same table form serves both element kinds.
  std::vector<std::shared_ptr<const Hook>> after_hooks;
};

// Decoded from the "remote_state" block of UnitFile.
struct RemoteStateFile {
  // Filled from the attribute "config", not "backend_config"; unlike generate, it is not wrapped
  // in std::optional.
  Value backend_config;
  std::optional<bool> disable_init;
  std::optional<Value> generate;
  std::string backend;
};

struct ModuleDependencies {
  std::vector<std::string> paths;
};

struct Dependency {
  std::string name;
  Value config_path;
  std::optional<bool> enabled;
  std::optional<bool> skip_outputs;
  std::optional<Value> mock_outputs;
  std::optional<std::vector<std::string>> mock_outputs_allowed_terraform_commands;
};

struct FeatureFlag {
  std::optional<Value> default_;
  std::string name;
};

struct GenerateBlock {
  std::optional<std::string> if_disabled;
  std::optional<bool> disable_signature;
  std::string name;
  std::string path;
  std::string if_exists;
  std::string contents;
};

// Decoded from each "retry" block inside "errors", with the block label in label.
struct RetryBlock {
  std::string label;
  std::vector<std::string> retryable_errors;
  // The two counters start at zero, so a record whose attribute is never assigned still reads as
  // 0.
  int64_t max_attempts = 0;
  int64_t sleep_interval_sec = 0;
};

struct ErrorsConfig {
  std::vector<std::shared_ptr<RetryBlock>> retry;
};

// Holds no named fields: its one entry is a Remain binding, so the block's contents are kept in
// rest as a body.
struct Locals {
  BodyPtr rest;
};

// Decoded from "include" blocks: the label goes into name, and the block's contents go into rest
// through a Remain binding.
struct IncludeIgnore {
  BodyPtr rest;
  std::string name;
};

// The top-level record of a whole unit file; each member is bound by the UnitFile field table at
// the end.
struct UnitFile {
  std::optional<TerraformConfig> terraform;
  std::optional<std::string> terraform_binary;
  std::optional<std::string> terraform_version_constraint;
  std::optional<Value> inputs;
  std::optional<RemoteStateFile> remote_state;
  // Filled from an attribute named "remote_state", while remote_state above takes the block of
  // that name; both forms decode side by side.
  std::optional<Value> remote_state_attr;
  std::optional<ModuleDependencies> dependencies;
  std::optional<std::string> download_dir;
  std::optional<bool> prevent_destroy;
  std::optional<std::string> iam_role;
  std::optional<int64_t> iam_assume_role_duration;
  std::vector<Dependency> dependency_blocks;
  std::vector<std::shared_ptr<const FeatureFlag>> features;
  std::optional<ErrorsConfig> errors;
  // Like remote_state, "generate" is bound both as an attribute (here) and as blocks
  // (generate_blocks).
  std::optional<Value> generate_attrs;
  std::vector<GenerateBlock> generate_blocks;
  std::optional<Locals> locals;
  std::vector<IncludeIgnore> includes;
};

namespace hcl = cw::hcl;

// Every RecordFields overload follows one pattern: a function-local static table built on the
// first call, with initialization that is thread-safe since C++11, and returned by reference for
// every later call. The RecordTag<T> argument picks the overload by record type; because T is
// declared in unitfile, argument-dependent lookup searches this namespace even though RecordTag
// lives in cw::hcl.
inline const hcl::Fields<ExtraArguments>& RecordFields(hcl::RecordTag<ExtraArguments>) {
  // Each Attr maps an attribute name to a member, Label maps a block label, and BlockOf maps a
  // nested block type.
  static const auto kFields = hcl::Fields<ExtraArguments>(
      hcl::Attr("arguments", &ExtraArguments::arguments),
      hcl::Attr("required_var_files", &ExtraArguments::required_var_files),
      hcl::Attr("env_vars", &ExtraArguments::env_vars),
      hcl::Label("name", &ExtraArguments::name),
      hcl::Attr("commands", &ExtraArguments::commands));
  return kFields;
}

inline const hcl::Fields<Hook>& RecordFields(hcl::RecordTag<Hook>) {
  static const auto kFields = hcl::Fields<Hook>(
      hcl::Attr("if", &Hook::if_),
      hcl::Attr("run_on_error", &Hook::run_on_error),
      hcl::Attr("working_dir", &Hook::working_dir),
      hcl::Label("name", &Hook::name),
      hcl::Attr("commands", &Hook::commands),
      hcl::Attr("execute", &Hook::execute));
  return kFields;
}

// The three BlockOf entries name the nested block types that fill the three vector members.
inline const hcl::Fields<TerraformConfig>& RecordFields(hcl::RecordTag<TerraformConfig>) {
  static const auto kFields = hcl::Fields<TerraformConfig>(
      hcl::Attr("source", &TerraformConfig::source),
      hcl::Attr("include_in_copy", &TerraformConfig::include_in_copy),
      hcl::Attr("copy_terraform_lock_file", &TerraformConfig::copy_terraform_lock_file),
      hcl::BlockOf("extra_arguments", &TerraformConfig::extra_args),
      hcl::BlockOf("before_hook", &TerraformConfig::before_hooks),
      hcl::BlockOf("after_hook", &TerraformConfig::after_hooks));
  return kFields;
}

inline const hcl::Fields<RemoteStateFile>& RecordFields(hcl::RecordTag<RemoteStateFile>) {
  // The attribute name "config" is mapped onto the member backend_config.
  static const auto kFields = hcl::Fields<RemoteStateFile>(
      hcl::Attr("config", &RemoteStateFile::backend_config),
      hcl::Attr("disable_init", &RemoteStateFile::disable_init),
      hcl::Attr("generate", &RemoteStateFile::generate),
      hcl::Attr("backend", &RemoteStateFile::backend));
  return kFields;
}

inline const hcl::Fields<ModuleDependencies>& RecordFields(hcl::RecordTag<ModuleDependencies>) {
  static const auto kFields =
      hcl::Fields<ModuleDependencies>(hcl::Attr("paths", &ModuleDependencies::paths));
  return kFields;
}

inline const hcl::Fields<Dependency>& RecordFields(hcl::RecordTag<Dependency>) {
  static const auto kFields = hcl::Fields<Dependency>(
      hcl::Label("name", &Dependency::name),
      hcl::Attr("config_path", &Dependency::config_path),
      hcl::Attr("enabled", &Dependency::enabled),
      hcl::Attr("skip_outputs", &Dependency::skip_outputs),
      hcl::Attr("mock_outputs", &Dependency::mock_outputs),
      hcl::Attr("mock_outputs_allowed_terraform_commands",
                &Dependency::mock_outputs_allowed_terraform_commands));
  return kFields;
}

// A "feature" block's label is its name, and its optional "default" attribute goes into default_.
inline const hcl::Fields<FeatureFlag>& RecordFields(hcl::RecordTag<FeatureFlag>) {
  static const auto kFields = hcl::Fields<FeatureFlag>(
      hcl::Attr("default", &FeatureFlag::default_), hcl::Label("name", &FeatureFlag::name));
  return kFields;
}

inline const hcl::Fields<GenerateBlock>& RecordFields(hcl::RecordTag<GenerateBlock>) {
  static const auto kFields = hcl::Fields<GenerateBlock>(
      hcl::Attr("if_disabled", &GenerateBlock::if_disabled),
      hcl::Attr("disable_signature", &GenerateBlock::disable_signature),
      hcl::Label("name", &GenerateBlock::name),
      hcl::Attr("path", &GenerateBlock::path),
      hcl::Attr("if_exists", &GenerateBlock::if_exists),
      hcl::Attr("contents", &GenerateBlock::contents));
  return kFields;
}

inline const hcl::Fields<RetryBlock>& RecordFields(hcl::RecordTag<RetryBlock>) {
  // The label is listed first here, while other tables put it after some attributes.
  static const auto kFields = hcl::Fields<RetryBlock>(
      hcl::Label("label", &RetryBlock::label),
      hcl::Attr("retryable_errors", &RetryBlock::retryable_errors),
      hcl::Attr("max_attempts", &RetryBlock::max_attempts),
      hcl::Attr("sleep_interval_sec", &RetryBlock::sleep_interval_sec));
  return kFields;
}

// Each "retry" block becomes one shared RetryBlock in retry.
inline const hcl::Fields<ErrorsConfig>& RecordFields(hcl::RecordTag<ErrorsConfig>) {
  static const auto kFields =
      hcl::Fields<ErrorsConfig>(hcl::BlockOf("retry", &ErrorsConfig::retry));
  return kFields;
}

inline const hcl::Fields<Locals>& RecordFields(hcl::RecordTag<Locals>) {
  // Remain is the only binding, so nothing in a locals block is matched by name.
  static const auto kFields = hcl::Fields<Locals>(hcl::Remain(&Locals::rest));
  return kFields;
}

inline const hcl::Fields<IncludeIgnore>& RecordFields(hcl::RecordTag<IncludeIgnore>) {
  // Remain is paired with the label, so the label goes into name and the rest of the block into
  // rest.
  static const auto kFields = hcl::Fields<IncludeIgnore>(
      hcl::Remain(&IncludeIgnore::rest), hcl::Label("name", &IncludeIgnore::name));
  return kFields;
}

inline const hcl::Fields<UnitFile>& RecordFields(hcl::RecordTag<UnitFile>) {
  // "remote_state" and "generate" each appear twice, once as BlockOf and once as Attr, and each
  // kind is bound to its own member. "dependency" (many blocks) and "dependencies" (one block) are
  // separate entries.
  static const auto kFields = hcl::Fields<UnitFile>(
      hcl::BlockOf("terraform", &UnitFile::terraform),
      hcl::Attr("terraform_binary", &UnitFile::terraform_binary),
      hcl::Attr("terraform_version_constraint", &UnitFile::terraform_version_constraint),
      hcl::Attr("inputs", &UnitFile::inputs),
      hcl::BlockOf("remote_state", &UnitFile::remote_state),
      hcl::Attr("remote_state", &UnitFile::remote_state_attr),
      hcl::BlockOf("dependencies", &UnitFile::dependencies),
      hcl::Attr("download_dir", &UnitFile::download_dir),
      hcl::Attr("prevent_destroy", &UnitFile::prevent_destroy),
      hcl::Attr("iam_role", &UnitFile::iam_role),
      hcl::Attr("iam_assume_role_duration", &UnitFile::iam_assume_role_duration),
      hcl::BlockOf("dependency", &UnitFile::dependency_blocks),
      hcl::BlockOf("feature", &UnitFile::features),
      hcl::BlockOf("errors", &UnitFile::errors),
      hcl::Attr("generate", &UnitFile::generate_attrs),
      hcl::BlockOf("generate", &UnitFile::generate_blocks),
      hcl::BlockOf("locals", &UnitFile::locals),
      hcl::BlockOf("include", &UnitFile::includes));
  return kFields;
}

}  // namespace unitfile
