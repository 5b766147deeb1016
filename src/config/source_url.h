// The module source a unit runs: the command-line override, or the terraform block's source rewritten by the source map.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "config/model.h"
#include "support/error.h"

namespace cw::config {

// The override when not empty; else the terraform block's `source`,
// adjusted by `sourceMap` (repository address -> replacement); else ".".
// `configPath` names the configuration in the map's error messages.
std::pair<std::string, Error> GetTerraformSourceURL(const std::string& sourceOverride,
                                                    const std::map<std::string, std::string>& sourceMap,
                                                    const std::string& configPath, const CopperwickConfig& config);

}  // namespace cw::config
