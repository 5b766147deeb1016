// The values file of a directory: the values a stack hands to the units and stacks it places there.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "config/call_context.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

// The name of the values file read from a directory.
inline constexpr const char* kValuesFileName = "copperwick.values.hcl";

// The values file of `dir`: no value and no error when the directory has
// none; otherwise the object of its top-level attributes, each evaluated
// under `pctx` (an empty file gives the empty object). An empty `dir`
// ("ReadValues: directory path cannot be empty"), a file that cannot be
// parsed, a block in it, and the failures of its attributes are errors,
// with no value. Diagnostics go through pctx's parser handlers.
std::pair<std::shared_ptr<const hcl::Value>, Error> ReadValues(const CallContext& call, const ParsingContext& pctx,
                                                               const cwlog::Logger& logger, const std::string& dir);

}  // namespace cw::config
