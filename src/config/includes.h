// Include blocks: reading the included files on behalf of the child and merging them into it.
#pragma once

#include <memory>
#include <utility>

#include "config/call_context.h"
#include "config/model.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "support/error.h"

namespace cw::config {

// `config` merged with the files its includes name (pctx.TrackInclude),
// fully or partially parsed, from the last include to the first, so that
// the child wins over every included file. On a merge failure the result
// so far comes back with the error.
std::pair<std::shared_ptr<CopperwickConfig>, Error> handleInclude(const CallContext& call, const ParsingContext& pctx,
                                                                  const cwlog::Logger& logger,
                                                                  std::shared_ptr<CopperwickConfig> config,
                                                                  bool isPartial);

// The child's `dependency` blocks merged with those of its included files
// (partially parsed), by each include's merge strategy.
std::pair<Dependencies, Error> handleIncludeForDependency(const CallContext& call, const ParsingContext& pctx,
                                                          const cwlog::Logger& logger,
                                                          const Dependencies& childDependencyBlocks);

}  // namespace cw::config
