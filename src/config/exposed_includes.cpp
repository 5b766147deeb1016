// Reading exposed includes into the `include` variable.
#include "config/exposed_includes.h"

#include "config/as_value.h"
#include "config/includes.h"

namespace cw::config {

namespace {

// An include's own value: the value form of the included configuration
// when the include is exposed, nullopt otherwise.
std::pair<std::optional<hcl::Value>, Error> includeOwnValue(const CallContext& call, const ParsingContext& ctx,
                                                            const cwlog::Logger& logger, const IncludeConfig& include) {
  // An include that is not exposed is never parsed, so it costs no file read.
  if (!include.GetExpose()) return {std::nullopt, {}};
  // Works on a copy with TrackInclude cleared, so the included file is parsed without the
  // including file's include list.
  auto untracked = ctx.WithTrackInclude(nullptr);
  auto [config, err] = ExposedIncludeParser()(call, *untracked, logger, include);
  if (err) return {std::nullopt, err};
  // A null config without an error is treated the same as an unexposed include.
  if (!config) return {std::nullopt, {}};
  auto [value, convErr] = CopperwickConfigAsCty(*config);
  // A conversion failure is returned like a parse failure.
  if (convErr) return {std::nullopt, convErr};
  return {std::move(value), {}};
}

}  // namespace

IncludedConfigParser& ExposedIncludeParser() {
  // A static function object, set once to parseIncludedConfig. Returning it by reference lets
  // tests assign a replacement.
  static IncludedConfigParser parser = parseIncludedConfig;
  return parser;
}

std::pair<std::optional<hcl::Value>, Error> ExposedIncludesValue(const CallContext& call, const ParsingContext& ctx,
                                                                 const cwlog::Logger& logger) {
  // With no tracker, or an empty current list, there is no include variable at all.
  if (!ctx.TrackInclude || ctx.TrackInclude->CurrentList.empty()) return {std::nullopt, {}};
  const IncludeConfigsMap& includes = ctx.TrackInclude->CurrentMap;
  // Exactly one include whose label is empty is a bare include. It becomes the variable itself
  // rather than an attribute of an object.
  if (includes.size() == 1 && includes.begin()->first.empty()) {
    logger.Debugf("Detected single bare include block - exposing as top level");
    return includeOwnValue(call, ctx, logger, includes.begin()->second);
  }
  std::vector<hcl::ValueEntry> exposed;
  for (const auto& [label, include] : includes) {
    auto [value, err] = includeOwnValue(call, ctx, logger, include);
    // The first error aborts the loop, and values already collected are dropped.
    if (err) return {std::nullopt, err};
    if (!value) continue;
    logger.Debugf("Exposing include block '%s'", label);
    exposed.push_back({label, std::move(*value)});
  }
  // Attributes appear in CurrentMap's iteration order; with no exposed include, the result is an
  // empty object, not nullopt.
  return {hcl::Value::ObjectVal(std::move(exposed)), {}};
}

}  // namespace cw::config
