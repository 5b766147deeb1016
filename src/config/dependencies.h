// Dependency blocks: their configuration paths, cycles between units, the inputs of each dependency unit and the `dependency` value.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "config/call_context.h"
#include "config/hclparse/file.h"
#include "config/model.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

// The value of `dependency` for the file: one object per dependency block
// with its `outputs` and `inputs`; the empty object without blocks. The
// blocks are decoded with the file's locals, includes, flags and values
// (not `dependency`), blocks whose config_path is null are dropped, cycles
// between units are searched for, the inputs of each dependency unit are
// read and the included files' blocks merged in. Any failure comes back
// with no value; the pipeline decides what `dependency` is then.
std::pair<std::shared_ptr<const hcl::Value>, Error> decodeAndRetrieveOutputs(const CallContext& call,
                                                                             const ParsingContext& pctx,
                                                                             const cwlog::Logger& logger,
                                                                             hclparse::File& file);

// True when `configPath` can name a unit: a known, non-null, non-empty string.
bool IsValidConfigPath(const hcl::Value& configPath);

// The text of a configuration path; "" for one that is not a known string,
// so that messages about such a block still have something to show.
std::string configPathText(const hcl::Value& configPath);

// The configuration file `configPath` names, seen from the configuration at
// `workingPath`: a relative path is taken from workingPath's directory, a
// directory becomes its default configuration file, and the result is
// cleaned lexically. A path naming no existing file is kept as it is.
std::string getCleanedTargetConfigPath(const std::string& configPath, const std::string& workingPath);

// Searches the units reachable from `configPath` through enabled dependency
// blocks for a cycle: DependencyCycleError listing the path from
// `configPath` to the unit seen twice. Direct dependencies whose file does
// not exist are skipped; deeper ones are read regardless, so a missing unit
// further down fails with the partial parse's error. Invalid configuration
// paths fail with DependencyInvalidConfigPathError unless SkipOutput is set.
// The search keeps its own stack of units (no recursion) and gives up with
// MaxParseDepthError past kMaxParseDepth levels.
Error checkForDependencyBlockCycles(const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger,
                                    const std::string& configPath, const Dependencies& decoded);

// The `config_path`s of the dependency blocks of the unit at `path`, read by
// a partial parse with diagnostics suppressed; none when it has no blocks.
// A missing file or another failure of the partial parse is returned.
std::pair<std::optional<std::vector<std::string>>, Error> getDependencyBlockConfigPathsByFilepath(
    const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger, const std::string& path);

// The blocks with the inputs of every enabled dependency whose unit exists,
// read by a partial parse of that unit (through the call's dependency-inputs
// cache). A unit that cannot be read is logged and its block kept as it is.
// With SkipOutput off an invalid configuration path fails with
// DependencyInvalidConfigPathError and the blocks done so far.
std::pair<Dependencies, Error> decodeDependencies(const CallContext& call, const ParsingContext& pctx,
                                                  const cwlog::Logger& logger, const Dependencies& decoded);

// The `dependency` value of `dependencies`, each block decided by its own
// concurrent task (all are waited for; the first error reported wins and
// the value is then absent). Under SkipOutput an output or input that was
// not decided is the unknown value.
std::pair<std::shared_ptr<const hcl::Value>, Error> dependencyBlocksToCtyValue(const CallContext& call,
                                                                               const ParsingContext& pctx,
                                                                               const cwlog::Logger& logger,
                                                                               const std::string& parentConfigPath,
                                                                               const Dependencies& dependencies);

// Decides the outputs of one dependency into its RenderedOutputs: under
// SkipOutput its mocks when they apply, else nothing. Also used by
// read_copperwick_config on the blocks of the configuration it read.
Error setRenderedOutputs(Dependency& dependency, const CallContext& call, const ParsingContext& pctx,
                         const cwlog::Logger& logger);

// True when the dependency's mock outputs stand in for its real ones: it is
// disabled, or it has mocks allowed for the run's original IaC command (an
// absent or empty list allows every command), or the run only renders.
bool shouldReturnMockOutputs(const Dependency& dependency, const ParsingContext& pctx);

// The outputs a dependency exposes when they are to be rendered: the mocks
// of a disabled dependency, or the mocks when mocks apply. Fetching real
// outputs (SkipOutput off, skip_outputs not set) is not available in this
// build and fails with a message saying so.
std::pair<std::optional<hcl::Value>, Error> getCopperwickOutputIfAppliedElseConfiguredDefault(
    const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger, const Dependency& dependency);

// The configuration paths (as written) of the enabled blocks with a known
// string path, as a `dependencies` path list for partial parses; none
// without blocks. Enabled blocks with another path are logged and left out.
std::optional<ModuleDependencies> dependencyBlocksToModuleDependencies(const cwlog::Logger& logger,
                                                                       const Dependencies& dependencies);

}  // namespace cw::config
