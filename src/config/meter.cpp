// The library's telemetry counters.
#include "config/meter.h"

namespace cw::config {

void Meter::Add(std::string_view name, int64_t delta) {
  std::lock_guard lock(mu_);
  auto it = counters_.find(name);
  // The transparent comparator lets the lookup use the view directly; the name is copied into a
  // key only on its first add, starting from 0.
  if (it == counters_.end()) it = counters_.emplace(std::string(name), 0).first;
  it->second += delta;
}

int64_t Meter::Value(std::string_view name) const {
  std::lock_guard lock(mu_);
  auto it = counters_.find(name);
  return it == counters_.end() ? 0 : it->second;
}

Meter& TelemetryMeter() {
  static Meter meter;
  return meter;
}

}  // namespace cw::config
