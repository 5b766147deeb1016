// Relative paths for log lines.
#include "config/log_paths.h"

#include <vector>

#include "platform/path.h"

namespace cw::config {
namespace {

// Splits on every separator the platform accepts and drops empty parts, so "/a//b" gives ["a","b"]
// and "/" alone gives no elements.
std::vector<std::string> elements(const std::string& cleaned) {
  std::vector<std::string> out;
  std::string part;
  for (char c : cleaned) {
    if (platform::IsSeparator(c)) {
      if (!part.empty()) out.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) out.push_back(part);
  return out;
}

}  // namespace

std::string relPathForLog(std::string_view rootWorkingDir, std::string_view path, bool showAbsolute) {
  if (showAbsolute || rootWorkingDir.empty()) return std::string(path);
  // An absolute and a relative path cannot be related lexically, so the path is returned as given.
  if (platform::IsAbs(rootWorkingDir) != platform::IsAbs(path)) return std::string(path);
  std::vector<std::string> base = elements(platform::Clean(rootWorkingDir));
  std::vector<std::string> target = elements(platform::Clean(path));
  size_t common = 0;
  while (common < base.size() && common < target.size() && base[common] == target[common]) ++common;
  std::string rel;
  // One ".." is added for each root element past the shared prefix, then the path's remaining
  // elements: root "/w/x" and path "/w/y/z" share one element and give "../y/z", while equal paths
  // give ".".
  for (size_t i = common; i < base.size(); ++i) rel = platform::Join(rel, "..");
  for (size_t i = common; i < target.size(); ++i) rel = platform::Join(rel, target[i]);
  return rel.empty() ? "." : rel;
}

}  // namespace cw::config
