// The process environment: look up, set and unset variables safely from several threads, and a lock for sequences of changes.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/error.h"

namespace cw::platform {

// The variable's value; nullopt when it is not set (an empty value is set).
std::optional<std::string> LookupEnv(const std::string& name);

// Sets or replaces a variable. An empty name or one containing '=' is refused.
Error SetEnv(const std::string& name, const std::string& value);

// Removes a variable; removing one that is not set is no error.
Error UnsetEnv(const std::string& name);

// The whole environment as "NAME=value" entries, as it is at the call; what
// a child process started with this process's own environment gets.
std::vector<std::string> EnvironmentEntries();

// The process-wide lock that a caller holds while it changes the
// environment for a while and restores it, so that nobody else sees (or
// adds to) its temporary variables. The single operations above do not
// take it; they are safe on their own.
std::mutex& EnvironmentChangeLock();

}  // namespace cw::platform
