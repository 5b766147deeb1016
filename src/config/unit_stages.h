// The stages of the unit pipeline that the values file, feature flags, includes and dependency blocks hook into, each doing today what it does for a file without them.
#pragma once

#include <memory>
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

// The name of the values file read from a unit's directory.
inline constexpr const char* kValuesFileName = "copperwick.values.hcl";

// The values file of `dir`: no value and no error when the directory has
// none; otherwise the object of its top-level attributes, each evaluated
// under `pctx`. An empty `dir`, a file that cannot be parsed, and its
// evaluation's failures are errors.
std::pair<std::shared_ptr<const hcl::Value>, Error> readUnitValues(const CallContext& call, const ParsingContext& pctx,
                                                                   const cwlog::Logger& logger,
                                                                   const std::string& dir);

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

// The value of `dependency` for the file: the empty object when it has no
// `dependency` blocks. Files with such blocks get the unknown value of
// dynamic type, as a failed resolution without outputs does, so that every
// use of a dependency's outputs evaluates to unknown instead of failing.
std::pair<std::shared_ptr<const hcl::Value>, Error> dependencyValue(const CallContext& call,
                                                                    const ParsingContext& pctx,
                                                                    const cwlog::Logger& logger, hclparse::File& file);

// `config` merged with the files its includes name (pctx.TrackInclude),
// fully or partially parsed. A file without include blocks is returned as
// it is; the included files are not read yet, so a file with include
// blocks is returned unmerged too.
std::pair<std::shared_ptr<CopperwickConfig>, Error> mergeIncludes(const CallContext& call, const ParsingContext& pctx,
                                                                  const cwlog::Logger& logger,
                                                                  std::shared_ptr<CopperwickConfig> config,
                                                                  bool isPartial);

}  // namespace cw::config
