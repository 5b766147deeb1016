// RFC 3339 timestamps read as the date functions read them, for callers outside the function tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hcl/value/result.h"

namespace cw::hclfuncs {

// A moment: seconds since 1970-01-01T00:00:00Z and the nanoseconds past them.
struct Instant {
  int64_t seconds = 0;
  int64_t nanos = 0;

  friend auto operator<=>(const Instant&, const Instant&) = default;
};

// Reads "YYYY-MM-DDThh:mm:ss[.frac](Z|±hh:mm)". Errors are the date
// functions' texts, "not a valid RFC3339 timestamp: ..." (which element
// failed and the text found there).
hcl::Result<Instant, std::string> ParseRFC3339(std::string_view text);

}  // namespace cw::hclfuncs
