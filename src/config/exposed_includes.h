// The `include` variable: the value forms of the included configurations a file exposes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "config/call_context.h"
#include "config/model.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

// Parses the file an include names into its evaluated configuration, under
// the given context (whose TrackInclude is already cleared).
using IncludedConfigParser = std::function<std::pair<std::shared_ptr<CopperwickConfig>, Error>(
    const CallContext&, const ParsingContext&, const cwlog::Logger&, const IncludeConfig&)>;

// The parser exposed includes are read with: parseIncludedConfig, which
// reads the included file from disk on every evaluation context built for
// the child. Replaceable so that tests can count or fake the reads.
IncludedConfigParser& ExposedIncludeParser();

// The value of `include` for a file whose TrackInclude lists includes:
// for a single label-less include, that include's value form directly
// (nullopt when it is not exposed); otherwise an object with one attribute
// per exposed include, by label (empty when none is exposed). nullopt without
// includes. The first failure to read an exposed include is returned.
std::pair<std::optional<hcl::Value>, Error> ExposedIncludesValue(const CallContext& call, const ParsingContext& ctx,
                                                                 const cwlog::Logger& logger);

}  // namespace cw::config
