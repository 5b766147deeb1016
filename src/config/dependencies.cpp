// The `dependency` value of a unit configuration: its dependency blocks decoded, checked, given inputs and outputs, one concurrent task per block.
#include "config/dependencies.h"

#include <map>
#include <mutex>

#include "config/analysis_budget.h"
#include "config/config_file.h"
#include "config/errors.h"
#include "config/includes.h"
#include "config/task_group.h"

namespace cw::config {
namespace {

// What the tasks of one dependency value share, under one lock.
struct SharedResult {
  // The one lock guards both byName and outputPaths; each task takes it once for its path push and
  // again for its final insert, never across setRenderedOutputs.
  std::mutex mu;
  // A std::map keeps the attributes sorted by dependency name, so the final object's order does
  // not depend on block order or on which task finishes first. insert_or_assign means that for two
  // blocks with one name, the object from the task that finishes last is kept.
  std::map<std::string, hcl::Value> byName;
  // The configuration path text of each dependency whose outputs were rendered, in the order the
  // tasks reach the push; a path that is not a known string appears as "".
  std::vector<std::string> outputPaths;
};

// One dependency's object: its `outputs` and `inputs`, each unknown under
// SkipOutput when this library has no value for it.
Error renderDependency(Dependency dep, const CallContext& call, const ParsingContext& pctx,
                       const cwlog::Logger& logger, SharedResult& shared) {
  // `dep` is this task's own copy, so writing RenderedOutputs here leaves the caller's
  // Dependencies untouched. An error ends this block and goes back to the TaskGroup.
  if (Error e = setRenderedOutputs(dep, call, pctx, logger)) return e;
  std::vector<hcl::ValueEntry> entries;
  // There are three cases for `outputs`: rendered outputs give their value, none under SkipOutput
  // give the unknown value, and none otherwise leave the attribute out of the object.
  if (dep.RenderedOutputs) {
    {
      std::lock_guard lock(shared.mu);
      shared.outputPaths.push_back(configPathText(dep.ConfigPath));
    }
    entries.emplace_back("outputs", *dep.RenderedOutputs);
  } else if (pctx.SkipOutput) {
    logger.Debugf("Setting outputs for dependency %s to DynamicVal (output resolution skipped)", dep.Name);
    entries.emplace_back("outputs", hcl::Value::DynamicVal());
  }
  // `inputs` follows the same three cases as `outputs`: decoded inputs, the unknown value under
  // SkipOutput, or no attribute.
  if (dep.Inputs) {
    entries.emplace_back("inputs", *dep.Inputs);
  } else if (pctx.SkipOutput) {
    logger.Debugf("Setting inputs for dependency %s to DynamicVal (output resolution skipped)", dep.Name);
    entries.emplace_back("inputs", hcl::Value::DynamicVal());
  }
  // An object of distinct attribute names cannot fail to build.
  hcl::Value object = hcl::Value::ObjectVal(std::move(entries));
  // The lock is taken only after the object is built, so the lock covers only the map update.
  std::lock_guard lock(shared.mu);
  shared.byName.insert_or_assign(dep.Name, std::move(object));
  return {};
}

}  // namespace

std::pair<std::shared_ptr<const hcl::Value>, Error> dependencyBlocksToCtyValue(const CallContext& call,
                                                                               const ParsingContext& pctx,
                                                                               const cwlog::Logger& logger,
                                                                               const std::string& parentConfigPath,
                                                                               const Dependencies& dependencies) {
  // The parent path only names the trace span of each task, and this library
  // records no spans.
  (void)parentConfigPath;
  // The tasks hold references to shared, call, pctx and logger, so Wait must return before this
  // frame ends.
  SharedResult shared;
  TaskGroup tasks;
  for (const Dependency& dep : dependencies) {
    // `dep` is captured by value, so each task owns a copy that outlives the loop variable.
    tasks.Go([dep, &call, &pctx, &logger, &shared] { return renderDependency(dep, call, pctx, logger, shared); });
  }
  // On an error, whatever byName already holds is dropped and no value is returned.
  if (Error e = tasks.Wait()) return {nullptr, e};

  // With no blocks, attributes is empty and the result is the empty object.
  std::vector<hcl::ValueEntry> attributes(shared.byName.begin(), shared.byName.end());
  return {std::make_shared<const hcl::Value>(hcl::Value::ObjectVal(std::move(attributes))), {}};
}

std::pair<std::shared_ptr<const hcl::Value>, Error> decodeAndRetrieveOutputs(const CallContext& call,
                                                                             const ParsingContext& pctx,
                                                                             const cwlog::Logger& logger,
                                                                             hclparse::File& file) {
  auto [evalCtx, evalErr] = newBudgetedEvalContext(call, pctx, logger, file.ConfigPath());
  if (evalErr) return {nullptr, evalErr};

  CopperwickDependency decoded;
  if (Error e = file.Decode(decoded, evalCtx.get())) return {nullptr, e};

  Dependencies blocks;
  for (Dependency& dep : decoded.Dependencies) {
    // A block whose config_path is null is dropped before any validity check, so it never reaches
    // the cycle search or the inputs.
    if (dep.ConfigPath.IsNull()) continue;
    // An invalid path fails only on an enabled block with SkipOutput off. For example, config_path
    // = "" on such a block gives DependencyInvalidConfigPathError, while the same block with
    // enabled = false is kept.
    if (dep.Enabled.value_or(true) && !IsValidConfigPath(dep.ConfigPath) && !pctx.SkipOutput) {
      return {nullptr, Error::Make<DependencyInvalidConfigPathError>(dep.Name)};
    }
    blocks.push_back(std::move(dep));
  }

  // Cycles are searched for before any dependency's inputs are read, starting from the current
  // unit's own path.
  if (Error e = checkForDependencyBlockCycles(call, pctx, logger, pctx.CopperwickConfigPath, blocks)) return {nullptr, e};

  // The partial list that decodeDependencies returns with an error is not used here.
  auto [withInputs, inputsErr] = decodeDependencies(call, pctx, logger, blocks);
  if (inputsErr) return {nullptr, inputsErr};

  // The included files' blocks are merged in only when includes are tracked; otherwise the blocks
  // with their inputs go straight to rendering.
  if (pctx.TrackInclude) {
    auto [merged, mergeErr] = handleIncludeForDependency(call, pctx, logger, withInputs);
    if (mergeErr) return {nullptr, mergeErr};
    withInputs = std::move(merged);
  }

  return dependencyBlocksToCtyValue(call, pctx, logger, pctx.CopperwickConfigPath, withInputs);
}

}  // namespace cw::config
