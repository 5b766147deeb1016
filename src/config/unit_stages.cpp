// The pipeline's stages for feature flags, include tracking, dependency values and include merging.
#include "config/unit_stages.h"

#include <map>
#include <vector>

#include "config/analysis_budget.h"
#include "config/errors.h"
#include "config/run_controls.h"
#include "platform/file_status.h"
#include "platform/path.h"
#include "support/goformat.h"

namespace cw::config {
namespace {

hcl::Value flagEntry(const std::string& name, hcl::Value value) {
  return hcl::Value::ObjectVal({{"name", hcl::Value::StringVal(name)}, {"value", std::move(value)}});
}

}  // namespace

std::pair<hcl::Value, Error> featureFlagsValue(const ParsingContext& pctx, const FeatureFlags& flags) {
  // When a name is declared more than once, the map keeps the last declaration, so only that one's
  // default decides whether an override is read as a boolean.
  std::map<std::string, const FeatureFlag*> lastByName;
  for (const auto& f : flags)
    if (f) lastByName[f->Name] = f.get();

  std::map<std::string, hcl::Value> entries;
  // Overrides go in first, so an override wins over the default; an override for a name no block
  // declares still gets an entry, as a string.
  if (pctx.FeatureFlags) {
    for (const auto& [name, text] : pctx.FeatureFlags->All()) {
      hcl::Value value = hcl::Value::StringVal(text);
      auto declared = lastByName.find(name);
      if (declared != lastByName.end() && declared->second->Default &&
          declared->second->Default->type().IsBool()) {
        // Only a declared boolean default makes the override text parse, e.g. "true" gives
        // BoolVal(true); text that does not parse ends the whole call with no value.
        std::optional<bool> b = ParseBoolText(text);
        if (!b) return {hcl::Value(), Errorf("strconv.ParseBool: parsing %q: invalid syntax", {text})};
        value = hcl::Value::BoolVal(*b);
      }
      entries.emplace(name, flagEntry(name, std::move(value)));
    }
  }
  MultiError errs;
  for (const auto& f : flags) {
    // With duplicate names, the first declaration that has a default supplies the value, and each
    // earlier one without a default is reported.
    if (!f || entries.count(f->Name)) continue;
    if (!f->Default) {
      errs.Append(Errorf("feature flag %s does not have a default value in %s", {f->Name, pctx.CopperwickConfigPath}));
      continue;
    }
    entries.emplace(f->Name, flagEntry(f->Name, *f->Default));
  }
  // The std::map puts the attributes in name order, whatever the file order.
  std::vector<hcl::ValueEntry> attrs(entries.begin(), entries.end());
  hcl::Value value = attrs.empty() ? hcl::Value::EmptyObjectVal() : hcl::Value::ObjectVal(std::move(attrs));
  return {std::move(value), errs.ErrorOrNil()};
}

std::pair<std::shared_ptr<TrackInclude>, Error> trackIncludes(const ParsingContext& pctx,
                                                              const IncludeConfigs& includes,
                                                              std::shared_ptr<const IncludeConfig> includeFromChild) {
  auto track = std::make_shared<TrackInclude>();
  // A file with include blocks that is itself parsed for a child would be a second level; the
  // paths are joined with commas, e.g. "a.hcl,b.hcl".
  if (!includes.empty() && includeFromChild) {
    std::string paths;
    for (size_t i = 0; i < includes.size(); ++i) paths += (i ? "," : "") + includes[i].Path;
    return {track, Error::Make<TooManyLevelsOfInheritanceError>(pctx.CopperwickConfigPath, includeFromChild->Path,
                                                                 paths)};
  }
  track->CurrentList = includes;
  // Repeated include names keep only the last block in CurrentMap, while CurrentList keeps all of
  // them.
  for (const IncludeConfig& inc : includes) track->CurrentMap[inc.Name] = inc;
  // Original is kept only for a file with no include blocks; one that both includes and is
  // included has already returned above.
  if (includes.empty()) track->Original = std::move(includeFromChild);
  return {track, {}};
}

}  // namespace cw::config
