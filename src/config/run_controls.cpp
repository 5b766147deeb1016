// Clone and merge rules of feature flags, exclude and errors blocks, and the exclude block's evaluation in a partial parse.
#include "config/run_controls.h"

#include <algorithm>
#include <set>
#include <vector>

#include "config/analysis_budget.h"
#include "config/config_merge.h"
#include "hcl/value/json.h"
#include "hcl/value/plain.h"
#include "support/goformat.h"

namespace cw::config {
namespace {

// Only ASCII letters are folded; every other byte must match exactly.
bool equalFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::vector<std::string> sortedUnion(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // The std::set removes duplicates and sorts bytewise; for example, {"b","a"} and {"a","c"} give
  // {"a","b","c"}.
  std::set<std::string> all(a.begin(), a.end());
  all.insert(b.begin(), b.end());
  return {all.begin(), all.end()};
}

// Finds the block of `label` in a list of block pointers.
template <class B>
B* findByLabel(const std::vector<std::shared_ptr<B>>& blocks, const std::string& label) {
  // Null entries are skipped and the first match wins. The returned pointer aliases the shared
  // block, so edits through it are seen by everyone who holds that block.
  for (const auto& b : blocks)
    if (b && b->Label == label) return b.get();
  return nullptr;
}

bool isKnownNonNull(const hcl::Value& v) { return v.IsWhollyKnown() && !v.IsNull(); }

std::pair<std::optional<bool>, Error> excludeBool(std::string_view name, const hcl::Value& v) {
  // Null gives "no value" without an error; any other non-boolean gives an error that names the
  // type.
  if (v.IsNull()) return {std::nullopt, {}};
  if (v.type().IsBool()) return {v.AsBool(), {}};
  return {std::nullopt, Errorf("exclude attribute %q must be a boolean, got %s", {name, v.type().FriendlyName()})};
}

}  // namespace

// Matching is exact and case-sensitive: "TRUE" is accepted, "tRue" and "" are not.
std::optional<bool> ParseBoolText(std::string_view s) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"})
    if (s == t) return true;
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"})
    if (s == f) return false;
  return std::nullopt;
}

ExcludeConfig Clone(const ExcludeConfig& exclude) { return exclude; }

void Merge(ExcludeConfig& exclude, const ExcludeConfig& other) {
  // These three are assigned unconditionally, so a value that is absent in `other` clears the
  // existing one.
  exclude.If = other.If;
  exclude.ExcludeDependencies = other.ExcludeDependencies;
  exclude.NoRun = other.NoRun;
  if (!other.Actions.empty()) exclude.Actions = other.Actions;
}

bool IsActionListed(const ExcludeConfig& exclude, std::string_view action) {
  for (const std::string& listed : exclude.Actions) {
    if (listed == "all") return true;
    if (listed == "all_except_output" && action != "output") return true;
    // Because "all_except_output" falls through for "output", a separate "output" entry still
    // matches that action.
    if (equalFoldASCII(listed, action)) return true;
  }
  return false;
}

bool ShouldPreventRun(const ExcludeConfig& exclude, std::string_view action) {
  if (!exclude.If) return false;
  // With NoRun absent, the action must appear verbatim; "all" is not expanded, so {"all"} with
  // "plan" gives false.
  if (!exclude.NoRun) return std::find(exclude.Actions.begin(), exclude.Actions.end(), action) != exclude.Actions.end();
  return *exclude.NoRun && IsActionListed(exclude, action);
}

std::shared_ptr<RetryBlock> Clone(const RetryBlock* block) {
  // This copies the block by value; a null input yields null instead of an empty block.
  return block ? std::make_shared<RetryBlock>(*block) : nullptr;
}

std::shared_ptr<IgnoreBlock> Clone(const IgnoreBlock* block) {
  return block ? std::make_shared<IgnoreBlock>(*block) : nullptr;
}

std::shared_ptr<ErrorsConfig> Clone(const ErrorsConfig* errors) {
  if (!errors) return nullptr;
  auto out = std::make_shared<ErrorsConfig>();
  // Each entry is cloned in order, so null entries stay null and both lists keep their lengths.
  for (const auto& r : errors->Retry) out->Retry.push_back(Clone(r.get()));
  for (const auto& i : errors->Ignore) out->Ignore.push_back(Clone(i.get()));
  return out;
}

