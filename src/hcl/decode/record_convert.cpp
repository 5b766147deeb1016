// Typed fields: the conversion step of decoding and the fills of primitive fields, with the reference's texts.
#include "hcl/decode/record_convert.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

#include "hcl/value/convert.h"

namespace cw::hcl {

namespace {

const Type& typeOf(const Type& t) { return t; }
const Type& typeOf(const ObjectAttribute& a) { return a.type; }

// Nulls and unknowns cannot fill a primitive field.
bool requireFilled(const Value& v, std::string& err) {
  if (v.IsNull()) {
    err = "null value is not allowed";
    return false;
  }
  return internal::RequireKnown(v, err);
}

// Whether a value of type `got` fills a field of implied type `want` as its
// conversion would, without converting: the same primitive type, or a list or
// map of primitives written as a tuple or object of exactly that primitive
// (the usual `["a", "b"]` and `{ k = "v" }`). Fill reads elements and entries
// of either form alike, and null or unknown values behave as converted ones.
bool fillsUnconverted(const Type& got, const Type& want) {
  if (got == want) return want.IsPrimitive() || !want.HasDynamicTypes();
  const Type& elem = want.ElementType();
  if (!elem.IsPrimitive()) return false;
  auto all = [&](auto&& types) {
    for (const auto& t : types)
      if (!(typeOf(t) == elem)) return false;
    return true;
  };
  if (want.IsList() && got.IsTuple()) return all(got.TupleElements());
  if (want.IsMap() && got.IsObject()) return all(got.Attributes());
  return false;
}

}  // namespace

namespace internal {

bool RequireKnown(const Value& v, std::string& err) {
  if (v.IsKnown()) return true;
  err = "value must be known";
  return false;
}

bool FillString(const Value& v, std::string& out, std::string& err) {
  if (!requireFilled(v, err)) return false;
  out = v.AsString();
  return true;
}

bool FillBool(const Value& v, bool& out, std::string& err) {
  if (!requireFilled(v, err)) return false;
  out = v.AsBool();
  return true;
}

bool FillInt64(const Value& v, int64_t& out, std::string& err) {
  if (!requireFilled(v, err)) return false;
  std::optional<int64_t> i = v.AsNumber().ToInt64();
  if (!i) {
    err = "value must be a whole number, between " +
          std::to_string(std::numeric_limits<int64_t>::min()) + " and " +
          std::to_string(std::numeric_limits<int64_t>::max());
    return false;
  }
  out = *i;
  return true;
}

bool FillDouble(const Value& v, double& out, std::string& err) {
  if (!requireFilled(v, err)) return false;
  const Number n = v.AsNumber();
  const double d = n.ToDouble();
  // Precision may be lost, but a finite number must not become infinite.
  if (std::isinf(d) && !n.IsInfinity()) {
    const char* format = "value must be between %f and %f";
    err.resize(static_cast<size_t>(std::snprintf(nullptr, 0, format, -DBL_MAX, DBL_MAX)));
    std::snprintf(err.data(), err.size() + 1, format, -DBL_MAX, DBL_MAX);
    return false;
  }
  out = d;
  return true;
}

bool FillNumber(const Value& v, Number& out, std::string& err) {
  if (!requireFilled(v, err)) return false;
  out = v.AsNumber();
  return true;
}

ConvertedValue EvalAndConvert(const Expression& expr, const EvalContext* ctx, const Type& type,
                              Diagnostics& diags, bool forFill) {
  EvalResult r = expr.Value(ctx);
  // A failed evaluation was reported already: its placeholder is neither
  // converted nor decoded, so one mistake gives one diagnostic.
  const bool failed = r.diags.HasErrors();
  diags.Append(std::move(r.diags));
  if (failed) return {Value::Unknown(type.WithoutOptionalAttributesDeep()), false};
  if (type.IsDynamic() || (forFill && fillsUnconverted(r.value.type(), type)))
    return {std::move(r.value), true};
  ValueResult c = Convert(r.value, type);
  if (!c) {
    diags.Add(UnsuitableValue(expr, c.error().message));
    return {Value::Unknown(type.WithoutOptionalAttributesDeep()), false};
  }
  return {std::move(c).value(), true};
}

}  // namespace internal

Diagnostic UnsuitableValue(const Expression& expr, const std::string& reason) {
  Diagnostic d;
  d.severity = Severity::Error;
  d.summary = "Unsuitable value type";
  d.detail = "Unsuitable value: " + reason;
  d.subject = expr.StartRange();
  d.context = expr.GetRange();
  return d;
}

EvalResult DecodeValue(const Expression& expr, const EvalContext* ctx, const Type& type) {
  EvalResult out;
  out.value = internal::EvalAndConvert(expr, ctx, type, out.diags).value;
  return out;
}

}  // namespace cw::hcl
