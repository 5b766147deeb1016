// A unit's remote state as a run sees it, with the working directory moved to the downloaded module.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "config/model.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"

namespace cw::config {

// Where a module from `sourceURL` is downloaded for the unit in
// `workingDir`: a folder under `downloadDir` that depends only on those two
// texts, ending in the source's sub-directory (after its "//").
std::string ModuleWorkingDir(const std::string& downloadDir, const std::string& workingDir,
                             const std::string& sourceURL);

// The configuration's remote state (nothing, with a debug line, when it
// has none). With a module source, the context's WorkingDir becomes the
// module's working directory.
std::pair<std::shared_ptr<RemoteState>, Error> GetRemoteState(const CopperwickConfig& config,
                                                              const cwlog::Logger& logger, ParsingContext& ctx);

}  // namespace cw::config
