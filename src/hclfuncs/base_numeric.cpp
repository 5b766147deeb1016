// Numeric functions of the base library: abs ceil floor log pow signum max min parseint.
#include <gmp.h>

#include <cmath>

#include "hclfuncs/base_functions.h"

namespace cw::hclfuncs {

using namespace hcl;

namespace {

Function absFunction() {
  FunctionSpec s;
  s.params.push_back(Param("num", Type::Number(), kAllowDynamic | kAllowMarked));
  s.return_type = Type::Number();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    return Value::NumberVal(a[0].AsNumber().Abs()).WithMarks(a[0].marks());
  };
  return Function(std::move(s));
}

Function roundFunction(bool up) {
  FunctionSpec s;
  s.params.push_back(Param("num", Type::Number()));
  s.return_type = Type::Number();
  s.impl = [up](const FunctionArgs& a) -> FunctionResult {
    Number n = a[0].AsNumber();
    return Value::NumberVal(up ? n.Ceil() : n.Floor());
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
  s.impl = [op](const FunctionArgs& a) -> FunctionResult {
    std::string err;
    auto x = ToFloat64(a[0], &err);
    if (!x) return CallError(err);
    auto y = ToFloat64(a[1], &err);
    if (!y) return CallError(err);
    double r = op(*x, *y);
    if (std::isnan(r)) return CallError(PanicMessage("Float.SetFloat64(NaN)"));
    return Value::NumberFloatVal(r);
  };
  return Function(std::move(s));
}

double logOf(double num, double base) { return std::log(num) / std::log(base); }
double powOf(double num, double power) { return std::pow(num, power); }

Function signumFunction() {
  FunctionSpec s;
  s.params.push_back(Param("num", Type::Number()));
  s.return_type = Type::Number();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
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
    if (a.size() == 0) return CallError("must pass at least one number");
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
  return 99;
}

std::optional<Number> parseInteger(std::string_view text, int base) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  // GMP reads the digits once they are checked; its letters above base 36
  // are the other way round, so swap the case.
  std::string digits;
  for (; i < text.size(); ++i) {
    int d = digitValue(text[i], base);
    if (d >= base) return std::nullopt;
    char c = text[i];
    if (base > 36 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (base > 36 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    digits += c;
  }
  mpz_t z;
  mpz_init(z);
  mpz_set_str(z, digits.c_str(), base);
  if (negative) mpz_neg(z, z);
  size_t bits = mpz_sizeinbase(z, 2);
  std::string dec(mpz_sizeinbase(z, 10) + 2, '\0');
  mpz_get_str(dec.data(), 10, z);
  mpz_clear(z);
  dec.resize(std::char_traits<char>::length(dec.c_str()));
  int precision = static_cast<int>(std::min<size_t>(std::max<size_t>(bits, 64), 65535));
  return Number::Parse(dec, precision);
}

Function parseintFunction() {
  FunctionSpec s;
  s.params.push_back(Param("number", Type::Dynamic(), kAllowMarked));
  s.params.push_back(Param("base", Type::Number(), kAllowMarked));
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    if (!a[0].type().IsString()) {
      return TypeResult::Fail(FunctionError::Arg(0, "first argument must be a string, not " + a[0].type().FriendlyName()));
    }
    return Type::Number();
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    Marks marks = a[0].marks() | a[1].marks();
    auto base = WholeInt64(a[1]);
    if (!base) return ArgError(1, kWholeNumberMessage);
    if (*base < 2 || *base > 62) return ArgError(1, "base must be a whole number between 2 and 62 inclusive");
    std::string_view text = a[0].AsString();
    auto n = parseInteger(text, static_cast<int>(*base));
    if (!n) {
      std::string shown = a[0].IsSensitive() ? "(sensitive value)" : GoQuote(text);
      std::string baseShown = a[1].IsSensitive() ? "(sensitive value)" : std::to_string(*base);
      return ArgError(0, "cannot parse " + shown + " as a base " + baseShown + " integer");
    }
    return Value::NumberVal(*n).WithMarks(marks);
  };
  return Function(std::move(s));
}

}  // namespace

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
