// The unit pipeline: one unit configuration (text, file on disk, or parsed file) evaluated stage by stage into a CopperwickConfig.
//
// The stages run in a fixed order because each sees only what the earlier
// ones computed: deprecation checks, role options, the values file, the
// include and feature blocks with the locals, the dependency blocks, the
// full decode, the conversion, the include merge. Evaluation is forgiving:
// most failures are collected into one combined error (cw::MultiError) and
// the configuration built so far comes back with it. The caller's context is
// never changed; the pipeline works on clones (only the shared FilesRead list
// grows, and the process-wide role cache fills). Every analysis draws from
// the context's EvalBudget, so no input makes it run without end.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/call_context.h"
#include "config/hclparse/file.h"
#include "config/model.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

// The include of a child through which a file is parsed; null for a file parsed directly.
using IncludeFromChild = std::shared_ptr<const IncludeConfig>;
using ConfigResult = std::pair<std::shared_ptr<CopperwickConfig>, Error>;

// What the base-block stage computed: the include tracking, the evaluated
// locals (the empty object when there are none) and the feature value.
struct DecodedBaseBlocks {
  std::shared_ptr<config::TrackInclude> TrackInclude;
  std::shared_ptr<const hcl::Value> Locals;
  std::shared_ptr<const hcl::Value> FeatureFlags;
};

// Parses `text` as the file `configPath` (".json": JSON syntax) with the
// context's parser options, then ParseConfig. A parse failure returns no
// configuration and the parse error. Does not change ParseDepth and uses
// no parsed-file cache.
ConfigResult ParseConfigString(const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger,
                               const std::string& configPath, std::string_view text,
                               IncludeFromChild includeFromChild = nullptr);

// ParseConfig of the file at `configPath`, one parse deeper
// (MaxParseDepthError past the limit). A missing file gives
// CopperwickConfigNotFoundError, another stat failure "failed to get file
// info: %w". The parsed file comes from the call's parsed-file cache when
// the same path, working directory, include, decode list and modification
// time were parsed before.
ConfigResult ParseConfigFile(const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger,
                             const std::string& configPath, IncludeFromChild includeFromChild = nullptr);

// The pipeline over a parsed file. Stops with no configuration on a
// deprecated usage, a values file that cannot be read, or a conversion that
// cannot go on; otherwise returns the configuration with every collected
// error.
ConfigResult ParseConfig(const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger,
                         const std::shared_ptr<hclparse::File>& file, IncludeFromChild includeFromChild = nullptr);

// The include and feature blocks and the locals of `file`. An evaluation
// context that cannot be built, or feature blocks that cannot be decoded,
// return no result; other failures (include decode, nested includes, flags
// without default, locals) are collected and returned with the result.
std::pair<std::optional<DecodedBaseBlocks>, Error> DecodeBaseBlocks(const CallContext& call,
                                                                    const ParsingContext& pctx,
                                                                    const cwlog::Logger& logger,
                                                                    const std::shared_ptr<hclparse::File>& file,
                                                                    IncludeFromChild includeFromChild);

// The usages no longer supported: a top-level attribute reading a
// dependency's inputs, and a label-less include block unless the
// "bare-include" strict control allows it ("failed to find control
// bare-include" without that control).
Error DetectDeprecatedConfigurations(const CallContext& call, const ParsingContext& pctx,
                                     const cwlog::Logger& logger, const hclparse::File& file);

// True when a top-level attribute of a native-syntax file references
// dependency.<name>.inputs...; nested blocks are not looked at.
bool detectInputsUsage(const hclparse::File& file);

// True when the file has an include block without label (native syntax),
// or a top-level "include" holding one object with a string "path" (JSON,
// by the ".json" extension; unreadable JSON is false).
bool detectBareIncludeUsage(const hclparse::File& file);

// `workingDir` when it names an existing file; else its
// "copperwick.hcl.json" when that exists, else its "copperwick.hcl".
std::string GetDefaultConfigPath(const std::string& workingDir);

// Sets ctx.IAMRoleOptions: the original options when they name a role;
// otherwise the role settings read from the file's copperwick flags (through
// the process-wide role cache) with the original's non-empty fields on top.
Error setIAMRoleOptions(const CallContext& call, ParsingContext& ctx, const cwlog::Logger& logger,
                        const std::shared_ptr<hclparse::File>& file, const IncludeFromChild& includeFromChild);

// The decode list as the library prints it with %v: its codes in brackets ("[1 7]").
std::string decodeListText(const std::vector<PartialDecodeSectionType>& list);

inline constexpr const char* kDefaultConfigName = "copperwick.hcl";
inline constexpr const char* kDefaultJSONConfigName = "copperwick.hcl.json";

}  // namespace cw::config
