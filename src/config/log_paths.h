// Paths as the library's log lines show them: relative to the run's root working directory unless absolute paths are asked for.
#pragma once

#include <string>
#include <string_view>

namespace cw::config {

// `path` relative to `rootWorkingDir` (lexically, with ".." steps when it
// lies outside), or `path` unchanged when `showAbsolute` is set, the root is
// empty, or one of them is relative and the other absolute.
std::string relPathForLog(std::string_view rootWorkingDir, std::string_view path, bool showAbsolute);

}  // namespace cw::config