void Merge(ErrorsConfig& errors, const ErrorsConfig* other) {
  if (!other) return;
  for (const auto& incoming : other->Retry) {
    // Null incoming blocks are skipped.
    if (!incoming) continue;
    if (RetryBlock* have = findByLabel(errors.Retry, incoming->Label)) {
      have->RetryableErrors = sortedUnion(have->RetryableErrors, incoming->RetryableErrors);
      // Zero or negative incoming limits keep the existing value.
      if (incoming->MaxAttempts > 0) have->MaxAttempts = incoming->MaxAttempts;
      if (incoming->SleepIntervalSec > 0) have->SleepIntervalSec = incoming->SleepIntervalSec;
    } else {
      // An appended block is the same object as in `other`, not a copy, so later merges into
      // `errors` also change it there.
      errors.Retry.push_back(incoming);
    }
  }
  for (const auto& incoming : other->Ignore) {
    if (!incoming) continue;
    if (IgnoreBlock* have = findByLabel(errors.Ignore, incoming->Label)) {
      have->IgnorableErrors = sortedUnion(have->IgnorableErrors, incoming->IgnorableErrors);
      if (!incoming->Message.empty()) have->Message = incoming->Message;
      if (incoming->Signals) {
        // A missing signal map is created first; incoming names overwrite existing ones.
        if (!have->Signals) have->Signals.emplace();
        for (const auto& [name, value] : *incoming->Signals) (*have->Signals)[name] = value;
      }
    } else {
      errors.Ignore.push_back(incoming);
    }
  }
}

std::pair<std::string, Error> DefaultAsString(const FeatureFlag& flag) {
  if (!flag.Default) return {"", {}};
  const hcl::Value& v = *flag.Default;
  // Only a known, non-null string skips JSON, so a string "x" gives x without quotes, while the
  // number 3 gives "3".
  if (v.IsKnown() && !v.IsNull() && v.type().IsString()) return {std::string(v.AsString()), {}};
  auto json = hcl::MarshalJSON(v);
  if (!json) return {"", Error::New(json.error().message)};
  return {*json, {}};
}

Error DeepMerge(FeatureFlag& flag, const FeatureFlag& source) {
  if (!source.Name.empty()) flag.Name = source.Name;
  // A source without a default clears the target's default, even when the target had one.
  if (!source.Default) {
    flag.Default.reset();
    return {};
  }
  if (!flag.Default) {
    flag.Default = source.Default;
    return {};
  }
  // Both defaults must convert to plain maps; the first failure's message becomes the error, and
  // the flag's default is left untouched.
  auto target = hcl::ToPlainMap(*flag.Default);
  if (!target) return Error::New(target.error().message);
  auto incoming = hcl::ToPlainMap(*source.Default);
  if (!incoming) return Error::New(incoming.error().message);
  hcl::PlainMap merged = std::move(*target);
  DeepMergePlainMaps(merged, *incoming);
  // The merged map becomes the new default, built again as an HCL value.
  flag.Default = hcl::FromPlain(hcl::PlainValue{std::move(merged)});
  return {};
}

std::pair<FeatureFlags, Error> DeepMergeFeatureBlocks(const FeatureFlags& target, const FeatureFlags& source) {
  FeatureFlags out;
  // Target flags are copied, so DeepMerge below never changes the caller's records; null entries
  // stay null.
  for (const auto& flag : target) out.push_back(flag ? std::make_shared<FeatureFlag>(*flag) : nullptr);
  for (const auto& incoming : source) {
    if (!incoming) continue;
    // The first non-null flag with the same name is merged into; a name repeated in `source`
    // merges into the same flag again.
    auto same = std::find_if(out.begin(), out.end(), [&](const auto& f) { return f && f->Name == incoming->Name; });
    if (same == out.end()) {
      // A new name appends the source's own shared record, not a copy.
      out.push_back(incoming);
      continue;
    }
    // The first failing merge aborts the whole call with an empty list.
    if (Error e = DeepMerge(**same, *incoming)) return {{}, e};
  }
  return {std::move(out), {}};
}

