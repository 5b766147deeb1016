// The compiled form of an errors block: retry and ignore rules with their patterns.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <re2/re2.h>

#include "config/model.h"
#include "support/error.h"

namespace cw::config::errorconfig {

// One rule pattern; a leading "!" in the written text makes it negative.
struct Pattern {
  std::shared_ptr<const re2::RE2> Pattern;
  bool Negative = false;
};

struct RetryConfig {
  std::string Name;
  std::vector<errorconfig::Pattern> RetryableErrors;
  int64_t MaxAttempts = 0;
  int64_t SleepIntervalSec = 0;
};

struct IgnoreConfig {
  hcl::PlainMap Signals;
  std::string Name;
  std::string Message;
  std::vector<errorconfig::Pattern> IgnorableErrors;
};

struct Config {
  std::map<std::string, RetryConfig> Retry;
  std::map<std::string, IgnoreConfig> Ignore;
};

// Compiles one pattern ("!" first: negative); the RE2 error otherwise.
std::pair<std::optional<errorconfig::Pattern>, Error> CompilePattern(std::string_view text);

}  // namespace cw::config::errorconfig

namespace cw::config {

// The runtime rules of a configuration's errors block: absent without one;
// the first invalid block or pattern ends the conversion with its error.
std::pair<std::optional<errorconfig::Config>, Error> CompileErrorsConfig(const ErrorsConfig* errors);

}  // namespace cw::config
