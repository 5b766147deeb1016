// The command built-ins and the fixed lists they return.
#include "config/builtins_commands.h"

namespace cw::config {

// The lists overlap: apply and plan appear in all four; destroy is in every list but the input
// one; import and refresh are in all but the parallelism one; console and push appear only here;
// taint and untaint only need locking; init only needs input.
const std::vector<std::string> TerraformCommandsNeedVars = {"apply",  "console", "destroy", "import",
                                                            "plan",   "push",    "refresh"};
const std::vector<std::string> TerraformCommandsNeedLocking = {"apply",   "destroy", "import", "plan",
                                                               "refresh", "taint",   "untaint"};
const std::vector<std::string> TerraformCommandsNeedInput = {"apply", "import", "init", "plan", "refresh"};
const std::vector<std::string> TerraformCommandsNeedParallelism = {"apply", "plan", "destroy"};

// Most entries start with (?s), so that . also matches newlines, and wrap their key phrases in .*.
// This lets them span multi-line output even when the whole text must match. The NoSuchBucket
// entry has neither, so whether it matches inside longer output depends on the matching mode the
// caller uses.
const std::vector<std::string> DefaultRetryableErrors = {
    "(?s).*Failed to load state.*tcp.*timeout.*",
    "(?s).*Failed to load backend.*TLS handshake timeout.*",
    "(?s).*Creating metric alarm failed.*request to update this alarm is in progress.*",
    "(?s).*Error installing provider.*TLS handshake timeout.*",
    "(?s).*Error configuring the backend.*TLS handshake timeout.*",
    "(?s).*Error installing provider.*tcp.*timeout.*",
    "(?s).*Error installing provider.*tcp.*connection reset by peer.*",
    "NoSuchBucket: The specified bucket does not exist",
    "(?s).*Error creating SSM parameter: TooManyUpdates:.*",
    "(?s).*app.terraform.io.*: 429 Too Many Requests.*",
    "(?s).*ssh_exchange_identification.*Connection closed by remote host.*",
    "(?s).*Client\\.Timeout exceeded while awaiting headers.*",
    "(?s).*Could not download module.*The requested URL returned error: 429.*",
    "(?s).*net/http: TLS.*handshake timeout.*",
    "(?s).*could not query provider registry.*context deadline exceeded.*",
    "(?s).*provider.*TLS handshake timeout.*",
    "(?s).*provider.*tcp.*timeout.*",
    "(?s).*provider.*tcp.*connection reset by peer.*",
    "(?s).*provider.*context deadline exceeded.*",
    "(?s).*registry.*context deadline exceeded.*",
    "(?s).*Failed to resolve provider.*timeout.*",
    "(?s).*Failed to resolve provider.*connection reset by peer.*",
    "(?s).*Failed to resolve provider.*context deadline exceeded.*",
    "(?s).*could not connect to registry.*timeout.*",
    "(?s).*could not connect to registry.*connection reset by peer.*",
    "(?s).*could not connect to registry.*context deadline exceeded.*",
    "(?s).*failed to request discovery document.*context deadline exceeded.*",
    "(?s).*Failed to query available provider packages.*timeout.*",
    "(?s).*Failed to query available provider packages.*connection reset by peer.*",
    "(?s).*Failed to query available provider packages.*context deadline exceeded.*",
};

std::pair<std::string, Error> GetTerraformCommand(const CallContext&, const ParsingContext& ctx,
                                                  const cwlog::Logger&) {
  // The stored command name is returned as it is; the default-constructed Error means success.
  return {ctx.TerraformCommand, {}};
}

std::pair<std::string, Error> GetCopperwickSourceCliFlag(const CallContext&, const ParsingContext& ctx,
                                                         const cwlog::Logger&) {
  // Like the command name, the value is passed through untouched, with no check or default.
  return {ctx.Source, {}};
}

std::pair<std::vector<std::string>, Error> GetTerraformCliArgs(const CallContext&, const ParsingContext& ctx,
                                                               const cwlog::Logger&) {
  std::vector<std::string> out;
  // The pointer is only borrowed from the context's smart pointer. A null value means no command
  // line was parsed, which gives an empty list and no error.
  const IacArgs* args = ctx.TerraformCliArgs.get();
  if (args == nullptr) return {out, {}};
  // An empty command is skipped so the list never starts with an empty word. The three lists after
  // it are appended without any such check.
  if (!args->Command.empty()) out.push_back(args->Command);
  // Order example: Command "plan", no sub-command words, Flags {"-input=false"} and Arguments
  // {"out.tfplan"} give ["plan", "-input=false", "out.tfplan"].
  out.insert(out.end(), args->SubCommand.begin(), args->SubCommand.end());
  out.insert(out.end(), args->Flags.begin(), args->Flags.end());
  out.insert(out.end(), args->Arguments.begin(), args->Arguments.end());
  return {out, {}};
}

}  // namespace cw::config
