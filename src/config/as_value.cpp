// Converting an evaluated configuration into its value form, record by record.
#include "config/as_value.h"

#include <map>

namespace cw::config {

namespace {

using hcl::Type;
using hcl::Value;
using Attrs = std::vector<hcl::ValueEntry>;

// Wraps one string as a string value; the helpers below build on it.
Value text(const std::string& s) { return Value::StringVal(s); }
// An absent optional becomes a null that still carries its type, so a record's object type does
// not depend on which optional fields are set; listOf and mapOf compare element types exactly, and
// an untyped null here would make two otherwise alike hooks fail that check.
Value optText(const std::optional<std::string>& s) { return s ? text(*s) : Value::Null(Type::String()); }
Value optBool(const std::optional<bool>& b) { return b ? Value::BoolVal(*b) : Value::Null(Type::Bool()); }
// A present value is passed through with its own type; only the absent case falls back to a null
// of the dynamic type.
Value optValue(const std::optional<Value>& v) { return v ? *v : Value::Null(Type::Dynamic()); }

Value texts(const std::vector<std::string>& list) {
  // An empty list cannot take its element type from its elements, so the string element type is
  // given explicitly.
  if (list.empty()) return Value::ListValEmpty(Type::String());
  std::vector<Value> elements;
  elements.reserve(list.size());
  for (const auto& s : list) elements.push_back(text(s));
  return Value::ListVal(std::move(elements));
}
// Absent and empty stay distinct: absent gives a null list of strings, while a present empty
// vector gives an empty list through texts.
Value optTexts(const OptionalStrings& list) { return list ? texts(*list) : Value::Null(Type::List(Type::String())); }

// Three cases: absent gives a null map of strings, empty gives an empty string map, and anything
// else gives a map whose entries follow the std::map key order.
Value optTextMap(const std::optional<std::map<std::string, std::string>>& m) {
  if (!m) return Value::Null(Type::Map(Type::String()));
  if (m->empty()) return Value::MapValEmpty(Type::String());
  std::vector<hcl::ValueEntry> entries;
  for (const auto& [k, v] : *m) entries.emplace_back(k, text(v));
  return Value::MapVal(std::move(entries));
}

// Builds the mismatch message from the first element's type and the type of the first element that
// differs from it.
Error inconsistent(const char* kind, const Type& a, const Type& b) {
  return Error::New(std::string("inconsistent ") + kind + " element types (" + a.FriendlyName() + " then " +
                    b.FriendlyName() + ")");
}

// A list of values that must share one type; empty gives an empty list of `element`.
std::pair<Value, Error> listOf(std::vector<Value> elements, const Type& element) {
  // Every element is compared with the first, and the first mismatch ends the check with an empty
  // Value and the error. A typed null such as Null(kRetryType) has the same type as a filled
  // record, so null entries pass.
  if (elements.empty()) return {Value::ListValEmpty(element), {}};
  for (const Value& e : elements) {
    if (e.type() != elements.front().type()) return {Value(), inconsistent("list", elements.front().type(), e.type())};
  }
  return {Value::ListVal(std::move(elements)), {}};
}

// A map whose values must share one type; empty gives an empty map of `element`.
std::pair<Value, Error> mapOf(std::vector<hcl::ValueEntry> entries, const Type& element) {
  // Same check as listOf, applied to each entry's value, with the first entry's value type as the
  // reference.
  if (entries.empty()) return {Value::MapValEmpty(element), {}};
  for (const auto& [k, v] : entries) {
    if (v.type() != entries.front().second.type()) {
      return {Value(), inconsistent("map", entries.front().second.type(), v.type())};
    }
  }
  return {Value::MapVal(std::move(entries)), {}};
}

// ---- Record conversions -------------------------------------------------

Value extraArgumentsValue(const TerraformExtraArguments& a) {
  // Name and commands are always set, and the optional fields become typed nulls, so every
  // extra_arguments record yields the same object type and byName's type check passes.
  return Value::ObjectVal({{"arguments", optTexts(a.Arguments)},
                           {"required_var_files", optTexts(a.RequiredVarFiles)},
                           {"optional_var_files", optTexts(a.OptionalVarFiles)},
                           {"env_vars", optTextMap(a.EnvVars)},
                           {"name", text(a.Name)},
                           {"commands", texts(a.Commands)}});
}

// The three flags and the working directory may be absent and become typed nulls; name, commands
// and execute are always present.
Value hookValue(const Hook& h) {
  return Value::ObjectVal({{"if", optBool(h.If)},
                           {"run_on_error", optBool(h.RunOnError)},
                           {"suppress_stdout", optBool(h.SuppressStdout)},
                           {"working_dir", optText(h.WorkingDir)},
                           {"name", text(h.Name)},
                           {"commands", texts(h.Commands)},
                           {"execute", texts(h.Execute)}});
}

// Same shape as hookValue but without if and run_on_error, and with on_errors added.
Value errorHookValue(const ErrorHook& h) {
  return Value::ObjectVal({{"suppress_stdout", optBool(h.SuppressStdout)},
                           {"working_dir", optText(h.WorkingDir)},
                           {"name", text(h.Name)},
                           {"commands", texts(h.Commands)},
                           {"execute", texts(h.Execute)},
                           {"on_errors", texts(h.OnErrors)}});
}

// The Label field is exposed under the attribute name "name". A default-constructed RetryBlock
// still yields this same shape, which errorsConfigAsCty uses to derive the type of a retry
// element.
Value retryValue(const RetryBlock& r) {
  return Value::ObjectVal({{"name", text(r.Label)},
                           {"retryable_errors", texts(r.RetryableErrors)},
                           {"max_attempts", Value::NumberIntVal(r.MaxAttempts)},
                           {"sleep_interval_sec", Value::NumberIntVal(r.SleepIntervalSec)}});
}

// Unlike the other record conversions this one can fail, because the signal values are checked
// through mapOf and must all share one type.
std::pair<Value, Error> ignoreValue(const IgnoreBlock& b) {
  // Starts as a null map of dynamic values, so a block without signals still has the attribute.
  Value signals = Value::Null(Type::Map(Type::Dynamic()));
  if (b.Signals) {
    // Copies the signal entries into value entries; mapOf gets the dynamic type only for the empty
    // case and otherwise takes the type from the entries.
    std::vector<hcl::ValueEntry> entries(b.Signals->begin(), b.Signals->end());
    auto [m, err] = mapOf(std::move(entries), Type::Dynamic());
    // A type mismatch among the signals aborts the whole block with the mapOf error.
    if (err) return {Value(), err};
    signals = std::move(m);
  }
  return {Value::ObjectVal({{"signals", std::move(signals)},
                            {"name", text(b.Label)},
                            {"message", text(b.Message)},
                            {"ignorable_errors", texts(b.IgnorableErrors)}}),
          {}};
}

// Every field but hcl_fmt is written unconditionally, so any two generate records give identical
// object types.
Value generateValue(const GenerateConfig& g) {
  return Value::ObjectVal({{"hcl_fmt", optBool(g.HclFmt)},
                           {"path", text(g.Path)},
                           {"if_exists", text(g.IfExistsStr)},
                           {"if_disabled", text(g.IfDisabledStr)},
                           {"comment_prefix", text(g.CommentPrefix)},
                           {"contents", text(g.Contents)},
                           {"disable_signature", Value::BoolVal(g.DisableSignature)},
                           {"disable", Value::BoolVal(g.Disable)}});
}

Value dependencyValue(const Dependency& d) {
  // ConfigPath is already a value and is passed through unchanged; SkipOutputs is exposed as
  // "skip" and RenderedOutputs as "outputs".
  return Value::ObjectVal({{"config_path", d.ConfigPath},
                           {"enabled", optBool(d.Enabled)},
                           {"skip", optBool(d.SkipOutputs)},
                           {"mock_outputs", optValue(d.MockOutputs)},
                           {"mock_outputs_allowed_terraform_commands", optTexts(d.MockOutputsAllowedTerraformCommands)},
                           {"mock_outputs_merge_with_state", optBool(d.MockOutputsMergeWithState)},
                           {"mock_outputs_merge_strategy_with_state", optText(d.MockOutputsMergeStrategyWithState)},
                           {"outputs", optValue(d.RenderedOutputs)},
                           {"inputs", optValue(d.Inputs)},
                           {"name", text(d.Name)}});
}

Value featureFlagValue(const FeatureFlag& f) {
  // The default is a dynamic value, so a flag without one gets a null of the dynamic type.
  return Value::ObjectVal({{"default", optValue(f.Default)}, {"name", text(f.Name)}});
}

// Built once, this is the object type used for the null returned when there is no dependencies
// record, so the attribute is present with a stable type either way.
Value moduleDependenciesValue(const ModuleDependencies* deps) {
  static const Type kType = Type::Object({{"paths", Type::List(Type::String())}});
  if (deps == nullptr) return Value::Null(kType);
  return Value::ObjectVal({{"paths", texts(deps->Paths)}});
}

// A map keyed by each element's name, in list order (a later name wins).
template <class T, class F>
std::pair<Value, Error> byName(const std::vector<T>& list, F toValue) {
  // Entries keep list order, and the element type is taken from a default-constructed record,
  // which matters only for an empty list; T must therefore be default-constructible.
  std::vector<hcl::ValueEntry> entries;
  entries.reserve(list.size());
  for (const T& item : list) entries.emplace_back(item.Name, toValue(item));
  return mapOf(std::move(entries), toValue(T{}).type());
}

}  // namespace

// Copies the map into a plain value and lets FromPlain build the result; no error is produced on
// either path.
std::pair<hcl::Value, Error> convertToCtyWithJSON(const std::optional<PlainMap>& data) {
  if (!data) return {Value::Null(Type::Dynamic()), {}};
  hcl::PlainValue plain;
  plain.data = *data;
  return {hcl::FromPlain(plain), {}};
}

// Of the catalog record, only its URLs are exposed here.
std::pair<std::optional<hcl::Value>, Error> catalogConfigAsCty(const CatalogConfig* catalog) {
  if (catalog == nullptr) return {std::nullopt, {}};
  return {Value::ObjectVal({{"urls", texts(catalog->URLs)}}), {}};
}

std::pair<std::optional<hcl::Value>, Error> engineConfigAsCty(const EngineConfig* engine) {
  if (engine == nullptr) return {std::nullopt, {}};
  // A missing version or type becomes an empty string rather than a null, while missing meta
  // becomes a null of the dynamic type.
  return {Value::ObjectVal({{"meta", optValue(engine->Meta)},
                            {"source", text(engine->Source)},
                            {"version", text(engine->Version.value_or(""))},
                            {"type", text(engine->Type.value_or(""))}}),
          {}};
}

std::pair<std::optional<hcl::Value>, Error> excludeConfigAsCty(const ExcludeConfig* exclude) {
  if (exclude == nullptr) return {std::nullopt, {}};
  // An unset ExcludeDependencies is reported as false.
  return {Value::ObjectVal({{"actions", texts(exclude->Actions)},
                            {"if", Value::BoolVal(exclude->If)},
                            {"exclude_dependencies", Value::BoolVal(exclude->ExcludeDependencies.value_or(false))}}),
          {}};
}

std::pair<std::optional<hcl::Value>, Error> errorsConfigAsCty(const ErrorsConfig* errors) {
  if (errors == nullptr) return {std::nullopt, {}};
  // Both element types are computed once. kRetryType comes from a default RetryBlock; kIgnoreType
  // is built by hand with the shape ignoreValue produces when signals are absent.
  static const Type kRetryType = retryValue(RetryBlock{}).type();
  static const Type kIgnoreType = Value::ObjectVal({{"signals", Value::Null(Type::Map(Type::Dynamic()))},
                                                    {"name", text("")},
                                                    {"message", text("")},
                                                    {"ignorable_errors", texts({})}})
                                      .type();
  Attrs attrs;
  // A kind without blocks is a null list.
  Value retry = Value::Null(Type::List(kRetryType));
  if (!errors->Retry.empty()) {
    std::vector<Value> items;
    // A null retry pointer becomes a null of kRetryType, keeping its slot in the list without
    // breaking listOf's type check.
    for (const auto& r : errors->Retry) items.push_back(r ? retryValue(*r) : Value::Null(kRetryType));
    auto [list, err] = listOf(std::move(items), kRetryType);
    // Any conversion error discards the whole errors record; nothing partial is returned.
    if (err) return {std::nullopt, err};
    retry = std::move(list);
  }
  attrs.emplace_back("retry", std::move(retry));
  Value ignore = Value::Null(Type::List(kIgnoreType));
  if (!errors->Ignore.empty()) {
    std::vector<Value> items;
    for (const auto& b : errors->Ignore) {
      // A null ignore pointer is handled like a null retry pointer, keeping its position as a
      // typed null.
      if (!b) {
        items.push_back(Value::Null(kIgnoreType));
        continue;
      }
      auto [v, err] = ignoreValue(*b);
      if (err) return {std::nullopt, err};
      items.push_back(std::move(v));
    }
    auto [list, err] = listOf(std::move(items), kIgnoreType);
    if (err) return {std::nullopt, err};
    ignore = std::move(list);
  }
  attrs.emplace_back("ignore", std::move(ignore));
  // The object always carries both retry and ignore, each either a list or a typed null list.
  return {Value::ObjectVal(std::move(attrs)), {}};
}

std::pair<std::optional<hcl::Value>, Error> terraformConfigAsCty(const TerraformConfig* tf) {
  if (tf == nullptr) return {std::nullopt, {}};
  // All four map conversions run before any error is inspected.
  auto [extra, e1] = byName(tf->ExtraArgs, extraArgumentsValue);
  auto [before, e2] = byName(tf->BeforeHooks, hookValue);
  auto [after, e3] = byName(tf->AfterHooks, hookValue);
  auto [onError, e4] = byName(tf->ErrorHooks, errorHookValue);
  // Errors are checked in the fixed order extra_arguments, before_hook, after_hook, error_hook,
  // and the first one found is returned.
  for (const Error* e : {&e1, &e2, &e3, &e4}) {
    if (*e) return {std::nullopt, *e};
  }
  return {Value::ObjectVal({{"source", optText(tf->Source)},
                            {"include_in_copy", optTexts(tf->IncludeInCopy)},
                            {"exclude_from_copy", optTexts(tf->ExcludeFromCopy)},
                            {"copy_terraform_lock_file", optBool(tf->CopyTerraformLockFile)},
                            {"extra_arguments", std::move(extra)},
                            {"before_hook", std::move(before)},
                            {"after_hook", std::move(after)},
                            {"error_hook", std::move(onError)}}),
          {}};
}

std::pair<std::optional<hcl::Value>, Error> RemoteStateAsCty(const RemoteState* remoteState) {
  // A remote state with no evaluated settings is treated like a missing one and leaves the
  // attribute out.
  if (remoteState == nullptr || !remoteState->config) return {std::nullopt, {}};
  const Config& c = *remoteState->config;
  static const Type kGenerateType = Type::Object({{"path", Type::String()}, {"if_exists", Type::String()}});
  // Only the path and if_exists of the generate settings are exposed; without generate settings
  // this is a null of that two-field object type.
  Value generate = c.Generate ? Value::ObjectVal({{"path", text(c.Generate->Path)}, {"if_exists", text(c.Generate->IfExists)}})
                              : Value::Null(kGenerateType);
  // Backend config and encryption are converted independently, and each absent map becomes a null
  // of the dynamic type.
  auto [config, e1] = convertToCtyWithJSON(c.BackendConfig);
  if (e1) return {std::nullopt, e1};
  auto [encryption, e2] = convertToCtyWithJSON(c.Encryption);
  if (e2) return {std::nullopt, e2};
  return {Value::ObjectVal({{"backend", text(c.BackendName)},
                            {"disable_init", Value::BoolVal(c.DisableInit)},
                            {"disable_dependency_optimization", Value::BoolVal(c.DisableDependencyOptimization)},
                            {"generate", std::move(generate)},
                            {"config", std::move(config)},
                            {"encryption", std::move(encryption)}}),
          {}};
}

std::pair<hcl::Value, Error> dependencyBlocksAsCty(const Dependencies& dependencies) {
  Attrs attrs;
  attrs.reserve(dependencies.size());
  // Entries keep list order, and the object is built without any type check, so this conversion
  // never fails.
  for (const Dependency& d : dependencies) attrs.emplace_back(d.Name, dependencyValue(d));
  return {Value::ObjectVal(std::move(attrs)), {}};
}

std::pair<hcl::Value, Error> featureFlagsBlocksAsCty(const FeatureFlags& flags) {
  Attrs attrs;
  attrs.reserve(flags.size());
  for (const auto& f : flags) {
    // Null flag pointers are skipped and contribute no attribute.
    if (f) attrs.emplace_back(f->Name, featureFlagValue(*f));
  }
  return {Value::ObjectVal(std::move(attrs)), {}};
}

std::pair<hcl::Value, Error> CopperwickConfigAsCty(const CopperwickConfig& cfg) {
  Attrs attrs;
  // The seven string settings are always present, even when they are empty strings.
  attrs.emplace_back("terraform_binary", text(cfg.TerraformBinary));
  attrs.emplace_back("terraform_version_constraint", text(cfg.TerraformVersionConstraint));
  attrs.emplace_back("copperwick_version_constraint", text(cfg.CopperwickVersionConstraint));
  attrs.emplace_back("download_dir", text(cfg.DownloadDir));
  attrs.emplace_back("iam_role", text(cfg.IamRole));
  attrs.emplace_back("iam_assume_role_session_name", text(cfg.IamAssumeRoleSessionName));
  attrs.emplace_back("iam_web_identity_token", text(cfg.IamWebIdentityToken));

  // All six sub-record conversions run eagerly before any result is examined.
  const std::pair<const char*, std::pair<std::optional<Value>, Error>> blocks[] = {
      {"catalog", catalogConfigAsCty(cfg.Catalog.get())},
      {"engine", engineConfigAsCty(cfg.Engine.get())},
      {"exclude", excludeConfigAsCty(cfg.Exclude.get())},
      {"errors", errorsConfigAsCty(cfg.Errors.get())},
      {"terraform", terraformConfigAsCty(cfg.Terraform.get())},
      {"remote_state", RemoteStateAsCty(cfg.RemoteState.get())},
  };
  // Results are checked in array order, so the first failing sub-record stops the conversion; a
  // nullopt result simply leaves that attribute out.
  for (const auto& [name, result] : blocks) {
    if (result.second) return {Value(), result.second};
    if (result.first) attrs.emplace_back(name, *result.first);
  }

  // Always present: a missing dependencies record becomes a typed null object, not an omitted
  // attribute.
  attrs.emplace_back("dependencies", moduleDependenciesValue(cfg.Dependencies.get()));
  // prevent_destroy is one of the few top-level attributes omitted when unset.
  if (cfg.PreventDestroy) attrs.emplace_back("prevent_destroy", Value::BoolVal(*cfg.PreventDestroy));

  auto [dependency, depErr] = dependencyBlocksAsCty(cfg.CopperwickDependencies);
  if (depErr) return {Value(), depErr};
  attrs.emplace_back("dependency", std::move(dependency));

  std::vector<hcl::ValueEntry> generate;
  // generateValue always produces the same object type, so this mapOf check cannot fail; an empty
  // map gets the type of a default GenerateConfig.
  for (const auto& [name, g] : cfg.GenerateConfigs) generate.emplace_back(name, generateValue(g));
  auto [generateMap, genErr] = mapOf(std::move(generate), generateValue(GenerateConfig{}).type());
  if (genErr) return {Value(), genErr};
  attrs.emplace_back("generate", std::move(generateMap));

  // An unset duration becomes a null of the number type, so the attribute is always present.
  attrs.emplace_back("iam_assume_role_duration", cfg.IamAssumeRoleDuration
                                                     ? Value::NumberIntVal(*cfg.IamAssumeRoleDuration)
                                                     : Value::Null(Type::Number()));
  // A configuration without inputs has no inputs map at all.
  auto [inputs, inErr] = convertToCtyWithJSON(cfg.Inputs.empty() ? std::nullopt : std::optional<PlainMap>(cfg.Inputs));
  if (inErr) return {Value(), inErr};
  attrs.emplace_back("inputs", std::move(inputs));
  // Absent locals give a null of the dynamic type; present locals, even an empty map, become an
  // object.
  auto [locals, locErr] = convertToCtyWithJSON(cfg.Locals);
  if (locErr) return {Value(), locErr};
  attrs.emplace_back("locals", std::move(locals));

  auto [feature, featErr] = featureFlagsBlocksAsCty(cfg.FeatureFlags);
  if (featErr) return {Value(), featErr};
  attrs.emplace_back("feature", std::move(feature));
  return {Value::ObjectVal(std::move(attrs)), {}};
}

}  // namespace cw::config
