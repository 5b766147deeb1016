// JSON string and number tokens: validation and unescaping.
#include "hcl/json/literals.h"

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "support/text.h"

namespace cw::hcl::json::detail {

namespace {

bool isHex(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(unsigned char c) {
  if (c <= '9') return c - '0';
  if (c >= 'a') return c - 'a' + 10;
  return c - 'A' + 10;
}
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The index of the unescaped quote that closes the content `s`.
size_t closingQuote(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] != '"') i += s[i] == '\\' ? 2 : 1;
  return i;
}


constexpr uint32_t kReplacement = 0xFFFD;

// The four hex digits at s[i..i+4) as a code unit, or -1.
int32_t hex4(std::string_view s, size_t i) {
  if (i + 4 > s.size()) return -1;
  int32_t v = 0;
  for (size_t k = 0; k < 4; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if (!isHex(c)) return -1;
    v = v * 16 + hexValue(c);
  }
  return v;
}

}  // namespace

size_t StrictRuneLength(std::string_view s, size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  auto cont = [&](size_t k) {
    return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  };
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    if (b0 == 0xE0 && b1 < 0xA0) return 0;
    if (b0 == 0xED && b1 > 0x9F) return 0;
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    if (b0 == 0xF0 && b1 < 0x90) return 0;
    if (b0 == 0xF4 && b1 > 0x8F) return 0;
    return 4;
  }
  return 0;
}

bool CheckString(std::string_view t, bool& needs_decoding, size_t& error_offset) {
  needs_decoding = false;
  size_t i = 1;
  while (true) {
    if (i >= t.size()) {
      error_offset = t.size();
      return false;
    }
    const auto c = static_cast<unsigned char>(t[i]);
    if (c == '"') {
      // A grapheme cluster can carry the closing quote into the token with
      // text after it; as after any JSON value, only blanks may follow.
      for (size_t k = i + 1; k < t.size(); ++k) {
        if (t[k] != ' ' && t[k] != '\t' && t[k] != '\n' && t[k] != '\r') {
          error_offset = k + 1;
          return false;
        }
      }
      if (i + 1 != t.size()) needs_decoding = true;
      return true;
    }
    if (c < 0x20) {
      error_offset = i + 1;
      return false;
    }
    if (c == '\\') {
      needs_decoding = true;
      if (i + 1 >= t.size()) {
        error_offset = t.size();
        return false;
      }
      switch (t[i + 1]) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
          i += 2;
          continue;
        case 'u':
          for (size_t k = 2; k < 6; ++k) {
            if (i + k >= t.size()) {
              error_offset = t.size();
              return false;
            }
            if (!isHex(static_cast<unsigned char>(t[i + k]))) {
              error_offset = i + k + 1;
              return false;
            }
          }
          i += 6;
          continue;
        default:
          error_offset = i + 2;
          return false;
      }
    }
    if (c >= 0x80) {
      const size_t n = StrictRuneLength(t, i);
      if (n == 0) {
        needs_decoding = true;
        i++;
      } else {
        i += n;
      }
      continue;
    }
    i++;
  }
}

