// Numbers: inline small integers, MPFR for everything else, and the shortest-decimal printer.
#include "hcl/value/number.h"

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

namespace cw::hcl {

struct Number::Big {
  mpfr_t f;
  explicit Big(int precision) { mpfr_init2(f, precision); }
  ~Big() { mpfr_clear(f); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
};

namespace {

// Numbers whose binary exponent exceeds this (about 10^157826) print with a
// decimal exponent: writing every digit costs time that grows with the digit
// count (seconds at millions of digits), and a number turned into a map key
// or template text on every keystroke must not stall the server.
constexpr long kFixedExponentLimit = 1L << 19;

// Inline integers stay below 2^53 in magnitude: exact at every precision we use.
constexpr int64_t kSmallLimit = int64_t{1} << 53;

bool fitsSmall(int64_t v, int precision) {
  if (precision >= 53) return v > -kSmallLimit && v < kSmallLimit;
  return false;
}

// The widest exponent range, once: the reference's floats practically never overflow.
struct RangeInit {
  RangeInit() {
    mpfr_set_emax(mpfr_get_emax_max());
    mpfr_set_emin(mpfr_get_emin_min());
  }
};
const RangeInit& rangeInit() {
  static const RangeInit init;
  return init;
}

std::shared_ptr<Number::Big> newBig(int precision) {
  (void)rangeInit();
  return std::make_shared<Number::Big>(precision);
}

void setInt64(mpfr_t f, int64_t v) {
  if (v >= std::numeric_limits<long>::min() && v <= std::numeric_limits<long>::max()) {
    mpfr_set_si(f, static_cast<long>(v), MPFR_RNDN);
  } else {
    mpz_t z;
    mpz_init(z);
    // int64 always fits in two 32-bit halves.
    const bool neg = v < 0;
    uint64_t u = neg ? (~static_cast<uint64_t>(v) + 1) : static_cast<uint64_t>(v);
    mpz_import(z, 1, 1, sizeof(u), 0, 0, &u);
    if (neg) mpz_neg(z, z);
    mpfr_set_z(f, z, MPFR_RNDN);
    mpz_clear(z);
  }
}

// A view of any number as an mpfr value (temporary for inline integers).
class Operand {
 public:
  Operand(int64_t small, int precision, const Number::Big* big) {
    if (big) {
      ptr_ = big->f;
    } else {
      (void)rangeInit();
      mpfr_init2(tmp_, std::max(precision, 64));
      setInt64(tmp_, small);
      owned_ = true;
      ptr_ = tmp_;
    }
  }
  ~Operand() {
    if (owned_) mpfr_clear(tmp_);
  }
  Operand(const Operand&) = delete;
  Operand& operator=(const Operand&) = delete;
  mpfr_srcptr get() const { return ptr_; }

