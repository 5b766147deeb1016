// Methods and text forms of the configuration records.
#include "config/model.h"

#include <algorithm>

#include "config/errors.h"
#include "platform/file_status.h"
#include "support/goformat.h"

namespace cw::config {
namespace {

// Static empty lists that the hook getters return by reference when the terraform block is absent,
// so the reference outlives every call.
const std::vector<Hook> kNoHooks;
const std::vector<ErrorHook> kNoErrorHooks;

// Keeps each text at the position of its last occurrence.
std::vector<std::string> lastOccurrences(const std::vector<std::string>& items) {
  std::vector<std::string> out;
  for (size_t i = 0; i < items.size(); ++i) {
    // A text is kept only if no later element equals it, so ["a","b","a"] gives ["b","a"]; the
    // scan is quadratic in the list length.
    bool later = std::find(items.begin() + static_cast<std::ptrdiff_t>(i) + 1, items.end(), items[i]) != items.end();
    if (!later) out.push_back(items[i]);
  }
  return out;
}

// Absent optional texts and flags print "<nil>", while an absent list prints "[]", the same as an
// empty one.
std::string optionalText(const std::optional<std::string>& s) { return s ? *s : "<nil>"; }
std::string optionalList(const OptionalStrings& l) { return l ? Sprintf("%v", {*l}) : "[]"; }
std::string optionalBool(const std::optional<bool>& b) { return b ? (*b ? "true" : "false") : "<nil>"; }

// Pairs print in key order as "map[k:v k2:v2]"; an absent map and an empty map both give "map[]".
std::string envText(const std::optional<std::map<std::string, std::string>>& env) {
  std::string out = "map[";
  if (env) {
    bool first = true;
    for (const auto& [k, v] : *env) {
      out += (first ? "" : " ") + k + ":" + v;
      first = false;
    }
  }
  return out + "]";
}

}  // namespace

std::vector<std::string> TerraformExtraArguments::GetVarFiles(const cwlog::Logger& logger) const {
  std::vector<std::string> out;
  // Required files are deduplicated to their last position but not checked for existence; only the
  // optional ones go through Stat.
  if (RequiredVarFiles) out = lastOccurrences(*RequiredVarFiles);
  if (OptionalVarFiles) {
    for (const std::string& file : lastOccurrences(*OptionalVarFiles)) {
      // An optional file is kept only when Stat reports it exists at the time of the call, so the
      // result can change between calls.
      if (platform::Stat(file).exists) {
        out.push_back(file);
      } else {
        logger.Debugf("Skipping var-file %s as it does not exist", file);
      }
    }
  }
  return out;
}

std::string TerraformExtraArguments::String() const {
  return Sprintf("TerraformArguments{Name = %s, Arguments = %v, Commands = %v, EnvVars = %v}",
                 {Name, optionalList(Arguments), Commands, envText(EnvVars)});
}

std::string Hook::String() const {
  // The text shows the number of commands rather than the commands themselves; the error-hook form
  // uses the same "Hook" prefix.
  return Sprintf("Hook{Name = %s, Commands = %v}", {Name, static_cast<int64_t>(Commands.size())});
}
std::string ErrorHook::String() const {
  return Sprintf("Hook{Name = %s, Commands = %v}", {Name, static_cast<int64_t>(Commands.size())});
}
std::string TerraformConfig::String() const { return Sprintf("TerraformConfig{Source = %v}", {optionalText(Source)}); }

const std::vector<Hook>& GetBeforeHooks(const TerraformConfig* tf) { return tf ? tf->BeforeHooks : kNoHooks; }
const std::vector<Hook>& GetAfterHooks(const TerraformConfig* tf) { return tf ? tf->AfterHooks : kNoHooks; }
const std::vector<ErrorHook>& GetErrorHooks(const TerraformConfig* tf) { return tf ? tf->ErrorHooks : kNoErrorHooks; }

Error ValidateHooks(const TerraformConfig* tf) {
  auto check = [](const std::string& name, const std::vector<std::string>& execute) -> Error {
    // Only the first element is checked: an empty list or an empty first argument is rejected, and
    // later empty arguments pass.
    if (!execute.empty() && !execute.front().empty()) return {};
    return Error::Make<InvalidArgError>(
        Sprintf("Error with hook %s. Need at least one non-empty argument in 'execute'.", {name}));
  };
  // Before and after hooks share one loop; the first failing hook's error is returned and later
  // hooks are not checked.
  for (const auto* hooks : {&GetBeforeHooks(tf), &GetAfterHooks(tf)})
    for (const Hook& h : *hooks)
      if (Error e = check(h.Name, h.Execute)) return e;
  for (const ErrorHook& h : GetErrorHooks(tf))
    if (Error e = check(h.Name, h.Execute)) return e;
  return {};
}

std::string_view MergeStrategyName(MergeStrategyType s) {
  switch (s) {
    case MergeStrategyType::NoMerge: return "no_merge";
    case MergeStrategyType::Shallow: return "shallow";
    case MergeStrategyType::Deep: return "deep";
    case MergeStrategyType::DeepMapOnly: return "deep_map_only";
  }
  // Reached only for a value outside the four named enumerators, such as one made by a cast.
  return "no_merge";
}

std::pair<MergeStrategyType, Error> IncludeConfig::GetMergeStrategy() const {
  // An unwritten strategy means shallow merging, with no error.
  if (!MergeStrategy) return {MergeStrategyType::Shallow, {}};
  // Names must match exactly, so "Deep" with a capital fails and yields NoMerge plus an error
  // carrying the given text.
  for (auto s : {MergeStrategyType::NoMerge, MergeStrategyType::Shallow, MergeStrategyType::Deep,
                 MergeStrategyType::DeepMapOnly})
    if (*MergeStrategy == MergeStrategyName(s)) return {s, {}};
  return {MergeStrategyType::NoMerge, Error::Make<InvalidMergeStrategyTypeError>(*MergeStrategy)};
}

std::string IncludeConfig::String() const {
  // Absent flags print "nil" here, not the "<nil>" that the other text forms use.
  return Sprintf("IncludeConfig{Path = %v, Expose = %v, MergeStrategy = %v}",
                 {Path, Expose ? (*Expose ? "true" : "false") : "nil", MergeStrategy ? *MergeStrategy : "nil"});
}

std::string IncludeString(const IncludeConfig* include) { return include ? include->String() : "IncludeConfig{nil}"; }

bool IncludeConfigsMap::ContainsPath(std::string_view path) const {
  // The map is keyed by include name, so finding a path scans every entry.
  return std::any_of(begin(), end(), [&](const auto& entry) { return entry.second.Path == path; });
}

void ModuleDependencies::Merge(const ModuleDependencies* other) {
  // A null other is a no-op; paths already present, including duplicates, keep their places.
  if (!other) return;
  for (const std::string& p : other->Paths)
    if (std::find(Paths.begin(), Paths.end(), p) == Paths.end()) Paths.push_back(p);
}

std::string ModuleDependencies::String() const { return Sprintf("ModuleDependencies{Paths = %v}", {Paths}); }

void EngineConfig::Merge(const EngineConfig& other) {
  // Source counts as set only when non-empty, while the optional fields override whenever present,
  // even when holding an empty text.
  if (!other.Source.empty()) Source = other.Source;
  if (other.Version) Version = other.Version;
  if (other.Type) Type = other.Type;
  if (other.Meta) Meta = other.Meta;
}

std::string CatalogConfig::String() const {
  return Sprintf("Catalog{URLs = %v, DefaultTemplate = %v, NoShell = %v, NoHooks = %v}",
                 {URLs, DefaultTemplate, optionalBool(NoShell), optionalBool(NoHooks)});
}

RoleOptions CopperwickConfig::GetIAMRoleOptions() const {
  return {IamRole, IamWebIdentityToken, IamAssumeRoleSessionName, IamAssumeRoleDuration.value_or(0)};
}

std::pair<std::optional<EngineSettings>, Error> CopperwickConfig::EngineOptions() const {
  if (!Engine) return {std::nullopt, {}};
  EngineSettings out;
  if (Engine->Meta) {
    // Meta must convert to a plain map; a failure returns no settings and an error with the
    // conversion's message.
    auto meta = hcl::ToPlainMap(*Engine->Meta);
    if (!meta) return {std::nullopt, Error::New(meta.error().message)};
    out.Meta = std::move(*meta);
  }
  out.Source = Engine->Source;
  out.Version = Engine->Version.value_or("");
  // An absent or empty type falls back to "rpc"; an absent version becomes the empty text.
  out.Type = Engine->Type && !Engine->Type->empty() ? *Engine->Type : "rpc";
  return {std::move(out), {}};
}

void CopperwickConfig::SetFieldMetadataWithType(const std::string& kind, const std::string& name,
                                                const PlainMap& entries) {
  if (!FieldsMetadata) FieldsMetadata.emplace();
  // Entries live under the key "kind-name", e.g. kind "dependency" and name "vpc" give
  // "dependency-vpc"; SetFieldMetadata uses the name for both parts.
  auto& slot = (*FieldsMetadata)[kind + "-" + name];
  // Entries are merged into any existing slot: equal keys are overwritten and other keys are kept.
  for (const auto& [k, v] : entries) slot[k] = v;
}

std::optional<std::map<std::string, std::string>> CopperwickConfig::GetMapFieldMetadata(const std::string& kind,
                                                                                        const std::string& name) const {
  if (!FieldsMetadata) return std::nullopt;
  auto it = FieldsMetadata->find(kind + "-" + name);
  if (it == FieldsMetadata->end()) return std::nullopt;
  std::map<std::string, std::string> out;
  // Each value is rendered with PlainText, so a number 2 becomes "2" and a list becomes "[a b]".
  for (const auto& [k, v] : it->second) out[k] = PlainText(v);
  return out;
}

std::string CopperwickConfig::String() const {
  // Absent sub-records print "<nil>"; the text covers only the terraform, remote state,
  // dependencies and prevent-destroy fields.
  return Sprintf("CopperwickConfig{Terraform = %v, RemoteState = %v, Dependencies = %v, PreventDestroy = %v}",
                 {Terraform ? Terraform->String() : "<nil>", RemoteState ? RemoteState->String() : "<nil>",
                  Dependencies ? Dependencies->String() : "<nil>", optionalBool(PreventDestroy)});
}

std::string PlainText(const hcl::PlainValue& v) {
  struct V {
    std::string operator()(std::monostate) const { return "<nil>"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const hcl::Number& n) const { return n.ToString(); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const hcl::PlainList& l) const {
      std::string out = "[";
      // List elements are rendered recursively and joined by single spaces, e.g. 1 and "a" give
      // "[1 a]".
      for (size_t i = 0; i < l.size(); ++i) out += (i ? " " : "") + PlainText(l[i]);
      return out + "]";
    }
    std::string operator()(const hcl::PlainMap& m) const {
      std::string out = "map[";
      bool first = true;
      for (const auto& [k, item] : m) {
        out += (first ? "" : " ") + k + ":" + PlainText(item);
        first = false;
      }
      return out + "]";
    }
  };
  return std::visit(V{}, v.data);
}

}  // namespace cw::config
