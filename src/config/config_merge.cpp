// Shallow and deep merges of an included configuration with its child, field by field in a fixed order.
#include "config/config_merge.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "config/errors.h"
#include "config/run_controls.h"

namespace cw::config {
namespace {

// An empty source string counts as unset, so a child that leaves a string empty never clears the
// parent's value.
void takeNonEmpty(std::string& target, const std::string& source) {
  if (!source.empty()) target = source;
}

// A set source value wins even when it is false or zero. Only an empty optional leaves the
// target's value.
template <class T>
void takeSet(std::optional<T>& target, const std::optional<T>& source) {
  if (source) target = source;
}

// Strings are taken from the source only when non-empty; the duration and prevent_destroy are
// taken whenever they are set. For example, target IamRole "a" with source IamRole "" stays "a".
// Target PreventDestroy true with source PreventDestroy false becomes false.
void mergeScalars(CopperwickConfig& target, const CopperwickConfig& source) {
  takeNonEmpty(target.DownloadDir, source.DownloadDir);
  takeNonEmpty(target.IamRole, source.IamRole);
  takeNonEmpty(target.IamAssumeRoleSessionName, source.IamAssumeRoleSessionName);
  takeNonEmpty(target.IamWebIdentityToken, source.IamWebIdentityToken);
  takeNonEmpty(target.TerraformVersionConstraint, source.TerraformVersionConstraint);
  takeNonEmpty(target.TerraformBinary, source.TerraformBinary);
  takeNonEmpty(target.CopperwickVersionConstraint, source.CopperwickVersionConstraint);
  takeSet(target.IamAssumeRoleDuration, source.IamAssumeRoleDuration);
  takeSet(target.PreventDestroy, source.PreventDestroy);
}

// Each source entry replaces the target entry of its name in place, or is
// appended; `what` names the kind in the debug line.
template <class B>
void mergeByName(std::vector<B>& target, const std::vector<B>& source, const cwlog::Logger& logger, const char* what) {
  for (const B& incoming : source) {
    // The search is linear and stops at the first match, so when the target holds a name twice
    // only the first entry is replaced. The target keeps its order and new names go to the end.
    auto same = std::find_if(target.begin(), target.end(), [&](const B& b) { return b.Name == incoming.Name; });
    if (same == target.end()) {
      target.push_back(incoming);
      continue;
    }
    // Logs the override before the entry is replaced.
    logger.Debugf("%s '%v' from child overriding parent", what, incoming.Name);
    *same = incoming;
  }
}

// The parts of the terraform block both merges treat alike: the module
// source, the lock-file switch, extra arguments and the three hook lists.
void mergeTerraformCommon(TerraformConfig& target, const TerraformConfig& source, const cwlog::Logger& logger) {
  // The copy lists are left alone here. Only DeepMerge prepends them, after this common step.
  takeSet(target.Source, source.Source);
  takeSet(target.CopyTerraformLockFile, source.CopyTerraformLockFile);
  mergeByName(target.ExtraArgs, source.ExtraArgs, logger, "extra_arguments");
  mergeByName(target.BeforeHooks, source.BeforeHooks, logger, "hook");
  mergeByName(target.AfterHooks, source.AfterHooks, logger, "hook");
  mergeByName(target.ErrorHooks, source.ErrorHooks, logger, "hook");
}

// The target's terraform record made private to it before it changes: an
// included configuration may share its records with another result.
TerraformConfig& ownTerraform(CopperwickConfig& target) {
  target.Terraform = std::make_shared<TerraformConfig>(*target.Terraform);
  return *target.Terraform;
}

// The source's entries come first, then the target's, and duplicates are kept. For example, source
// {a} with target {b, c} gives {a, b, c}. An unset source leaves the target as it is, and an unset
// target takes the source's list.
void prependCopyList(OptionalStrings& target, const OptionalStrings& source) {
  if (!source) return;
  std::vector<std::string> merged = *source;
  if (target) merged.insert(merged.end(), target->begin(), target->end());
  target = std::move(merged);
}

// Both values must convert to plain maps; either failure returns ToPlainMap's message with an
// empty value. The source is then merged into a copy of the target and the result is converted
// back.
std::pair<hcl::Value, Error> deepMergeMapValues(const hcl::Value& target, const hcl::Value& source) {
  auto t = hcl::ToPlainMap(target);
  if (!t) return {hcl::Value(), Error::New(t.error().message)};
  auto s = hcl::ToPlainMap(source);
  if (!s) return {hcl::Value(), Error::New(s.error().message)};
  hcl::PlainMap merged = std::move(*t);
  DeepMergePlainMaps(merged, *s);
  return {hcl::FromPlain(hcl::PlainValue{std::move(merged)}), {}};
}

template <class Blocks, class Name>
auto findNamed(Blocks& blocks, const std::string& name, Name nameOf) {
  return std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return nameOf(b) == name; });
}

