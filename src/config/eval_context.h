// The evaluation context of a configuration file: its variables from the parsing context and its function table.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "config/call_context.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "hcl/eval/context.h"
#include "support/error.h"

namespace cw::config {

// Terraform's function table with relative file paths resolved against
// `baseDir`; built once per directory and shared (read-only).
std::shared_ptr<const hcl::FunctionMap> TerraformFunctionsFor(const std::string& baseDir);

// The context every expression of the file at `configPath` is evaluated in:
// the variables local, feature, values, dependency and include (each only
// when the parsing context holds it), and the functions: the Terraform
// library with the file's directory as base directory, then the built-ins,
// then the parsing context's predefined functions (a later table replaces an
// earlier entry of the same name). The built-ins hold a copy of `ctx` and
// the logger, so the context may outlive them.
//
// Errors: failing to read an exposed include fails the call during a full
// parse ("could not resolve exposed includes for eval context in <path>:
// <cause>"); during a partial parse it is logged at debug level and the
// context has no `include`.
std::pair<std::shared_ptr<hcl::EvalContext>, Error> createCopperwickEvalContext(const CallContext& call,
                                                                                const ParsingContext& ctx,
                                                                                const cwlog::Logger& logger,
                                                                                const std::string& configPath);

}  // namespace cw::config
