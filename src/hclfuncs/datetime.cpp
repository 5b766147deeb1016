// timestamp: the current time in UTC, RFC 3339 with whole seconds.
#include <chrono>
#include <cstdio>

#include "hclfuncs/families.h"
#include "hclfuncs/function_helpers.h"
#include "platform/clock.h"

namespace cw::hclfuncs {

namespace {

std::string formatUtc(platform::TimePoint t) {
  using namespace std::chrono;
  // Uses floor rather than a cast, so times before the epoch still round down to the earlier
  // second and day.
  const sys_seconds secs = floor<seconds>(t);
  const sys_days day = floor<days>(secs);
  const year_month_day ymd(day);
  // The time of day is the seconds past that day's midnight. For example, 3725.9 s past midnight
  // prints as T01:02:05Z, because the fraction was dropped above.
  const hh_mm_ss<seconds> hms(secs - day);
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                        static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                        static_cast<int>(hms.seconds().count()));
  // snprintf returns the length written, not counting the NUL; the fixed-width output fits easily
  // in 64 bytes.
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

// No parameters are declared, so timestamp takes no arguments.
void AddDateTimeFunctions(hcl::FunctionMap& functions) {
  hcl::FunctionSpec spec;
  spec.description = "The current time in UTC as an RFC 3339 timestamp with whole seconds.";
  spec.return_type = hcl::Type::String();
  // Impure: each call reads the clock, so two evaluations can differ.
  spec.impl = [](const hcl::FunctionArgs&) -> hcl::FunctionResult {
    return hcl::Value::StringValNormalized(formatUtc(platform::Now()));
  };
  functions["timestamp"] = hcl::Function(std::move(spec));
}

}  // namespace cw::hclfuncs