 private:
  mpfr_t tmp_;
  mpfr_srcptr ptr_ = nullptr;
  bool owned_ = false;
};

// Decimal digit strings used by the shortest printer: digits without leading
// or trailing zeros, and the position of the decimal point relative to the
// first digit (value = 0.DIGITS * 10^dp).
struct Decimal {
  std::string digits;
  long dp = 0;
};

// The exact decimal of n * 2^exp (n > 0).
Decimal exactDecimal(const mpz_t n, long exp) {
  mpz_t t;
  mpz_init(t);
  long frac = 0;
  if (exp >= 0) {
    mpz_mul_2exp(t, n, static_cast<mp_bitcnt_t>(exp));
  } else {
    mpz_ui_pow_ui(t, 5, static_cast<unsigned long>(-exp));
    mpz_mul(t, t, n);
    frac = -exp;
  }
  Decimal d;
  if (mpz_sgn(t) == 0) {
    mpz_clear(t);
    return d;
  }
  std::string s(mpz_sizeinbase(t, 10) + 2, '\0');
  mpz_get_str(s.data(), 10, t);
  s.resize(std::strlen(s.c_str()));
  mpz_clear(t);
  d.dp = static_cast<long>(s.size()) - frac;
  size_t end = s.size();
  while (end > 0 && s[end - 1] == '0') --end;
  s.resize(end);
  d.digits = std::move(s);
  return d;
}

void trimTrailingZeros(Decimal& d) {
  size_t end = d.digits.size();
  while (end > 0 && d.digits[end - 1] == '0') --end;
  d.digits.resize(end);
  if (d.digits.empty()) d.dp = 0;
}

void roundDown(Decimal& d, size_t n) {
  if (n >= d.digits.size()) return;
  d.digits.resize(n);
  trimTrailingZeros(d);
}

void roundUp(Decimal& d, size_t n) {
  if (n >= d.digits.size()) return;
  // Find the last digit below 9 among the first n, increment it, drop the rest.
  size_t i = n;
  while (i > 0 && d.digits[i - 1] == '9') --i;
  if (i == 0) {
    d.digits.assign(1, '1');
    d.dp += 1;
    return;
  }
  d.digits[i - 1] = static_cast<char>(d.digits[i - 1] + 1);
  d.digits.resize(i);
}

void roundNearest(Decimal& d, size_t n) {
  if (n >= d.digits.size()) return;
  bool up;
  if (d.digits[n] == '5' && n + 1 == d.digits.size()) {
    up = n > 0 && ((d.digits[n - 1] - '0') & 1) != 0;  // exact half: to even
  } else {
    up = d.digits[n] >= '5';
  }
  if (up) {
    roundUp(d, n);
  } else {
    roundDown(d, n);
  }
}

// Shortest digits that still read back as |x| at its precision: the exact
// decimal is cut at the first digit where it has separated from both
// neighbours half an ulp away (bounds allowed when the mantissa is even, as
// round-to-nearest-even would then still pick x).
Decimal shortestDecimal(mpfr_srcptr x) {
  const long prec = static_cast<long>(mpfr_get_prec(x));
  mpz_t mant;
  mpz_init(mant);
  long exp = static_cast<long>(mpfr_get_z_2exp(mant, x));
  mpz_abs(mant, mant);
  // Normalise so that the mantissa has exactly prec+1 bits: its lowest bit is
  // then half an ulp.
  long bits = static_cast<long>(mpz_sizeinbase(mant, 2));
  long shift = bits - (prec + 1);
  if (shift < 0) {
    mpz_mul_2exp(mant, mant, static_cast<mp_bitcnt_t>(-shift));
  } else if (shift > 0) {
    mpz_fdiv_q_2exp(mant, mant, static_cast<mp_bitcnt_t>(shift));
  }
  exp += shift;
  Decimal d = exactDecimal(mant, exp);
  mpz_t t;
  mpz_init(t);
  mpz_sub_ui(t, mant, 1);
  Decimal lower = exactDecimal(t, exp);
  mpz_add_ui(t, mant, 1);
  Decimal upper = exactDecimal(t, exp);
  const bool inclusive = mpz_tstbit(mant, 1) == 0;
  mpz_clear(t);
  mpz_clear(mant);

  auto at = [](const Decimal& dec, size_t i) -> char {
    return i < dec.digits.size() ? dec.digits[i] : '0';
  };
  for (size_t i = 0; i < d.digits.size(); ++i) {
    const char l = at(lower, i);
    const char m = d.digits[i];
    const char u = at(upper, i);
    const bool okdown = l != m || (inclusive && i + 1 == lower.digits.size());
    const bool okup = m != u && (inclusive || m + 1 < u || i + 1 < upper.digits.size());
    if (okdown && okup) {
      roundNearest(d, i + 1);
      return d;
    }
    if (okdown) {
      roundDown(d, i + 1);
      return d;
    }
    if (okup) {
      roundUp(d, i + 1);
      return d;
    }
  }
  return d;
}

std::string formatFixed(const Decimal& d, bool negative) {
  std::string out;
  if (negative) out.push_back('-');
  if (d.digits.empty()) {
    out.push_back('0');
    return out;
  }
  const long n = static_cast<long>(d.digits.size());
  if (d.dp <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-d.dp), '0');
    out += d.digits;
  } else if (d.dp >= n) {
    out += d.digits;
    out.append(static_cast<size_t>(d.dp - n), '0');
  } else {
    out.append(d.digits, 0, static_cast<size_t>(d.dp));
    out.push_back('.');
    out.append(d.digits, static_cast<size_t>(d.dp), std::string::npos);
  }
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Number::Number(std::shared_ptr<const Big> big) : big_(std::move(big)) {
  precision_ = static_cast<uint16_t>(mpfr_get_prec(big_->f));
}

namespace {

Number fromMpfr(std::shared_ptr<Number::Big> big);

}  // namespace

Number Number::FromInt64(int64_t v, int precision) {
  if (fitsSmall(v, precision)) return Number(v, precision);
  auto big = newBig(precision);
  setInt64(big->f, v);
  return Number(std::shared_ptr<const Big>(std::move(big)));
}

Number Number::FromUint64(uint64_t v, int precision) {
  if (v < static_cast<uint64_t>(kSmallLimit)) return FromInt64(static_cast<int64_t>(v), precision);
  auto big = newBig(precision);
  mpz_t z;
  mpz_init(z);
  mpz_import(z, 1, 1, sizeof(v), 0, 0, &v);
  mpfr_set_z(big->f, z, MPFR_RNDN);
  mpz_clear(z);
  return Number(std::shared_ptr<const Big>(std::move(big)));
}

Number Number::FromDouble(double v) {
  if (std::isnan(v)) return Number(0, kDoublePrecision);
  if (v == std::trunc(v) && std::fabs(v) < static_cast<double>(kSmallLimit) && !(v == 0 && std::signbit(v))) {
    return Number(static_cast<int64_t>(v), kDoublePrecision);
  }
  auto big = newBig(kDoublePrecision);
  mpfr_set_d(big->f, v, MPFR_RNDN);
  return Number(std::shared_ptr<const Big>(std::move(big)));
}

Number Number::Infinity(bool negative) {
  auto big = newBig(kDefaultPrecision);
  mpfr_set_inf(big->f, negative ? -1 : 1);
  return Number(std::shared_ptr<const Big>(std::move(big)));
}

std::optional<Number> Number::Parse(std::string_view text, int precision) {
  if (precision < 2) precision = 2;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  {
    const std::string_view rest = text.substr(i);
    if (rest == "Inf" || rest == "inf") return Infinity(negative);
  }
  std::string digits;
  long fracDigits = 0;
  bool any = false;
  while (i < text.size() && isDigit(text[i])) {
    digits.push_back(text[i++]);
    any = true;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) {
      digits.push_back(text[i++]);
      ++fracDigits;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  long exp10 = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      eneg = text[i] == '-';
      ++i;
    }
    if (i >= text.size() || !isDigit(text[i])) return std::nullopt;
    while (i < text.size() && isDigit(text[i])) {
      // Saturate: exponents this large give zero or an astronomically large number anyway.
      if (exp10 < 1000000000L) exp10 = exp10 * 10 + (text[i] - '0');
      ++i;
    }
    if (eneg) exp10 = -exp10;
  }
  if (i != text.size()) return std::nullopt;
  exp10 -= fracDigits;

