// Field tables of the unit configuration's records: which attribute or block fills which field.
#include "config/config_file.h"

namespace cw::config {

using hcl::Attr;
using hcl::BlockOf;
using hcl::Label;
using hcl::Remain;
template <class R>
using Fields = hcl::Fields<R>;
template <class R>
using Tag = hcl::RecordTag<R>;

// Each RecordFields builds its table once, as a function-local static, and returns a reference to
// it. C++ makes that first construction thread-safe, so every decode shares one table. A Label
// entry fills its member from the block's label instead of from an attribute, so `name` here is
// the label of `extra_arguments "name" { ... }`.
const Fields<TerraformExtraArguments>& RecordFields(Tag<TerraformExtraArguments>) {
  using R = TerraformExtraArguments;
  static const Fields<R> f(Attr("arguments", &R::Arguments), Attr("required_var_files", &R::RequiredVarFiles),
                           Attr("optional_var_files", &R::OptionalVarFiles), Attr("env_vars", &R::EnvVars),
                           Label("name", &R::Name), Attr("commands", &R::Commands));
  return f;
}

// A hook's label goes to Name. `if`, `run_on_error`, `suppress_stdout`, `working_dir`, `commands`
// and `execute` are read as attributes of its body.
const Fields<Hook>& RecordFields(Tag<Hook>) {
  using R = Hook;
  static const Fields<R> f(Attr("if", &R::If), Attr("run_on_error", &R::RunOnError),
                           Attr("suppress_stdout", &R::SuppressStdout), Attr("working_dir", &R::WorkingDir),
                           Label("name", &R::Name), Attr("commands", &R::Commands), Attr("execute", &R::Execute));
  return f;
}

// An error hook's table has no `if` and no `run_on_error` entries. It adds `on_errors` to the
// attributes it shares with Hook.
const Fields<ErrorHook>& RecordFields(Tag<ErrorHook>) {
  using R = ErrorHook;
  static const Fields<R> f(Attr("suppress_stdout", &R::SuppressStdout), Attr("working_dir", &R::WorkingDir),
                           Label("name", &R::Name), Attr("commands", &R::Commands), Attr("execute", &R::Execute),
                           Attr("on_errors", &R::OnErrors));
  return f;
}

// TerraformConfig is the only table in this file that mixes attributes with four repeatable nested
// block kinds. Each BlockOf entry fills a vector member: extra arguments and the before, after and
// error hook lists. The merges in config_merge.cpp later combine those vectors by Name.
const Fields<TerraformConfig>& RecordFields(Tag<TerraformConfig>) {
  using R = TerraformConfig;
  static const Fields<R> f(Attr("source", &R::Source), Attr("include_in_copy", &R::IncludeInCopy),
                           Attr("exclude_from_copy", &R::ExcludeFromCopy),
                           Attr("copy_terraform_lock_file", &R::CopyTerraformLockFile),
                           BlockOf("extra_arguments", &R::ExtraArgs), BlockOf("before_hook", &R::BeforeHooks),
                           BlockOf("after_hook", &R::AfterHooks), BlockOf("error_hook", &R::ErrorHooks));
  return f;
}

// An include block's label goes to Name. Its body gives `path`, `expose` and `merge_strategy`.
const Fields<IncludeConfig>& RecordFields(Tag<IncludeConfig>) {
  using R = IncludeConfig;
  static const Fields<R> f(Attr("expose", &R::Expose), Attr("merge_strategy", &R::MergeStrategy),
                           Label("name", &R::Name), Attr("path", &R::Path));
  return f;
}

// The `dependencies` block has a single attribute, `paths`.
const Fields<ModuleDependencies>& RecordFields(Tag<ModuleDependencies>) {
  using R = ModuleDependencies;
  static const Fields<R> f(Attr("paths", &R::Paths));
  return f;
}

const Fields<EngineConfig>& RecordFields(Tag<EngineConfig>) {
  using R = EngineConfig;
  static const Fields<R> f(Attr("version", &R::Version), Attr("type", &R::Type), Attr("meta", &R::Meta),
                           Attr("source", &R::Source));
  return f;
}

// `default_template` is one of two attributes in this file given the hcl::Optional flag. The other
// is IgnoreBlock's `message`. Every other Attr entry is declared without a flag.
const Fields<CatalogConfig>& RecordFields(Tag<CatalogConfig>) {
  using R = CatalogConfig;
  static const Fields<R> f(Attr("no_shell", &R::NoShell), Attr("no_hooks", &R::NoHooks),
                           Attr("default_template", &R::DefaultTemplate, hcl::Optional), Attr("urls", &R::URLs));
  return f;
}

const Fields<ExcludeConfig>& RecordFields(Tag<ExcludeConfig>) {
  using R = ExcludeConfig;
  static const Fields<R> f(Attr("exclude_dependencies", &R::ExcludeDependencies), Attr("no_run", &R::NoRun),
                           Attr("actions", &R::Actions), Attr("if", &R::If));
  return f;
}

// The label is called `name` in the schema but fills the member Label, not a member called Name.
// The same holds for IgnoreBlock below.
const Fields<RetryBlock>& RecordFields(Tag<RetryBlock>) {
  using R = RetryBlock;
  static const Fields<R> f(Label("name", &R::Label), Attr("retryable_errors", &R::RetryableErrors),
                           Attr("max_attempts", &R::MaxAttempts), Attr("sleep_interval_sec", &R::SleepIntervalSec));
  return f;
}

const Fields<IgnoreBlock>& RecordFields(Tag<IgnoreBlock>) {
  using R = IgnoreBlock;
  static const Fields<R> f(Attr("signals", &R::Signals), Label("name", &R::Label),
                           Attr("message", &R::Message, hcl::Optional), Attr("ignorable_errors", &R::IgnorableErrors));
  return f;
}

// The errors block holds only nested `retry` and `ignore` blocks and has no attributes of its own.
const Fields<ErrorsConfig>& RecordFields(Tag<ErrorsConfig>) {
  using R = ErrorsConfig;
  static const Fields<R> f(BlockOf("retry", &R::Retry), BlockOf("ignore", &R::Ignore));
  return f;
}

const Fields<FeatureFlag>& RecordFields(Tag<FeatureFlag>) {
  using R = FeatureFlag;
  static const Fields<R> f(Attr("default", &R::Default), Label("name", &R::Name));
  return f;
}

// A dependency block's label goes to Name, which the by-name merges match on. `config_path` and
// the mock output settings are attributes of its body.
const Fields<Dependency>& RecordFields(Tag<Dependency>) {
  using R = Dependency;
  static const Fields<R> f(Attr("config_path", &R::ConfigPath), Attr("enabled", &R::Enabled),
                           Attr("skip_outputs", &R::SkipOutputs), Attr("mock_outputs", &R::MockOutputs),
                           Attr("mock_outputs_allowed_terraform_commands", &R::MockOutputsAllowedTerraformCommands),
                           Attr("mock_outputs_merge_with_state", &R::MockOutputsMergeWithState),
                           Attr("mock_outputs_merge_strategy_with_state", &R::MockOutputsMergeStrategyWithState),
                           Label("name", &R::Name));
  return f;
}

// This is the table for the `remote_state` block. The `backend` attribute fills BackendName and
// the `config` attribute fills BackendConfig. The `generate = { path, if_exists }` object inside
// this block is what the FieldCodec at the end of this file converts.
const Fields<ConfigFile>& RecordFields(Tag<ConfigFile>) {
  using R = ConfigFile;
  static const Fields<R> f(Attr("config", &R::BackendConfig), Attr("disable_init", &R::DisableInit),
                           Attr("disable_dependency_optimization", &R::DisableDependencyOptimization),
                           Attr("generate", &R::Generate), Attr("encryption", &R::Encryption),
                           Attr("backend", &R::BackendName));
  return f;
}

const Fields<copperwickGenerateBlock>& RecordFields(Tag<copperwickGenerateBlock>) {
  using R = copperwickGenerateBlock;
  static const Fields<R> f(Attr("if_disabled", &R::IfDisabled), Attr("comment_prefix", &R::CommentPrefix),
                           Attr("disable_signature", &R::DisableSignature), Attr("disable", &R::Disable),
                           Label("name", &R::Name), Attr("path", &R::Path), Attr("if_exists", &R::IfExists),
                           Attr("contents", &R::Contents));
  return f;
}

// The table has nothing but a Remain entry, so every attribute written in `locals` stays in the
// undecoded body.
const Fields<copperwickLocal>& RecordFields(Tag<copperwickLocal>) {
  static const Fields<copperwickLocal> f(Remain(&copperwickLocal::Remain));
  return f;
}

// Only the label is decoded here. The include body stays in Remain, to be decoded later into
// IncludeConfig.
const Fields<copperwickIncludeIgnore>& RecordFields(Tag<copperwickIncludeIgnore>) {
  using R = copperwickIncludeIgnore;
  static const Fields<R> f(Remain(&R::Remain), Label("name", &R::Name));
  return f;
}

// Two names appear twice, once as a block and once as an attribute. `remote_state` fills
// RemoteState when written as a block and RemoteStateAttr when written as an attribute. `generate`
// fills GenerateBlocks as blocks and GenerateAttrs as an attribute. `locals` and `include` use the
// Remain-only tables above, so their bodies arrive undecoded.
const Fields<copperwickConfigFile>& RecordFields(Tag<copperwickConfigFile>) {
  using R = copperwickConfigFile;
  static const Fields<R> f(
      BlockOf("catalog", &R::Catalog), BlockOf("engine", &R::Engine), BlockOf("terraform", &R::Terraform),
      Attr("terraform_binary", &R::TerraformBinary),
      Attr("terraform_version_constraint", &R::TerraformVersionConstraint),
      Attr("copperwick_version_constraint", &R::CopperwickVersionConstraint), Attr("inputs", &R::Inputs),
      BlockOf("remote_state", &R::RemoteState), Attr("remote_state", &R::RemoteStateAttr),
      BlockOf("dependencies", &R::Dependencies), Attr("download_dir", &R::DownloadDir),
      Attr("prevent_destroy", &R::PreventDestroy), Attr("iam_role", &R::IamRole),
      Attr("iam_assume_role_duration", &R::IamAssumeRoleDuration),
      Attr("iam_assume_role_session_name", &R::IamAssumeRoleSessionName),
      Attr("iam_web_identity_token", &R::IamWebIdentityToken), BlockOf("dependency", &R::CopperwickDependencies),
      BlockOf("feature", &R::FeatureFlags), BlockOf("exclude", &R::Exclude), BlockOf("errors", &R::Errors),
      Attr("generate", &R::GenerateAttrs), BlockOf("generate", &R::GenerateBlocks), BlockOf("locals", &R::Locals),
      BlockOf("include", &R::Include));
  return f;
}

// The macro defines a section table: the listed entries, then Remain(&R::Remain). A partial parse
// therefore decodes one section and leaves everything else of the body in Remain. The macro is
// undefined right after the list, so the name does not leak out of this file.
#define CW_SECTION(R, ...)                              \
  const Fields<R>& RecordFields(Tag<R>) {               \
    static const Fields<R> f(__VA_ARGS__, Remain(&R::Remain)); \
    return f;                                           \
  }
// copperwickTerraformSource nests terraformConfigSourceOnly. That reads only `source` from a
// terraform block and keeps the block's other contents in the inner record's Remain.
CW_SECTION(copperwickDependencies, BlockOf("dependencies", &copperwickDependencies::Dependencies))
CW_SECTION(CopperwickDependency, BlockOf("dependency", &CopperwickDependency::Dependencies))
CW_SECTION(copperwickTerraform, BlockOf("terraform", &copperwickTerraform::Terraform))
CW_SECTION(terraformConfigSourceOnly, Attr("source", &terraformConfigSourceOnly::Source))
CW_SECTION(copperwickTerraformSource, BlockOf("terraform", &copperwickTerraformSource::Terraform))
CW_SECTION(copperwickFlags, Attr("iam_role", &copperwickFlags::IamRole),
           Attr("iam_web_identity_token", &copperwickFlags::IamWebIdentityToken),
           Attr("prevent_destroy", &copperwickFlags::PreventDestroy))
CW_SECTION(copperwickVersionConstraints,
           Attr("copperwick_version_constraint", &copperwickVersionConstraints::CopperwickVersionConstraint),
           Attr("terraform_version_constraint", &copperwickVersionConstraints::TerraformVersionConstraint),
           Attr("terraform_binary", &copperwickVersionConstraints::TerraformBinary))
CW_SECTION(copperwickRemoteState, BlockOf("remote_state", &copperwickRemoteState::RemoteState))
CW_SECTION(copperwickFeatureFlags, BlockOf("feature", &copperwickFeatureFlags::FeatureFlags))
CW_SECTION(copperwickEngine, BlockOf("engine", &copperwickEngine::Engine))
CW_SECTION(copperwickExclude, BlockOf("exclude", &copperwickExclude::Exclude))
CW_SECTION(copperwickErrors, BlockOf("errors", &copperwickErrors::Errors))
CW_SECTION(copperwickIncludeMultiple, BlockOf("include", &copperwickIncludeMultiple::Include))
#undef CW_SECTION

}  // namespace cw::config

namespace cw::hcl {

// The implied type is an object with two string attributes, `if_exists` and `path`. It is built
// once and returned by value.
Type FieldCodec<config::ConfigFileGenerate>::Implied() {
  static const Type type = Type::Object({{"if_exists", Type::String()}, {"path", Type::String()}});
  return type;
}

// Both keys are looked up before any conversion, so a missing key fails without touching `out`.
// The conversions then run in order, Path first. `&&` stops at the first failure, which leaves
// IfExists unfilled and `err` holding the path error.
bool FieldCodec<config::ConfigFileGenerate>::Fill(const Value& v, config::ConfigFileGenerate& out, std::string& err) {
  const Value* path = v.Find("path");
  const Value* ifExists = v.Find("if_exists");
  // The comma expression stores the message in `err` and then yields false. For example, `{ path =
  // "backend.tf" }` has no if_exists, so it fails here and `out` is left as it was.
  if (!path || !ifExists) return err = "attributes \"if_exists\" and \"path\" are required", false;
  return internal::FillString(*path, out.Path, err) && internal::FillString(*ifExists, out.IfExists, err);
}

}  // namespace cw::hcl
