// format and formatlist: printf-style verbs over values, with Go's number formatting on exact numbers.
#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "hcl/value/convert.h"
#include "hcl/value/json.h"
#include "hclfuncs/base_functions.h"
#include "hclfuncs/base_limits.h"

namespace cw::hclfuncs {

using namespace hcl;

namespace {

// Widths and precisions above this fail instead of building megabytes of padding.
constexpr long kMaxWidth = 1000000;

// One parsed conversion such as "%-8.3[2]f". FormatString fills it and formatOne and the
// formatters read it. width stays -1 unless a digit 1-9 follows the flags, because '0' is read as
// a flag. argNum is never 0: an implicit index starts at 1, and an explicit [n] must begin with
// 1-9.
struct Verb {
  size_t offset = 0;    // of the '%'
  std::string raw;      // the verb's text
  bool minus = false, plus = false, sharp = false, space = false, zero = false;
  long width = -1;
  long precision = -1;  // -1: none
  size_t argNum = 0;    // 1-based
  char32_t mode = 0;
};

// A decimal: value = 0.mant x 10^exp; mant has no trailing zeros, empty for 0.
struct Decimal {
  // Significant digits, most significant first. For example, 123.45 is mant "12345" with exp 3
  // (0.12345 x 10^3).
  std::string mant;
  long exp = 0;
};

// Keeps the no-trailing-zeros rule after rounding. An emptied mantissa also resets exp to 0, so
// zero has a single form. For example, "1200" with exp 4 becomes "12" with exp 4, which is the
// same value.
void trimZeros(Decimal& d) {
  while (!d.mant.empty() && d.mant.back() == '0') d.mant.pop_back();
  if (d.mant.empty()) d.exp = 0;
}

// The number as an exact binary float for digit extraction.
struct Mpfr {
  mpfr_t f;
  explicit Mpfr(const Number& n) {
    // Uses the number's own precision, but never fewer than 64 bits.
    mpfr_init2(f, std::max(n.precision(), 64));
    const double d = n.ToDouble();
    // There are three ways in: an int64 is set directly, a value equal to a double is set from
    // that double, and anything else is parsed from its decimal text.
    if (auto small = n.ToInt64()) {
      mpfr_set_si(f, static_cast<long>(*small), MPFR_RNDN);
    } else if (std::isfinite(d) && Number::FromDouble(d).Compare(n) == 0) {
      // Exactly a double: no need to go through the shortest decimal text.
      mpfr_set_d(f, d, MPFR_RNDN);
    } else {
      std::string text = n.ToString();
      mpfr_set_str(f, text.c_str(), 10, MPFR_RNDN);
    }
    // The sign is dropped here; floatText adds it back from SignBit, and every digit routine works
    // on the magnitude.
    mpfr_abs(f, f, MPFR_RNDN);
  }
  ~Mpfr() { mpfr_clear(f); }
  // The mpfr_t owns memory that the destructor clears, so a copy would clear it twice.
  Mpfr(const Mpfr&) = delete;
  Mpfr& operator=(const Mpfr&) = delete;
};

// `digits` significant digits of |n|, correctly rounded (ties to even). Zero
// digits round to 1 x 10^exp when the value is above half of that; the only
// binary value exactly at half is 0.5 itself.
Decimal roundedDigits(const Mpfr& m, long digits) {
  Decimal d;
  if (mpfr_zero_p(m.f)) return d;
  mpfr_exp_t e = 0;
  // mpfr_get_str returns exactly that many digits, with e set so that value = 0.s x 10^e, which
  // matches Decimal. When zero digits are asked for, one digit is taken by truncation (RNDZ) so
  // that the true leading digit is known to the rounding step below.
  char* s = mpfr_get_str(nullptr, &e, 10, static_cast<size_t>(std::max<long>(digits, 1)), m.f,
                         digits >= 1 ? MPFR_RNDN : MPFR_RNDZ);
  d.mant = s;
  d.exp = static_cast<long>(e);
  mpfr_free_str(s);
  if (digits == 0) {
    // A leading digit of 5 or more means the value is at least half of 10^exp. For example, 0.7
    // with zero digits gives "7" with exp 0, which becomes "1" with exp 1, that is 1. The value
    // 0.5 gives "5", is not rounded up, and ends as zero.
    bool up = d.mant[0] >= '5' && mpfr_cmp_d(m.f, 0.5) != 0;
    d.mant = up ? "1" : "";
    if (up) d.exp += 1;
  }
  trimZeros(d);
  return d;
}

// The exact decimal exponent of |n| (0.mant form), without rounding.
long decimalExponent(const Mpfr& m) {
  if (mpfr_zero_p(m.f)) return 0;
  mpfr_exp_t e = 0;
  // Truncation keeps the exponent of the unrounded value. For example, 9.99 gives "99" with e=1,
  // while rounding could carry it up to 10, where e=2.
  char* s = mpfr_get_str(nullptr, &e, 10, 2, m.f, MPFR_RNDZ);
  mpfr_free_str(s);
  return static_cast<long>(e);
}

// Shortest digits that read back as the number (its own printer's digits).
Decimal shortestDigits(const Number& n) {
  Decimal d;
  // Reads the number's own text, which may have an exponent. For example, "1.25e-7" gives intPart
  // "1", frac "25", mant "125" and exp 1-0-7 = -6. "0.00123" gives all "000123", lead 3 and exp
  // 1-3 = -2.
  std::string text = n.Abs().ToString();
  long expAdjust = 0;
  if (auto e = text.find_first_of("eE"); e != std::string::npos) {
    expAdjust = std::stol(text.substr(e + 1));
    text.resize(e);
  }
  size_t dot = text.find('.');
  std::string intPart = dot == std::string::npos ? text : text.substr(0, dot);
  std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
  std::string all = intPart + frac;
  size_t lead = all.find_first_not_of('0');
  if (lead == std::string::npos) return d;
  d.mant = all.substr(lead);
  d.exp = static_cast<long>(intPart.size()) - static_cast<long>(lead) + expAdjust;
  trimZeros(d);
  return d;
}

// Writes d.ddde±XX. The mantissa should already be rounded to prec+1 digits; missing digits are
// padded with zeros, and the exponent has at least two digits. For example, mant "12346" with exp
// 3 and prec 2 gives "1.23e+02". Zero with prec 6 gives "0.000000e+00".
void appendE(std::string& buf, char fmt, long prec, const Decimal& d) {
  buf += d.mant.empty() ? '0' : d.mant[0];
  if (prec > 0) {
    buf += '.';
    long i = 1;
    long m = std::min<long>(static_cast<long>(d.mant.size()), prec + 1);
    if (i < m) {
      buf.append(d.mant, 1, static_cast<size_t>(m - 1));
      i = m;
    }
    for (; i <= prec; ++i) buf += '0';
  }
  buf += fmt;
  // Decimal uses the 0.mant form, so the d.ddd form has an exponent one lower.
  long exp = d.mant.empty() ? 0 : d.exp - 1;
  buf += exp < 0 ? '-' : '+';
  if (exp < 0) exp = -exp;
  if (exp < 10) buf += '0';
  buf += std::to_string(exp);
}

// The integer part is the first d.exp digits, padded with zeros. Fraction digit i is mant[exp+i],
// and positions before or after the mantissa are '0'. For example, mant "13" with exp -1 and prec
// 3 gives "0.013".
void appendF(std::string& buf, long prec, const Decimal& d) {
  if (d.exp > 0) {
    long m = std::min<long>(static_cast<long>(d.mant.size()), d.exp);
    buf.append(d.mant, 0, static_cast<size_t>(m));
    buf.append(static_cast<size_t>(d.exp - m), '0');
  } else {
    buf += '0';
  }
  if (prec > 0) {
    buf += '.';
    for (long i = 0; i < prec; ++i) {
      long at = d.exp + i;
      buf += (at < 0 || at >= static_cast<long>(d.mant.size())) ? '0' : d.mant[static_cast<size_t>(at)];
    }
  }
}

// Go's big-float text for 'e', 'E', 'f', 'g', 'G' (prec -1: shortest for g).
std::string floatText(const Number& n, char fmt, long prec) {
  std::string buf;
  // The sign comes from the Number itself, because Mpfr and shortestDigits work on the magnitude.
  if (n.SignBit()) buf += '-';
  if (n.IsInfinity()) {
    // +Inf carries an explicit '+', which formatFloat turns into a space under the space flag.
    if (!n.SignBit()) buf += '+';
    return buf + "Inf";
  }
  Decimal d;
  bool shortest = prec < 0;
  if (shortest) {
    d = shortestDigits(n);
    // In shortest mode every digit counts as significant for the %g layout below.
    prec = static_cast<long>(d.mant.size());
  } else {
    Mpfr m(n);
    switch (fmt) {
      case 'e': case 'E':
        // %e shows one digit before the point and prec digits after it.
        d = roundedDigits(m, 1 + prec);
        break;
      case 'f': {
        // %f needs the integer digits plus prec more. For example, 123.456 with %.2f gives want
        // 3+2 = 5, so "12346" and "123.46". When want is below 0, the value is under half of the
        // last place shown and prints as zero.
        long want = decimalExponent(m) + prec;
        if (want >= 0) d = roundedDigits(m, want);
        else d = Decimal{};
        break;
      }
      default:
        // %g counts significant digits, and a precision of 0 means 1.
        if (prec == 0) prec = 1;
        d = roundedDigits(m, prec);
        break;
    }
  }
  switch (fmt) {
    case 'e': case 'E':
      appendE(buf, fmt, prec, d);
      return buf;
    case 'f':
      appendF(buf, prec, d);
      return buf;
    default: {
      long eprec = prec;
      long len = static_cast<long>(d.mant.size());
      // A precision larger than the digit count falls back to that count when no integer zeros
      // would be hidden, so that the choice of exponent form below depends on the digits there
      // are.
      if (eprec > len && len >= d.exp) eprec = len;
      if (shortest) eprec = 6;
      long exp = d.exp - 1;
      // Shortest form: 1234567 has exp 6 ≥ 6 and prints "1.234567e+06". 0.0001 has exp -4 and
      // stays fixed as "0.0001", while 0.00001 becomes "1e-05".
      if (exp < -4 || exp >= eprec) {
        if (prec > len) prec = len;
        appendE(buf, fmt == 'g' ? 'e' : 'E', prec - 1, d);
        return buf;
      }
      // Fixed form shows only the significant digits that lie past the integer part as fraction
      // digits.
      if (prec > d.exp) prec = len;
      appendF(buf, std::max<long>(prec - d.exp, 0), d);
      return buf;
    }
  }
}

// Whole numbers and fixed-point text of numbers beyond this many decimal
// digits are refused rather than spelled out.
constexpr long kMaxDigits = 1000000;

// Only values larger than an int64 can trip this check. It is used for the integer verbs and %f,
// which spell out every integer digit; %e and %g stay short.
bool tooManyDigits(const Number& n) {
  if (n.IsInfinity() || n.IsZero() || n.ToInt64()) return false;
  return decimalExponent(Mpfr(n)) > kMaxDigits;
}

// Go's fmt of a big float: sign, padding with spaces or zeros.
std::string formatFloat(const Verb& v, const Number& n) {
  char fmt = static_cast<char>(v.mode);
  long prec = v.precision;
  // With no precision, %e and %f default to 6 places and %g uses the shortest digits.
  if (prec < 0) prec = (fmt == 'g' || fmt == 'G') ? -1 : 6;
  std::string buf = floatText(n, fmt, prec);
  std::string sign;
  std::string_view body = buf;
  // floatText always returns at least one character, so body[0] exists.
  if (body[0] == '-') {
    sign = "-";
    body.remove_prefix(1);
  } else if (body[0] == '+') {
    sign = v.space ? " " : "+";
    body.remove_prefix(1);
  } else if (v.plus) {
    sign = "+";
  } else if (v.space) {
    sign = " ";
  }
  size_t pad = 0;
  if (v.width > static_cast<long>(sign.size() + body.size())) pad = static_cast<size_t>(v.width) - sign.size() - body.size();
  // Zero padding goes between the sign and the digits, and infinities pad with spaces. For
  // example, "%08.2f" of -3.14159 gives sign "-", body "3.14" and pad 3, so "-0003.14".
  if (v.zero && !v.minus && !n.IsInfinity()) return sign + std::string(pad, '0') + std::string(body);
  if (v.minus) return sign + std::string(body) + std::string(pad, ' ');
  return std::string(pad, ' ') + sign + std::string(body);
}

// Go's fmt of a big integer for d b o x X.
std::string formatInteger(const Verb& v, const Number& n) {
  int base = v.mode == 'b' ? 2 : v.mode == 'o' ? 8 : (v.mode == 'x' || v.mode == 'X') ? 16 : 10;
  bool negative = n.Sign() < 0;
  std::string digits;
  if (auto small = n.ToInt64()) {
    // Negating in unsigned arithmetic keeps INT64_MIN from overflowing.
    uint64_t u = *small < 0 ? 0 - static_cast<uint64_t>(*small) : static_cast<uint64_t>(*small);
    do {
      digits += "0123456789abcdef"[u % static_cast<uint64_t>(base)];
      u /= static_cast<uint64_t>(base);
    } while (u != 0);
    std::reverse(digits.begin(), digits.end());
  } else {
    std::string text = n.Abs().ToString();  // an integer: plain decimal digits
    mpz_t z;
    mpz_init(z);
    mpz_set_str(z, text.c_str(), 10);
    // mpz_sizeinbase may overstate the length by one, and one more byte is for the terminator. The
    // resize below trims to the digits actually written.
    digits.assign(mpz_sizeinbase(z, base) + 2, '\0');
    mpz_get_str(digits.data(), base, z);
    mpz_clear(z);
    digits.resize(std::char_traits<char>::length(digits.c_str()));
  }
  if (v.mode == 'X') std::transform(digits.begin(), digits.end(), digits.begin(), ::toupper);
  // Avoids printing "-0".
  if (digits == "0") negative = false;
  std::string sign = negative ? "-" : v.plus ? "+" : v.space ? " " : "";
  std::string prefix;
  if (v.sharp) {
    if (v.mode == 'b') prefix = "0b";
    else if (v.mode == 'o') prefix = "0";
    else if (v.mode == 'x') prefix = "0x";
    else if (v.mode == 'X') prefix = "0X";
  }
  size_t zeros = 0, left = 0, right = 0;
  if (v.precision >= 0) {
    if (digits.size() < static_cast<size_t>(v.precision)) zeros = static_cast<size_t>(v.precision) - digits.size();
    else if (digits == "0" && v.precision == 0) return "";
  }
  size_t length = sign.size() + prefix.size() + zeros + digits.size();
  if (v.width >= 0 && length < static_cast<size_t>(v.width)) {
    size_t d = static_cast<size_t>(v.width) - length;
    if (v.minus) right = d;
    else if (v.zero && !v.minus && v.precision < 0) zeros = d;
    else left = d;
  }
  return std::string(left, ' ') + sign + prefix + std::string(zeros, '0') + digits + std::string(right, ' ');
}

// Pads to the width in grapheme clusters: zeros with the 0 flag, on the
// right with the - flag (zeros there too when both are given, unlike numbers).
std::string padded(const Verb& v, std::string s) {
  // Width counts grapheme clusters, not bytes.
  if (v.width < 0) return s;
  size_t len = GraphemeCount(s);
  if (len >= static_cast<size_t>(v.width)) return s;
  std::string pad(static_cast<size_t>(v.width) - len, v.zero ? '0' : ' ');
  return v.minus ? s + pad : pad + s;
}

std::string jsonText(const Value& v, std::string* error) {
  // Marks are removed before encoding.
  auto r = MarshalJSON(v.UnmarkedDeep());
  if (!r) {
    *error = r.error().message;
    return {};
  }
  return *r;
}

Result<std::string, std::string> formatOne(const Verb& v, std::span<const Value> args) {
  using R = Result<std::string, std::string>;
  // argNum is 1-based and at least 1, so only the upper bound needs checking.
  if (v.argNum > args.size()) {
    return R::Fail("not enough arguments for " + GoQuote(v.raw) + " at " + std::to_string(v.offset) + ": need index " +
                   std::to_string(v.argNum) + " but have " + std::to_string(args.size()) + " total");
  }
  const Value arg = args[v.argNum - 1].UnmarkedDeep();
  const std::string where = " for " + GoQuote(v.raw) + " at " + std::to_string(v.offset) + ": ";
  // %v is the only verb that accepts null and prints it as "null".
  if (v.mode != 'v' && arg.IsNull()) return R::Fail("unsupported value" + where + "null value cannot be formatted");
  auto convert = [&](const Type& t) -> Result<Value, std::string> {
    auto c = Convert(arg, t);
    if (!c) return Result<Value, std::string>::Fail("unsupported value" + where + c.error().message);
    return *c;
  };
  std::string err;
  switch (v.mode) {
    case 'v': {
      const Type& t = arg.type();
      std::string text;
      if (arg.IsNull()) text = "null";
      else if (v.sharp) text = jsonText(arg, &err);
      else if (t.IsString()) text = std::string(arg.AsString());
      else if (t.IsNumber()) text = floatText(arg.AsNumber(), 'g', -1);
      else if (t.IsBool()) text = arg.AsBool() ? "true" : "false";
      else text = jsonText(arg, &err);
      if (!err.empty()) return R::Fail("unsupported value" + where + err);
      return padded(v, std::move(text));
    }
    case 't': {
      auto b = convert(Type::Bool());
      if (!b) return R::Fail(b.error());
      return std::string(b->AsBool() ? "true" : "false");
    }
    case 's': case 'q': {
      auto s = convert(Type::String());
      if (!s) return R::Fail(s.error());
      std::string text(s->AsString());
      // For %s, precision keeps that many grapheme clusters. The views point into text, so the end
      // of the last kept cluster is the cut position.
      if (v.mode == 's' && v.precision > 0) {
        auto clusters = Graphemes(text);
        if (clusters.size() > static_cast<size_t>(v.precision)) {
          const auto& last = clusters[static_cast<size_t>(v.precision) - 1];
          text.resize(static_cast<size_t>(last.data() + last.size() - text.data()));
        }
      }
      // %q quotes the string as JSON, after any truncation.
      if (v.mode == 'q') text = jsonText(Value::StringVal(text), &err);
      return padded(v, std::move(text));
    }
    case 'd': case 'b': case 'o': case 'x': case 'X': {
      auto n = convert(Type::Number());
      if (!n) return R::Fail(n.error());
      // The integer verbs refuse fractions instead of rounding them.
      if (!n->AsNumber().IsInt()) return R::Fail("unsupported value" + where + "an integer is required");
      if (tooManyDigits(n->AsNumber())) return R::Fail("unsupported value" + where + "the number has too many digits to format");
      return formatInteger(v, n->AsNumber());
    }
    case 'e': case 'E': case 'f': case 'g': case 'G': {
      auto n = convert(Type::Number());
      if (!n) return R::Fail(n.error());
      if (v.mode == 'f' && tooManyDigits(n->AsNumber())) {
        return R::Fail("unsupported value" + where + "the number has too many digits to format");
      }
      return formatFloat(v, n->AsNumber());
    }
    default:
      // The letter parsed but names no supported verb.
      return R::Fail("unsupported format verb " + GoQuoteRune(v.mode) + " in " + GoQuote(v.raw) + " at offset " +
                     std::to_string(v.offset));
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Formats `fmt` with `args`. When there are more arguments than verbs use,
// *firstUnused receives the index of the first unused one.
Result<std::string, std::string> FormatString(std::string_view fmt, std::span<const Value> args, size_t* firstUnused) {
  using R = Result<std::string, std::string>;
  std::string out;
  // nextArg follows the last verb used, so "%[2]s %s" takes arguments 2 and then 3. maxArg is the
  // highest 1-based index used.
  size_t nextArg = 1, maxArg = 0;
  size_t p = 0;
  auto unrecognized = [&](size_t at) {
    size_t len;
    char32_t r = DecodeRune(fmt.substr(at), &len);
    return R::Fail("unrecognized format character " + GoQuoteRune(r) + " at offset " + std::to_string(at));
  };
  // Consumes every digit but stops accumulating past kMaxWidth, so the value cannot overflow. The
  // result is false when that limit is passed.
  auto number = [&](long* value) -> bool {
    long n = 0;
    while (p < fmt.size() && isDigit(fmt[p])) {
      if (n <= kMaxWidth) n = n * 10 + (fmt[p] - '0');
      ++p;
    }
    *value = n;
    return n <= kMaxWidth;
  };
  const R incomplete = R::Fail("invalid format string starting at offset " + std::to_string(fmt.size()));
  while (p < fmt.size()) {
    // Copies literal text up to the next '%' in one piece.
    if (fmt[p] != '%') {
      size_t q = fmt.find('%', p);
      if (q == std::string_view::npos) q = fmt.size();
      out.append(fmt, p, q - p);
      p = q;
      continue;
    }
    Verb v;
    v.offset = p++;
    if (p == fmt.size()) return incomplete;
    if (fmt[p] == '%') {
      out += '%';
      ++p;
      continue;
    }
    // Flags may repeat and come in any order.
    for (; p < fmt.size(); ++p) {
      char c = fmt[p];
      if (c == '-') v.minus = true;
      else if (c == '+') v.plus = true;
      else if (c == '#') v.sharp = true;
      else if (c == ' ') v.space = true;
      else if (c == '0') v.zero = true;
      else break;
    }
    if (p < fmt.size() && fmt[p] >= '1' && fmt[p] <= '9') {
      if (!number(&v.width)) return R::Fail("format width is too large at offset " + std::to_string(v.offset));
    }
    // A '.' with no digits gives precision 0.
    if (p < fmt.size() && fmt[p] == '.') {
      ++p;
      if (!number(&v.precision)) return R::Fail("format precision is too large at offset " + std::to_string(v.offset));
    }
    v.argNum = nextArg;
    if (p < fmt.size() && fmt[p] == '[') {
      ++p;
      if (p == fmt.size()) return incomplete;
      if (!(fmt[p] >= '1' && fmt[p] <= '9')) return unrecognized(p);
      size_t n = 0;
      while (p < fmt.size() && isDigit(fmt[p])) {
        // The index is capped to avoid overflow; a huge index then fails in formatOne as not
        // enough arguments.
        if (n < 1000000000) n = n * 10 + static_cast<size_t>(fmt[p] - '0');
        ++p;
      }
      if (p == fmt.size()) return incomplete;
      if (fmt[p] != ']') return unrecognized(p);
      ++p;
      v.argNum = n;
    }
    if (p == fmt.size()) return incomplete;
    // The verb must be an ASCII letter; anything else is reported with the decoded rune at that
    // offset.
    if (!isLetter(fmt[p])) return unrecognized(p);
    v.mode = static_cast<char32_t>(fmt[p++]);
    v.raw = std::string(fmt.substr(v.offset, p - v.offset));
    auto piece = formatOne(v, args);
    if (!piece) return piece;
    out += *piece;
    // The size is checked after each verb, because padding can make one piece large.
    if (out.size() > kMaxResultBytes) return R::Fail(TooLargeMessage());
    maxArg = std::max(maxArg, v.argNum);
    nextArg = v.argNum + 1;
  }
  if (maxArg < args.size()) {
    // maxArg is the 0-based index of the first argument past those used. For example, with 3
    // arguments and verbs using 1 and 2 it is 2, the third argument. Gaps below maxArg are not
    // reported.
    if (firstUnused) *firstUnused = maxArg;
    if (maxArg == 0) return R::Fail("too many arguments; no verbs in format string");
    return R::Fail("too many arguments; only " + std::to_string(maxArg) + " used by format string");
  }
  return out;
}

Function formatFunction() {
  FunctionSpec s;
  s.params.push_back(Param("format", Type::String()));
  s.var_param = Param("args", Type::Dynamic(), kAllowNull);
  s.return_type = Type::String();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    for (size_t i = 1; i < a.size(); ++i) {
      // Any argument that is not wholly known makes the whole result unknown.
      if (!a[i].IsWhollyKnown()) return Value::Unknown(Type::String());
    }
    size_t unused = SIZE_MAX;
    auto r = FormatString(a[0].AsString(), a.values.subspan(1), &unused);
    // Errors about unused arguments go to that argument's position in the full call; +1 skips the
    // format parameter.
    if (!r) return unused != SIZE_MAX ? ArgError(unused + 1, r.error()) : CallError(r.error());
    return Value::StringVal(*r);
  };
  return Function(std::move(s));
}

Function formatlistFunction() {
  FunctionSpec s;
  s.params.push_back(Param("format", Type::String()));
  s.var_param = Param("args", Type::Dynamic(), kAllowNull | kAllowUnknown);
  s.return_type = Type::List(Type::String());
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    std::string_view fmt = a[0].AsString();
    std::span<const Value> args = a.values.subspan(1);
    if (args.empty()) {
      // With no arguments the format alone still runs once, so verbs fail and plain text yields a
      // one-element list.
      auto r = FormatString(fmt, args, nullptr);
      if (!r) return CallError(r.error());
      return Value::ListVal({Value::StringVal(*r)});
    }
    // Sequences are walked together; anything else repeats on every round.
    long iterLen = -1;
    size_t lenChooser = 0;
    std::vector<bool> iterated(args.size(), false);
    bool unknown = false;
    for (size_t i = 0; i < args.size(); ++i) {
      const Value& arg = args[i];
      const Type& t = arg.type();
      // A null sequence is not iterated and is passed whole on every round.
      if ((t.IsList() || t.IsSet() || t.IsTuple()) && !arg.IsNull()) {
        // An unknown list or set has no known length, so the result becomes unknown. A tuple's
        // length comes from its type even when its value is unknown.
        if (!t.IsTuple() && !arg.IsKnown()) {
          unknown = true;
          continue;
        }
        long len = t.IsTuple() ? static_cast<long>(t.TupleElements().size()) : static_cast<long>(arg.Length());
        if (iterLen == -1) {
          iterLen = len;
          lenChooser = i;
        } else if (len != iterLen) {
          return ArgError(i + 1, "argument " + std::to_string(i + 1) + " has length " + std::to_string(len) +
                                     ", which is inconsistent with argument " + std::to_string(lenChooser + 1) +
                                     " of length " + std::to_string(iterLen));
        }
        if (!arg.IsKnown()) {
          unknown = true;
          continue;
        }
        iterated[i] = true;
      } else if (!arg.IsKnown() && t.IsDynamic()) {
        unknown = true;
      }
    }
    if (unknown) return Value::Unknown(a.return_type);
    // Sequences of length 0 give an empty list. With no sequences at all, the format runs once.
    if (iterLen == 0) return Value::ListValEmpty(Type::String());
    if (iterLen == -1) iterLen = 1;
    // Each sequence has its own cursor: a round that meets an unknown value
    // stops taking elements there, and the later sequences resume where they
    // were, as the reference does.
    std::vector<size_t> cursor(args.size(), 0);
    std::vector<Value> fmtArgs(args.size());
    std::vector<Value> out;
    size_t total = 0;
    for (long round = 0; round < iterLen; ++round) {
      bool roundUnknown = false;
      for (size_t i = 0; i < args.size(); ++i) {
        if (iterated[i]) {
          auto elems = args[i].Elements();
          fmtArgs[i] = cursor[i] < elems.size() ? elems[cursor[i]] : Value::Null(Type::Dynamic());
          ++cursor[i];
        } else {
          fmtArgs[i] = args[i];
        }
        // An element that is not fully known makes that round's string unknown. Arguments after it
        // are not advanced in that round.
        if (!fmtArgs[i].IsWhollyKnown()) {
          roundUnknown = true;
          break;
        }
      }
      if (roundUnknown) {
        out.push_back(Value::Unknown(Type::String()));
        continue;
      }
      auto r = FormatString(fmt, fmtArgs, nullptr);
      // The round number in the message is 0-based.
      if (!r) return CallError("error on format iteration " + std::to_string(round) + ": " + r.error());
      total += r->size();
      // The size limit applies to all rounds together.
      if (total > kMaxResultBytes) return CallError(TooLargeMessage());
      out.push_back(Value::StringVal(*r));
    }
    return Value::ListVal(std::move(out));
  };
  return Function(std::move(s));
}

}  // namespace

// Registers both functions under their call names, replacing any entries of the same name.
void AddBaseFormatFunctions(FunctionMap& f) {
  f["format"] = formatFunction();
  f["formatlist"] = formatlistFunction();
}

}  // namespace cw::hclfuncs
