// The outputs one dependency exposes: its mocks when they apply, nothing when they are not wanted.
#include <algorithm>

#include "config/dependencies.h"
#include "config/errors.h"
#include "support/goformat.h"

namespace cw::config {
namespace {

// An absent or empty list allows every command.
bool mocksAllowedForCommand(const Dependency& dep, const ParsingContext& pctx) {
  const auto& allowed = dep.MockOutputsAllowedTerraformCommands;
  if (!allowed || allowed->empty()) return true;
  // A list that is present and not empty allows only an exact match with the command the run was
  // started with.
  return std::find(allowed->begin(), allowed->end(), pctx.OriginalTerraformCommand) != allowed->end();
}

bool onlyRendering(const ParsingContext& pctx) {
  // Absent CLI args mean the run is not only rendering.
  return pctx.TerraformCliArgs &&
         (pctx.TerraformCliArgs->Contains("render-json") || pctx.TerraformCliArgs->Contains("render"));
}

}  // namespace

bool shouldReturnMockOutputs(const Dependency& dependency, const ParsingContext& pctx) {
  // A disabled dependency always counts as mocked, even when it has no mock_outputs.
  if (!dependency.Enabled.value_or(true)) return true;
  if (dependency.MockOutputs && mocksAllowedForCommand(dependency, pctx)) return true;
  // A run that only renders counts as mocked even without mock_outputs, so the returned
  // MockOutputs may then be absent.
  return onlyRendering(pctx);
}

std::pair<std::optional<hcl::Value>, Error> getCopperwickOutputIfAppliedElseConfiguredDefault(
    const CallContext&, const ParsingContext& pctx, const cwlog::Logger& logger, const Dependency& dependency) {
  if (!dependency.Enabled.value_or(true)) {
    logger.Debugf("Skipping outputs reading for disabled dependency %s", dependency.Name);
    // A disabled dependency returns its mocks, which may be absent, and never an error.
    return {dependency.MockOutputs, {}};
  }
  // With SkipOutput off and skip_outputs unset, every enabled dependency fails here.
  if (!pctx.SkipOutput && !dependency.SkipOutputs.value_or(false)) {
    // Real outputs come from running the IaC tool or reading remote state,
    // which an editor's analysis never does.
    return {std::nullopt, Errorf("reading the outputs of dependency %q is not supported: outputs can only be mocked "
                                 "(evaluate with dependency outputs skipped)",
                                 {dependency.Name})};
  }
  // The target is used only in the warning and error messages.
  const std::string target = getCleanedTargetConfigPath(configPathText(dependency.ConfigPath), pctx.CopperwickConfigPath);
  if (shouldReturnMockOutputs(dependency, pctx)) {
    logger.Warnf("Config %s is a dependency of %s that has no outputs, but mock outputs provided and returning those "
                 "in dependency output.",
                 target, pctx.CopperwickConfigPath);
    return {dependency.MockOutputs, {}};
  }
  // Mocks do not apply here, so the error names both the configured path and the resolved target.
  return {std::nullopt, Error::Make<CopperwickOutputTargetNoOutputs>(dependency.Name, configPathText(dependency.ConfigPath),
                                                                    target, pctx.CopperwickConfigPath)};
}

Error setRenderedOutputs(Dependency& dependency, const CallContext& call, const ParsingContext& pctx,
                         const cwlog::Logger& logger) {
  // For example, with SkipOutput on, an enabled block without mocks, and a run that is not
  // rendering, the block is skipped without mocks and left with no RenderedOutputs. With
  // SkipOutput off, an enabled block, and skip_outputs unset, the block is not skipped and the
  // fetch below fails.
  const bool skipped = pctx.SkipOutput || !dependency.Enabled.value_or(true) || dependency.SkipOutputs.value_or(false);
  if (skipped && !shouldReturnMockOutputs(dependency, pctx)) return {};
  auto [outputs, err] = getCopperwickOutputIfAppliedElseConfiguredDefault(call, pctx, logger, dependency);
  if (err) return err;
  // The outputs may be absent, such as for a disabled dependency without mocks.
  dependency.RenderedOutputs = std::move(outputs);
  return {};
}

}  // namespace cw::config
