// formatdate and timeadd over RFC 3339 timestamps, with the reference's parse messages.
#include <cstdio>

#include "hclfuncs/base_functions.h"
#include "hclfuncs/base_limits.h"
#include "hclfuncs/timestamp.h"

namespace cw::hclfuncs {

using namespace hcl;

namespace {

// A moment as civil fields in its own UTC offset.
struct Timestamp {
  // Parsed years have exactly four digits (0..9999), but the field is 64-bit to match
  // daysFromCivil and pad.
  int64_t year = 0;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
  // Fraction of the second, 0..999999999; rfc3339 does not print it.
  int64_t nanos = 0;
  int offset = 0;  // seconds east of UTC
};

// False past the end, so callers may probe ahead without their own bounds checks.
bool isDigitAt(std::string_view s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// Gregorian rule: 2000 and 2024 are leap years, 1900 is not.
bool isLeap(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }
int daysIn(int month, int64_t year) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1..12, since the table is indexed without a check.
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a civil date, and back.
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Months count from March so the leap day ends the year, and January and February belong to the
  // previous year. Worked: 1970-01-01 gives y=1969, era=4, yoe=369, doy=306, doe=135080, and
  // 4*146097+135080-719468 = 0.
  y -= m <= 2;
  // Subtracting 399 first makes the division floor for negative years instead of truncating toward
  // zero.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  // Inverse of daysFromCivil: shift to the same March-based origin, split into 400-year eras with
  // floor division, then recover year of era, day of year and month; z=0 yields 1970-01-01.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Undo the March-based year: January and February move to the next calendar year.
  y += m <= 2;
}

std::string rfcError(const std::string& what) { return "not a valid RFC3339 timestamp: " + what; }

// Reads "YYYY-MM-DDThh:mm:ss[.frac](Z|±hh:mm)" as the reference's parser
// does, including its messages naming the element that failed and the rest
// of the text from there.
Result<Timestamp, std::string> parseTimestamp(std::string_view v) {
  using R = Result<Timestamp, std::string>;
  Timestamp t;
  // Quotes the remaining text from where the failing element began; when nothing remains, the
  // message says the string ended instead.
  auto bad = [](const char* what, std::string_view rest) {
    if (rest.empty()) return R::Fail(rfcError(std::string("end of string before ") + what));
    return R::Fail(rfcError("cannot use " + GoQuote(rest) + " as " + what));
  };
  // Returns nullopt when c was consumed, so each `if (auto e = literal(...)) return *e;` returns
  // only on a mismatch.
  auto literal = [&](char c) -> std::optional<R> {
    if (!v.empty() && v[0] == c) {
      v.remove_prefix(1);
      return std::nullopt;
    }
    if (c == 'T') return R::Fail(rfcError("missing required time introducer 'T'"));
    std::string expect = GoQuote(std::string(1, c));
    if (v.empty()) return R::Fail(rfcError("end of string where " + expect + " is expected"));
    return R::Fail(rfcError("found " + GoQuote(v) + " where " + expect + " is expected"));
  };
  // Two digits (one allowed when !fixed).
  auto number = [&](bool fixed, int& out) -> bool {
    // Two digits are taken whenever present; a single digit only when not fixed, which only the
    // hour uses, so "T9:05:00" reads hour 9.
    if (!isDigitAt(v, 0)) return false;
    if (!isDigitAt(v, 1)) {
      if (fixed) return false;
      out = v[0] - '0';
      v.remove_prefix(1);
      return true;
    }
    out = (v[0] - '0') * 10 + (v[1] - '0');
    v.remove_prefix(2);
    return true;
  };
  // hold keeps the text at the start of each element: missing digits quote hold, while
  // out-of-range values quote v, the text after the digits, e.g. month 13 in
  // "2023-13-01T00:00:00Z" quotes "-01T00:00:00Z".
  std::string_view hold = v;
  if (v.size() < 4 || !isDigitAt(v, 0) || !isDigitAt(v, 1) || !isDigitAt(v, 2) || !isDigitAt(v, 3)) {
    return bad("year", hold);
  }
  // Exactly four digits; a fifth digit then fails at the following '-' literal.
  t.year = (v[0] - '0') * 1000 + (v[1] - '0') * 100 + (v[2] - '0') * 10 + (v[3] - '0');
  v.remove_prefix(4);
  if (auto e = literal('-')) return *e;
  hold = v;
  if (!number(true, t.month)) return bad("month", hold);
  if (t.month < 1 || t.month > 12) return bad("month", v);
  if (auto e = literal('-')) return *e;
  hold = v;
  if (!number(true, t.day)) return bad("day of month", hold);
  if (auto e = literal('T')) return *e;
  hold = v;
  if (!number(false, t.hour)) return bad("hour", hold);
  if (t.hour >= 24) return bad("hour", v);
  if (auto e = literal(':')) return *e;
  hold = v;
  if (!number(true, t.minute)) return bad("minute", hold);
  if (t.minute >= 60) return bad("minute", v);
  if (auto e = literal(':')) return *e;
  hold = v;
  if (!number(true, t.second)) return bad("second", hold);
  if (t.second >= 60) return bad("second", v);
  // The fraction is optional, introduced by '.' or ',', and needs at least one digit after that
  // sign.
  if (v.size() >= 2 && (v[0] == '.' || v[0] == ',') && isDigitAt(v, 1)) {
    size_t n = 2;
    while (isDigitAt(v, n)) ++n;
    // n is the index past the last digit and only the first nine digits count: ".5" gives n=2,
    // digits=1, ns=5, then eight more *10 steps make 500000000; digits past nine are consumed but
    // dropped.
    size_t digits = std::min<size_t>(n, 10) - 1;
    int64_t ns = 0;
    for (size_t i = 1; i <= digits; ++i) ns = ns * 10 + (v[i] - '0');
    for (size_t i = digits; i < 9; ++i) ns *= 10;
    t.nanos = ns;
    v.remove_prefix(n);
  }
  hold = v;
  if (!v.empty() && v[0] == 'Z') {
    v.remove_prefix(1);
  } else {
    // The offset must be "±hh:mm": length and the colon at index 3 are checked first, then the
    // four digits, then the sign.
    if (v.size() < 6 || v[3] != ':') return bad("UTC offset", hold);
    int hh = 0, mm = 0;
    std::string_view hs = v.substr(1, 2), ms = v.substr(4, 2);
    if (!isDigitAt(hs, 0) || !isDigitAt(hs, 1) || !isDigitAt(ms, 0) || !isDigitAt(ms, 1)) return bad("UTC offset", hold);
    hh = (hs[0] - '0') * 10 + (hs[1] - '0');
    mm = (ms[0] - '0') * 10 + (ms[1] - '0');
    // E.g. "-05:30" gives (5*60+30)*60 = 19800, negated below to -19800.
    t.offset = (hh * 60 + mm) * 60;
    if (v[0] == '-') t.offset = -t.offset;
    else if (v[0] != '+') return bad("UTC offset", hold);
    v.remove_prefix(6);
  }
  if (!v.empty()) return bad("timestamp segment", v);
  // Day range is checked only after the whole string parsed, and uses leap years: 2024-02-29
  // passes, 2023-02-29 fails.
  if (t.day < 1 || t.day > daysIn(t.month, t.year)) return R::Fail(rfcError("day out of range"));
  return t;
}

std::string pad(int64_t v, int width) {
  // The sign goes before the zero padding: pad(-5, 2) is "-05", pad(7, 4) is "0007"; values longer
  // than width are not cut.
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (digits.size() < static_cast<size_t>(width)) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return (v < 0 ? "-" : "") + digits;
}

std::string offsetText(int offset, bool colon, bool zForUtc) {
  // An offset of -19800 gives "-05:30" with colon and "-0530" without; zero gives "Z" only when
  // zForUtc, else "+00:00" or "+0000".
  if (zForUtc && offset == 0) return "Z";
  int a = offset < 0 ? -offset : offset;
  return std::string(offset < 0 ? "-" : "+") + pad(a / 3600, 2) + (colon ? ":" : "") + pad(a / 60 % 60, 2);
}

std::string rfc3339(const Timestamp& t) {
  // No fractional seconds are written, so nanos never appear in this text.
  return pad(t.year, 4) + "-" + pad(t.month, 2) + "-" + pad(t.day, 2) + "T" + pad(t.hour, 2) + ":" + pad(t.minute, 2) +
         ":" + pad(t.second, 2) + offsetText(t.offset, true, true);
}

bool startsVerb(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The format's tokens: quoted literals, runs of one letter, other text.
std::vector<std::string_view> dateTokens(std::string_view s) {
  // A doubled quote '' is a two-byte token; a quoted literal runs to the next single quote,
  // skipping doubled ones inside, or to the end of text when none closes it, which formatDate
  // rejects. Letters group only with the same letter, so "YYYY-MM" yields "YYYY", "-", "MM".
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t n = 1;
    if (s[i] == '\'') {
      if (i + 1 < s.size() && s[i + 1] == '\'') {
        n = 2;
      } else {
        n = s.size() - i;
        for (size_t j = i + 1; j < s.size(); ++j) {
          if (s[j] != '\'') continue;
          // A quote as the last byte closes the literal; n, set to the rest of the text, already
          // includes it.
          if (j + 1 == s.size()) break;
          if (s[j + 1] == '\'') {
            ++j;
            continue;
          }
          n = j + 1 - i;
          break;
        }
      }
    } else if (startsVerb(s[i])) {
      while (i + n < s.size() && s[i + n] == s[i]) ++n;
    } else {
      while (i + n < s.size() && s[i + n] != '\'' && !startsVerb(s[i + n])) ++n;
    }
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

Result<std::string, std::string> formatDate(std::string_view format, const Timestamp& t) {
  using R = Result<std::string, std::string>;
  std::string out;
  for (std::string_view tok : dateTokens(format)) {
    const size_t len = tok.size();
    auto verbError = [&](const std::string& rest) {
      return R::Fail("invalid date format verb " + GoQuote(tok) + (rest.empty() ? "" : ": " + rest));
    };
    // Quoted literal: "'o''clock'" writes o'clock, each doubled quote inside becoming one.
    if (tok[0] == '\'') {
      if (tok.back() != '\'' || len == 1) return R::Fail("unterminated literal '");
      if (len == 2) {
        out += '\'';
        continue;
      }
      std::string_view raw = tok.substr(1, len - 2);
      for (size_t i = 0; i < raw.size(); ++i) {
        out += raw[i];
        if (raw[i] == '\'') ++i;
      }
      continue;
    }
    // Non-letter text is copied unchanged.
    if (!startsVerb(tok[0])) {
      out += tok;
      continue;
    }
    switch (tok[0]) {
      case 'Y':
        // YY is the year modulo 100, e.g. 2024 gives "24" and 2005 gives "05".
        if (len == 2) out += pad(t.year % 100, 2);
        else if (len == 4) out += pad(t.year, 4);
        else return verbError("year must either be \"YY\" or \"YYYY\"");
        break;
      case 'M':
        if (len == 1) out += std::to_string(t.month);
        else if (len == 2) out += pad(t.month, 2);
        else if (len == 3) out += std::string(kMonths[t.month - 1]).substr(0, 3);
        else if (len == 4) out += kMonths[t.month - 1];
        else return verbError("month must be \"M\", \"MM\", \"MMM\", or \"MMMM\"");
        break;
      case 'D':
        if (len == 1) out += std::to_string(t.day);
        else if (len == 2) out += pad(t.day, 2);
        else return verbError("day of month must either be \"D\" or \"DD\"");
        break;
      case 'E': {
        int64_t days = daysFromCivil(t.year, t.month, t.day);
        // Day 0 (1970-01-01) maps to index 4, Thursday; adding 7 before the final modulo keeps
        // negative day counts from giving a negative index.
        int wd = static_cast<int>(((days % 7) + 7 + 4) % 7);
        if (len == 3) out += std::string(kWeekdays[wd]).substr(0, 3);
        else if (len == 4) out += kWeekdays[wd];
        else return verbError("day of week must either be \"EEE\" or \"EEEE\"");
        break;
      }
      case 'h':
        if (len == 1) out += std::to_string(t.hour);
        else if (len == 2) out += pad(t.hour, 2);
        else return verbError("24-hour must either be \"h\" or \"hh\"");
        break;
      case 'H': {
        // 12-hour clock: hour 0 prints 12, hour 13 prints 1.
        int h = t.hour % 12 == 0 ? 12 : t.hour % 12;
        if (len == 1) out += std::to_string(h);
        else if (len == 2) out += pad(h, 2);
        else return verbError("12-hour must either be \"H\" or \"HH\"");
        break;
      }
      case 'A': case 'a':
        if (len != 2) return verbError(std::string("must be \"") + tok[0] + tok[0] + "\"");
        // Hours 0..11 are AM; the case of the letter picks the case of the output.
        out += t.hour < 12 ? (tok[0] == 'A' ? "AM" : "am") : (tok[0] == 'A' ? "PM" : "pm");
        break;
      case 'm':
        if (len == 1) out += std::to_string(t.minute);
        else if (len == 2) out += pad(t.minute, 2);
        else return verbError("minute must either be \"m\" or \"mm\"");
        break;
      case 's':
        if (len == 1) out += std::to_string(t.second);
        else if (len == 2) out += pad(t.second, 2);
        else return verbError("second must either be \"s\" or \"ss\"");
        break;
      case 'Z':
        // Z gives "Z" for UTC or "+hh:mm"; ZZZ gives "UTC" or "+hhmm"; ZZZZ is always "+hhmm";
        // ZZZZZ is always "+hh:mm".
        if (len == 1) out += offsetText(t.offset, true, true);
        else if (len == 3) out += t.offset == 0 ? "UTC" : offsetText(t.offset, false, false);
        else if (len == 4) out += offsetText(t.offset, false, false);
        else if (len == 5) out += offsetText(t.offset, true, false);
        else return verbError("timezone must be Z, ZZZZ, or ZZZZZ");
        break;
      // Any other letter run is an unknown verb and is reported without further detail.
      default:
        return verbError("");
    }
  }
  return out;
}

// Go's duration quoting: non-ASCII and control bytes as \x escapes.
std::string durationQuote(std::string_view s) {
  static const char* kHex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : s) {
    // Works per byte, so one multi-byte UTF-8 character becomes several \x escapes; a quote or
    // backslash gets a leading backslash.
    if (c >= 0x80 || c < ' ') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Nanoseconds of a duration such as "1h30m", "-1.5s", "300ms".
Result<int64_t, std::string> parseDuration(std::string_view orig) {
  using R = Result<int64_t, std::string>;
  // Built once up front because most failure paths return this same message.
  const std::string invalid = "time: invalid duration " + durationQuote(orig);
  std::string_view s = orig;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  // A bare "0", with or without sign, is the only duration accepted without a unit.
  if (s == "0") return int64_t{0};
  if (s.empty()) return R::Fail(invalid);
  // 2^63 is the magnitude of the most negative int64, so negative durations may reach it while
  // positive ones must stay one below, checked at the end.
  constexpr uint64_t kLimit = uint64_t{1} << 63;
  uint64_t d = 0;
  while (!s.empty()) {
    uint64_t v = 0, f = 0;
    double scale = 1;
    if (!(s[0] == '.' || (s[0] >= '0' && s[0] <= '9'))) return R::Fail(invalid);
    size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      // Checked before and after the multiply-add so the uint64 never wraps.
      if (v > kLimit / 10) return R::Fail(invalid);
      v = v * 10 + static_cast<uint64_t>(s[i] - '0');
      if (v > kLimit) return R::Fail(invalid);
    }
    bool pre = i > 0;
    s.remove_prefix(i);
    bool post = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      size_t j = 0;
      bool overflow = false;
      for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j) {
        if (overflow) continue;
        // Fraction digits that no longer fit are still consumed but ignored, so extra precision is
        // dropped rather than failing.
        if (f > (kLimit - 1) / 10) {
          overflow = true;
          continue;
        }
        uint64_t y = f * 10 + static_cast<uint64_t>(s[j] - '0');
        if (y > kLimit) {
          overflow = true;
          continue;
        }
        f = y;
        scale *= 10;
      }
      post = j > 0;
      s.remove_prefix(j);
    }
    if (!pre && !post) return R::Fail(invalid);
    size_t u = 0;
    while (u < s.size() && !(s[u] == '.' || (s[u] >= '0' && s[u] <= '9'))) ++u;
    if (u == 0) return R::Fail("time: missing unit in duration " + durationQuote(orig));
    std::string_view unitName = s.substr(0, u);
    s.remove_prefix(u);
    uint64_t unit = 0;
    if (unitName == "ns") unit = 1;
    else if (unitName == "us" || unitName == "\u00b5s" || unitName == "\u03bcs") unit = 1000;
    else if (unitName == "ms") unit = 1000000;
    else if (unitName == "s") unit = 1000000000;
    else if (unitName == "m") unit = 60000000000ULL;
    else if (unitName == "h") unit = 3600000000000ULL;
    else return R::Fail("time: unknown unit " + durationQuote(unitName) + " in duration " + durationQuote(orig));
    if (v > kLimit / unit) return R::Fail(invalid);
    v *= unit;
    if (f > 0) {
      // The fraction is scaled by unit/scale: "1.5s" has v=1, f=5, scale=10, giving 1000000000 +
      // 5*(1000000000/10) = 1500000000.
      v += static_cast<uint64_t>(static_cast<double>(f) * (static_cast<double>(unit) / scale));
      if (v > kLimit) return R::Fail(invalid);
    }
    d += v;
    if (d > kLimit) return R::Fail(invalid);
  }
  // Negating in unsigned arithmetic before the cast lets a magnitude of exactly 2^63 become the
  // minimum int64.
  if (neg) return static_cast<int64_t>(0 - d);
  if (d > kLimit - 1) return R::Fail(invalid);
  return static_cast<int64_t>(d);
}

Function formatdateFunction() {
  FunctionSpec s;
  s.params.push_back(Param("format", Type::String()));
  s.params.push_back(Param("time", Type::String()));
  s.return_type = Type::String();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    // A bad timestamp is charged to argument 1 and a bad format to argument 0, so each error
    // points at its own argument.
    auto t = parseTimestamp(a[1].AsString());
    if (!t) return ArgError(1, t.error());
    auto out = formatDate(a[0].AsString(), *t);
    if (!out) return ArgError(0, out.error());
    return Value::StringVal(*out);
  };
  return Function(std::move(s));
}

Function timeaddFunction() {
  FunctionSpec s;
  s.params.push_back(Param("timestamp", Type::String()));
  s.params.push_back(Param("duration", Type::String()));
  s.return_type = Type::String();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    auto t = parseTimestamp(a[0].AsString());
    // Here both parse failures are call errors rather than argument errors.
    if (!t) return CallError(t.error());
    auto d = parseDuration(a[1].AsString());
    if (!d) return CallError(d.error());
    // Seconds and nanoseconds since the epoch in the timestamp's own offset.
    int64_t secs = daysFromCivil(t->year, t->month, t->day) * 86400 + t->hour * 3600 + t->minute * 60 + t->second;
    // C++ division truncates toward zero, so a negative duration leaves a negative remainder
    // borrowed from secs below: for -1.5s the remainder is -500000000 and secs gains -1, then the
    // borrow gives 500000000 with one more second off.
    int64_t nanos = t->nanos + *d % 1000000000;
    secs += *d / 1000000000;
    if (nanos < 0) {
      nanos += 1000000000;
      --secs;
    } else if (nanos >= 1000000000) {
      nanos -= 1000000000;
      ++secs;
    }
    // Floor division for negative secs: secs=-1 gives days=-1 and rem=86399, i.e. 23:59:59 on
    // 1969-12-31.
    int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    int64_t rem = secs - days * 86400;
    // The copy keeps the input's offset, so the result is written in the same offset as the input
    // timestamp.
    Timestamp out = *t;
    civilFromDays(days, out.year, out.month, out.day);
    out.hour = static_cast<int>(rem / 3600);
    out.minute = static_cast<int>(rem / 60 % 60);
    out.second = static_cast<int>(rem % 60);
    return Value::StringVal(rfc3339(out));
  };
  return Function(std::move(s));
}

}  // namespace

void AddBaseDateTimeFunctions(FunctionMap& f) {
  f["formatdate"] = formatdateFunction();
  f["timeadd"] = timeaddFunction();
}

hcl::Result<Instant, std::string> ParseRFC3339(std::string_view text) {
  auto t = parseTimestamp(text);
  if (!t) return hcl::Result<Instant, std::string>::Fail(t.error());
  // Civil fields are local to the offset, so subtracting it gives UTC: 10:00:00+02:00 becomes
  // 08:00:00 UTC.
  int64_t secs = daysFromCivil(t->year, t->month, t->day) * 86400 + t->hour * 3600 + t->minute * 60 + t->second;
  return Instant{secs - t->offset, t->nanos};
}

}  // namespace cw::hclfuncs