  // Strip leading zeros; a zero mantissa is zero whatever the exponent.
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    if (negative) {
      auto big = newBig(precision);
      mpfr_set_zero(big->f, -1);
      return Number(std::shared_ptr<const Big>(std::move(big)));
    }
    return Number(0, precision);
  }
  digits.erase(0, first);
  // Fast path: a short integer.
  if (exp10 >= 0 && digits.size() + static_cast<size_t>(exp10) <= 15) {
    int64_t v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    for (long k = 0; k < exp10; ++k) v *= 10;
    return FromInt64(negative ? -v : v, precision);
  }

  // The mantissa integer is rounded to the precision, the power of two of
  // 10^exp10 applied exactly, then the power of five applied with one more
  // rounding (computed with 64 guard bits): the reference's reading of decimal text.
  auto big = newBig(precision);
  mpz_t z;
  mpz_init(z);
  mpz_set_str(z, digits.c_str(), 10);
  mpfr_set_z(big->f, z, MPFR_RNDN);
  if (exp10 != 0) {
    mpfr_mul_2si(big->f, big->f, exp10, MPFR_RNDN);
    const unsigned long e5 = static_cast<unsigned long>(exp10 < 0 ? -exp10 : exp10);
    mpfr_t p;
    mpfr_init2(p, precision + 64);
    if (e5 <= 100000) {
      mpz_ui_pow_ui(z, 5, e5);
      mpfr_set_z(p, z, MPFR_RNDN);
    } else {
      mpfr_set_ui(p, 5, MPFR_RNDN);
      mpfr_pow_ui(p, p, e5, MPFR_RNDN);
    }
    if (exp10 < 0) {
      mpfr_div(big->f, big->f, p, MPFR_RNDN);
    } else {
      mpfr_mul(big->f, big->f, p, MPFR_RNDN);
    }
    mpfr_clear(p);
  }
  mpz_clear(z);
  if (negative) mpfr_neg(big->f, big->f, MPFR_RNDN);
  return fromMpfr(std::move(big));
}

