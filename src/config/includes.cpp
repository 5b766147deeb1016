// Include blocks: reading the included files on behalf of the child and merging them into it.
#include "config/includes.h"

#include <algorithm>
#include <vector>

#include "config/config_merge.h"
#include "config/errors.h"
#include "config/hclparse/file.h"
#include "config/log_paths.h"
#include "config/partial.h"
#include "config/unit_pipeline.h"
#include "hcl/syntax/parser.h"
#include "hcl/value/json.h"
#include "platform/file_read.h"
#include "platform/file_status.h"
#include "platform/path.h"
#include "support/goformat.h"

namespace cw::config {
namespace {

// Both the singular and the plural name count, whether as a native block type or as a top-level
// JSON key.
bool isDependencyBlockName(std::string_view name) { return name == "dependency" || name == "dependencies"; }

// An include strategy this code has no merge rule for: a slip between the
// strategy reader and the merge, reported rather than silently ignored.
Error unknownStrategyError(MergeStrategyType strategy, std::string_view suffix) {
  // The suffix is appended to the strategy name in the code: empty for the configuration merge and
  // "_DEPENDENCY" for the dependency merge. In both switches only DeepMapOnly reaches here.
  return Errorf("An internal error occurred (code UNKNOWN_MERGE_STRATEGY_%s%s). Please report it on the project "
                "repository.",
                {MergeStrategyName(strategy), suffix});
}

// With no FilesRead list nothing is recorded. A path already in the list is not added again, so
// the list keeps each path once, in the order it was first read.
void recordFileRead(const ParsingContext& pctx, const std::string& path) {
  if (!pctx.FilesRead) return;
  auto& files = *pctx.FilesRead;
  if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
}

}  // namespace

// An absolute include path is used as written. A relative one is resolved against the child's
// directory, never the process working directory.
std::string includePath(const ParsingContext& pctx, const IncludeConfig& include) {
  if (platform::IsAbs(include.Path)) return include.Path;
  return platform::Join(platform::Dir(pctx.CopperwickConfigPath), include.Path);
}

std::pair<bool, Error> configFileHasDependencyBlock(const std::string& path) {
  // Only a status that confirms the file is absent gives DependencyFileNotFoundError. Any other
  // stat outcome falls through to ReadFile, whose failure is returned as it is.
  platform::FileStatus st = platform::Stat(path);
  if (!st.exists && st.notFound) return {false, Error::Make<DependencyFileNotFoundError>(path)};
  auto [content, readErr] = platform::ReadFile(path);
  if (readErr) return {false, readErr};
  // The syntax is chosen by the extension alone, as the parser does.
  if (hclparse::IsJSONPath(path)) {
    // JSON has no blocks as such: a top-level key of a block's name is one.
    hcl::ValueResult doc = hcl::ValueFromJSON(content);
    // A JSON syntax error comes back carrying only the decoder's message.
    if (!doc) return {false, Error::New(doc.error().message)};
    const hcl::Value& root = doc.value();
    // A root that is not a known, non-null object (an array, for example) has no blocks, so the
    // answer is false with no error.
    if (!root.IsKnown() || root.IsNull() || !root.type().IsObject()) return {false, {}};
    for (const hcl::ValueEntry& entry : root.Entries())
      if (isDependencyBlockName(entry.first)) return {true, {}};
    return {false, {}};
  }
  // Any error diagnostic fails the probe. Only top-level blocks are scanned below; a dependency
  // block nested in another block does not count.
  hcl::syntax::File parsed = hcl::syntax::ParseConfig(content, path);
  if (parsed.diags.HasErrors()) return {false, hclparse::WrapDiagnostics(parsed.diags)};
  for (const hcl::syntax::Block* block : parsed.body->blocks->items)
    if (isDependencyBlockName(block->type)) return {true, {}};
  return {false, {}};
}

std::pair<std::shared_ptr<CopperwickConfig>, Error> parseIncludedConfig(const CallContext& call,
                                                                        const ParsingContext& pctx,
                                                                        const cwlog::Logger& logger,
                                                                        const IncludeConfig& include) {
  // The missing path is reported before any resolving, so an empty path is never joined to the
  // child's directory.
  if (include.Path.empty()) return {nullptr, Error::Make<IncludedConfigMissingPathError>(pctx.CopperwickConfigPath)};
  const std::string path = includePath(pctx, include);
  auto [hasDependency, probeErr] = configFileHasDependencyBlock(path);
  if (probeErr) return {nullptr, probeErr};
  // The include is handed to the parse so that the included file is parsed on behalf of the child.
  auto fromChild = std::make_shared<const IncludeConfig>(include);
  // A partial parse happens only when both hold: the file has dependency blocks and the context
  // already carries a decode list. With dependency blocks but no decode list, the full parse below
  // runs instead.
  if (hasDependency && !pctx.PartialParseDecodeList.empty()) {
    logger.Debugf(
        "Included config %s can only be partially parsed during dependency graph formation for run --all command as "
        "it has a dependency block.",
        path);
    return PartialParseConfigFile(call, pctx, logger, path, fromChild);
  }
  // Only files with dependency blocks are parsed with diagnostics kept out of the log. Otherwise
  // the parse gets a copy of the child's context.
  ParsingContextPtr ctx = hasDependency ? pctx.WithDiagnosticsSuppressed(logger) : pctx.Clone();
  auto [config, err] = ParseConfigFile(call, *ctx, logger, path, fromChild);
  if (err) {
    // Only a not-found error is translated, into one that names both the included file and the
    // child. Every other error passes through unchanged.
    if (err.Is<CopperwickConfigNotFoundError>())
      return {nullptr, Error::Make<IncludeConfigNotFoundError>(path, pctx.CopperwickConfigPath)};
    return {nullptr, err};
  }
  return {config, {}};
}

std::pair<std::shared_ptr<CopperwickConfig>, Error> partialParseIncludedConfig(const CallContext& call,
                                                                               const ParsingContext& pctx,
                                                                               const cwlog::Logger& logger,
                                                                               const IncludeConfig& include) {
  if (include.Path.empty()) return {nullptr, Error::Make<IncludedConfigMissingPathError>(pctx.CopperwickConfigPath)};
  const std::string path = includePath(pctx, include);
  // Unlike the full parse, there is no dependency-block probe: the decode list is whatever pctx
  // already carries.
  auto [config, err] =
      PartialParseConfigFile(call, pctx, logger, path, std::make_shared<const IncludeConfig>(include));
  if (err) {
    if (err.Is<CopperwickConfigNotFoundError>())
      return {nullptr, Error::Make<IncludeConfigNotFoundError>(path, pctx.CopperwickConfigPath)};
    return {nullptr, err};
  }
  return {config, {}};
}

std::pair<std::shared_ptr<CopperwickConfig>, Error> handleInclude(const CallContext& call, const ParsingContext& pctx,
                                                                  const cwlog::Logger& logger,
                                                                  std::shared_ptr<CopperwickConfig> config,
                                                                  bool isPartial) {
  // Without include tracking the configuration comes back untouched.
  if (!pctx.TrackInclude) return {std::move(config), {}};
  const std::string prefix = isPartial ? "[Partial] " : "";
  std::shared_ptr<CopperwickConfig> result = std::move(config);
  const IncludeConfigs& includes = pctx.TrackInclude->CurrentList;
  // Includes are walked last to first. With includes [A, B] and child C: B is merged with C first,
  // then A with that result. After each merge the included configuration becomes the result for
  // the next, earlier include.
  for (auto it = includes.rbegin(); it != includes.rend(); ++it) {
    const IncludeConfig& include = *it;
    auto [strategy, strategyErr] = include.GetMergeStrategy();
    // A bad strategy returns whatever has been merged so far, not the original configuration.
    if (strategyErr) return {result, strategyErr};
    const std::string path = platform::Clean(includePath(pctx, include));
    // The cleaned path is recorded before parsing, so a file that then fails to parse is still
    // listed as read.
    recordFileRead(pctx, path);

    auto [included, parseErr] = isPartial ? partialParseIncludedConfig(call, pctx, logger, include)
                                          : parseIncludedConfig(call, pctx, logger, include);
    if (parseErr) return {result, parseErr};
    switch (strategy) {
      case MergeStrategyType::NoMerge:
        logger.Debugf("%sIncluded config %s has strategy no merge: not merging config in.", prefix, path);
        break;
      case MergeStrategyType::Shallow:
        logger.Debugf("%sIncluded config %s has strategy shallow merge: merging config in (shallow).", prefix, path);
        // When either side is null nothing is merged and the result stays as it is.
        if (!included || !result) break;
        if (Error e = Merge(*included, logger, *result)) return {nullptr, e};
        result = included;
        break;
      case MergeStrategyType::Deep:
        logger.Debugf("%sIncluded config %s has strategy deep merge: merging config in (deep).", prefix, path);
        if (!included || !result) break;
        if (Error e = DeepMerge(*included, logger, *result)) return {nullptr, e};
        result = included;
        break;
      case MergeStrategyType::DeepMapOnly:
        // DeepMapOnly has no merge rule here, so it ends the call with no configuration.
        return {nullptr, unknownStrategyError(strategy, "")};
    }
  }
  return {result, {}};
}

std::pair<Dependencies, Error> handleIncludeForDependency(const CallContext& call, const ParsingContext& pctx,
                                                          const cwlog::Logger& logger,
                                                          const Dependencies& childDependencyBlocks) {
  // The child's own blocks are the starting point; without include tracking they come back as they
  // are.
  Dependencies result = childDependencyBlocks;
  if (!pctx.TrackInclude) return {result, {}};
  // Included files are parsed only for these four sections, whatever decode list the caller had.
  ParsingContextPtr ctx = pctx.WithDecodeList({PartialDecodeSectionType::DependencyBlock,
                                               PartialDecodeSectionType::FeatureFlagsBlock,
                                               PartialDecodeSectionType::ExcludeBlock,
                                               PartialDecodeSectionType::ErrorsBlock});
  const IncludeConfigs& includes = pctx.TrackInclude->CurrentList;
  for (auto it = includes.rbegin(); it != includes.rend(); ++it) {
    const IncludeConfig& include = *it;
    auto [strategy, strategyErr] = include.GetMergeStrategy();
    // Unlike handleInclude, every failure here returns an empty set of dependencies, not the
    // result so far.
    if (strategyErr) return {{}, strategyErr};
    auto [included, parseErr] = partialParseIncludedConfig(call, *ctx, logger, include);
    if (parseErr) return {{}, parseErr};
    // This path only appears in the debug log: relative to the root working directory unless
    // absolute paths are asked for.
    const std::string shown = relPathForLog(pctx.RootWorkingDir, platform::Clean(includePath(pctx, include)),
                                            pctx.Writers.LogShowAbsPaths);
    const Dependencies none;
    // A null included configuration counts as one with no blocks, so the merge still runs against
    // an empty set.
    const Dependencies& blocks = included ? included->CopperwickDependencies : none;
    switch (strategy) {
      case MergeStrategyType::Deep: {
        logger.Debugf("Included config %s has strategy deep merge: merging config in (deep) for dependency.", shown);
        // Only the deep merge can fail; the shallow merge below has no error path.
        auto [merged, err] = DeepMergeDependencyBlocks(blocks, result);
        if (err) return {{}, err};
        result = std::move(merged);
        break;
      }
      case MergeStrategyType::Shallow:
        logger.Debugf("Included config %s has strategy shallow merge: merging config in (shallow) for dependency.",
                      shown);
        result = MergeDependencyBlocks(blocks, result);
        break;
      case MergeStrategyType::NoMerge:
        logger.Debugf("Included config %s has strategy no merge: not merging config in for dependency.", shown);
        break;
      case MergeStrategyType::DeepMapOnly:
        return {{}, unknownStrategyError(strategy, "_DEPENDENCY")};
    }
  }
  return {result, {}};
}

}  // namespace cw::config
