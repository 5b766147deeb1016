// read_copperwick_config: another configuration (a unit, a stack or a values file) read and turned into a value.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "config/call_context.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

// read_copperwick_config(path, default?): the value form of the configuration
// at `path` (relative to the calling configuration's directory; a directory
// names its default unit file). A missing target gives the default when one
// was given, else CopperwickConfigNotFoundError. Stack files give the stack's
// value form (with the values of their directory), values files their values
// object, anything else the evaluated unit with its dependencies' outputs
// decided. The target is recorded in FilesRead.
std::pair<hcl::Value, Error> ParseCopperwickConfig(const CallContext& call, const ParsingContext& ctx,
                                                   const cwlog::Logger& logger, const std::string& path,
                                                   const std::vector<hcl::Value>& defaults);

}  // namespace cw::config
