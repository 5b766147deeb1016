// The inputs of each dependency unit, read by a partial parse of that unit under a context narrowed to it.
#include "config/as_value.h"
#include "config/config_caches.h"
#include "config/dependencies.h"
#include "config/errors.h"
#include "config/log_paths.h"
#include "config/partial.h"
#include "platform/file_status.h"
#include "platform/path.h"
#include "support/goformat.h"

namespace cw::config {
namespace {

// Two role settings match only when all four fields are equal.
bool sameRole(const RoleOptions& a, const RoleOptions& b) {
  return a.RoleARN == b.RoleARN && a.WebIdentityToken == b.WebIdentityToken &&
         a.AssumeRoleSessionName == b.AssumeRoleSessionName && a.AssumeRoleDuration == b.AssumeRoleDuration;
}

// The context a dependency unit is read under: narrowed to its file, its
// own download directory, and not the role the current unit set for itself.
std::tuple<cwlog::Logger, ParsingContextPtr, Error> dependencyContext(const ParsingContext& pctx,
                                                                      const cwlog::Logger& logger,
                                                                      const std::string& target) {
  // On failure, the caller's logger and a null context are returned with the error.
  auto [depLogger, depCtx, err] = pctx.WithDependencyConfigPath(logger, target);
  if (err) return {logger, nullptr, err};
  // Each dependency unit gets its own cache directory next to its target file, not the current
  // unit's.
  depCtx->DownloadDir = platform::Join(platform::Dir(target), ".copperwick-cache");
  // A role that differs from the original was set by the current unit for itself, so it is cleared
  // instead of passed on to the dependency.
  if (!sameRole(depCtx->IAMRoleOptions, depCtx->OriginalIAMRoleOptions)) depCtx->IAMRoleOptions = RoleOptions{};
  ParsingContextPtr flagsOnly = depCtx->Clone();
  // The partial parse of the dependency decodes only its flags section.
  flagsOnly->PartialParseDecodeList = {PartialDecodeSectionType::CopperwickFlags};
  return {depLogger, flagsOnly, {}};
}

}  // namespace

std::pair<Dependencies, Error> decodeDependencies(const CallContext& call, const ParsingContext& pctx,
                                                  const cwlog::Logger& logger, const Dependencies& decoded) {
  // The caches belong to the call, so a unit's inputs read once are reused by later dependencies
  // on it within the run.
  const std::shared_ptr<RunCaches> caches = runCachesOf(call);
  Dependencies out;
  out.reserve(decoded.size());
  for (const Dependency& dep : decoded) {
    // A disabled block is kept as written, with no parse and no cache entry.
    if (!dep.Enabled.value_or(true)) {
      out.push_back(dep);
      continue;
    }
    if (!IsValidConfigPath(dep.ConfigPath)) {
      if (!pctx.SkipOutput) return {out, Error::Make<DependencyInvalidConfigPathError>(dep.Name)};
      out.push_back(dep);
      continue;
    }
    const std::string target = getCleanedTargetConfigPath(configPathText(dep.ConfigPath), pctx.CopperwickConfigPath);
    // A target that does not exist keeps its block without inputs and does not fail.
    if (!platform::Stat(target).exists) {
      out.push_back(dep);
      continue;
    }

    // Joining the working directory into the key keeps entries for the same target apart across
    // different working directories.
    const std::string cacheKey = platform::Join(pctx.WorkingDir, target);
    // On a cache hit, both Enabled and Inputs are taken from the cached entry.
    if (std::optional<DependencyInputsEntry> hit = caches->DependencyInputs.Get(cacheKey)) {
      Dependency withInputs = dep;
      withInputs.Enabled = hit->Enabled;
      withInputs.Inputs = hit->Inputs;
      out.push_back(std::move(withInputs));
      continue;
    }

    if (!pctx.SkipOutputsResolution) {
      logger.Debugf("Reading Copperwick config file at %s",
                    relPathForLog(pctx.RootWorkingDir, target, pctx.Writers.LogShowAbsPaths));
    }
    auto [depLogger, depCtx, ctxErr] = dependencyContext(pctx, logger, target);
    // A context failure returns an empty list rather than the blocks done so far.
    if (ctxErr) return {Dependencies{}, ctxErr};
    auto [depConfig, parseErr] =
        PartialParseConfigFile(call, *depCtx->WithDiagnosticsSuppressed(depLogger), depLogger, target);
    // A null config can come back without an error, so the warning may show an empty error; either
    // way the block is kept without inputs.
    if (parseErr || !depConfig) {
      logger.Warnf("Error reading partial config for dependency %s at %s: %v", dep.Name, target, parseErr);
      out.push_back(dep);
      continue;
    }

    // The model keeps no difference between inputs not written and none.
    std::optional<PlainMap> inputsMap;
    if (!depConfig->Inputs.empty()) inputsMap = depConfig->Inputs;
    // An empty inputs map is passed as absent, so convertToCtyWithJSON sees no inputs rather than
    // an empty map.
    auto [inputs, convertErr] = convertToCtyWithJSON(inputsMap);
    if (convertErr) {
      return {Dependencies{}, Errorf("failed to convert inputs for dependency %q: %w", {dep.Name, convertErr})};
    }
    // The entry records this block's own Enabled, which a later hit for the same key copies onto
    // its block.
    caches->DependencyInputs.Put(cacheKey, DependencyInputsEntry{dep.Enabled, inputs});
    Dependency withInputs = dep;
    withInputs.Inputs = inputs;
    out.push_back(std::move(withInputs));
  }
  return {out, {}};
}

}  // namespace cw::config
