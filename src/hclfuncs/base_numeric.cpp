// Numeric functions of the base library: abs ceil floor log pow signum max min parseint.
#include <gmp.h>

#include <cmath>

#include "hclfuncs/base_functions.h"

namespace cw::hclfuncs {

using namespace hcl;

namespace {

// abs keeps the argument's marks on the result, so a marked input gives a marked output. Its
// parameter also admits a dynamic-typed argument. The absolute value is taken on the Number itself
// rather than through a double.
Function absFunction() {
  FunctionSpec s;
  s.params.push_back(Param("num", Type::Number(), kAllowDynamic | kAllowMarked));
  s.return_type = Type::Number();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    return Value::NumberVal(a[0].AsNumber().Abs()).WithMarks(a[0].marks());
  };
  return Function(std::move(s));
}

// One factory serves both ceil (up true) and floor (up false). The rounding is done by the
// Number's own Ceil or Floor, not through a double.
Function roundFunction(bool up) {
  FunctionSpec s;
  s.params.push_back(Param("num", Type::Number()));
  s.return_type = Type::Number();
  s.impl = [up](const FunctionArgs& a) -> FunctionResult {
    // Example: ceil(-0.5) rounds to a zero that may carry a sign. The check below replaces any
    // zero with a plain 0 built from an integer.
    Number n = up ? a[0].AsNumber().Ceil() : a[0].AsNumber().Floor();
    // The result is a whole number made afresh, so never a negative zero.
    if (n.IsZero()) n = Number::FromInt64(0);
    return Value::NumberVal(n);
  };
  return Function(std::move(s));
}

// log and pow compute in doubles; a NaN result is a failure of the reference's
// number constructor.
Function floatFunction(const char* second, double (*op)(double, double)) {
  FunctionSpec s;
  s.params.push_back(Param("num", Type::Number()));
  s.params.push_back(Param(second, Type::Number()));
  s.return_type = Type::Number();
  // Both arguments go through ToFloat64, which fills err when an argument cannot become a double.
  // That text becomes the call error before op runs.
  s.impl = [op](const FunctionArgs& a) -> FunctionResult {
    std::string err;
    auto x = ToFloat64(a[0], &err);
    if (!x) return CallError(err);
    auto y = ToFloat64(a[1], &err);
    if (!y) return CallError(err);
    double r = op(*x, *y);
    // Only NaN is rejected here; an infinity such as log(0, 10) = -inf goes on to NumberFloatVal.
    // Example: log(-1, 10) takes naturalLog(-1) = NaN and fails at this line.
    if (std::isnan(r)) return CallError(PanicMessage("Float.SetFloat64(NaN)"));
    return Value::NumberFloatVal(r);
  };
  return Function(std::move(s));
}

// The natural logarithm by the classic argument reduction to [sqrt(2)/2,
// sqrt(2)) and a minimax polynomial, as the reference computes it: the C
// library's log differs from it in the last bit for some inputs.
double naturalLog(double x) {
  constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;
  constexpr double kL1 = 6.666666666666735130e-01, kL2 = 3.999999999940941908e-01, kL3 = 2.857142874366239149e-01,
                   kL4 = 2.222219843214978396e-01, kL5 = 1.818357216161805012e-01, kL6 = 1.531383769920937332e-01,
                   kL7 = 1.479819860511658591e-01;
  // NaN and +inf return themselves and -inf gives NaN. Then negatives give NaN, and either sign of
  // zero gives -infinity.
  if (std::isnan(x) || std::isinf(x)) return x > 0 || std::isnan(x) ? x : std::nan("");
  if (x < 0) return std::nan("");
  if (x == 0) return -HUGE_VAL;
  int ki;
  // frexp gives x = f1 * 2^ki with f1 in [0.5, 1). Doubling f1 when it is below sqrt(2)/2 keeps f
  // = f1 - 1 small. Example: x = 3 gives 0.75 and 2, so f = -0.25 and k = 2, and the result is
  // 2*ln2 + ln(0.75) ≈ 1.0986.
  double f1 = std::frexp(x, &ki);
  if (f1 < M_SQRT2 / 2) {
    f1 *= 2;
    --ki;
  }
  double f = f1 - 1;
  double k = ki;
  // With s = f/(2+f), log(1+f) is written in terms of s. t1 and t2 evaluate the polynomial in
  // alternating powers of s2, grouped by s4.
  double s = f / (2 + f);
  double s2 = s * s;
  double s4 = s2 * s2;
  double t1 = s2 * (kL1 + s4 * (kL3 + s4 * (kL5 + s4 * kL7)));
  double t2 = s4 * (kL2 + s4 * (kL4 + s4 * kL6));
  double r = t1 + t2;
  double hfsq = 0.5 * f * f;
  // Expands to k*kLn2Hi + f - hfsq + s*(hfsq + r) + k*kLn2Lo. The small low part of k*ln2 is added
  // inside and the large high part last, to limit rounding error.
  return k * kLn2Hi - ((hfsq - (s * (hfsq + r) + k * kLn2Lo)) - f);
}

// Change of base through two natural logs. Base 1 makes the divisor zero: num 1 gives 0/0 = NaN,
// which floatFunction rejects, and other values give an infinity.
double logOf(double num, double base) { return naturalLog(num) / naturalLog(base); }
// Computes e^x by writing x = k*ln2 + r, approximating e^r with the polynomial below, and scaling
// by 2^k with ldexp.
double naturalExp(double x) {
  constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;
  constexpr double kLog2e = 1.44269504088896338700e+00;
  constexpr double kOverflow = 7.09782712893383973096e+02, kUnderflow = -7.45133219101941108420e+02;
  constexpr double kNearZero = 1.0 / (1 << 28);
  if (std::isnan(x) || (std::isinf(x) && x > 0)) return x;
  if (std::isinf(x)) return 0;
  // Above the overflow threshold the result is +inf and below the underflow threshold it is 0. For
  // |x| < 2^-28 the result is simply 1 + x.
  if (x > kOverflow) return HUGE_VAL;
  if (x < kUnderflow) return 0;
  if (-kNearZero < x && x < kNearZero) return 1 + x;
  int k = 0;
  // k is x*log2(e) rounded half away from zero, by adding or subtracting 0.5 before truncation.
  // Example: x = 1 gives 1.4427 + 0.5 → k = 1, leaving r ≈ 1 - ln2 ≈ 0.307.
  if (x < 0) k = static_cast<int>(kLog2e * x - 0.5);
  if (x > 0) k = static_cast<int>(kLog2e * x + 0.5);
  // hi and lo hold the reduced argument in two parts, so subtracting k*ln2 keeps its low bits.
  double hi = x - k * kLn2Hi;
  double lo = k * kLn2Lo;
  constexpr double kP1 = 1.66666666666666657415e-01, kP2 = -2.77777777770155933842e-03,
                   kP3 = 6.61375632143793436117e-05, kP4 = -1.65339022054652515390e-06,
                   kP5 = 4.13813679705723846039e-08;
  double r = hi - lo;
  double t = r * r;
  double c = r - t * (kP1 + t * (kP2 + t * (kP3 + t * (kP4 + t * kP5))));
  double y = 1 - ((lo - (r * c) / (2 - c)) - hi);
  return std::ldexp(y, k);
}

bool isOddInt(double x) {
  // Every double of magnitude 2^53 or more is an even integer, so these return false at once.
  // Below that, modf splits off the fraction, and only a zero fraction with an odd integer part
  // counts as odd.
  if (std::fabs(x) >= 9007199254740992.0) return false;
  double xi;
  double xf = std::modf(x, &xi);
  return xf == 0 && static_cast<int64_t>(xi) % 2 != 0;
}

// x to the power y by repeated squaring for the integer part of y and
// exp(f*log(x)) for the fraction, as the reference computes it; the C
// library's correctly rounded pow differs in the last bits.
double powOf(double x, double y) {
  // y = 0 or x = 1 give 1 even when the other operand is NaN, so these two checks must come before
  // the NaN check.
  if (y == 0 || x == 1) return 1;
  if (y == 1) return x;
  if (std::isnan(x) || std::isnan(y)) return std::nan("");
  // Zero base: a negative power gives +inf, or -inf for -0 with an odd integer power. A positive
  // power gives 0, or -0 for -0 with an odd integer power.
  if (x == 0) {
    if (y < 0) return isOddInt(y) ? std::copysign(HUGE_VAL, x) : HUGE_VAL;
    return std::signbit(x) && isOddInt(y) ? x : 0;
  }
  // Infinite power: base -1 gives 1. The result is 0 when |x| < 1 with +inf, or |x| > 1 with -inf;
  // otherwise it is +inf.
  if (std::isinf(y)) {
    if (x == -1) return 1;
    return (std::fabs(x) < 1) == (y > 0) ? 0 : HUGE_VAL;
  }
  if (std::isinf(x)) {
    // A -inf base becomes (-0)^(-y), so the zero-base rules above supply the sign.
    if (x < 0) return powOf(1 / x, -y);
    return y < 0 ? 0 : HUGE_VAL;
  }
  if (y == 0.5) return std::sqrt(x);
  if (y == -0.5) return 1 / std::sqrt(x);
  double yi;
  // yi and yf are the integer part and fraction of |y|. A negative base with a fractional power
  // has no real result, so it gives NaN.
  double yf = std::modf(std::fabs(y), &yi);
  if (yf != 0 && x < 0) return std::nan("");
  // An integer part of 2^63 or more does not fit the int64 loop counter. Such powers take the same
  // 1, 0 or +inf outcomes as an infinite power.
  if (yi >= 9223372036854775808.0) {
    if (x == -1) return 1;
    return (std::fabs(x) < 1) == (y > 0) ? 0 : HUGE_VAL;
  }
  double a1 = 1.0;
  int ae = 0;
  if (yf != 0) {
    // A fraction above one half becomes yf - 1 with yi raised by one, keeping the argument of
    // naturalExp small. Example: y = 2.75 becomes yi 3, yf -0.25.
    if (yf > 0.5) {
      yf--;
      yi++;
    }
    a1 = naturalExp(yf * naturalLog(x));
  }
  int xe;
  // x is kept as a mantissa x1 in [0.5, 1) and an exponent xe, and the product likewise as a1 and
  // ae. Squaring therefore never overflows a double; ldexp applies the exponent only at the end.
  double x1 = std::frexp(x, &xe);
  // Binary exponentiation over the bits of yi. Example: 3^5 with 3 = 0.75*2^2. Bit 0 gives a1
  // 0.75, ae 2. The square 0.5625*2^4 skips bit 1. The next square renormalises to 0.6328*2^7, and
  // bit 2 gives a1 0.4746, ae 9. ldexp yields 0.4746*512 = 243.
  for (int64_t i = static_cast<int64_t>(yi); i != 0; i >>= 1) {
    // Once the exponent of the square leaves ±4096, the loop stops early and folds that exponent
    // into ae. ldexp then turns it into an infinity or a zero.
    if (xe < -(1 << 12) || (1 << 12) < xe) {
      ae += xe;
      break;
    }
    if ((i & 1) == 1) {
      a1 *= x1;
      ae += xe;
    }
    x1 *= x1;
    xe <<= 1;
    if (x1 < .5) {
      x1 += x1;
      xe--;
    }
  }
  // For a negative power, the magnitude computed for |y| is inverted: the mantissa by division and
  // the exponent by negation.
  if (y < 0) {
    a1 = 1 / a1;
    ae = -ae;
  }
  return std::ldexp(a1, ae);
}

Function signumFunction() {
  FunctionSpec s;
  s.params.push_back(Param("num", Type::Number()));
  s.return_type = Type::Number();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    // The sign comes from WholeInt64's result. An argument it cannot give as a whole int64 fails
    // with kWholeNumberMessage instead of yielding a sign.
    auto n = WholeInt64(a[0]);
    if (!n) return CallError(kWholeNumberMessage);
    return Value::NumberIntVal(*n < 0 ? -1 : (*n > 0 ? 1 : 0));
  };
  return Function(std::move(s));
}

