// Record layouts of the server log: JSON lines, text lines and the default stderr line.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "server/logger/logger.h"

namespace cw::logger {

using TimePoint = std::chrono::system_clock::time_point;

// {"time":"<RFC 3339, milliseconds>","level":"INFO","msg":"...",<pairs in order>} and "\n".
std::string FormatJsonLine(TimePoint time, LogLevel level, std::string_view msg,
                           std::span<const Attr> attrs);

// time=<RFC 3339, milliseconds> level=INFO msg=... key=value ... and "\n"; values holding
// blanks, quotes, '=' or control characters are quoted with escapes.
std::string FormatTextLine(TimePoint time, LogLevel level, std::string_view msg,
                           std::span<const Attr> attrs);

// 2006/01/02 15:04:05 LEVEL message key=value ... and "\n" (local time).
std::string FormatDefaultLine(TimePoint time, LogLevel level, std::string_view msg,
                              std::span<const Attr> attrs);

// 2006-01-02T15:04:05.000Z07:00 in local time ("Z" when the offset is zero).
std::string FormatRfc3339Millis(TimePoint time);

}  // namespace cw::logger
