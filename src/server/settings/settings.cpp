// The server's two settings, read from the environment.
#include "server/settings/settings.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace cw::settings {
namespace {

// ASCII-only upper-casing; bytes outside a–z are kept as they are.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// An optionally signed decimal integer with nothing around it.
std::optional<int64_t> parseOffset(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // The negative limit is one larger so that "-9223372036854775808" parses; "+9223372036854775808"
  // fails at its last digit because 922337203685477580 > (2^63 − 1 − 8) / 10.
  uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                            : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Comparing n against (limit − d) / 10 before multiplying keeps n * 10 + d within limit
    // without ever overflowing uint64_t.
    if (n > (limit - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  // Negating in unsigned arithmetic lets the magnitude 2^63 become the smallest int64_t.
  return negative ? static_cast<int64_t>(0 - n) : static_cast<int64_t>(n);
}

}  // namespace

ParsedLevel ParseLevel(std::string_view text) {
  auto fail = [&](const std::string& why) {
    // Every failure returns INFO together with a message that quotes the whole input.
    return ParsedLevel{logger::kInfo, "level string \"" + std::string(text) + "\": " + why};
  };
  std::string_view name = text;
  int64_t offset = 0;
  // Only the first + or − splits the text: "warn+1" gives name "warn" and offset "+1", "warn+-1"
  // fails on "+-1", and "+1" alone leaves an empty name, which fails as an unknown name.
  size_t sign = text.find_first_of("+-");
  if (sign != std::string_view::npos) {
    name = text.substr(0, sign);
    auto parsed = parseOffset(text.substr(sign));
    if (!parsed) return fail("invalid offset \"" + std::string(text.substr(sign)) + "\"");
    offset = *parsed;
  }
  std::string key = upper(name);
  logger::LogLevel base;
  if (key == "DEBUG") {
    base = logger::kDebug;
  } else if (key == "INFO") {
    base = logger::kInfo;
  } else if (key == "WARN") {
    base = logger::kWarn;
  } else if (key == "ERROR") {
    base = logger::kError;
  } else {
    return fail("unknown name");
  }
  logger::LogLevel level;
  // __builtin_add_overflow (GCC and Clang) reports when base + offset does not fit in a LogLevel,
  // so a huge offset becomes an error rather than a wrapped level.
  if (__builtin_add_overflow(base, offset, &level)) return fail("offset out of range");
  return {level, std::nullopt};
}

std::optional<std::chrono::milliseconds> ParseDuration(std::string_view text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  std::string_view unit = text.substr(digits);
  int64_t scale;
  // The unit is checked before the digit count, so "5h" and "5 s" fail whatever their digits.
  if (unit.empty() || unit == "s") {
    scale = 1000;
  } else if (unit == "ms") {
    scale = 1;
  } else if (unit == "m") {
    scale = 60000;
  } else {
    return std::nullopt;
  }
  // With at most nine digits the product stays far inside int64_t: 999,999,999 minutes is about 6
  // × 10^13 ms. Leading zeros count toward the nine, so "007s" is 7 seconds, while a leading sign
  // or blank fails with digits == 0.
  if (digits == 0 || digits > 9) return std::nullopt;  // nine digits of minutes is years already
  int64_t n = 0;
  for (char c : text.substr(0, digits)) n = n * 10 + (c - '0');
  // Zero is rejected, so "0s" and "0ms" both give nullopt.
  if (n == 0) return std::nullopt;
  return std::chrono::milliseconds(n * scale);
}

namespace {

void loadCommandTimeout(const EnvLookup& env, Config& c) {
  // An unset variable and an empty one both leave the library default in place.
  std::string text = env("CW_LS_COMMAND_TIMEOUT").value_or("");
  if (text.empty()) return;
  // Assigning the parse result directly means a bad value leaves commandTimeout unset.
  c.commandTimeout = ParseDuration(text);
  if (!c.commandTimeout) {
    logger::LogDefault(logger::kError, "Failed to parse command timeout", "error",
                       logger::Err{"duration \"" + text + "\": want a positive whole number of seconds, or one followed by ms, s or m"});
  }
}

}  // namespace

Config LoadFrom(const EnvLookup& env) {
  Config c;
  c.logFile = env("CW_LS_LOG").value_or("");
  loadCommandTimeout(env, c);
  std::string level = env("CW_LS_LOG_LEVEL").value_or("");
  // An unset or empty level keeps kInfo; the log file and timeout have already been filled in.
  if (level.empty()) return c;
  ParsedLevel parsed = ParseLevel(level);
  if (parsed.error) {
    logger::LogDefault(logger::kError, "Failed to parse log level", "error",
                       logger::Err{*parsed.error});
    return c;
  }
  c.logLevel = parsed.level;
  return c;
}

Config Load() {
  // getenv returns null for an unset variable, which becomes nullopt; LoadFrom treats that and an
  // empty value alike through value_or("").
  return LoadFrom([](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  });
}

}  // namespace cw::settings
