// The read_tfvars_file built-in: a variables file (HCL or JSON) as JSON text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "config/call_context.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "support/error.h"

namespace cw::config {

// read_tfvars_file(path): the file (relative to ctx.WorkingDir) recorded in
// ctx.FilesRead and returned as JSON text. A name ending in "json" must
// hold a JSON object and comes back unchanged; any other file is HCL whose
// top-level attributes are evaluated without variables or functions and
// encoded as one object with sorted keys. Not exactly one argument:
// WrongNumberOfParamsError; a missing file: TFVarFileNotFoundError; parse
// and evaluation errors as they are.
std::pair<std::string, Error> ReadTFVarsFile(const CallContext& call, const ParsingContext& ctx,
                                             const cwlog::Logger& logger,
                                             const std::vector<std::string>& args);

// The top-level attributes of a variables file in HCL syntax, evaluated
// without variables or functions, as a JSON object text with sorted keys.
// Diagnostics go through the context's parser options.
std::pair<std::string, Error> ParseAndDecodeVarFile(const ParsingContext& ctx,
                                                    const std::string& path,
                                                    std::string_view content);

}  // namespace cw::config
