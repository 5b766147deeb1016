// The process's own directories: the working directory and the user's home.
#pragma once

#include <optional>
#include <string>

namespace cw::platform {

// The process's current working directory as an absolute path; nullopt
// (with the reason in *error when given) when it cannot be determined.
std::optional<std::string> WorkingDirectory(std::string* error = nullptr);

// The current user's home directory: $HOME (%USERPROFILE% on Windows) when
// set and not empty, else the user database's entry; nullopt when neither
// names one.
std::optional<std::string> HomeDirectory();

}  // namespace cw::platform
