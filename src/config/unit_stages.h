// The stages of the unit pipeline for feature flags and include tracking (the values file is in values.h).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "config/call_context.h"
#include "config/hclparse/file.h"
#include "config/model.h"
#include "config/parsing_context.h"
#include "config/values.h"
#include "cwlog/logger.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

// The value of `feature`: one attribute per flag, {name, value}, value =
// the command-line override from pctx.FeatureFlags (typed by the flag's
// default) or else the flag's default. Flags without default are left out
// and reported ("feature flag %s does not have a default value in %s",
// naming pctx.CopperwickConfigPath). The empty object for no flags.
std::pair<hcl::Value, Error> featureFlagsValue(const ParsingContext& pctx, const FeatureFlags& flags);

// The include tracking record of a file with the include blocks `includes`
// (file order), parsed directly or on behalf of a child through
// `includeFromChild`. A file that includes while being included gives
// TooManyLevelsOfInheritanceError and an empty record.
std::pair<std::shared_ptr<TrackInclude>, Error> trackIncludes(const ParsingContext& pctx,
                                                              const IncludeConfigs& includes,
                                                              std::shared_ptr<const IncludeConfig> includeFromChild);

}  // namespace cw::config
