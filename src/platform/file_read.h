// Reading whole files.
#pragma once

#include <string>
#include <utility>

#include "support/error.h"

namespace cw::platform {

// The file's bytes; on failure an error "open PATH: reason" (or "read PATH:
// reason"), reason in lower case ("no such file or directory", "is a directory").
std::pair<std::string, Error> ReadFile(const std::string& path);

}  // namespace cw::platform
