// The server's two settings, read from the environment.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "server/logger/logger.h"

namespace cw::settings {

struct Config {
  std::string logFile;                        // empty: log to standard error
  logger::LogLevel logLevel = logger::kInfo;  // lowest level written
  // How long a program that a configuration runs (run_cmd, git) may take
  // before it is killed (CW_LS_COMMAND_TIMEOUT); unset: the library's default.
  std::optional<std::chrono::milliseconds> commandTimeout;
};

struct ParsedLevel {
  logger::LogLevel level = logger::kInfo;
  std::optional<std::string> error;
};

// Parses DEBUG, INFO, WARN or ERROR in any letter case, optionally followed directly by a
// signed decimal offset ("warn+1" is 5, "Error-2" is 6).
ParsedLevel ParseLevel(std::string_view text);

// Parses a positive duration: decimal digits followed by "ms", "s" or "m"
// ("500ms", "30s", "2m"); digits alone are seconds. nullopt otherwise.
std::optional<std::chrono::milliseconds> ParseDuration(std::string_view text);

// Returns the value of an environment variable, or nullopt when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// Reads CW_LS_LOG (the log file, taken as is) and CW_LS_LOG_LEVEL (default INFO). A level that
// does not parse is reported on standard error ("Failed to parse log level") and INFO is kept.
// CW_LS_COMMAND_TIMEOUT (ParseDuration) bounds the programs a configuration runs; one that
// does not parse is reported ("Failed to parse command timeout") and left unset.
Config Load();
Config LoadFrom(const EnvLookup& env);

}  // namespace cw::settings