namespace {

Number fromMpfr(std::shared_ptr<Number::Big> big) { return Number::Normalize(std::move(big)); }

}  // namespace

Number Number::Normalize(std::shared_ptr<Big> big) {
  mpfr_srcptr f = big->f;
  const int prec = static_cast<int>(mpfr_get_prec(f));
  if (mpfr_integer_p(f) && !(mpfr_zero_p(f) && mpfr_signbit(f)) &&
      mpfr_cmpabs_ui(f, 1UL << 30) < 0) {
    // Small enough for one long on every platform.
    return Number::FromInt64(mpfr_get_si(f, MPFR_RNDN), prec);
  }
  if (mpfr_integer_p(f) && !(mpfr_zero_p(f) && mpfr_signbit(f)) && prec >= 53) {
    mpfr_t lim;
    mpfr_init2(lim, 64);
    mpfr_set_ui_2exp(lim, 1, 53, MPFR_RNDN);
    const bool small = mpfr_cmpabs(f, lim) < 0;
    mpfr_clear(lim);
    if (small) {
      // |f| < 2^53 fits in a double exactly.
      return Number::FromInt64(static_cast<int64_t>(mpfr_get_d(f, MPFR_RNDN)), prec);
    }
  }
  return Number(std::shared_ptr<const Big>(std::move(big)));
}

int Number::precision() const { return precision_; }

bool Number::IsInfinity() const { return big_ && mpfr_inf_p(big_->f); }

bool Number::IsZero() const { return big_ ? mpfr_zero_p(big_->f) != 0 : small_ == 0; }

int Number::Sign() const {
  if (!big_) return small_ < 0 ? -1 : (small_ > 0 ? 1 : 0);
  return mpfr_sgn(big_->f);
}

bool Number::SignBit() const { return big_ ? mpfr_signbit(big_->f) != 0 : small_ < 0; }

bool Number::IsInt() const { return big_ ? mpfr_integer_p(big_->f) != 0 : true; }

std::optional<int64_t> Number::ToInt64() const {
  if (!big_) return small_;
  if (!mpfr_integer_p(big_->f)) return std::nullopt;
  if (mpfr_zero_p(big_->f)) return 0;
  mpz_t z;
  mpz_init(z);
  mpfr_get_z(z, big_->f, MPFR_RNDZ);
  std::optional<int64_t> out;
  if (mpz_sizeinbase(z, 2) <= 63) {
    uint64_t u = 0;
    size_t count = 0;
    mpz_export(&u, &count, 1, sizeof(u), 0, 0, z);
    int64_t v = static_cast<int64_t>(u);
    out = mpz_sgn(z) < 0 ? -v : v;
  } else if (mpz_sgn(z) < 0) {
    // -2^63 is the one 64-bit value outside the symmetric range.
    mpz_t m;
    mpz_init_set_si(m, std::numeric_limits<long>::min());
    if (sizeof(long) == 8 && mpz_cmp(z, m) == 0) out = std::numeric_limits<int64_t>::min();
    mpz_clear(m);
  }
  mpz_clear(z);
  return out;
}

std::optional<uint64_t> Number::ToUint64() const {
  if (!big_) {
    if (small_ < 0) return std::nullopt;
    return static_cast<uint64_t>(small_);
  }
  if (!mpfr_integer_p(big_->f) || mpfr_sgn(big_->f) < 0) {
    if (mpfr_zero_p(big_->f)) return 0;
    return std::nullopt;
  }
  mpz_t z;
  mpz_init(z);
  mpfr_get_z(z, big_->f, MPFR_RNDZ);
  std::optional<uint64_t> out;
  if (mpz_sizeinbase(z, 2) <= 64) {
    uint64_t u = 0;
    size_t count = 0;
    mpz_export(&u, &count, 1, sizeof(u), 0, 0, z);
    out = u;
  }
  mpz_clear(z);
  return out;
}

