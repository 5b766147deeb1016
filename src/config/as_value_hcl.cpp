// Rendering a configuration, or one attribute of its value form, as HCL text with the HCL writer.
#include "config/as_value.h"

#include "hcl/write/file.h"
#include "hcl/write/format.h"

namespace cw::config {

namespace {

using hcl::Type;
using hcl::Value;
using hcl::write::Body;

// Collects the first failure of a run of attribute writes.
class BodyWriter {
 public:
  // Once a write has failed, later calls return immediately, so only the first failure is kept and
  // callers may issue a whole run of writes before checking once.
  void Set(Body& body, std::string_view name, const Value& v) {
    if (err_) return;
    auto r = body.SetAttributeValue(name, v);
    if (!r) err_ = Error::New("cannot write attribute " + std::string(name) + ": " + r.error());
  }
  const Error& err() const { return err_; }

 private:
  // Holds no error until the first failed write.
  Error err_;
};

Value text(const std::string& s) { return Value::StringVal(s); }
Value texts(const std::vector<std::string>& list) {
  if (list.empty()) return Value::ListValEmpty(Type::String());
  std::vector<Value> out;
  for (const auto& s : list) out.push_back(text(s));
  return Value::ListVal(std::move(out));
}
// Used for env_vars. An empty map gets an explicit string element type; otherwise entries follow
// the std::map key order.
Value textMap(const std::map<std::string, std::string>& m) {
  if (m.empty()) return Value::MapValEmpty(Type::String());
  std::vector<hcl::ValueEntry> entries;
  for (const auto& [k, v] : m) entries.emplace_back(k, text(v));
  return Value::MapVal(std::move(entries));
}

// Writes source, then one labelled block per extra argument, before hook, after hook and error
// hook, in that order. Commands and execute lists are always written, even when empty; optional
// fields are written only when set.
void writeTerraform(BodyWriter& w, Body& root, const TerraformConfig& tf) {
  Body& body = root.AppendNewBlock("terraform", {}).GetBody();
  if (tf.Source) w.Set(body, "source", text(*tf.Source));
  for (const auto& a : tf.ExtraArgs) {
    Body& b = body.AppendNewBlock("extra_arguments", {a.Name}).GetBody();
    w.Set(b, "commands", texts(a.Commands));
    if (a.Arguments) w.Set(b, "arguments", texts(*a.Arguments));
    if (a.RequiredVarFiles) w.Set(b, "required_var_files", texts(*a.RequiredVarFiles));
    if (a.OptionalVarFiles) w.Set(b, "optional_var_files", texts(*a.OptionalVarFiles));
    if (a.EnvVars) w.Set(b, "env_vars", textMap(*a.EnvVars));
  }
  // Captures body and w by reference, so each hook block is appended to the terraform block;
  // before and after hooks share the Hook type and therefore this writer.
  auto hooks = [&](const char* kind, const std::vector<Hook>& list) {
    for (const auto& h : list) {
      Body& b = body.AppendNewBlock(kind, {h.Name}).GetBody();
      if (h.If) w.Set(b, "if", Value::BoolVal(*h.If));
      if (h.RunOnError) w.Set(b, "run_on_error", Value::BoolVal(*h.RunOnError));
      w.Set(b, "commands", texts(h.Commands));
      w.Set(b, "execute", texts(h.Execute));
      if (h.WorkingDir) w.Set(b, "working_dir", text(*h.WorkingDir));
    }
  };
  hooks("before_hook", tf.BeforeHooks);
  hooks("after_hook", tf.AfterHooks);
  for (const auto& h : tf.ErrorHooks) {
    Body& b = body.AppendNewBlock("error_hook", {h.Name}).GetBody();
    w.Set(b, "commands", texts(h.Commands));
    w.Set(b, "execute", texts(h.Execute));
    w.Set(b, "on_errors", texts(h.OnErrors));
    if (h.WorkingDir) w.Set(b, "working_dir", text(*h.WorkingDir));
  }
}

// The config attribute comes from the value form's already converted remote_state config, not from
// the raw record, and is written only when that value is present and not null. The two flags are
// written only when true.
void writeRemoteState(BodyWriter& w, Body& root, const Config& c, const Value* configValue) {
  Body& body = root.AppendNewBlock("remote_state", {}).GetBody();
  w.Set(body, "backend", text(c.BackendName));
  if (c.DisableInit) w.Set(body, "disable_init", Value::True());
  if (c.DisableDependencyOptimization) w.Set(body, "disable_dependency_optimization", Value::True());
  if (configValue != nullptr && !configValue->IsNull()) w.Set(body, "config", *configValue);
}

void writeDependency(BodyWriter& w, Body& root, const Dependency& d) {
  Body& body = root.AppendNewBlock("dependency", {d.Name}).GetBody();
  // config_path is written as its stored value, whatever type that value has.
  w.Set(body, "config_path", d.ConfigPath);
  if (d.Enabled) w.Set(body, "enabled", Value::BoolVal(*d.Enabled));
  if (d.SkipOutputs) w.Set(body, "skip_outputs", Value::BoolVal(*d.SkipOutputs));
  if (d.MockOutputs) w.Set(body, "mock_outputs", *d.MockOutputs);
  if (d.MockOutputsAllowedTerraformCommands) {
    w.Set(body, "mock_outputs_allowed_terraform_commands", texts(*d.MockOutputsAllowedTerraformCommands));
  }
  if (d.MockOutputsMergeStrategyWithState) {
    w.Set(body, "mock_outputs_merge_strategy_with_state", text(*d.MockOutputsMergeStrategyWithState));
  }
}

void writeGenerate(BodyWriter& w, Body& root, const std::string& name, const GenerateConfig& g) {
  Body& body = root.AppendNewBlock("generate", {name}).GetBody();
  w.Set(body, "path", text(g.Path));
  w.Set(body, "if_exists", text(g.IfExistsStr));
  w.Set(body, "if_disabled", text(g.IfDisabledStr));
  w.Set(body, "contents", text(g.Contents));
  // A comment prefix of "# " is left out; any other prefix is written.
  if (g.CommentPrefix != "# ") w.Set(body, "comment_prefix", text(g.CommentPrefix));
  if (g.DisableSignature) w.Set(body, "disable_signature", Value::True());
  if (g.Disable) w.Set(body, "disable", Value::True());
}

// Null entries are skipped. Retry counts are written only when positive, and empty lists or
// messages are left out.
void writeErrors(BodyWriter& w, Body& root, const ErrorsConfig& errors) {
  Body& body = root.AppendNewBlock("errors", {}).GetBody();
  for (const auto& r : errors.Retry) {
    if (!r) continue;
    Body& b = body.AppendNewBlock("retry", {r->Label}).GetBody();
    if (r->MaxAttempts > 0) w.Set(b, "max_attempts", Value::NumberIntVal(r->MaxAttempts));
    if (r->SleepIntervalSec > 0) w.Set(b, "sleep_interval_sec", Value::NumberIntVal(r->SleepIntervalSec));
    if (!r->RetryableErrors.empty()) w.Set(b, "retryable_errors", texts(r->RetryableErrors));
  }
  for (const auto& i : errors.Ignore) {
    if (!i) continue;
    Body& b = body.AppendNewBlock("ignore", {i->Label}).GetBody();
    if (!i->IgnorableErrors.empty()) w.Set(b, "ignorable_errors", texts(i->IgnorableErrors));
    if (!i->Message.empty()) w.Set(b, "message", text(i->Message));
    if (i->Signals) {
      std::vector<hcl::ValueEntry> signals(i->Signals->begin(), i->Signals->end());
      // Signals are written as an object built from the raw entries rather than through mapOf, so
      // differing value types are not checked here.
      w.Set(b, "signals", Value::ObjectVal(std::move(signals)));
    }
  }
}

// The attribute `name` of an object value; nullptr when it has none.
const Value* attribute(const Value& object, std::string_view name) {
  // Null, unknown and non-object values have no attributes; in any of those cases the result is
  // nullptr.
  if (object.IsNull() || !object.IsKnown() || !object.type().IsObject()) return nullptr;
  return object.Find(name);
}

}  // namespace

std::pair<int64_t, Error> WriteTo(const CopperwickConfig& cfg, const ByteWriter& writer) {
  // The value form is built first, and a failure there returns before any text exists or the
  // writer is called.
  auto [form, formErr] = CopperwickConfigAsCty(cfg);
  if (formErr) return {0, formErr};
  hcl::write::File file = hcl::write::NewEmptyFile();
  Body& root = file.GetBody();
  BodyWriter w;

  // A locals block is written whenever the record has locals, even if empty or if the form yields
  // nothing, which gives an empty block.
  if (cfg.Locals) {
    Body& locals = root.AppendNewBlock("locals", {}).GetBody();
    if (const Value* values = attribute(form, "locals"); values && !values->IsNull()) {
      for (const auto& [name, v] : values->Entries()) w.Set(locals, name, v);
    }
  }
  if (cfg.Terraform) writeTerraform(w, root, *cfg.Terraform);
  // Matches RemoteStateAsCty: the block exists only when the remote state has evaluated settings.
  if (cfg.RemoteState && cfg.RemoteState->config) {
    const Value* rs = attribute(form, "remote_state");
    writeRemoteState(w, root, *cfg.RemoteState->config, rs ? attribute(*rs, "config") : nullptr);
  }
  // An empty paths list writes no dependencies block.
  if (cfg.Dependencies && !cfg.Dependencies->Paths.empty()) {
    w.Set(root.AppendNewBlock("dependencies", {}).GetBody(), "paths", texts(cfg.Dependencies->Paths));
  }
  for (const auto& d : cfg.CopperwickDependencies) writeDependency(w, root, d);
  for (const auto& [name, g] : cfg.GenerateConfigs) writeGenerate(w, root, name, g);
  for (const auto& f : cfg.FeatureFlags) {
    if (!f) continue;
    Body& body = root.AppendNewBlock("feature", {f->Name}).GetBody();
    if (f->Default) w.Set(body, "default", *f->Default);
  }
  if (cfg.Engine) {
    Body& body = root.AppendNewBlock("engine", {}).GetBody();
    if (!cfg.Engine->Source.empty()) w.Set(body, "source", text(cfg.Engine->Source));
    if (cfg.Engine->Version) w.Set(body, "version", text(*cfg.Engine->Version));
    if (cfg.Engine->Type) w.Set(body, "type", text(*cfg.Engine->Type));
    if (cfg.Engine->Meta) w.Set(body, "meta", *cfg.Engine->Meta);
  }
  if (cfg.Exclude) {
    Body& body = root.AppendNewBlock("exclude", {}).GetBody();
    if (cfg.Exclude->ExcludeDependencies) w.Set(body, "exclude_dependencies", Value::BoolVal(*cfg.Exclude->ExcludeDependencies));
    w.Set(body, "actions", texts(cfg.Exclude->Actions));
    if (cfg.Exclude->NoRun) w.Set(body, "no_run", Value::BoolVal(*cfg.Exclude->NoRun));
    w.Set(body, "if", Value::BoolVal(cfg.Exclude->If));
  }
  if (cfg.Errors) writeErrors(w, root, *cfg.Errors);
  if (cfg.Catalog) {
    Body& body = root.AppendNewBlock("catalog", {}).GetBody();
    if (!cfg.Catalog->DefaultTemplate.empty()) w.Set(body, "default_template", text(cfg.Catalog->DefaultTemplate));
    if (!cfg.Catalog->URLs.empty()) w.Set(body, "urls", texts(cfg.Catalog->URLs));
    if (cfg.Catalog->NoShell) w.Set(body, "no_shell", Value::BoolVal(*cfg.Catalog->NoShell));
    if (cfg.Catalog->NoHooks) w.Set(body, "no_hooks", Value::BoolVal(*cfg.Catalog->NoHooks));
  }

  // Pointers into cfg avoid copying the strings; each one is written only when non-empty.
  const std::pair<const char*, const std::string*> texts_[] = {
      {"terraform_binary", &cfg.TerraformBinary},
      {"terraform_version_constraint", &cfg.TerraformVersionConstraint},
      {"copperwick_version_constraint", &cfg.CopperwickVersionConstraint},
      {"download_dir", &cfg.DownloadDir},
  };
  for (const auto& [name, value] : texts_) {
    if (!value->empty()) w.Set(root, name, text(*value));
  }
  if (cfg.PreventDestroy) w.Set(root, "prevent_destroy", Value::BoolVal(*cfg.PreventDestroy));
  if (!cfg.IamRole.empty()) w.Set(root, "iam_role", text(cfg.IamRole));
  if (cfg.IamAssumeRoleDuration) w.Set(root, "iam_assume_role_duration", Value::NumberIntVal(*cfg.IamAssumeRoleDuration));
  if (!cfg.IamAssumeRoleSessionName.empty()) {
    w.Set(root, "iam_assume_role_session_name", text(cfg.IamAssumeRoleSessionName));
  }
  // Inputs are read from the value form, which holds null for empty inputs, so the raw map's
  // emptiness decides whether the attribute is written.
  if (!cfg.Inputs.empty()) {
    if (const Value* inputs = attribute(form, "inputs")) w.Set(root, "inputs", *inputs);
  }
  // The first failed attribute write stops the run here, before the writer sees any bytes.
  if (w.err()) return {0, w.err()};

  // Written files get the canonical layout, `=` aligned across attributes.
  const std::string bytes = hcl::write::Format(file.Bytes());
  // When the writer fails, zero is reported together with its error.
  if (Error err = writer(bytes)) return {0, err};
  return {static_cast<int64_t>(bytes.size()), {}};
}

// Builds a file with this single attribute and formats it, so the layout matches that of WriteTo.
std::pair<std::string, Error> RenderAttributeHCL(std::string_view name, const hcl::Value& value) {
  hcl::write::File file = hcl::write::NewEmptyFile();
  auto r = file.GetBody().SetAttributeValue(name, value);
  if (!r) return {"", Error::New("cannot render " + std::string(name) + ": " + r.error())};
  std::string out = hcl::write::Format(file.Bytes());
  const char* blanks = " \t\r\n\v\f";
  const size_t first = out.find_first_not_of(blanks);
  // Output made only of white space gives an empty string and no error.
  if (first == std::string::npos) return {"", {}};
  const size_t last = out.find_last_not_of(blanks);
  // The length runs from the first to the last non-blank character inclusive; for example, first 2
  // and last 9 give 8 characters.
  return {out.substr(first, last - first + 1), {}};
}

}  // namespace cw::config
