// The partial parse: base blocks, then one narrow decode per requested section.
#include "config/partial.h"

#include <algorithm>
#include <vector>

#include "config/analysis_budget.h"
#include "config/config_caches.h"
#include "config/config_file.h"
#include "config/dependencies.h"
#include "config/errors.h"
#include "config/includes.h"
#include "config/run_controls.h"
#include "config/unit_conversion.h"
#include "config/unit_stages.h"
#include "config/values.h"
#include "platform/file_status.h"
#include "platform/path.h"
#include "support/goformat.h"

namespace cw::config {
namespace {

// A copy that shares no record with the original, so that a cached
// configuration cannot be changed through a result handed out.
std::shared_ptr<CopperwickConfig> deepCopy(const CopperwickConfig& c) {
  auto out = std::make_shared<CopperwickConfig>(c);
  // Replaces the pointer with one to a fresh copy of its target; a null pointer stays null.
  auto copy = [](auto& ptr) {
    using T = typename std::decay_t<decltype(ptr)>::element_type;
    if (ptr) ptr = std::make_shared<T>(*ptr);
  };
  copy(out->Terraform);
  copy(out->RemoteState);
  copy(out->Dependencies);
  copy(out->Exclude);
  copy(out->Engine);
  copy(out->Catalog);
  if (out->Errors) {
    auto errors = std::make_shared<ErrorsConfig>();
    // The retry and ignore lists are rebuilt entry by entry, so a shared ErrorsConfig and its
    // blocks are both duplicated; null entries stay null.
    for (const auto& r : out->Errors->Retry) errors->Retry.push_back(r ? std::make_shared<RetryBlock>(*r) : nullptr);
    for (const auto& i : out->Errors->Ignore) errors->Ignore.push_back(i ? std::make_shared<IgnoreBlock>(*i) : nullptr);
    out->Errors = errors;
  }
  // Each feature flag is replaced in place by its own copy.
  for (auto& f : out->FeatureFlags)
    if (f) f = std::make_shared<FeatureFlag>(*f);
  return out;
}

std::string quoted(std::string_view s) { return QuoteText(s); }

std::string partialCacheKey(const ParsingContext& pctx, const hclparse::File& file, const IncludeFromChild& include) {
  // The key covers the path, the full file text, the including child (or "nil"), the decode list
  // and the context's config path. The same file parsed for a different decode list or through a
  // different include therefore gets its own cache entry.
  return quoted(file.ConfigPath()) + "-" + quoted(file.Content()) + "-" +
         (include ? quoted(include->String()) : std::string("nil")) + "-" + decodeListText(pctx.PartialParseDecodeList) + "-" +
         quoted(pctx.CopperwickConfigPath);
}

void addPaths(CopperwickConfig& config, const std::vector<std::string>& paths) {
  ModuleDependencies incoming{paths};
  if (config.Dependencies) {
    // Paths from several sections accumulate: a dependencies block and dependency blocks both add
    // to the same ModuleDependencies.
    config.Dependencies->Merge(&incoming);
  } else {
    config.Dependencies = std::make_shared<ModuleDependencies>(std::move(incoming));
  }
}

// Decodes one section into `config`; an error stops the partial parse.
Error decodeSection(PartialDecodeSectionType section, const ParsingContext& pctx, const cwlog::Logger& logger,
                    hclparse::File& file, const hcl::EvalContext* evalCtx, CopperwickConfig& config) {
  switch (section) {
    case PartialDecodeSectionType::DependenciesBlock: {
      copperwickDependencies d;
      if (Error e = file.Decode(d, evalCtx)) return e;
      if (d.Dependencies) addPaths(config, d.Dependencies->Paths);
      return {};
    }
    case PartialDecodeSectionType::DependencyBlock: {
      CopperwickDependency d;
      if (Error e = file.Decode(d, evalCtx)) return e;
      // Dependency blocks whose config_path is null are dropped before their paths are gathered or
      // the blocks are kept.
      std::erase_if(d.Dependencies, [](const Dependency& dep) { return dep.ConfigPath.IsNull(); });
      if (std::optional<ModuleDependencies> paths = dependencyBlocksToModuleDependencies(logger, d.Dependencies)) {
        addPaths(config, paths->Paths);
      }
      for (Dependency& dep : d.Dependencies) config.CopperwickDependencies.push_back(std::move(dep));
      return {};
    }
    case PartialDecodeSectionType::TerraformBlock: {
      copperwickTerraform t;
      if (Error e = file.Decode(t, evalCtx)) return e;
      // Replaces Terraform outright; a file without the block leaves Terraform null.
      config.Terraform = t.Terraform ? std::make_shared<TerraformConfig>(*t.Terraform) : nullptr;
      return {};
    }
    case PartialDecodeSectionType::TerraformSource: {
      copperwickTerraformSource t;
      if (Error e = file.Decode(t, evalCtx)) return e;
      if (t.Terraform) {
        // Builds a new TerraformConfig holding only Source, so any Terraform fields decoded
        // earlier in the list are discarded.
        config.Terraform = std::make_shared<TerraformConfig>();
        config.Terraform->Source = t.Terraform->Source;
      }
      return {};
    }
    case PartialDecodeSectionType::CopperwickFlags: {
      copperwickFlags f;
      if (Error e = file.Decode(f, evalCtx)) return e;
      // Only attributes present in the file overwrite the configuration, so values set by earlier
      // sections survive when they are absent here.
      if (f.IamRole) config.IamRole = *f.IamRole;
      if (f.IamWebIdentityToken) config.IamWebIdentityToken = *f.IamWebIdentityToken;
      if (f.PreventDestroy) config.PreventDestroy = f.PreventDestroy;
      return {};
    }
    case PartialDecodeSectionType::TerraformVersionConstraints: {
      copperwickVersionConstraints v;
      if (Error e = file.Decode(v, evalCtx)) return e;
      if (v.CopperwickVersionConstraint) config.CopperwickVersionConstraint = *v.CopperwickVersionConstraint;
      if (v.TerraformVersionConstraint) config.TerraformVersionConstraint = *v.TerraformVersionConstraint;
      // A terraform_binary in the file is ignored when the command line set the path explicitly.
      if (v.TerraformBinary && !pctx.TFPathExplicitlySet) config.TerraformBinary = *v.TerraformBinary;
      return {};
    }
    case PartialDecodeSectionType::RemoteStateBlock: {
      copperwickRemoteState r;
      if (Error e = file.Decode(r, evalCtx)) return e;
      if (r.RemoteState) {
        auto [remote, err] = ConvertConfigFile(*r.RemoteState);
        if (err) return err;
        config.RemoteState = NewRemoteState(remote);
      }
      return {};
    }
    case PartialDecodeSectionType::FeatureFlagsBlock: {
      copperwickFeatureFlags f;
      if (Error e = file.Decode(f, evalCtx)) return e;
      // The first feature-flag decode takes the flags as they are; later ones are deep-merged into
      // what is already there.
      if (config.FeatureFlags.empty()) {
        config.FeatureFlags = std::move(f.FeatureFlags);
        return {};
      }
      auto [merged, err] = DeepMergeFeatureBlocks(config.FeatureFlags, f.FeatureFlags);
      if (err) return err;
      config.FeatureFlags = std::move(merged);
      return {};
    }
    case PartialDecodeSectionType::EngineBlock: {
      copperwickEngine en;
      if (Error e = file.Decode(en, evalCtx)) return e;
      config.Engine = en.Engine ? std::make_shared<EngineConfig>(*en.Engine) : nullptr;
      return {};
    }
    case PartialDecodeSectionType::ExcludeBlock:
      // Exclude is decoded later, by processExcludes, once includes are merged and the feature
      // values are known.
      return {};
    case PartialDecodeSectionType::ErrorsBlock: {
      copperwickErrors er;
      if (Error e = file.Decode(er, evalCtx)) return e;
      if (!er.Errors) return {};
      if (config.Errors) {
        Merge(*config.Errors, &*er.Errors);
      } else {
        config.Errors = std::make_shared<ErrorsConfig>(*er.Errors);
      }
      return {};
    }
  }
  // Reached only for a value outside the enum's cases.
  return Error::Make<InvalidPartialBlockName>(static_cast<int64_t>(section));
}

bool validSection(PartialDecodeSectionType s) {
  const int v = static_cast<int>(s);
  // Accepts codes 0 through 10, the range PartialParseConfig checks before decoding each section.
  return v >= 0 && v <= static_cast<int>(PartialDecodeSectionType::ErrorsBlock);
}

}  // namespace

ConfigResult PartialParseConfigFile(const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger,
                                    const std::string& configPath, IncludeFromChild include) {
  platform::FileStatus st = platform::Stat(configPath);
  if (!st.exists) {
    if (st.notFound) return {nullptr, Error::Make<CopperwickConfigNotFoundError>(configPath)};
    return {nullptr, Error::New(st.error)};
  }
  // Including the modification time means an edited file misses the cache and is parsed again.
  const std::string key = Sprintf("configPath-%v-modTime-%v", {configPath, st.modTimeMicros});
  std::shared_ptr<RunCaches> caches = runCachesOf(call);
  std::shared_ptr<hclparse::File> file;
  if (auto cached = caches->ParsedFiles.Get(key)) {
    file = *cached;
  } else {
    auto [parsed, err] = hclparse::NewParser(pctx.ParserOptions)->ParseFromFile(configPath);
    if (err) return {nullptr, err};
    file = parsed;
    caches->ParsedFiles.Put(key, file);
  }
  // Steps are charged after either branch, so a cached parse still counts against the shared
  // analysis budget.
  if (Error e = spendAnalysisSteps(pctx, parseSteps(file->Content().size()))) return {nullptr, e};
  return CopperwickConfigFromPartialConfig(call, pctx, logger, file, std::move(include));
}

ConfigResult PartialParseConfigString(const CallContext& call, const ParsingContext& pctx,
                                      const cwlog::Logger& logger, const std::string& configPath,
                                      std::string_view text, IncludeFromChild include) {
  // The whole text is charged before parsing, and string parses are not cached.
  if (Error e = spendAnalysisSteps(pctx, parseSteps(text.size()))) return {nullptr, e};
  auto [file, err] = hclparse::NewParser(pctx.ParserOptions)->ParseFromString(text, configPath);
  if (err) return {nullptr, err};
  return CopperwickConfigFromPartialConfig(call, pctx, logger, file, std::move(include));
}

ConfigResult CopperwickConfigFromPartialConfig(const CallContext& call, const ParsingContext& pctx,
                                               const cwlog::Logger& logger,
                                               const std::shared_ptr<hclparse::File>& file,
                                               IncludeFromChild includeFromChild) {
  std::shared_ptr<RunCaches> caches;
  std::string key;
  if (pctx.UsePartialParseConfigCache) {
    caches = runCachesOf(call);
    key = partialCacheKey(pctx, *file, includeFromChild);
    const std::string list = decodeListText(pctx.PartialParseDecodeList);
    if (auto hit = caches->PartialConfigs.Get(key)) {
      logger.Debugf("Cache hit for '%s' (partial parsing), decodeList: '%v'.", pctx.CopperwickConfigPath, list);
      // A hit returns a deep copy, so the caller may change its result without altering the cached
      // entry.
      return {deepCopy(**hit), {}};
    }
    logger.Debugf("Cache miss for '%s' (partial parsing), decodeList: '%v'.", pctx.CopperwickConfigPath, list);
  }
  auto [config, err] = PartialParseConfig(call, pctx, logger, file, std::move(includeFromChild));
  // A failed parse is never cached; its partial configuration is returned together with the error.
  if (err) return {config, err};
  // The stored value is also a deep copy, so later changes to the returned configuration cannot
  // reach the cache.
  if (caches && config) caches->PartialConfigs.Put(key, deepCopy(*config));
  return {config, {}};
}

ConfigResult PartialParseConfig(const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger,
                                const std::shared_ptr<hclparse::File>& file, IncludeFromChild includeFromChild) {
  // A fixed charge per pipeline run, made before any work.
  if (Error e = spendAnalysisSteps(pctx, kPipelineRunSteps)) return {nullptr, e};
  if (Error e = DetectDeprecatedConfigurations(call, pctx, logger, *file)) return {nullptr, e};

  MultiError errs;
  // A private clone lets Values, TrackInclude, Features and Locals be set without touching the
  // caller's context.
  ParsingContextPtr ctx = pctx.Clone();
  // Cleared so the TrackInclude used later comes only from this file's base blocks, or stays null
  // when they fail.
  ctx->TrackInclude = nullptr;
  auto [values, valuesErr] = ReadValues(call, *ctx, logger, platform::Dir(file->ConfigPath()));
  if (valuesErr) return {nullptr, valuesErr};
  ctx->Values = values;

  auto [base, baseErr] = DecodeBaseBlocks(call, *ctx, logger, file, includeFromChild);
  // Base-block errors are collected, not returned, so the requested sections are still decoded and
  // the configuration comes back with the errors.
  errs.Append(baseErr);
  if (base) {
    ctx->TrackInclude = base->TrackInclude;
    ctx->Features = base->FeatureFlags;
    ctx->Locals = base->Locals;
  }

  // Conversion starts from an empty file record, so the configuration holds no sections until the
  // loop below fills it.
  auto [config, convertErr] = convertToCopperwickConfig(call, *ctx, file->ConfigPath(), copperwickConfigFile{});
  if (convertErr || !config) return {nullptr, convertErr};
  config->IsPartial = true;

  auto [evalCtx, evalErr] = newBudgetedEvalContext(call, *ctx, logger, file->ConfigPath());
  if (evalErr) return {nullptr, evalErr};

  bool wantsExclude = false;
  // Sections are applied in list order: with [TerraformBlock, TerraformSource] the second replaces
  // Terraform with one holding only the source.
  for (PartialDecodeSectionType section : ctx->PartialParseDecodeList) {
    if (!validSection(section))
      return {nullptr, Error::Make<InvalidPartialBlockName>(static_cast<int64_t>(section))};
    if (section == PartialDecodeSectionType::ExcludeBlock) wantsExclude = true;
    if (Error e = decodeSection(section, *ctx, logger, *file, evalCtx.get(), *config)) return {nullptr, e};
  }

  // When the base blocks failed for too many inheritance levels, the include merge is skipped.
  const bool nestedInclude = baseErr.Is<TooManyLevelsOfInheritanceError>();
  if (ctx->TrackInclude && !ctx->TrackInclude->CurrentList.empty() && !nestedInclude) {
    auto [merged, mergeErr] = handleInclude(call, *ctx, logger, config, true);
    errs.Append(mergeErr);
    if (merged) {
      // The merged result records which includes were processed.
      merged->ProcessedIncludes = ctx->TrackInclude->CurrentMap;
      config = merged;
    }
  }

  // Collected errors are returned with the configuration, and the exclude step is then skipped.
  if (!errs.empty()) return {config, errs.ErrorOrNil()};
  // Excludes are evaluated last, after the include merge, so they see the merged feature flags.
  if (wantsExclude) return processExcludes(call, *ctx, logger, config, file);
  return {config, {}};
}

ConfigResult processExcludes(const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger,
                             std::shared_ptr<CopperwickConfig> config, const std::shared_ptr<hclparse::File>& file) {
  // The configuration's flags are turned into the `feature` value the exclude block is evaluated
  // against.
  auto [features, featuresErr] = featureFlagsValue(pctx, config->FeatureFlags);
  if (featuresErr) return {nullptr, featuresErr};
  ParsingContextPtr ctx = pctx.WithFeatures(std::make_shared<const hcl::Value>(std::move(features)));
  auto [exclude, excludeErr] = evaluateExcludeBlocks(call, *ctx, logger, *file);
  if (excludeErr) return {nullptr, excludeErr};
  if (exclude) {
    if (config->Exclude) {
      // An exclude already present, for example from an include, is merged with the newly
      // evaluated one rather than replaced.
      Merge(*config->Exclude, *exclude);
    } else {
      config->Exclude = exclude;
    }
  }
  return {config, {}};
}

}  // namespace cw::config