double Number::ToDouble() const {
  if (!big_) return static_cast<double>(small_);
  return mpfr_get_d(big_->f, MPFR_RNDN);
}

std::string Number::ToString() const {
  if (!big_) return std::to_string(small_);
  mpfr_srcptr f = big_->f;
  if (mpfr_inf_p(f)) return mpfr_signbit(f) ? "-Inf" : "+Inf";
  if (mpfr_zero_p(f)) return mpfr_signbit(f) ? "-0" : "0";
  if (std::labs(static_cast<long>(mpfr_get_exp(f))) > kFixedExponentLimit) {
    // Written out in full this would take hundreds of thousands of digits or
    // more (and minutes in the reference); beyond the limit the text uses a
    // decimal exponent.
    // The fewest significant digits that still read back as this number.
    auto digitsOf = [f](size_t n, mpfr_exp_t& e10) {
      char* raw = mpfr_get_str(nullptr, &e10, 10, n, f, MPFR_RNDN);
      std::string d = raw ? raw : "0";
      mpfr_free_str(raw);
      return d;
    };
    auto roundTrips = [f](const std::string& d, mpfr_exp_t e10) {
      std::string text = d;
      const size_t lead = (!text.empty() && text[0] == '-') ? 1 : 0;
      text.insert(lead, "0.");
      text += "e" + std::to_string(static_cast<long>(e10));
      mpfr_t back;
      mpfr_init2(back, mpfr_get_prec(f));
      mpfr_strtofr(back, text.c_str(), nullptr, 10, MPFR_RNDN);
      const bool same = mpfr_equal_p(back, f) != 0;
      mpfr_clear(back);
      return same;
    };
    size_t lo = 1, hi = mpfr_get_str_ndigits(10, mpfr_get_prec(f));
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      mpfr_exp_t e = 0;
      if (roundTrips(digitsOf(mid, e), e)) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    mpfr_exp_t e10 = 0;
    std::string d = digitsOf(lo, e10);
    std::string out;
    if (!d.empty() && d[0] == '-') {
      out.push_back('-');
      d.erase(0, 1);
    }
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    out.push_back(d[0]);
    if (d.size() > 1) out += "." + d.substr(1);
    out += "e" + std::to_string(static_cast<long>(e10) - 1);
    return out;
  }
  return formatFixed(shortestDecimal(f), mpfr_signbit(f) != 0);
}

