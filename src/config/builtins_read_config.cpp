// read_copperwick_config: another configuration (a unit, a stack or a values file) read and turned into a value.
#include "config/builtins_read_config.h"

#include <algorithm>

#include "config/as_value.h"
#include "config/dependencies.h"
#include "config/errors.h"
#include "config/stack.h"
#include "config/unit_pipeline.h"
#include "config/values.h"
#include "platform/file_status.h"
#include "platform/path.h"
#include "support/goformat.h"

namespace cw::config {
namespace {

// The configurations being read on this thread, outermost first. Reading is
// synchronous, so a configuration that reads itself, directly or through
// others, shows up here again; without this check each level would parse the
// whole chain anew until the depth limit, long after the analysis' bounds.
thread_local std::vector<std::string> readChain;

// RAII guard that keeps readChain in step with the reads in progress. It pushes the target on
// construction and pops it on destruction, so every return path of ParseCopperwickConfig unwinds
// the chain, including the error paths. Copying is deleted because a copy would pop the same entry
// twice.
struct ReadingScope {
  explicit ReadingScope(const std::string& target) { readChain.push_back(target); }
  ~ReadingScope() { readChain.pop_back(); }
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;
};

// Reports a cycle when the target is already on this thread's chain, or when it is the calling
// configuration itself. Example: with the chain [a, b] and target a, the search stops at a and the
// chain text becomes "a -> b", so the message reads "a reads itself: a -> b -> a". When x reads x
// at the top level, the chain is just x: "x reads itself: x -> x".
Error readCycle(const ParsingContext& ctx, const std::string& target) {
  auto first = std::find(readChain.begin(), readChain.end(), target);
  if (first == readChain.end() && ctx.CopperwickConfigPath != target) return {};
  std::string chain;
  if (first == readChain.end()) {
    chain = ctx.CopperwickConfigPath;
  } else {
    for (auto it = first; it != readChain.end(); ++it) chain += (it == first ? "" : " -> ") + *it;
  }
  return Errorf("read_copperwick_config: %s reads itself: %s -> %s", {target, chain, target});
}

// Adds the target to FilesRead at most once and does nothing when the context keeps no list. A
// relative target is made absolute against WorkingDir, so the same file read by relative and
// absolute name is recorded once.
void recordFileRead(const ParsingContext& ctx, const std::string& target) {
  if (!ctx.FilesRead) return;
  const std::string abs = platform::IsAbs(target) ? target : platform::Join(ctx.WorkingDir, target);
  if (std::find(ctx.FilesRead->begin(), ctx.FilesRead->end(), abs) == ctx.FilesRead->end())
    ctx.FilesRead->push_back(abs);
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A values target is read through its directory and not as a file on its own. ReadValues reports
// "nothing found" as an empty result without an error, and that case is turned into an error here.
std::pair<hcl::Value, Error> readValuesTarget(const CallContext& call, const ParsingContext& ctx,
                                              const cwlog::Logger& logger, const std::string& target) {
  const std::string dir = platform::Dir(target);
  auto [values, err] = ReadValues(call, ctx, logger, dir);
  if (err) return {hcl::Value(), err};
  // A name that only ends like a values file leaves its directory without one.
  if (!values) return {hcl::Value(), Errorf("no values file %s found in directory %s", {kValuesFileName, dir})};
  return {*values, {}};
}

// The values of the stack's directory are read first and handed to the stack parse, so the stack
// file can use them. A values failure is wrapped with the directory name. A conversion that yields
// no value is reported as an unreadable stack.
std::pair<hcl::Value, Error> readStackTarget(const CallContext& call, const ParsingContext& ctx,
                                             const cwlog::Logger& logger, const std::string& target) {
  const std::string dir = platform::Dir(target);
  auto [values, valuesErr] = ReadValues(call, ctx, logger, dir);
  if (valuesErr) return {hcl::Value(), Errorf("failed to read values from directory %s: %v", {dir, valuesErr})};
  auto [stack, err] = ReadStackConfigFile(call, logger, ctx, target, values);
  if (err) return {hcl::Value(), err};
  auto [value, convErr] = stackConfigAsCty(stack.get());
  if (convErr) return {hcl::Value(), convErr};
  if (!value) return {hcl::Value(), Errorf("cannot read stack configuration %s", {target})};
  return {*value, {}};
}

// A successful parse that returns no configuration counts as not found. Each dependency gets its
// rendered outputs before the unit is converted, so the value holds the dependencies' outputs. The
// first dependency that fails stops the read.
std::pair<hcl::Value, Error> readUnitTarget(const CallContext& call, const ParsingContext& ctx,
                                            const cwlog::Logger& logger, const std::string& target) {
  auto [config, err] = ParseConfigFile(call, ctx, logger, target);
  if (err) return {hcl::Value(), err};
  if (!config) return {hcl::Value(), Error::Make<CopperwickConfigNotFoundError>(target)};
  for (Dependency& dep : config->CopperwickDependencies) {
    if (Error e = setRenderedOutputs(dep, call, ctx, logger)) return {hcl::Value(), e};
  }
  return CopperwickConfigAsCty(*config);
}

}  // namespace

// `defaults` holds the optional second argument, and the path is the first. So the reported count
// is defaults.size() + 1: three defaults report 4 parameters against "1 or 2".
std::pair<hcl::Value, Error> ParseCopperwickConfig(const CallContext& call, const ParsingContext& ctx,
                                                   const cwlog::Logger& logger, const std::string& path,
                                                   const std::vector<hcl::Value>& defaults) {
  if (defaults.size() > 1)
    return {hcl::Value(), Error::Make<WrongNumberOfParamsError>("read_copperwick_config", "1 or 2",
                                                                 static_cast<int64_t>(defaults.size() + 1))};
  // Relative paths are taken from the calling configuration's directory, not from WorkingDir.
  std::string target = platform::IsAbs(path) ? path : platform::Join(platform::Dir(ctx.CopperwickConfigPath), path);
  const platform::FileStatus status = platform::Stat(target);
  if (status.isDirectory) target = GetDefaultConfigPath(target);
  // Cleaning after the directory step means "a/../b" and "b" compare equal in the cycle check and
  // in FilesRead.
  target = platform::Clean(target);
  // A missing target returns before it is recorded or checked for cycles. The default comes back
  // as given, without evaluation.
  if (!platform::Stat(target).exists) {
    if (!defaults.empty()) return {defaults[0], {}};
    return {hcl::Value(), Error::Make<CopperwickConfigNotFoundError>(target)};
  }
  // Recording comes before the cycle check, so a configuration that reads itself still shows up in
  // FilesRead.
  recordFileRead(ctx, target);
  if (Error e = readCycle(ctx, target)) return {hcl::Value(), e};
  // The scope is opened only after the check passes and lasts until this call returns, so any
  // nested read_copperwick_config sees this target.
  ReadingScope reading(target);

  auto [targetLogger, targetCtx, ctxErr] = ctx.WithConfigPath(logger, target);
  if (ctxErr) return {hcl::Value(), ctxErr};
  // The target is evaluated with diagnostics suppressed. Clearing DecodedDependencies and
  // SkipOutputsResolution keeps the caller's decoded dependencies and output settings from
  // applying to the target, so its own dependencies are resolved afresh.
  ParsingContextPtr quiet = targetCtx->WithDiagnosticsSuppressed(targetLogger);
  quiet->DecodedDependencies = nullptr;
  quiet->SkipOutputsResolution = false;

  // Dispatch order matters: only the exact stack file name is a stack, any name ending in the
  // values file name is a values target, and everything else is parsed as a unit.
  if (platform::Base(target) == kStackFileName) return readStackTarget(call, *quiet, targetLogger, target);
  if (endsWith(target, kValuesFileName)) return readValuesTarget(call, *quiet, targetLogger, target);
  return readUnitTarget(call, *quiet, targetLogger, target);
}

}  // namespace cw::config
