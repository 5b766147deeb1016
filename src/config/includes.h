// Include blocks: reading the included files on behalf of the child and merging them into it.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "config/call_context.h"
#include "config/model.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "support/error.h"

namespace cw::config {

// The file an include names: a relative path joined to the directory of
// pctx.CopperwickConfigPath (the child's), not cleaned.
std::string includePath(const ParsingContext& pctx, const IncludeConfig& include);

// Whether the file at `path` has a top-level `dependency` or `dependencies`
// block. A missing file gives DependencyFileNotFoundError; a file that
// cannot be read or parsed without errors gives that failure.
std::pair<bool, Error> configFileHasDependencyBlock(const std::string& path);

// The included file fully parsed on behalf of the child (pctx is the
// child's context). A file with dependency blocks is parsed with its
// diagnostics kept out of the log, or only partially when pctx carries a
// decode list. An include without path gives IncludedConfigMissingPathError,
// a missing file IncludeConfigNotFoundError (from the parse) or
// DependencyFileNotFoundError (from the dependency-block probe); any other
// failure comes back with no configuration.
std::pair<std::shared_ptr<CopperwickConfig>, Error> parseIncludedConfig(const CallContext& call,
                                                                        const ParsingContext& pctx,
                                                                        const cwlog::Logger& logger,
                                                                        const IncludeConfig& include);

// The included file partially parsed with pctx's decode list.
std::pair<std::shared_ptr<CopperwickConfig>, Error> partialParseIncludedConfig(const CallContext& call,
                                                                               const ParsingContext& pctx,
                                                                               const cwlog::Logger& logger,
                                                                               const IncludeConfig& include);

// `config` merged with the files its includes name (pctx.TrackInclude),
// fully or partially parsed, from the last include to the first, so that
// the child wins over every included file and a later include over an
// earlier one. Every included file is added to pctx.FilesRead. A bad
// strategy or a failed parse returns the result so far with the error; a
// failed merge returns no configuration and the error.
std::pair<std::shared_ptr<CopperwickConfig>, Error> handleInclude(const CallContext& call, const ParsingContext& pctx,
                                                                  const cwlog::Logger& logger,
                                                                  std::shared_ptr<CopperwickConfig> config,
                                                                  bool isPartial);

// The child's `dependency` blocks merged with those of its included files
// (partially parsed), by each include's merge strategy.
std::pair<Dependencies, Error> handleIncludeForDependency(const CallContext& call, const ParsingContext& pctx,
                                                          const cwlog::Logger& logger,
                                                          const Dependencies& childDependencyBlocks);

}  // namespace cw::config
