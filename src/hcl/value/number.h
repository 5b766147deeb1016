// Arbitrary-precision numbers: binary floating point with a per-number mantissa precision.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hcl/value/result.h"

namespace cw::hcl {

// A number of the HCL value system: a binary floating-point value with a
// mantissa precision in bits, rounding to nearest-even, an exponent range far
// beyond double, signed zero and signed infinity (never NaN).
//
// Precision follows the reference's rules: numbers parsed from decimal text
// (literals, JSON, string conversion) carry kDefaultPrecision (512) bits, so
// integers up to 2^512 are exact and 0.1 + 0.2 prints 0.3; numbers made from
// machine integers carry 64 bits and from doubles 53 bits. An arithmetic
// result carries the larger precision of its operands, so `7/3` of two
// function-returned counts rounds at 64 bits while `1/3` of literals rounds at 512.
//
// Immutable and cheap to copy: integers of magnitude below 2^53 are held
// inline (no allocation); other numbers share one heap representation.
class Number {
 public:
  static constexpr int kDefaultPrecision = 512;
  static constexpr int kIntPrecision = 64;
  static constexpr int kDoublePrecision = 53;

  // Zero with the default precision.
  Number() = default;

  // An integer with `precision` bits (default: as a machine integer).
  static Number FromInt64(int64_t v, int precision = kIntPrecision);
  static Number FromUint64(uint64_t v, int precision = kIntPrecision);
  // A double with 53 bits. NaN gives zero; infinities give infinities.
  static Number FromDouble(double v);
  // Positive or negative infinity.
  static Number Infinity(bool negative = false);

  // Parses decimal text: optional sign, digits with an optional fraction
  // (".5" and "5." allowed), optional exponent (e/E, optional sign, digits).
  // Also "Inf"/"inf" with an optional sign, read as an infinity, as the
  // reference reads numbers from strings. No blanks, no hex, no "_".
  // nullopt when the text is not such a number. The result is rounded to
  // `precision` bits.
  static std::optional<Number> Parse(std::string_view text, int precision = kDefaultPrecision);

  int precision() const;
  bool IsInfinity() const;
  bool IsZero() const;
  // -1, 0 or +1 (0 also for negative zero).
  int Sign() const;
  // True for -0 and negative numbers.
  bool SignBit() const;
  // True when finite with no fractional part.
  bool IsInt() const;

  // The integer when IsInt() and it fits in int64_t.
  std::optional<int64_t> ToInt64() const;
  std::optional<uint64_t> ToUint64() const;
  // The nearest double (may overflow to infinity or underflow to zero).
  double ToDouble() const;

  // The shortest decimal text that reads back as the same number at this
  // number's precision, without exponent and without trailing zeros:
  // "1000", "0.3", "-0", "0.0000000001". Infinities are "+Inf" and "-Inf".
  // Magnitudes beyond 2^(2^24) (about five million digits) are written as
  // "D.DDDe+N"-style text with a decimal exponent (e.g. "1e9999999") so that
  // printing stays fast; the reference would spell every digit out.
  std::string ToString() const;

  // Numeric comparison: -1, 0, +1; -0 equals 0; infinities compare as expected.
  int Compare(const Number& other) const;
  friend bool operator==(const Number& a, const Number& b) { return a.Compare(b) == 0; }
  friend bool operator<(const Number& a, const Number& b) { return a.Compare(b) < 0; }

  // Arithmetic at the larger operand precision. The error texts are those of
  // the reference for results that would not be a number:
  //   "can't compute sum of opposing infinities", "can't subtract infinity from itself",
  //   "can't multiply zero by infinity", "can't divide zero by zero or infinity by infinity",
  //   "can't use modulo with zero and infinity".
  // Division of a non-zero finite number by zero gives a signed infinity.
  Result<Number> Add(const Number& b) const;
  Result<Number> Subtract(const Number& b) const;
  Result<Number> Multiply(const Number& b) const;
  Result<Number> Divide(const Number& b) const;
  // Remainder of truncated division (sign of the dividend): -7 % 3 = -1,
  // 7.5 % 2 = 1.5. x % 0 = x.
  Result<Number> Modulo(const Number& b) const;
  Number Negate() const;
  Number Abs() const;
  // Toward negative/positive infinity, toward zero (infinities unchanged).
  Number Floor() const;
  Number Ceil() const;
  Number Trunc() const;

  size_t Hash() const;

  struct Big;  // heap representation (private to the implementation)
  // Implementation hook: wraps a freshly computed heap number, using the
  // inline form when it is a small integer.
  static Number Normalize(std::shared_ptr<Big> big);

 private:
  friend class Value;
  Number(int64_t small, int precision) : small_(small), precision_(static_cast<uint16_t>(precision)) {}
  explicit Number(std::shared_ptr<const Big> big);
  bool IsSmall() const { return big_ == nullptr; }

  int64_t small_ = 0;
  uint16_t precision_ = kDefaultPrecision;
  std::shared_ptr<const Big> big_;
};

}  // namespace cw::hcl