// A config_path counts only when fully known, non-null and a string. knownNonEmptyString
// additionally rejects "", so an empty path never overrides.
bool knownNonEmptyString(const hcl::Value& v) {
  return v.IsWhollyKnown() && !v.IsNull() && v.type().IsString() && !v.AsString().empty();
}

bool knownString(const hcl::Value& v) { return v.IsWhollyKnown() && !v.IsNull() && v.type().IsString(); }

// The `dependencies` paths after a deep merge: the target's dependency
// blocks that the source does not redefine keep their paths, as do the
// target's listed paths that no block of the target explains; the source's
// paths follow.
std::vector<std::string> deepMergedDependencyPaths(const CopperwickConfig& target, const CopperwickConfig& source) {
  std::set<std::string> sourceNames;
  for (const Dependency& d : source.CopperwickDependencies) sourceNames.insert(d.Name);
  std::set<std::string> blockPaths;
  std::vector<std::string> out;
  for (const Dependency& d : target.CopperwickDependencies) {
    if (!knownString(d.ConfigPath)) continue;
    std::string path(d.ConfigPath.AsString());
    blockPaths.insert(path);
    if (!sourceNames.count(d.Name)) out.push_back(path);
  }
  for (const std::string& p : target.Dependencies->Paths)
    if (!blockPaths.count(p)) out.push_back(p);
  out.insert(out.end(), source.Dependencies->Paths.begin(), source.Dependencies->Paths.end());
  return out;
}

// Guards the map inside metadataLockFor. Individual per-directory locks are held outside this
// guard.
std::mutex& metadataLocksGuard() {
  static std::mutex guard;
  return guard;
}

// One lock per download directory, so that merges into configurations of
// one download directory never interleave their metadata copies.
std::shared_ptr<std::mutex> metadataLockFor(const std::string& key) {
  static std::map<std::string, std::shared_ptr<std::mutex>> locks;
  std::lock_guard<std::mutex> hold(metadataLocksGuard());
  auto& lock = locks[key];
  if (!lock) lock = std::make_shared<std::mutex>();
  return lock;
}

}  // namespace

// Example: target {a: {x: 1}, l: [1]} with source {a: {y: 2}, l: [2], b: null} gives {a: {x: 1, y:
// 2}, l: [1, 2], b: null}. A null source value is skipped only when the key already exists. A new
// key is inserted even if null. A map on one side and a list or scalar on the other is simply
// replaced by the source's value.
void DeepMergePlainMaps(hcl::PlainMap& target, const hcl::PlainMap& source) {
  for (const auto& [key, incoming] : source) {
    auto have = target.find(key);
    if (have == target.end()) {
      target.emplace(key, incoming);
      continue;
    }
    if (incoming.IsNull()) continue;
    auto* haveMap = std::get_if<hcl::PlainMap>(&have->second.data);
    const auto* incomingMap = std::get_if<hcl::PlainMap>(&incoming.data);
    if (haveMap && incomingMap) {
      DeepMergePlainMaps(*haveMap, *incomingMap);
      continue;
    }
    auto* haveList = std::get_if<hcl::PlainList>(&have->second.data);
    const auto* incomingList = std::get_if<hcl::PlainList>(&incoming.data);
    if (haveList && incomingList) {
      haveList->insert(haveList->end(), incomingList->begin(), incomingList->end());
      continue;
    }
    have->second = incoming;
  }
}

// The result starts as a copy of `target`. A source block with a matching name replaces the block
// in place; otherwise it is appended. The inputs are not modified.
Dependencies MergeDependencyBlocks(const Dependencies& target, const Dependencies& source) {
  Dependencies out = target;
  for (const Dependency& incoming : source) {
    auto same = findNamed(out, incoming.Name, [](const Dependency& d) -> const std::string& { return d.Name; });
    if (same == out.end()) {
      out.push_back(incoming);
    } else {
      *same = incoming;
    }
  }
  return out;
}

