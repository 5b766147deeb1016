// run_cmd with its options, caches and replay; get_env; the repository root through git;
// get_working_dir.
#include "config/builtins_process.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>

#include "config/config_caches.h"
#include "config/errors.h"
#include "config/remote_state_lookup.h"
#include "config/source_url.h"
#include "config/unit_pipeline.h"
#include "platform/path.h"
#include "platform/process.h"
#include "support/goformat.h"

namespace cw::config {
namespace {

// The timeout is process-wide and read by every runProgram call. It is stored as an atomic
// millisecond count so that a concurrent set and read never see a torn value.
std::atomic<int64_t> commandTimeoutMs{kDefaultCommandTimeout.count()};

// The address of this function marks the discarding writer; IsDiscardWriter compares against it.
Error discardBytes(std::string_view) { return {}; }

constexpr std::string_view kQuietOption = "--copperwick-quiet";
constexpr std::string_view kNoCacheOption = "--copperwick-no-cache";
constexpr std::string_view kGlobalCacheOption = "--copperwick-global-cache";
// The global option replaces the configuration-directory prefix of the cache key, so the same
// command shares one entry across all configurations.
constexpr std::string_view kGlobalCacheScope = "_global_";

std::string_view trimSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  size_t b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  // Input made only of whitespace returns empty text before this line is reached.
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

platform::ProcessResult runProgram(const ParsingContext& ctx, const std::string& dir,
                                   const std::string& program, std::vector<std::string> args) {
  platform::ProcessSpec spec;
  spec.program = program;
  spec.args = std::move(args);
  spec.dir = dir;
  // The child gets only ctx.Env, as sorted NAME=VALUE entries; the process's own environment is
  // not merged in here.
  spec.env = CommandEnvironment(ctx);
  // The timeout is read at each launch, so SetCommandTimeout affects every later command.
  spec.timeout = CommandTimeout();
  return platform::RunProcess(spec);
}

// Writes a command's captured output to the context's writers, once per
// entry whoever hits it; the standard error is replayed also when quiet.
void replay(const ParsingContext& ctx, RunCmdCacheEntry& entry, bool quiet) {
  // With a null or discarding writer, the function returns before ReplayOnce, so the entry's
  // single replay stays available for a later caller that has a real writer.
  if (IsDiscardWriter(ctx.Writers.Writer)) return;
  entry.ReplayOnce([&] {
    // When quiet, the standard output is left out but the once-only replay is still used up, so a
    // later non-quiet cache hit does not print it either.
    if (!quiet && !entry.Stdout.empty()) ctx.Writers.Writer(entry.Stdout);
    if (ctx.Writers.ErrWriter && !entry.Stderr.empty()) ctx.Writers.ErrWriter(entry.Stderr);
  });
}

// These are the leading run_cmd options, collected before the command itself.
struct RunCmdOptions {
  bool quiet = false;
  bool noCache = false;
  std::string scope;
  size_t commandAt = 0;  // index of the first argument that is not an option
};

std::pair<RunCmdOptions, Error> consumeOptions(const ParsingContext& ctx, const Texts& args) {
  RunCmdOptions o;
  // By default the cache scope is the configuration's directory, so the same command is cached
  // separately per directory.
  o.scope = platform::Dir(ctx.CopperwickConfigPath);
  bool global = false;
  // Only leading arguments are options: the first other word ends the scan, so a later
  // "--copperwick-quiet" belongs to the command. Repeats are allowed, and no-cache combined with
  // global fails in either order.
  for (; o.commandAt < args.size(); ++o.commandAt) {
    const std::string& a = args[o.commandAt];
    if (a == kQuietOption) {
      o.quiet = true;
    } else if (a == kNoCacheOption) {
      if (global) return {o, Error::Make<ConflictingRunCmdCacheOptionsError>()};
      o.noCache = true;
    } else if (a == kGlobalCacheOption) {
      if (o.noCache) return {o, Error::Make<ConflictingRunCmdCacheOptionsError>()};
      global = true;
      o.scope = std::string(kGlobalCacheScope);
    } else {
      break;
    }
  }
  return {o, {}};
}

// Runs the command once and remembers both streams.
std::pair<std::shared_ptr<RunCmdCacheEntry>, Error> runCommandImpl(const ParsingContext& ctx,
                                                                   const Texts& command) {
  // The program runs in the configuration's directory. The first word is the program and the rest
  // are its arguments.
  platform::ProcessResult r =
      runProgram(ctx, platform::Dir(ctx.CopperwickConfigPath), command.front(),
                 Texts(command.begin() + 1, command.end()));
  // On a launch error no entry is created, so nothing is cached or replayed.
  if (r.error) return {nullptr, r.error};
  auto entry = std::make_shared<RunCmdCacheEntry>();
  entry->Stdout = std::move(r.out);
  entry->Stderr = std::move(r.err);
  return {entry, {}};
}

std::pair<std::string, Error> repoRoot(const CallContext& call, const ParsingContext& ctx,
                                       const cwlog::Logger& logger) {
  // Repository roots are cached per working directory in the per-run caches found through the
  // call.
  const std::string key = "top-level-dir-" + ctx.WorkingDir;
  const std::shared_ptr<RunCaches> caches = runCachesOf(call);
  if (std::optional<std::string> cached = caches->RepoRoots.Get(key)) return {*cached, {}};
  platform::ProcessResult r =
      runProgram(ctx, ctx.WorkingDir, "git", {"rev-parse", "--show-toplevel"});
  if (r.error) return {"", r.error};
  // Any standard error output is only logged as a warning; it does not make the call fail.
  if (!r.err.empty())
    logger.Warnf("git rev-parse --show-toplevel resulted in stderr output: \n%v\n", r.err);
  // Surrounding whitespace, such as git's trailing newline, is trimmed before the result is
  // cached.
  std::string root(trimSpace(r.out));
  logger.Debugf("git show-toplevel result: %s", root);
  caches->RepoRoots.Put(key, root);
  return {root, {}};
}

// The base comes first here, unlike the target-first helper of the same name in
// builtins_paths.cpp.
std::pair<std::string, Error> relativePath(const std::string& base, const std::string& target) {
  std::optional<std::string> rel = platform::Rel(base, target);
  if (!rel) return {"", Errorf("cannot express %s relative to %s", {target, base})};
  return {*rel, {}};
}

bool experimentEnabled(const ParsingContext& ctx, std::string_view name) {
  // The experiment must appear under that exact name and be enabled; any one matching entry
  // suffices.
  return std::any_of(ctx.Experiments.begin(), ctx.Experiments.end(),
                     [&](const Experiment& e) { return e.Name == name && e.Enabled; });
}

// The nested parse's get_working_dir: no arguments, empty text.
hcl::Function emptyWorkingDirFunction() {
  hcl::FunctionSpec spec;
  spec.return_type = hcl::Type::String();
  spec.impl = [](const hcl::FunctionArgs&) -> hcl::FunctionResult {
    return hcl::Value::StringVal("");
  };
  return hcl::Function(std::move(spec));
}

}  // namespace

void SetCommandTimeout(std::chrono::milliseconds timeout) {
  commandTimeoutMs.store(timeout.count());
}

std::chrono::milliseconds CommandTimeout() {
  return std::chrono::milliseconds(commandTimeoutMs.load());
}

cwlog::Output DiscardWriter() { return &discardBytes; }

bool IsDiscardWriter(const cwlog::Output& writer) {
  if (!writer) return true;
  // This matches only when the std::function holds exactly this plain function pointer type; a
  // lambda that forwards to discardBytes does not count.
  auto* fn = writer.target<Error (*)(std::string_view)>();
  return fn != nullptr && *fn == &discardBytes;
}

std::vector<std::string> CommandEnvironment(const ParsingContext& ctx) {
  std::vector<std::string> env;
  env.reserve(ctx.Env.size());
  for (const auto& [name, value] : ctx.Env) env.push_back(name + "=" + value);
  // Sorting makes the environment's order independent of how ctx.Env iterates.
  std::sort(env.begin(), env.end());
  return env;
}

std::pair<std::string, Error> RunCommand(const CallContext& call, const ParsingContext& ctx,
                                         const cwlog::Logger& logger, const Texts& args) {
  if (args.empty())
    return {"", Error::Make<EmptyStringNotAllowedError>("parameter to the run_cmd function")};
  auto [options, err] = consumeOptions(ctx, args);
  if (err) return {"", err};
  const Texts command(args.begin() + static_cast<ptrdiff_t>(options.commandAt), args.end());
  // This error covers arguments that were all options, with nothing left to run.
  if (command.empty()) return {"", Error::New("run_cmd needs a command after its options")};

  // The key is the scope, a "-" and the %v-formatted command words, so the same words under
  // another scope get a separate entry.
  const std::string key = options.scope + "-" + Sprintf("%v", {command});
  const std::shared_ptr<RunCaches> caches = runCachesOf(call);
  // no-cache skips both this lookup and the store further down, so such a command runs every time.
  if (!options.noCache) {
    if (std::optional<std::shared_ptr<RunCmdCacheEntry>> hit = caches->RunCmdOutputs.Get(key)) {
      RunCmdCacheEntry& entry = **hit;
      replay(ctx, entry, options.quiet);
      if (options.quiet) {
        // Quiet hides the output from the debug log as well as from the replayed standard output.
        logger.Debugf("run_cmd, cached output: [REDACTED]");
      } else {
        logger.Debugf("run_cmd, cached output: [%s]", entry.Value());
      }
      return {entry.Value(), {}};
    }
  }

  auto [entry, runErr] = runCommandImpl(ctx, command);
  if (runErr) return {"", runErr};
  std::string value = entry->Value();
  if (options.quiet) {
    logger.Debugf("run_cmd output: [REDACTED]");
  } else {
    logger.Debugf("run_cmd output: [%s]", value);
  }
  // Replay comes after the debug log and uses up the entry's single replay, so later cache hits on
  // this entry print nothing again.
  replay(ctx, *entry, options.quiet);
  // Quiet results are cached too. A later non-quiet hit returns the same value but, because the
  // replay was already used, prints nothing.
  if (!options.noCache) caches->RunCmdOutputs.Put(key, entry);
  return {value, {}};
}

std::pair<std::string, Error> GetEnvironmentVariable(const CallContext&, const ParsingContext& ctx,
                                                     const cwlog::Logger&, const Texts& args) {
  if (args.size() != 1 && args.size() != 2) {
    return {"", Error::Make<InvalidGetEnvParamsError>("getEnv(\"<NAME>\", \"[DEFAULT]\")",
                                                      static_cast<int64_t>(args.size()))};
  }
  const std::string& name = args[0];
  if (name.empty()) return {"", Error::Make<InvalidEnvParamNameError>(name)};
  // Only ctx.Env is consulted; a variable set to empty text is returned as empty rather than
  // replaced by the default.
  auto it = ctx.Env.find(name);
  if (it != ctx.Env.end()) return {it->second, {}};
  if (args.size() == 2) return {args[1], {}};
  return {"", Error::Make<EnvVarNotFoundError>(name)};
}

std::pair<std::string, Error> GetRepoRoot(const CallContext& call, const ParsingContext& ctx,
                                          const cwlog::Logger& logger) {
  return repoRoot(call, ctx, logger);
}

std::pair<std::string, Error> GetPathFromRepoRoot(const CallContext& call,
                                                  const ParsingContext& ctx,
                                                  const cwlog::Logger& logger) {
  auto [root, err] = repoRoot(call, ctx, logger);
  if (err) return {"", err};
  // This gives the path from the root to the working directory: root /repo and working directory
  // /repo/app/x give "app/x".
  return relativePath(root, ctx.WorkingDir);
}

std::pair<std::string, Error> GetPathToRepoRoot(const CallContext& call, const ParsingContext& ctx,
                                                const cwlog::Logger& logger) {
  auto [root, err] = repoRoot(call, ctx, logger);
  if (err) return {"", err};
  // The direction is reversed, from the working directory up to the root: the same example gives
  // "../..".
  auto [rel, relErr] = relativePath(ctx.WorkingDir, root);
  if (relErr) return {"", relErr};
  return {std::string(trimSpace(rel)), {}};
}

std::pair<std::string, Error> GetWorkingDir(const CallContext& call, const ParsingContext& ctx,
                                            const cwlog::Logger& logger) {
  logger.Debugf("Start processing get_working_dir built-in function");
  // This destructor logs completion on every return path, including the error returns.
  struct Complete {
    const cwlog::Logger& logger;
    ~Complete() { logger.Debugf("Complete processing get_working_dir built-in function"); }
  } complete{logger};

  // The nested parse works on a clone, so replacing the functions leaves the caller's context
  // untouched.
  ParsingContextPtr nested = ctx.Clone();
  nested->PredefinedFunctions = {{"get_working_dir", emptyWorkingDirFunction()}};
  auto [config, err] = ParseConfigFile(call, *nested, logger, ctx.CopperwickConfigPath);
  if (err) return {"", err};
  // A parse that returns no configuration and no error is still treated as a failure.
  if (!config) return {"", Error::New("no configuration read from " + ctx.CopperwickConfigPath)};

  auto [source, sourceErr] =
      GetTerraformSourceURL(ctx.Source, ctx.SourceMap, ctx.OriginalCopperwickConfigPath, *config);
  if (sourceErr) return {"", sourceErr};
  std::string workingDir = ctx.WorkingDir;
  // With the symlinks experiment enabled, canonical resolves the working directory and fails when
  // the path cannot be resolved, which ends the call with that error.
  if (experimentEnabled(ctx, "symlinks")) {
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::canonical(workingDir, ec);
    if (ec)
      return {"", Errorf("could not resolve symbolic links in %s: %s", {workingDir, ec.message()})};
    workingDir = resolved.string();
  }
  // The module's working directory is derived from the download directory, the possibly resolved
  // working directory and the source URL.
  return {ModuleWorkingDir(ctx.DownloadDir, workingDir, source), {}};
}

}  // namespace cw::config
