// Built-ins that run programs or read the run's environment: run_cmd, get_env, the repository-root
// functions, get_working_dir.
//
// Programs run directly (no shell) with the parsing context's Env map as
// their whole environment, on the calling thread, bounded by CommandTimeout.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "config/call_context.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "support/error.h"

namespace cw::config {

using Texts = std::vector<std::string>;

// How long a program started for a configuration (run_cmd, git) may run
// before its process group is killed and the call fails. Process-wide: the
// server sets it once from its settings before any evaluation.
inline constexpr std::chrono::milliseconds kDefaultCommandTimeout{30000};
void SetCommandTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds CommandTimeout();

// A writer that drops everything. Command output is never replayed into a
// context whose standard writer is this one, or no writer at all.
cwlog::Output DiscardWriter();
bool IsDiscardWriter(const cwlog::Output& writer);

// The Env map as a child's environment: "NAME=value" entries sorted as texts.
std::vector<std::string> CommandEnvironment(const ParsingContext& ctx);

// run_cmd(options..., command, arguments...): runs the command in the
// directory of CopperwickConfigPath and returns its standard output without
// one trailing line feed. Leading "--copperwick-quiet" hides the output in
// logs and replay, "--copperwick-no-cache" skips the run-command cache,
// "--copperwick-global-cache" shares the result across directories (with
// the no-cache option: ConflictingRunCmdCacheOptionsError); later options
// belong to the command. Cached results are reused per scope and
// arguments; each entry's output is replayed to ctx.Writers at most once.
// No arguments: EmptyStringNotAllowedError; a program that cannot start,
// fails, runs too long or writes too much: its process error.
std::pair<std::string, Error> RunCommand(const CallContext& call, const ParsingContext& ctx,
                                         const cwlog::Logger& logger, const Texts& args);

// get_env(name, default?): the variable from ctx.Env (never the process
// environment); the default when it is missing, else EnvVarNotFoundError.
// Another argument count: InvalidGetEnvParamsError; an empty name:
// InvalidEnvParamNameError.
std::pair<std::string, Error> GetEnvironmentVariable(const CallContext& call,
                                                     const ParsingContext& ctx,
                                                     const cwlog::Logger& logger,
                                                     const Texts& args);

// The top-level directory of the git work tree holding ctx.WorkingDir, from
// `git rev-parse --show-toplevel` (once per directory with run caches).
std::pair<std::string, Error> GetRepoRoot(const CallContext& call, const ParsingContext& ctx,
                                          const cwlog::Logger& logger);
// The relative path from the repository root to ctx.WorkingDir.
std::pair<std::string, Error> GetPathFromRepoRoot(const CallContext& call,
                                                  const ParsingContext& ctx,
                                                  const cwlog::Logger& logger);
// The relative path from ctx.WorkingDir to the repository root.
std::pair<std::string, Error> GetPathToRepoRoot(const CallContext& call, const ParsingContext& ctx,
                                                const cwlog::Logger& logger);

// The directory the unit's module is run in: under ctx.DownloadDir, named
// after the working directory and the module source of the configuration
// at CopperwickConfigPath (parsed again from disk, with a get_working_dir
// that returns "" so the nested parse cannot recurse). Any failure of the
// parse or the source is returned.
std::pair<std::string, Error> GetWorkingDir(const CallContext& call, const ParsingContext& ctx,
                                            const cwlog::Logger& logger);

}  // namespace cw::config