// Fields are merged one by one into the existing block. Any field the source leaves unset keeps
// the target's value.
Error DeepMerge(Dependency& target, const Dependency& source) {
  if (knownNonEmptyString(source.ConfigPath)) target.ConfigPath = source.ConfigPath;
  takeSet(target.Enabled, source.Enabled);
  takeSet(target.SkipOutputs, source.SkipOutputs);
  // When only one side has mock outputs, takeSet copies the source's or keeps the target's. Map
  // merging applies only when both are present, and a non-map value fails there.
  if (target.MockOutputs && source.MockOutputs) {
    auto [merged, err] = deepMergeMapValues(*target.MockOutputs, *source.MockOutputs);
    if (err) return err;
    target.MockOutputs = std::move(merged);
  } else {
    takeSet(target.MockOutputs, source.MockOutputs);
  }
  if (target.MockOutputsAllowedTerraformCommands && source.MockOutputsAllowedTerraformCommands) {
    auto& commands = *target.MockOutputsAllowedTerraformCommands;
    commands.insert(commands.end(), source.MockOutputsAllowedTerraformCommands->begin(),
                    source.MockOutputsAllowedTerraformCommands->end());
  } else {
    takeSet(target.MockOutputsAllowedTerraformCommands, source.MockOutputsAllowedTerraformCommands);
  }
  return {};
}

// The first failing block merge returns an empty list with the error, discarding everything merged
// so far.
std::pair<Dependencies, Error> DeepMergeDependencyBlocks(const Dependencies& target, const Dependencies& source) {
  Dependencies out = target;
  for (const Dependency& incoming : source) {
    auto same = findNamed(out, incoming.Name, [](const Dependency& d) -> const std::string& { return d.Name; });
    if (same == out.end()) {
      out.push_back(incoming);
      continue;
    }
    if (Error e = DeepMerge(*same, incoming)) return {{}, e};
  }
  return {std::move(out), {}};
}

// Null source entries are skipped. A null target entry compares as the empty name, so a source
// flag named "" would replace the first null entry.
FeatureFlags MergeFeatureFlags(const FeatureFlags& target, const FeatureFlags& source) {
  FeatureFlags out = target;
  for (const auto& incoming : source) {
    if (!incoming) continue;
    auto same = findNamed(out, incoming->Name, [](const auto& f) { return f ? f->Name : std::string(); });
    if (same == out.end()) {
      out.push_back(incoming);
    } else {
      *same = incoming;
    }
  }
  return out;
}

// The lock is keyed by target.DownloadDir and taken before the null check. Entries already in the
// target under a source key are overwritten whole.
void CopyFieldsMetadata(const CopperwickConfig& source, CopperwickConfig& target) {
  std::shared_ptr<std::mutex> lock = metadataLockFor(target.DownloadDir);
  std::lock_guard<std::mutex> hold(*lock);
  if (!source.FieldsMetadata) return;
  if (!target.FieldsMetadata) target.FieldsMetadata.emplace();
  for (const auto& [key, entries] : *source.FieldsMetadata) (*target.FieldsMetadata)[key] = entries;
}

// Steps run in order and change `target` as they go. If duplicate generate names are found, the
// error comes after scalars, blocks, terraform, dependency and feature blocks have already been
// merged into the target.
Error Merge(CopperwickConfig& target, const cwlog::Logger& logger, const CopperwickConfig& source) {
  mergeScalars(target, source);
  // Engine, exclude and errors are cloned for the target. remote_state is assigned as a pointer,
  // so both configurations share that record.
  if (source.Engine) target.Engine = std::make_shared<EngineConfig>(source.Engine->Clone());
  if (source.Exclude) target.Exclude = std::make_shared<ExcludeConfig>(Clone(*source.Exclude));
  if (source.Errors) target.Errors = Clone(source.Errors.get());
  if (source.RemoteState) target.RemoteState = source.RemoteState;

  if (source.Terraform) {
    if (!target.Terraform) {
      // With no terraform block of its own, the target shares the source's record. ownTerraform
      // later makes a private copy before any change.
      target.Terraform = source.Terraform;
    } else {
      mergeTerraformCommon(ownTerraform(target), *source.Terraform, logger);
    }
  }

  target.CopperwickDependencies = MergeDependencyBlocks(target.CopperwickDependencies, source.CopperwickDependencies);
  target.FeatureFlags = MergeFeatureFlags(target.FeatureFlags, source.FeatureFlags);

  if (source.Dependencies) {
    if (!target.Dependencies) {
      target.Dependencies = source.Dependencies;
    } else {
      // The target's record is copied before ModuleDependencies::Merge runs, so the original
      // record is left unchanged.
      auto merged = std::make_shared<ModuleDependencies>(*target.Dependencies);
      merged->Merge(source.Dependencies.get());
      target.Dependencies = merged;
    }
  }

  // All clashing names are collected in the source's order before anything is inserted, so either
  // every generate block is added or none is.
  std::vector<std::string> duplicates;
  for (const auto& [name, _] : source.GenerateConfigs)
    if (target.GenerateConfigs.count(name)) duplicates.push_back(name);
  if (!duplicates.empty()) return Error::Make<DuplicatedGenerateBlocksError>(std::move(duplicates));
  for (const auto& [name, block] : source.GenerateConfigs) target.GenerateConfigs.emplace(name, block);

  // A shallow per-key merge: source values replace whole target values, including nested maps.
  // Example: target {a: 1, b: {x: 1}} with source {b: {y: 2}} gives {a: 1, b: {y: 2}}.
  if (!source.Inputs.empty()) {
    PlainMap merged = target.Inputs;
    for (const auto& [key, value] : source.Inputs) merged.insert_or_assign(key, value);
    target.Inputs = std::move(merged);
  }
  CopyFieldsMetadata(source, target);
  return {};
}

