// Record layouts of the server log.
#include "server/logger/format.h"

#include <time.h>

#include <cstdio>

namespace cw::logger {
namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the bytes there are not one.
size_t utf8SequenceLength(std::string_view s, size_t i, uint32_t* rune) {
  // Reads bytes as unsigned so the range checks below hold where char is signed.
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t n;
  uint32_t r;
  if (c < 0x80) {
    *rune = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2, r = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, r = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    // Lead bytes above 0xF4 could only encode values past U+10FFFF.
    n = 4, r = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string is invalid.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    // Each continuation byte must have the form 10xxxxxx and adds six payload bits. Example: C3 A9
    // starts with r = 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is "é".
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    r = (r << 6) | (b(i + k) & 0x3F);
  }
  // Rejects overlong three- and four-byte forms, values past U+10FFFF, and UTF-16 surrogates.
  // Example: E0 80 80 decodes to 0, which is below 0x800, so it gives 0.
  if ((n == 3 && r < 0x800) || (n == 4 && (r < 0x10000 || r > 0x10FFFF)) ||
      (r >= 0xD800 && r <= 0xDFFF)) {
    return 0;
  }
  *rune = r;
  return n;
}

constexpr char kHex[] = "0123456789abcdef";

void appendJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    uint32_t rune = 0;
    size_t n = utf8SequenceLength(s, i, &rune);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
    } else if (rune == 0x2028 || rune == 0x2029) {
      // Line and paragraph separators end lines in some JSON readers.
      out += rune == 0x2028 ? "\\u2028" : "\\u2029";
      i += n;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  out += '"';
}

bool isUnicodeSpace(uint32_t r) {
  return r == 0x85 || r == 0xA0 || r == 0x1680 || (r >= 0x2000 && r <= 0x200A) || r == 0x2028 ||
         r == 0x2029 || r == 0x202F || r == 0x205F || r == 0x3000;
}

// A value goes out unquoted only when it is non-empty and holds no space or control byte, '=',
// '"', DEL, invalid UTF-8 or Unicode space. This keeps key=value pairs split on single spaces and
// '='. Example: "a.b" is written bare, "a b" is quoted.
bool needsQuoting(std::string_view s) {
  if (s.empty()) return true;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      // c <= ' ' covers the space and every ASCII control byte.
      if (c <= ' ' || c == '=' || c == '"' || c == 0x7F) return true;
      ++i;
      continue;
    }
    uint32_t rune = 0;
    size_t n = utf8SequenceLength(s, i, &rune);
    if (n == 0 || isUnicodeSpace(rune)) return true;
    i += n;
  }
  return false;
}

// Quoted text form: named escapes for the common control bytes, \xXX for the other control bytes
// and DEL, and \xXX of the byte for each invalid UTF-8 byte. Valid non-ASCII sequences are copied
// as they are.
void appendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\v':
          out += "\\v";
          break;
        default:
          if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    uint32_t rune = 0;
    size_t n = utf8SequenceLength(s, i, &rune);
    // Example: a lone 0xFF becomes \xff, and decoding resumes at the following byte.
    if (n == 0) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  out += '"';
}

void appendText(std::string& out, std::string_view s) {
  if (needsQuoting(s)) {
    appendQuoted(out, s);
  } else {
    out.append(s);
  }
}

// Compact output without forcing ASCII. The replace handler turns invalid UTF-8 inside strings
// into U+FFFD, so dumping does not throw.
std::string dumpJson(const nlohmann::ordered_json& j) {
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Merges several lambdas into one visitor for std::visit.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

// Strings and error texts are escaped, and integers and booleans are written bare. Doubles go
// through nlohmann, which writes NaN and infinities as null. Embedded JSON is dumped compact.
void appendJsonValue(std::string& out, const Value& v) {
  std::visit(Overload{
                 [&](std::string_view s) { appendJsonString(out, s); },
                 [&](int64_t n) { out += std::to_string(n); },
                 [&](uint64_t n) { out += std::to_string(n); },
                 [&](double d) { out += dumpJson(nlohmann::ordered_json(d)); },
                 [&](bool b) { out += b ? "true" : "false"; },
                 [&](const Value::ErrorText& e) { appendJsonString(out, e.text); },
                 [&](const nlohmann::ordered_json& j) { out += dumpJson(j); },
             },
             v.storage());
}

// Like the JSON form, but strings and dumped JSON pass through the quoting rule. For example,
// {"a":1} contains '"', so it is quoted and its quotes are escaped.
void appendTextValue(std::string& out, const Value& v) {
  std::visit(Overload{
                 [&](std::string_view s) { appendText(out, s); },
                 [&](int64_t n) { out += std::to_string(n); },
                 [&](uint64_t n) { out += std::to_string(n); },
                 [&](double d) { out += dumpJson(nlohmann::ordered_json(d)); },
                 [&](bool b) { out += b ? "true" : "false"; },
                 [&](const Value::ErrorText& e) { appendText(out, e.text); },
                 [&](const nlohmann::ordered_json& j) { appendText(out, dumpJson(j)); },
             },
             v.storage());
}

void appendTextAttrs(std::string& out, std::span<const Attr> attrs) {
  for (const Attr& a : attrs) {
    out += ' ';
    appendText(out, a.key);
    out += '=';
    appendTextValue(out, a.value);
  }
}

struct LocalTime {
  struct tm tm {};
  long millis = 0;
  long offsetSeconds = 0;
};

// Splits the time into whole seconds and a non-negative millisecond part. Before the epoch, -1500
// ms gives secs -1 and frac -500, which becomes secs -2 and frac 500.
LocalTime toLocal(TimePoint t) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  time_t secs = static_cast<time_t>(ms / 1000);
  long frac = static_cast<long>(ms % 1000);
  if (frac < 0) {
    frac += 1000;
    --secs;
  }
  LocalTime lt;
  localtime_r(&secs, &lt.tm);
  lt.millis = frac;
  // tm_gmtoff is the local offset east of UTC in seconds.
  lt.offsetSeconds = lt.tm.tm_gmtoff;
  return lt;
}

}  // namespace

