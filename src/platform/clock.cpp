// Local-time rendering; the time-zone lookup is the only OS call.
#include "platform/clock.h"

#include <cstdio>
#include <ctime>

namespace cw::platform {

std::string FormatRFC3339Local(TimePoint t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
#if defined(_WIN32)
  localtime_s(&tm, &secs);
  long offset = 0;
  {
    std::tm utc{};
    gmtime_s(&utc, &secs);
    // Both broken-down times are read back by mktime as local time, so their difference is the
    // zone offset in seconds.
    offset = static_cast<long>(std::difftime(std::mktime(&tm), std::mktime(&utc)));
  }
#else
  localtime_r(&secs, &tm);
  // tm_gmtoff is seconds east of UTC.
  long offset = tm.tm_gmtoff;
#endif
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                        tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out(buf, static_cast<size_t>(n));
  if (offset == 0) return out + "Z";
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  // Only hours and minutes are printed, so seconds in the offset are dropped: 19800 seconds prints
  // "+05:30".
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", sign, offset / 3600, (offset % 3600) / 60);
  return out + buf;
}

}  // namespace cw::platform