std::string DecodeString(std::string_view t) {
  // The content between the quotes (a checked token has both, and at most
  // blanks after the closing one).
  std::string_view s = t.substr(1);
  s = s.substr(0, closingQuote(s));
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\\') {
      const char e = s[i + 1];
      i += 2;
      switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto cp = static_cast<uint32_t>(hex4(s, i));
          i += 4;
          if (cp >= 0xD800 && cp < 0xE000) {
            // A high surrogate followed by an escaped low one is one
            // character; any other surrogate is a replacement character.
            int32_t low = -1;
            if (cp < 0xDC00 && i + 1 < s.size() && s[i] == '\\' && s[i + 1] == 'u') low = hex4(s, i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
              i += 6;
            } else {
              cp = kReplacement;
            }
          }
          cw::AppendUTF8(out, static_cast<uint32_t>(cp));
          break;
        }
        default: out += e; break;  // " \ /
      }
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      i++;
      continue;
    }
    const size_t n = StrictRuneLength(s, i);
    if (n == 0) {
      cw::AppendUTF8(out, static_cast<uint32_t>(kReplacement));
      i++;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

namespace {

// A number token split as the reference's float parser reads it: the
// mantissa's significant digits (all digits, the point removed, leading
// zeros dropped) and the decimal exponent that scales them.
struct DecimalParts {
  size_t sigCount = 0;  // 0 for a zero mantissa
  std::string lead;     // up to 18 leading significant digits
  size_t fracDigits = 0;
  int64_t exp = 0;

  // log2 of the mantissa, from its leading digits: exact enough except for
  // a mantissa within 1e-15 of a power of two, far from any real input.
  double Log2Mantissa() const {
    return std::log2(std::strtod(lead.c_str(), nullptr)) +
           static_cast<double>(sigCount - lead.size()) * std::log2(10.0);
  }
};

// JSON's number grammar, and an exponent that fits in 64 bits.
std::optional<DecimalParts> splitNumber(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && t[i] == '-') i++;
  if (i >= t.size() || !isDigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
  const size_t intStart = i;
  if (t[i] == '0') {
    i++;
  } else {
    while (i < t.size() && isDigit(static_cast<unsigned char>(t[i]))) i++;
  }
  const size_t intEnd = i;
  size_t fracStart = i, fracEnd = i;
  if (i < t.size() && t[i] == '.') {
    i++;
    fracStart = i;
    if (i >= t.size() || !isDigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
    while (i < t.size() && isDigit(static_cast<unsigned char>(t[i]))) i++;
    fracEnd = i;
  }
  DecimalParts parts;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    i++;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      negative = t[i] == '-';
      i++;
    }
    if (i >= t.size() || !isDigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
    constexpr uint64_t kMagnitudeLimit = uint64_t{1} << 63;  // |INT64_MIN|
    uint64_t magnitude = 0;
    while (i < t.size() && isDigit(static_cast<unsigned char>(t[i]))) {
      const auto d = static_cast<uint64_t>(t[i] - '0');
      if (magnitude > (kMagnitudeLimit - d) / 10) return std::nullopt;
      magnitude = magnitude * 10 + d;
      i++;
    }
    if (!negative && magnitude == kMagnitudeLimit) return std::nullopt;
    parts.exp = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  }
  if (i != t.size()) return std::nullopt;
  parts.fracDigits = fracEnd - fracStart;
  auto scan = [&](std::string_view digits) {
    for (char d : digits) {
      if (parts.sigCount == 0 && d == '0') continue;
      parts.sigCount++;
      if (parts.lead.size() < 18) parts.lead += d;
    }
  };
  scan(t.substr(intStart, intEnd - intStart));
  scan(t.substr(fracStart, fracEnd - fracStart));
  return parts;
}

constexpr int64_t kMinExp = std::numeric_limits<int32_t>::min();
constexpr int64_t kMaxExp = std::numeric_limits<int32_t>::max();

}  // namespace

bool IsValidNumber(std::string_view t) {
  const std::optional<DecimalParts> parts = splitNumber(t);
  if (!parts) return false;
  if (parts->sigCount == 0) return true;  // zero, whatever the exponent
  // The parser first places the mantissa's bits with the decimal exponent
  // as a power of two (the power of five comes after): that binary exponent
  // must fit in 32 bits. The text's length keeps the other terms far below
  // 2^40, so an exponent beyond that decides alone.
  constexpr int64_t kFar = int64_t{1} << 40;
  if (parts->exp > kFar || parts->exp < -kFar) return false;
  const auto bitLength = static_cast<int64_t>(std::floor(parts->Log2Mantissa())) + 1;
  const int64_t exp2 = bitLength - static_cast<int64_t>(parts->fracDigits) + parts->exp;
  return exp2 >= kMinExp && exp2 <= kMaxExp;
}

NumberScale ScaleOfNumber(std::string_view t) {
  const std::optional<DecimalParts> parts = splitNumber(t);
  if (!parts || parts->sigCount == 0) return NumberScale::InRange;
  const double log2Value =
      parts->Log2Mantissa() +
      (static_cast<double>(parts->exp) - static_cast<double>(parts->fracDigits)) * std::log2(10.0);
  const double binaryExponent = std::floor(log2Value) + 1;
  if (binaryExponent > static_cast<double>(kMaxExp)) return NumberScale::Overflow;
  if (binaryExponent < static_cast<double>(kMinExp)) return NumberScale::Underflow;
  return NumberScale::InRange;
}

}  // namespace cw::hcl::json::detail