// Names a level after the nearest named level below or at it, with the signed distance as a
// suffix. A level two above kInfo, while still below kWarn, gives "INFO+2".
std::string LevelName(LogLevel level) {
  auto named = [](const char* name, LogLevel distance) {
    std::string s = name;
    if (distance > 0) s += "+" + std::to_string(distance);
    if (distance < 0) s += std::to_string(distance);
    return s;
  };
  // Distances are computed on the unsigned difference so that extreme levels cannot overflow.
  auto diff = [](LogLevel a, LogLevel b) {
    return static_cast<LogLevel>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
  };
  // Also catches levels below kDebug, which get a negative suffix, e.g. "DEBUG-1" one below it.
  if (level < kInfo) return named("DEBUG", diff(level, kDebug));
  if (level < kWarn) return named("INFO", diff(level, kInfo));
  if (level < kError) return named("WARN", diff(level, kWarn));
  return named("ERROR", diff(level, kError));
}

// Local time to the millisecond, then "Z" for a zero offset or a signed offset such as 19800 s
// giving 19800/3600 = 5 and (19800/60) % 60 = 30, that is "+05:30".
std::string FormatRfc3339Millis(TimePoint time) {
  LocalTime lt = toLocal(time);
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03ld",
                        lt.tm.tm_year + 1900, lt.tm.tm_mon + 1, lt.tm.tm_mday, lt.tm.tm_hour,
                        lt.tm.tm_min, lt.tm.tm_sec, lt.millis);
  std::string s(buf, static_cast<size_t>(n));
  if (lt.offsetSeconds == 0) {
    s += 'Z';
  } else {
    // Works on the absolute offset so the sign is printed once: -19800 gives "-05:30".
    long off = lt.offsetSeconds < 0 ? -lt.offsetSeconds : lt.offsetSeconds;
    n = std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", lt.offsetSeconds < 0 ? '-' : '+',
                      off / 3600, (off / 60) % 60);
    s.append(buf, static_cast<size_t>(n));
  }
  return s;
}

// Writes time, level and msg first, in that fixed order, then the attributes in the given order.
// Keys are not checked for duplicates, and each record ends with a newline.
std::string FormatJsonLine(TimePoint time, LogLevel level, std::string_view msg,
                           std::span<const Attr> attrs) {
  std::string out;
  out.reserve(64 + msg.size());
  out += "{\"time\":";
  appendJsonString(out, FormatRfc3339Millis(time));
  out += ",\"level\":";
  appendJsonString(out, LevelName(level));
  out += ",\"msg\":";
  appendJsonString(out, msg);
  for (const Attr& a : attrs) {
    out += ',';
    appendJsonString(out, a.key);
    out += ':';
    appendJsonValue(out, a.value);
  }
  out += "}\n";
  return out;
}

// The message and the attributes follow the quoting rule, so plain words appear bare.
std::string FormatTextLine(TimePoint time, LogLevel level, std::string_view msg,
                           std::span<const Attr> attrs) {
  std::string out = "time=" + FormatRfc3339Millis(time) + " level=" + LevelName(level) + " msg=";
  appendText(out, msg);
  appendTextAttrs(out, attrs);
  out += '\n';
  return out;
}

// Local time to the second, without milliseconds or offset. The level name and the message are
// written as they are, and only the attributes follow the quoting rule.
std::string FormatDefaultLine(TimePoint time, LogLevel level, std::string_view msg,
                              std::span<const Attr> attrs) {
  LocalTime lt = toLocal(time);
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d ", lt.tm.tm_year + 1900,
                        lt.tm.tm_mon + 1, lt.tm.tm_mday, lt.tm.tm_hour, lt.tm.tm_min, lt.tm.tm_sec);
  std::string out(buf, static_cast<size_t>(n));
  out += LevelName(level);
  out += ' ';
  out.append(msg);
  appendTextAttrs(out, attrs);
  out += '\n';
  return out;
}

}  // namespace cw::logger
