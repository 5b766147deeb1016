// Working and home directory lookups through std::filesystem, the environment and the user database.
#include "platform/process_dirs.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>

#include <vector>
#endif

namespace cw::platform {

// Uses the error_code overload of current_path, so a failure comes back as nullopt with the reason
// in *error, prefixed "getwd: ", instead of being thrown.
std::optional<std::string> WorkingDirectory(std::string* error) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::current_path(ec);
  if (ec) {
    if (error != nullptr) *error = "getwd: " + ec.message();
    return std::nullopt;
  }
  return p.string();
}

std::optional<std::string> HomeDirectory() {
#ifdef _WIN32
  // %USERPROFILE% wins. Otherwise %HOMEDRIVE% and %HOMEPATH% must both be non-empty, and they are
  // joined as they stand: "C:" and "\Users\a" give "C:\Users\a".
  const char* profile = std::getenv("USERPROFILE");
  if (profile != nullptr && *profile != '\0') return std::string(profile);
  const char* drive = std::getenv("HOMEDRIVE");
  const char* path = std::getenv("HOMEPATH");
  if (drive != nullptr && path != nullptr && *drive != '\0' && *path != '\0') {
    return std::string(drive) + path;
  }
  return std::nullopt;
#else
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::string(home);
  // If the user entry needs more than this buffer, getpwuid_r fails and the result is nullopt, the
  // same as a missing entry.
  std::vector<char> buf(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return std::string(found->pw_dir);
  }
  return std::nullopt;
#endif
}

}  // namespace cw::platform
