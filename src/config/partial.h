// The partial parse: only the sections a caller names (the context's decode list) of a unit configuration, after the same base blocks as a full parse.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "config/call_context.h"
#include "config/hclparse/file.h"
#include "config/model.h"
#include "config/parsing_context.h"
#include "config/unit_pipeline.h"
#include "cwlog/logger.h"
#include "support/error.h"

namespace cw::config {

// A partial parse of the file at `configPath`, reached through `include`
// (or directly). A missing file gives CopperwickConfigNotFoundError, other
// stat failures are returned unchanged. The parsed file comes from the
// call's parsed-file cache when path and modification time match. Does not
// change ParseDepth.
ConfigResult PartialParseConfigFile(const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger,
                                    const std::string& configPath, IncludeFromChild include = nullptr);

// A partial parse of `text` as the file `configPath` (".json": JSON syntax);
// a parse failure returns no configuration and the parse error.
ConfigResult PartialParseConfigString(const CallContext& call, const ParsingContext& pctx,
                                      const cwlog::Logger& logger, const std::string& configPath,
                                      std::string_view text, IncludeFromChild include = nullptr);

// PartialParseConfig through the call's partial-configuration cache when
// pctx.UsePartialParseConfigCache is set (hits and stores are deep copies).
ConfigResult CopperwickConfigFromPartialConfig(const CallContext& call, const ParsingContext& pctx,
                                               const cwlog::Logger& logger,
                                               const std::shared_ptr<hclparse::File>& file,
                                               IncludeFromChild includeFromChild);

// The partial pipeline: deprecation checks, values file, base blocks
// (collected), then each section of pctx.PartialParseDecodeList in order
// against a schema holding only that section, the include merge, and the
// exclude block last. A failing section decode, remote-state conversion or
// an unknown section code (InvalidPartialBlockName) returns no
// configuration. The result has IsPartial set and holds only the decoded
// sections and the locals.
ConfigResult PartialParseConfig(const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger,
                                const std::shared_ptr<hclparse::File>& file, IncludeFromChild includeFromChild);

// Evaluates the file's exclude block with the `feature` value of the
// configuration's flags and puts it into (or merges it with) the
// configuration's Exclude.
ConfigResult processExcludes(const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger,
                             std::shared_ptr<CopperwickConfig> config, const std::shared_ptr<hclparse::File>& file);

}  // namespace cw::config
