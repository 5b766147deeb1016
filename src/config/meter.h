// The library's telemetry counters: named running totals that any part of the library adds to and
// that tests read.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace cw::config {

// A registry of counters by name, safe to use from several threads.
// Counters only grow; a name never added to reads 0.
class Meter {
 public:
  void Add(std::string_view name, int64_t delta = 1);
  int64_t Value(std::string_view name) const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, int64_t, std::less<>> counters_;
};

// The process's meter. The language server exports nothing, so in the
// server the counts only serve tests and debugging.
Meter& TelemetryMeter();

}  // namespace cw::config