std::pair<std::shared_ptr<ExcludeConfig>, Error> evaluateExcludeBlocks(const CallContext& call,
                                                                       const ParsingContext& pctx,
                                                                       const cwlog::Logger& logger,
                                                                       hclparse::File& file) {
  // Only the first exclude block is read; any others are ignored.
  auto [blocks, blocksErr] = file.Blocks("exclude", false);
  if (blocksErr) return {nullptr, blocksErr};
  if (blocks.empty()) return {nullptr, {}};
  auto [attrs, attrsErr] = blocks.front().JustAttributes();
  if (attrsErr) {
    logger.Debugf("Encountered error while decoding exclude block.");
    return {nullptr, attrsErr};
  }
  // Evaluation runs under the analysis budget, so evaluating the attributes spends from the same
  // limits as the rest of the parse.
  auto [evalCtx, ctxErr] = newBudgetedEvalContext(call, pctx, logger, file.ConfigPath());
  if (ctxErr) {
    logger.Errorf("Failed to create eval context %s", file.ConfigPath());
    return {nullptr, ctxErr};
  }
  std::map<std::string, hcl::Value> values;
  for (const hclparse::Attribute& attr : attrs) {
    auto [value, err] = attr.Value(evalCtx.get());
    if (err) {
      logger.Debugf("Encountered error while evaluating exclude block in file %s", file.ConfigPath());
      return {nullptr, err};
    }
    // Values are keyed by attribute name, so every attribute is evaluated, including ones ignored
    // later.
    values.insert_or_assign(std::string(attr.HCL().name), std::move(value));
  }
  for (const char* name : {"if", "exclude_dependencies", "no_run"}) {
    auto found = values.find(name);
    // Only known, non-null strings are rewritten. Real booleans, nulls and other types go on to
    // excludeBool, which does the type check.
    if (found == values.end() || !isKnownNonNull(found->second) || !found->second.type().IsString()) continue;
    const std::string text(found->second.AsString());
    std::optional<bool> b = ParseBoolText(text);
    // A text such as "yes" stops the whole block with this error.
    if (!b) return {nullptr, Errorf("strconv.ParseBool: parsing %q: invalid syntax", {text})};
    found->second = hcl::Value::BoolVal(*b);
  }

  auto out = std::make_shared<ExcludeConfig>();
  for (const auto& [name, value] : values) {
    // This check comes before the name filter, so an unknown value in any attribute, even an
    // ignored one, fails the block.
    if (!value.IsWhollyKnown()) return {nullptr, Errorf("exclude attribute %q has an unknown value", {name})};
    if (name == "actions") {
      if (value.IsNull()) continue;
      auto plain = hcl::ToPlain(value);
      if (!plain) return {nullptr, Error::New(plain.error().message)};
      // The value must convert to a plain list. A null actions value is skipped, leaving Actions
      // empty.
      const auto* list = std::get_if<hcl::PlainList>(&plain->data);
      if (!list) return {nullptr, Errorf("exclude attribute %q must be a list of strings", {name})};
      for (const hcl::PlainValue& entry : *list) {
        const auto* text = std::get_if<std::string>(&entry.data);
        if (!text) return {nullptr, Errorf("exclude attribute %q must be a list of strings", {name})};
        out->Actions.push_back(*text);
      }
      continue;
    }
    if (name != "if" && name != "exclude_dependencies" && name != "no_run") continue;
    auto [b, err] = excludeBool(name, value);
    if (err) return {nullptr, err};
    // A null `if` becomes false. When `if` is absent, If keeps the record's default.
    if (name == "if") out->If = b.value_or(false);
    // Unlike If, these keep nullopt for a null value, so ShouldPreventRun can tell "not set" from
    // false.
    if (name == "exclude_dependencies") out->ExcludeDependencies = b;
    if (name == "no_run") out->NoRun = b;
  }
  return {out, {}};
}

}  // namespace cw::config