Function extremeFunction(bool wantMax) {
  FunctionSpec s;
  s.var_param = Param("numbers", Type::Number(), kAllowDynamic);
  s.return_type = Type::Number();
  s.impl = [wantMax](const FunctionArgs& a) -> FunctionResult {
    // With no arguments the call fails rather than returning the starting infinity.
    if (a.size() == 0) return CallError("must pass at least one number");
    // The search starts from Number::Infinity(wantMax), and an argument replaces best only on a
    // strict comparison. Ties therefore keep the earlier argument, and the result is that
    // argument's Value as given.
    Value best = Value::NumberVal(Number::Infinity(wantMax));
    for (size_t i = 0; i < a.size(); ++i) {
      int c = a[i].AsNumber().Compare(best.AsNumber());
      if (wantMax ? c > 0 : c < 0) best = a[i];
    }
    return best;
  };
  return Function(std::move(s));
}

// The digit value of c, Go's big-integer rules: case-insensitive letters up to
// base 36, above it lower case 10..35 and upper case 36..61.
int digitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return base <= 36 ? c - 'A' + 10 : c - 'A' + 36;
  // 99 is larger than any base that parseint lets through (at most 62), so the caller rejects
  // every other character.
  return 99;
}

std::optional<Number> parseInteger(std::string_view text, int base) {
  size_t i = 0;
  bool negative = false;
  // At most one leading sign is taken. An empty string or a lone sign fails. Example: "-ff" in
  // base 16 sets negative and leaves digits "ff".
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  // GMP reads the digits once they are checked; its letters above base 36
  // are the other way round, so swap the case.
  std::string digits;
  // Every character is checked against the base before GMP sees it, so GMP's skipping of
  // whitespace never applies: a space gets 99 and fails the parse.
  for (; i < text.size(); ++i) {
    int d = digitValue(text[i], base);
    if (d >= base) return std::nullopt;
    char c = text[i];
    // Example in base 62: 'a' is 10 by digitValue and 'A' is 36. GMP reads upper case as 10..35
    // for bases above 36, so the case is swapped before handing the digits over.
    if (base > 36 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (base > 36 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    digits += c;
  }
  mpz_t z;
  mpz_init(z);
  // The digits were all checked above, so the return of mpz_set_str is not examined.
  mpz_set_str(z, digits.c_str(), base);
  if (negative) mpz_neg(z, z);
  size_t bits = mpz_sizeinbase(z, 2);
  // mpz_sizeinbase may exceed the exact decimal digit count by one, and the sign and terminator
  // need two more bytes. The buffer is therefore sized generously and cut back at the first NUL
  // after mpz_get_str.
  std::string dec(mpz_sizeinbase(z, 10) + 2, '\0');
  mpz_get_str(dec.data(), 10, z);
  mpz_clear(z);
  dec.resize(std::char_traits<char>::length(dec.c_str()));
  // The precision follows the integer's bit length, clamped to [64, 65535]. Example: "ff" in base
  // 16 is 255 with 8 bits, so precision 64.
  int precision = static_cast<int>(std::min<size_t>(std::max<size_t>(bits, 64), 65535));
  return Number::Parse(dec, precision);
}

Function parseintFunction() {
  FunctionSpec s;
  s.params.push_back(Param("number", Type::Dynamic(), kAllowMarked));
  s.params.push_back(Param("base", Type::Number(), kAllowMarked));
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    // number is typed dynamic so that a non-string argument is reported here, with its type's
    // name, rather than through a conversion.
    if (!a[0].type().IsString()) {
      return TypeResult::Fail(FunctionError::Arg(0, "first argument must be a string, not " + a[0].type().FriendlyName()));
    }
    return Type::Number();
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    // Marks of both arguments go onto the successful result.
    Marks marks = a[0].marks() | a[1].marks();
    auto base = WholeInt64(a[1]);
    if (!base) return ArgError(1, kWholeNumberMessage);
    if (*base < 2 || *base > 62) return ArgError(1, "base must be a whole number between 2 and 62 inclusive");
    std::string_view text = a[0].AsString();
    auto n = parseInteger(text, static_cast<int>(*base));
    if (!n) {
      // A sensitive argument is shown as "(sensitive value)" in the error instead of its text.
      std::string shown = a[0].IsSensitive() ? "(sensitive value)" : GoQuote(text);
      std::string baseShown = a[1].IsSensitive() ? "(sensitive value)" : std::to_string(*base);
      return ArgError(0, "cannot parse " + shown + " as a base " + baseShown + " integer");
    }
    return Value::NumberVal(*n).WithMarks(marks);
  };
  return Function(std::move(s));
}

}  // namespace

// Registers the numeric functions by name. log and pow share floatFunction and differ only in the
// second parameter's name and the double operation.
void AddBaseNumericFunctions(FunctionMap& f) {
  f["abs"] = absFunction();
  f["ceil"] = roundFunction(true);
  f["floor"] = roundFunction(false);
  f["log"] = floatFunction("base", logOf);
  f["pow"] = floatFunction("power", powOf);
  f["signum"] = signumFunction();
  f["max"] = extremeFunction(true);
  f["min"] = extremeFunction(false);
  f["parseint"] = parseintFunction();
}

}  // namespace cw::hclfuncs
