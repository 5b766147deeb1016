// Configuration paths of dependency blocks: which are usable, the file each names, and the plain path list for partial parses.
#include "config/dependencies.h"
#include "config/unit_pipeline.h"
#include "platform/file_status.h"
#include "platform/path.h"

namespace cw::config {
namespace {

bool isKnownString(const hcl::Value& v) { return !v.IsNull() && v.IsWhollyKnown() && v.type().IsString(); }

}  // namespace

bool IsValidConfigPath(const hcl::Value& configPath) {
  return isKnownString(configPath) && !configPath.AsString().empty();
}

std::string configPathText(const hcl::Value& configPath) {
  return isKnownString(configPath) ? std::string(configPath.AsString()) : std::string();
}

std::string getCleanedTargetConfigPath(const std::string& configPath, const std::string& workingPath) {
  std::string target = platform::IsAbs(configPath) ? configPath : platform::Join(platform::Dir(workingPath), configPath);
  if (platform::Stat(target).isDirectory) target = GetDefaultConfigPath(target);
  return platform::Clean(target);
}

std::optional<ModuleDependencies> dependencyBlocksToModuleDependencies(const cwlog::Logger& logger,
                                                                       const Dependencies& dependencies) {
  if (dependencies.empty()) return std::nullopt;
  ModuleDependencies out;
  for (const Dependency& dep : dependencies) {
    if (!dep.Enabled.value_or(true)) continue;
    // Unlike a configuration path used to reach a unit, the empty text is
    // kept here: the list records what was written.
    if (isKnownString(dep.ConfigPath)) {
      out.Paths.emplace_back(dep.ConfigPath.AsString());
    } else {
      logger.Debugf("Skipping dependency %q: ConfigPath is not a valid known string value", dep.Name);
    }
  }
  return out;
}

}  // namespace cw::config