int Number::Compare(const Number& other) const {
  if (!big_ && !other.big_) return small_ < other.small_ ? -1 : (small_ > other.small_ ? 1 : 0);
  Operand a(small_, precision_, big_.get());
  Operand b(other.small_, other.precision_, other.big_.get());
  const int c = mpfr_cmp(a.get(), b.get());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {

enum class Op { Add, Sub, Mul, Div };

bool smallOp(Op op, int64_t a, int64_t b, int64_t& out) {
  switch (op) {
    case Op::Add:
      out = a + b;  // both below 2^53: no overflow
      return out > -kSmallLimit && out < kSmallLimit;
    case Op::Sub:
      out = a - b;
      return out > -kSmallLimit && out < kSmallLimit;
    case Op::Mul: {
      __int128 p = static_cast<__int128>(a) * b;
      if (p <= -kSmallLimit || p >= kSmallLimit) return false;
      // Zero times a negative number is -0 in binary floating point: not an inline integer.
      if (p == 0 && (a < 0 || b < 0)) return false;
      out = static_cast<int64_t>(p);
      return true;
    }
    case Op::Div:
      if (b == 0 || a % b != 0) return false;
      if (a == 0 && b < 0) return false;  // -0
      out = a / b;
      return true;
  }
  return false;
}

}  // namespace

static Result<Number> arith(Op op, const Number& x, const Number& y,
                            int64_t xs, int xp, const Number::Big* xb,
                            int64_t ys, int yp, const Number::Big* yb) {
  const int prec = std::max(xp, yp);
  if (!xb && !yb) {
    int64_t r = 0;
    if (smallOp(op, xs, ys, r)) return Number::FromInt64(r, prec);
  }
  (void)x;
  (void)y;
  Operand a(xs, xp, xb);
  Operand b(ys, yp, yb);
  const bool ainf = mpfr_inf_p(a.get()), binf = mpfr_inf_p(b.get());
  const bool azero = mpfr_zero_p(a.get()), bzero = mpfr_zero_p(b.get());
  switch (op) {
    case Op::Add:
      if (ainf && binf && mpfr_signbit(a.get()) != mpfr_signbit(b.get()))
        return Result<Number>::Fail("can't compute sum of opposing infinities");
      break;
    case Op::Sub:
      if (ainf && binf && mpfr_signbit(a.get()) == mpfr_signbit(b.get()))
        return Result<Number>::Fail("can't subtract infinity from itself");
      break;
    case Op::Mul:
      if ((ainf && bzero) || (azero && binf)) return Result<Number>::Fail("can't multiply zero by infinity");
      break;
    case Op::Div:
      if ((azero && bzero) || (ainf && binf))
        return Result<Number>::Fail("can't divide zero by zero or infinity by infinity");
      break;
  }
  auto big = newBig(prec);
  switch (op) {
    case Op::Add: mpfr_add(big->f, a.get(), b.get(), MPFR_RNDN); break;
    case Op::Sub: mpfr_sub(big->f, a.get(), b.get(), MPFR_RNDN); break;
    case Op::Mul: mpfr_mul(big->f, a.get(), b.get(), MPFR_RNDN); break;
    case Op::Div: mpfr_div(big->f, a.get(), b.get(), MPFR_RNDN); break;
  }
  return fromMpfr(std::move(big));
}

Result<Number> Number::Add(const Number& b) const {
  return arith(Op::Add, *this, b, small_, precision_, big_.get(), b.small_, b.precision_, b.big_.get());
}
Result<Number> Number::Subtract(const Number& b) const {
  return arith(Op::Sub, *this, b, small_, precision_, big_.get(), b.small_, b.precision_, b.big_.get());
}
Result<Number> Number::Multiply(const Number& b) const {
  return arith(Op::Mul, *this, b, small_, precision_, big_.get(), b.small_, b.precision_, b.big_.get());
}
Result<Number> Number::Divide(const Number& b) const {
  return arith(Op::Div, *this, b, small_, precision_, big_.get(), b.small_, b.precision_, b.big_.get());
}

Result<Number> Number::Modulo(const Number& b) const {
  if (b.IsZero()) return *this;
  if (IsInfinity() || b.IsInfinity()) {
    // The reference reports zero-and-infinity for a finite dividend and
    // crashes for an infinite one; both are reported with its message here.
    return Result<Number>::Fail("can't use modulo with zero and infinity");
  }
  if (!big_ && !b.big_) {
    return FromInt64(small_ % b.small_, std::max(precision_, b.precision_));
  }
  // x - y * trunc(x / y), every step rounded at the working precision.
  auto q = Divide(b);
  if (!q.ok()) return q;
  auto m = b.Multiply(q->Trunc());
  if (!m.ok()) return m;
  return Subtract(*m);
}

Number Number::Negate() const {
  if (!big_ && small_ != 0) return Number(-small_, precision_);
  Operand a(small_, precision_, big_.get());
  auto big = newBig(precision_);
  mpfr_neg(big->f, a.get(), MPFR_RNDN);
  return fromMpfr(std::move(big));
}

Number Number::Abs() const {
  if (!big_) return Number(small_ < 0 ? -small_ : small_, precision_);
  auto big = newBig(precision_);
  mpfr_abs(big->f, big_->f, MPFR_RNDN);
  return fromMpfr(std::move(big));
}

Number Number::Floor() const {
  if (!big_) return *this;
  auto big = newBig(precision_);
  mpfr_floor(big->f, big_->f);
  return fromMpfr(std::move(big));
}

Number Number::Ceil() const {
  if (!big_) return *this;
  auto big = newBig(precision_);
  mpfr_ceil(big->f, big_->f);
  return fromMpfr(std::move(big));
}

Number Number::Trunc() const {
  if (!big_) return *this;
  auto big = newBig(precision_);
  mpfr_trunc(big->f, big_->f);
  return fromMpfr(std::move(big));
}

size_t Number::Hash() const {
  if (!big_) return std::hash<double>()(static_cast<double>(small_));
  // Equal numbers of different precision must hash alike: hash the double
  // approximation (collisions among nearby big numbers are harmless).
  return std::hash<double>()(mpfr_get_d(big_->f, MPFR_RNDN) + 0.0);
}

}  // namespace cw::hcl
