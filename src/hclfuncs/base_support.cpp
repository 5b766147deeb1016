// Helpers shared by the base library's families: parameters, whole numbers, graphemes, Go-style quoting.
#include <utf8proc.h>

#include "support/goformat.h"

#include <cmath>
#include <limits>

#include "hclfuncs/base_functions.h"
#include "support/text.h"

namespace cw::hclfuncs {

using namespace hcl;

// Turns the flag bits into the parameter's four permission switches. A bit missing from the mask
// leaves its switch false, so Param("x", t, 0) builds a parameter that refuses null, unknown,
// dynamic and marked values.
FunctionParam Param(std::string name, Type type, unsigned flags) {
  FunctionParam p;
  p.name = std::move(name);
  p.type = std::move(type);
  p.allow_null = (flags & kAllowNull) != 0;
  p.allow_unknown = (flags & kAllowUnknown) != 0;
  p.allow_dynamic_type = (flags & kAllowDynamic) != 0;
  p.allow_marked = (flags & kAllowMarked) != 0;
  return p;
}

std::string PanicMessage(std::string_view what) {
  return "panic in function implementation: " + std::string(what) + "\n";
}

const char* const kWholeNumberMessage =
    "value must be a whole number, between -9223372036854775808 and 9223372036854775807";

std::optional<int64_t> WholeInt64(const Value& v) {
  // Unknown, null and non-number values all yield an empty optional, so a caller tests one result
  // instead of three conditions before the number is read.
  if (!v.IsKnown() || v.IsNull() || !v.type().IsNumber()) return std::nullopt;
  return v.AsNumber().ToInt64();
}

std::optional<double> ToFloat64(const Value& v, std::string* error) {
  const Number n = v.AsNumber();
  if (n.IsInfinity()) return n.SignBit() ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  double d = n.ToDouble();
  if (std::isinf(d)) {
    static const std::string kMax =
        "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458"
        "953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304"
        "583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368.000000";
    *error = "value must be between -" + kMax + " and " + kMax + " inclusive";
    return std::nullopt;
  }
  return d;
}

// Reads one code point from at most the first four bytes. On a malformed sequence it reports
// U+FFFD with length 1, so a caller that advances by *length steps over exactly one bad byte and
// keeps going.
char32_t DecodeRune(std::string_view s, size_t* length) {
  utf8proc_int32_t cp = -1;
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                        static_cast<utf8proc_ssize_t>(std::min<size_t>(s.size(), 4)), &cp);
  if (n <= 0 || cp < 0) {
    *length = 1;
    return 0xFFFD;
  }
  *length = static_cast<size_t>(n);
  return static_cast<char32_t>(cp);
}

void AppendRune(std::string& out, char32_t r) {
  utf8proc_uint8_t buf[4];
  utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(r), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

// Splits text into grapheme clusters using utf8proc's stateful break rules, with state carried
// from one pair of code points to the next. Invalid bytes become one-byte clusters of their own.
// For example, "a\xffb" gives "a", "\xff", "b".
std::vector<std::string_view> Graphemes(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0, i = 0;
  utf8proc_int32_t state = 0;
  char32_t prev = 0;
  bool havePrev = false;
  while (i < s.size()) {
    size_t len;
    char32_t r = DecodeRune(s.substr(i), &len);
    // A real U+FFFD in the text decodes with length 3, so only a single undecodable high byte
    // counts as invalid.
    bool invalid = r == 0xFFFD && len == 1 && static_cast<unsigned char>(s[i]) >= 0x80;
    if (havePrev) {
      bool brk = invalid || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev),
                                                             static_cast<utf8proc_int32_t>(r), &state);
      // A break closes the cluster that runs from start up to, but not including, the current code
      // point.
      if (brk) {
        out.push_back(s.substr(start, i - start));
        start = i;
        if (invalid) state = 0;
      }
    }
    if (invalid) {
      // A stray byte stands alone: close it at once.
      out.push_back(s.substr(i, 1));
      start = i + 1;
      // Clearing havePrev makes the next code point open a fresh cluster without asking utf8proc
      // for a break against the stray byte.
      havePrev = false;
      state = 0;
    } else {
      havePrev = true;
      prev = r;
    }
    i += len;
  }
  // Flushes the last open cluster. Empty input never enters the loop and returns an empty vector.
  if (start < s.size()) out.push_back(s.substr(start));
  return out;
}

// Pure ASCII counts one cluster per byte, so the full segmentation is skipped. '\r' is excluded
// from that shortcut because "\r\n" forms a single cluster: "a\r\n" counts 2, not 3.
size_t GraphemeCount(std::string_view s) {
  bool ascii = true;
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\r') {
      ascii = false;
      break;
    }
  }
  return ascii ? s.size() : Graphemes(s).size();
}

namespace {

// Escapes one code point for a Go-style literal. The active quote character and the backslash get
// a backslash prefix. Printable code points pass through as UTF-8. Named control characters use
// their short escapes. Anything else becomes a hex escape.
void appendEscapedRune(std::string& out, char32_t r, char quote) {
  static const char* kHex = "0123456789abcdef";
  if (r == static_cast<char32_t>(quote) || r == '\\') {
    out += '\\';
    out += static_cast<char>(r);
    return;
  }
  if (cw::IsPrintable(static_cast<int32_t>(r))) {
    AppendRune(out, r);
    return;
  }
  switch (r) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    default: break;
  }
  // Other C0 controls and DEL take two hex digits. For example, 0x1b gives "\x1b".
  if (r < ' ' || r == 0x7f) {
    out += "\\x";
    out += kHex[(r >> 4) & 15];
    out += kHex[r & 15];
  } else if (r > 0xFFFF) {
    out += "\\U";
    for (int sh = 28; sh >= 0; sh -= 4) out += kHex[(r >> sh) & 15];
  } else {
    out += "\\u";
    for (int sh = 12; sh >= 0; sh -= 4) out += kHex[(r >> sh) & 15];
  }
}

}  // namespace

std::string GoQuote(std::string_view s) { return cw::QuoteText(s); }

// Only the single quote is escaped here, so a double quote stays bare. GoQuoteRune('\'') yields
// '\''.
std::string GoQuoteRune(char32_t r) {
  std::string out = "'";
  appendEscapedRune(out, r, '\'');
  return out + "'";
}

}  // namespace cw::hclfuncs
