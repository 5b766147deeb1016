// Clone and merge rules of the blocks that control how a unit runs: feature flags, exclude and errors.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/call_context.h"
#include "config/hclparse/file.h"
#include "config/model.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "support/error.h"

namespace cw::config {

// The boolean texts a flag or an exclude attribute accepts: "1", "t", "T",
// "TRUE", "true", "True" and their false counterparts; nullopt otherwise.
std::optional<bool> ParseBoolText(std::string_view text);

// A copy of the record; the Actions list is copied along.
ExcludeConfig Clone(const ExcludeConfig& exclude);
// If, ExcludeDependencies and NoRun come from `other` (absent ones too);
// Actions only when `other` lists some.
void Merge(ExcludeConfig& exclude, const ExcludeConfig& other);
// True when Actions holds "all", or "all_except_output" and `action` is not
// "output", or `action` itself ignoring case. False for no actions.
bool IsActionListed(const ExcludeConfig& exclude, std::string_view action);
// Whether the exclusion stops `action` from running: never when If is false;
// with NoRun absent only for an exact entry; with NoRun true whenever the
// action is listed; with NoRun false never.
bool ShouldPreventRun(const ExcludeConfig& exclude, std::string_view action);

// Deep copies: new blocks, pattern lists and signal maps. Null stays null.
std::shared_ptr<RetryBlock> Clone(const RetryBlock* block);
std::shared_ptr<IgnoreBlock> Clone(const IgnoreBlock* block);
std::shared_ptr<ErrorsConfig> Clone(const ErrorsConfig* errors);
// Merges `other` into `errors` by block label: a label on both sides keeps
// the existing block object and unions its patterns (sorted, no
// duplicates); retry limits above zero and a non-empty ignore message come
// from `other`, and `other`'s signals are added. New labels are appended.
// Does nothing when `other` is null.
void Merge(ErrorsConfig& errors, const ErrorsConfig* other);

// The default as text: a string unchanged, anything else as its JSON
// encoding, "" without a default. Unknown values cannot be encoded (error).
std::pair<std::string, Error> DefaultAsString(const FeatureFlag& flag);
// Merges `source` into `flag`: a non-empty name replaces the name; no source
// default leaves none; two defaults are merged as maps (source wins,
// nested maps merged, lists concatenated), which fails when either is not
// an object or map.
Error DeepMerge(FeatureFlag& flag, const FeatureFlag& source);
// The target's flags in order, flags of both merged (DeepMerge), then
// source's new names in order. Shared flag records are not changed: merged
// flags are copies.
std::pair<FeatureFlags, Error> DeepMergeFeatureBlocks(const FeatureFlags& target, const FeatureFlags& source);

// The file's exclude block evaluated under `pctx`: null and no error
// without one. The attributes `if`, `exclude_dependencies` and `no_run` may
// be written as the strings "true"/"false" (and the other boolean texts);
// other attributes than the four of the block are ignored, a missing `if`
// is false.
std::pair<std::shared_ptr<ExcludeConfig>, Error> evaluateExcludeBlocks(const CallContext& call,
                                                                       const ParsingContext& pctx,
                                                                       const cwlog::Logger& logger,
                                                                       hclparse::File& file);

}  // namespace cw::config
