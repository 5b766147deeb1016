// The process environment behind one short lock, since reading a variable while another thread sets one is a data race in the C library.
#include "platform/environment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
extern char** environ;
#endif

namespace cw::platform {

namespace {

std::mutex& accessLock() {
  // A function-local static is built on first use, so it is ready even when called during static
  // initialisation.
  static std::mutex mu;
  return mu;
}

// An empty Error means the name is usable. '=' is refused because it separates name from value in
// environment entries.
Error nameError(const std::string& name) {
  if (name.empty() || name.find('=') != std::string::npos) {
    return Error::New("invalid environment variable name \"" + name + "\"");
  }
  return {};
}

}  // namespace

std::optional<std::string> LookupEnv(const std::string& name) {
  // A refused name reads as unset.
  if (nameError(name)) return std::nullopt;
  std::lock_guard lock(accessLock());
  // The value is copied while the lock is held, because a later set may invalidate getenv's
  // pointer.
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

Error SetEnv(const std::string& name, const std::string& value) {
  if (Error err = nameError(name)) return err;
  std::lock_guard lock(accessLock());
#ifdef _WIN32
  // On Windows, setting a variable to an empty value with _putenv_s removes it, which UnsetEnv
  // below relies on.
  if (_putenv_s(name.c_str(), value.c_str()) != 0) return Error::New("setenv " + name + ": failed");
#else
  if (::setenv(name.c_str(), value.c_str(), 1) != 0) return Error::New("setenv " + name + ": " + std::strerror(errno));
#endif
  return {};
}

Error UnsetEnv(const std::string& name) {
  if (Error err = nameError(name)) return err;
  std::lock_guard lock(accessLock());
#ifdef _WIN32
  if (_putenv_s(name.c_str(), "") != 0) return Error::New("unsetenv " + name + ": failed");
#else
  if (::unsetenv(name.c_str()) != 0) return Error::New("unsetenv " + name + ": " + std::strerror(errno));
#endif
  return {};
}

std::vector<std::string> EnvironmentEntries() {
  std::lock_guard lock(accessLock());
#ifdef _WIN32
  char** entries = _environ;
#else
  char** entries = environ;
#endif
  std::vector<std::string> out;
  // Entries are copied under the lock; a null environment gives an empty list.
  for (char** e = entries; e != nullptr && *e != nullptr; ++e) out.emplace_back(*e);
  return out;
}

std::mutex& EnvironmentChangeLock() {
  // This mutex is separate from accessLock, so a holder can still call the single operations
  // without deadlocking.
  static std::mutex mu;
  return mu;
}

}  // namespace cw::platform
