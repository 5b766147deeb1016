// Reading whole files.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "support/error.h"

namespace cw::platform {

// The most ReadFile returns: configuration, variable, key and credential
// files are far smaller, and a file past this is a mistake to report, not
// memory to fill on every keystroke.
inline constexpr uint64_t kMaxReadFileBytes = uint64_t{64} << 20;

// The bytes of the regular file at `path` (links followed); on failure an
// error "open PATH: reason" or "read PATH: reason", reason in lower case
// ("no such file or directory", "is a directory", "not a regular file"), or
// the size error past kMaxReadFileBytes. A pipe or device is refused, never
// read: it could block or never end.
std::pair<std::string, Error> ReadFile(const std::string& path);

}  // namespace cw::platform
