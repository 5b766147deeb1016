// Built-ins about the IaC command being run: its name and arguments, the fixed command lists, the default retryable errors.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "config/call_context.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "support/error.h"

namespace cw::config {

// The commands that take variables, lock state, ask for input, or run in
// parallel, in the order the functions of the same names return them.
extern const std::vector<std::string> TerraformCommandsNeedVars;
extern const std::vector<std::string> TerraformCommandsNeedLocking;
extern const std::vector<std::string> TerraformCommandsNeedInput;
extern const std::vector<std::string> TerraformCommandsNeedParallelism;

// The 30 patterns (RE2 syntax) of errors that are retried by default:
// transient network, registry and throttling failures.
extern const std::vector<std::string> DefaultRetryableErrors;

// ctx.TerraformCommand.
std::pair<std::string, Error> GetTerraformCommand(const CallContext& call, const ParsingContext& ctx,
                                                  const cwlog::Logger& logger);
// ctx.Source: the command line's source override; empty when not given.
std::pair<std::string, Error> GetCopperwickSourceCliFlag(const CallContext& call, const ParsingContext& ctx,
                                                         const cwlog::Logger& logger);
// The parsed command line: the command (when non-empty), then the
// sub-command words, the flags and the arguments; empty without one.
std::pair<std::vector<std::string>, Error> GetTerraformCliArgs(const CallContext& call, const ParsingContext& ctx,
                                                               const cwlog::Logger& logger);

}  // namespace cw::config