// As in Merge, the steps change `target` in order. A dependency or feature merge error returns
// with scalars, engine, exclude, errors and `dependencies` already updated, and terraform, inputs,
// remote_state and generate still untouched.
Error DeepMerge(CopperwickConfig& target, const cwlog::Logger& logger, const CopperwickConfig& source) {
  mergeScalars(target, source);

  if (source.Engine) {
    // The target's record is copied, or a default-constructed one is used, before the source is
    // merged into it. Records that other configurations still point to are never changed.
    auto engine = target.Engine ? std::make_shared<EngineConfig>(*target.Engine) : std::make_shared<EngineConfig>();
    engine->Merge(*source.Engine);
    target.Engine = engine;
  }
  if (source.Exclude) {
    auto exclude = target.Exclude ? std::make_shared<ExcludeConfig>(*target.Exclude) : std::make_shared<ExcludeConfig>();
    Merge(*exclude, *source.Exclude);
    target.Exclude = exclude;
  }
  if (source.Errors) {
    auto errors = target.Errors ? Clone(target.Errors.get()) : std::make_shared<ErrorsConfig>();
    Merge(*errors, source.Errors.get());
    target.Errors = errors;
  }

  if (source.Dependencies) {
    // With no target `dependencies`, the source's paths are taken as they are. Otherwise
    // deepMergedDependencyPaths drops the target paths whose blocks the source redefines.
    auto paths = target.Dependencies ? deepMergedDependencyPaths(target, source) : source.Dependencies->Paths;
    target.Dependencies = std::make_shared<ModuleDependencies>(ModuleDependencies{std::move(paths)});
  }

  auto [dependencies, depErr] = DeepMergeDependencyBlocks(target.CopperwickDependencies, source.CopperwickDependencies);
  if (depErr) return depErr;
  target.CopperwickDependencies = std::move(dependencies);

  auto [flags, flagsErr] = DeepMergeFeatureBlocks(target.FeatureFlags, source.FeatureFlags);
  if (flagsErr) return flagsErr;
  target.FeatureFlags = std::move(flags);

  if (source.Terraform) {
    if (!target.Terraform) {
      target.Terraform = source.Terraform;
    } else {
      TerraformConfig& tf = ownTerraform(target);
      mergeTerraformCommon(tf, *source.Terraform, logger);
      // These run after the common merge. The source's copy entries end up ahead of the target's
      // in both lists.
      prependCopyList(tf.IncludeInCopy, source.Terraform->IncludeInCopy);
      prependCopyList(tf.ExcludeFromCopy, source.Terraform->ExcludeFromCopy);
    }
  }

  // The target's map is copied before the merge. Unlike Merge, nested maps combine key by key and
  // lists concatenate.
  if (!source.Inputs.empty()) {
    PlainMap merged = target.Inputs;
    DeepMergePlainMaps(merged, source.Inputs);
    target.Inputs = std::move(merged);
  }
  if (source.RemoteState) target.RemoteState = source.RemoteState;
  // insert_or_assign lets a source block replace the target's of the same name, where Merge would
  // fail with DuplicatedGenerateBlocksError.
  for (const auto& [name, block] : source.GenerateConfigs) target.GenerateConfigs.insert_or_assign(name, block);
  CopyFieldsMetadata(source, target);
  return {};
}

}  // namespace cw::config
