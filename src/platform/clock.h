// The wall clock and its rendering in local time.
#pragma once

#include <chrono>
#include <string>

namespace cw::platform {

using TimePoint = std::chrono::system_clock::time_point;

inline TimePoint Now() { return std::chrono::system_clock::now(); }

// RFC 3339 with whole seconds in the machine's local time zone:
// "2026-12-17T16:08:19+01:00", or with "Z" when the offset is zero.
std::string FormatRFC3339Local(TimePoint t);

}  // namespace cw::platform
