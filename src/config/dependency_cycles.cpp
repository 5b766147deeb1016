// The search for cycles between units through their dependency blocks, with its own stack of units so that a long chain costs no call depth.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "config/dependencies.h"
#include "config/errors.h"
#include "config/partial.h"
#include "platform/file_status.h"

namespace cw::config {
namespace {

// One unit on the search's path: its context, the dependency paths it
// declares and how many of them have been searched.
struct Frame {
  std::string path;
  ParsingContextPtr ctx;
  cwlog::Logger logger;
  std::vector<std::string> children;
  size_t next = 0;
};

class CycleSearch {
 public:
  CycleSearch(const CallContext& call, std::string rootPath) : call_(call) { current_.push_back(std::move(rootPath)); }

  // Searches everything reachable from the unit at `path`, whose context
  // has already been narrowed to it.
  Error Run(const std::string& path, ParsingContextPtr ctx, const cwlog::Logger& logger) {
    std::vector<Frame> stack;
    if (Error e = enter(stack, path, std::move(ctx), logger)) return e;
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next == top.children.size()) {
        leave(top.path);
        stack.pop_back();
        continue;
      }
      const std::string child = getCleanedTargetConfigPath(top.children[top.next++], top.path);
      auto [childLogger, childCtx, err] = top.ctx->WithDependencyConfigPath(top.logger, child);
      if (err) return err;
      if (stack.size() >= static_cast<size_t>(kMaxParseDepth)) {
        return Error::Make<MaxParseDepthError>(static_cast<int64_t>(stack.size()), kMaxParseDepth);
      }
      // `top` may move when the stack grows; nothing below uses it.
      if (Error e = enter(stack, child, std::move(childCtx), childLogger)) return e;
    }
    return {};
  }

 private:
  // Starts on the unit at `path`: nothing to do when it was searched
  // already, a cycle when it is on the current path, else its frame.
  Error enter(std::vector<Frame>& stack, const std::string& path, ParsingContextPtr ctx, const cwlog::Logger& logger) {
    if (visited_.contains(path)) return {};
    if (std::find(current_.begin(), current_.end(), path) != current_.end()) {
      std::vector<std::string> cycle = current_;
      cycle.push_back(path);
      return Error::Make<DependencyCycleError>(std::move(cycle));
    }
    current_.push_back(path);
    auto [paths, err] = getDependencyBlockConfigPathsByFilepath(call_, *ctx, logger, path);
    if (err) return err;
    stack.push_back(Frame{path, std::move(ctx), logger, paths.value_or(std::vector<std::string>{}), 0});
    return {};
  }

  void leave(const std::string& path) {
    visited_.insert(path);
    std::erase(current_, path);
  }

  const CallContext& call_;
  std::unordered_set<std::string> visited_;
  std::vector<std::string> current_;
};

}  // namespace

std::pair<std::optional<std::vector<std::string>>, Error> getDependencyBlockConfigPathsByFilepath(
    const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger, const std::string& path) {
  ParsingContextPtr ctx = pctx.WithDecodeList({PartialDecodeSectionType::DependencyBlock})->WithDiagnosticsSuppressed(logger);
  auto [config, err] = PartialParseConfigFile(call, *ctx, logger, path);
  if (err) return {std::nullopt, err};
  if (!config || !config->Dependencies) return {std::nullopt, {}};
  return {config->Dependencies->Paths, {}};
}

Error checkForDependencyBlockCycles(const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger,
                                    const std::string& configPath, const Dependencies& decoded) {
  CycleSearch search(call, configPath);
  for (const Dependency& dep : decoded) {
    if (!dep.Enabled.value_or(true)) continue;
    if (!IsValidConfigPath(dep.ConfigPath)) {
      if (!pctx.SkipOutput) return Error::Make<DependencyInvalidConfigPathError>(dep.Name);
      continue;
    }
    const std::string target = getCleanedTargetConfigPath(configPathText(dep.ConfigPath), configPath);
    if (!platform::Stat(target).error.empty()) continue;
    auto [depLogger, depCtx, err] = pctx.WithDependencyConfigPath(logger, target);
    if (err) return err;
    if (Error e = search.Run(target, std::move(depCtx), depLogger)) return e;
  }
  return {};
}

}  // namespace cw::config
