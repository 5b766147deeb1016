// Typed fields: how an expression's value becomes a C++ text, bool, integer, number, list, map or raw value.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "hcl/diag/diagnostic.h"
#include "hcl/eval/context.h"
#include "hcl/eval/expression.h"
#include "hcl/eval/function.h"
#include "hcl/value/number.h"
#include "hcl/value/type.h"
#include "hcl/value/value.h"

namespace cw::hcl {

// How values of the HCL value system fill a C++ field of type T. Decoding
// first converts the value to Implied() (the conversion function arguments
// go through, with its error texts), then Fill() copies the converted value
// into the field:
//
//   T                            Implied()       null                unknown
//   std::string, bool            string, bool    error               error
//   int64_t, double, Number      number          error               error
//   std::vector<E>               list(E)         empty list          error
//   std::map<std::string, E>     map(E)          empty map           error
//   Value                        any type        kept                kept (with marks)
//   std::optional<E>             as E            absent, except that E's own
//                                                null rule applies to lists,
//                                                maps and Value (present)
//
// An integer field takes only whole numbers within 64 bits. Marks are kept
// only by Value fields. Fill's error texts are the reference's ("null value
// is not allowed", "value must be known", "value must be a whole number,
// between ... and ..."); a failing Fill may leave the field partly set, as
// the reference does (an optional becomes present).
template <class T>
struct FieldCodec;

namespace internal {

// The texts of the typed-field errors, shared by every codec.
bool FillString(const Value& v, std::string& out, std::string& err);
bool FillBool(const Value& v, bool& out, std::string& err);
bool FillInt64(const Value& v, int64_t& out, std::string& err);
bool FillDouble(const Value& v, double& out, std::string& err);
bool FillNumber(const Value& v, Number& out, std::string& err);
// For collections: false with "value must be known" for an unknown value.
bool RequireKnown(const Value& v, std::string& err);

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

}  // namespace internal

template <>
struct FieldCodec<std::string> {
  static constexpr bool kTakesNull = false;
  static Type Implied() { return Type::String(); }
  static bool Fill(const Value& v, std::string& out, std::string& err) {
    return internal::FillString(v, out, err);
  }
};

template <>
struct FieldCodec<bool> {
  static constexpr bool kTakesNull = false;
  static Type Implied() { return Type::Bool(); }
  static bool Fill(const Value& v, bool& out, std::string& err) {
    return internal::FillBool(v, out, err);
  }
};

template <>
struct FieldCodec<int64_t> {
  static constexpr bool kTakesNull = false;
  static Type Implied() { return Type::Number(); }
  static bool Fill(const Value& v, int64_t& out, std::string& err) {
    return internal::FillInt64(v, out, err);
  }
};

template <>
struct FieldCodec<double> {
  static constexpr bool kTakesNull = false;
  static Type Implied() { return Type::Number(); }
  static bool Fill(const Value& v, double& out, std::string& err) {
    return internal::FillDouble(v, out, err);
  }
};

template <>
struct FieldCodec<Number> {
  static constexpr bool kTakesNull = false;
  static Type Implied() { return Type::Number(); }
  static bool Fill(const Value& v, Number& out, std::string& err) {
    return internal::FillNumber(v, out, err);
  }
};

template <>
struct FieldCodec<Value> {
  static constexpr bool kTakesNull = true;
  static Type Implied() { return Type::Dynamic(); }
  static bool Fill(const Value& v, Value& out, std::string&) {
    out = v;
    return true;
  }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static constexpr bool kTakesNull = true;
  static Type Implied() {
    static const Type type = Type::List(FieldCodec<E>::Implied());
    return type;
  }
  static bool Fill(const Value& v, std::vector<E>& out, std::string& err) {
    if (v.IsNull()) {
      out.clear();
      return true;
    }
    if (!internal::RequireKnown(v, err)) return false;
    std::vector<E> elems;
    elems.reserve(v.Length());
    for (const Value& e : v.Elements()) {
      if (!FieldCodec<E>::Fill(e, elems.emplace_back(), err)) return false;
    }
    out = std::move(elems);
    return true;
  }
};

template <class E>
struct FieldCodec<std::map<std::string, E>> {
  static constexpr bool kTakesNull = true;
  static Type Implied() {
    static const Type type = Type::Map(FieldCodec<E>::Implied());
    return type;
  }
  static bool Fill(const Value& v, std::map<std::string, E>& out, std::string& err) {
    if (v.IsNull()) {
      out.clear();
      return true;
    }
    if (!internal::RequireKnown(v, err)) return false;
    std::map<std::string, E> entries;
    for (const ValueEntry& e : v.Entries()) {
      if (!FieldCodec<E>::Fill(e.second, entries[e.first], err)) return false;
    }
    out = std::move(entries);
    return true;
  }
};

template <class E>
struct FieldCodec<std::optional<E>> {
  static constexpr bool kTakesNull = true;
  static Type Implied() { return FieldCodec<E>::Implied(); }
  static bool Fill(const Value& v, std::optional<E>& out, std::string& err) {
    if (v.IsNull() && !FieldCodec<E>::kTakesNull) {
      out.reset();
      return true;
    }
    if (!out) out.emplace();
    return FieldCodec<E>::Fill(v, *out, err);
  }
};

// Evaluates `expr` in `ctx` (nullptr: no variables or functions) and converts
// the result to `type`. A failed conversion adds "Unsuitable value type" /
// "Unsuitable value: <conversion error>" (subject: the expression's start
// range, context: its whole range) and gives an unknown value of `type`.
// After an evaluation error nothing is converted: the result is an unknown
// of `type` with the evaluation's diagnostics only.
EvalResult DecodeValue(const Expression& expr, const EvalContext* ctx, const Type& type);

// The "Unsuitable value type" diagnostic about `expr` with the given reason.
Diagnostic UnsuitableValue(const Expression& expr, const std::string& reason);

namespace internal {
struct ConvertedValue {
  Value value;
  bool converted = false;  // false: evaluation or conversion failed and was reported
};
// DecodeValue, appending to `diags` and telling whether the conversion worked.
// With `forFill` the value may keep a type that Fill reads as it would read
// the converted value (a tuple of strings for a list of strings).
ConvertedValue EvalAndConvert(const Expression& expr, const EvalContext* ctx, const Type& type,
                              Diagnostics& diags, bool forFill = false);
}  // namespace internal

// Decodes `expr` into a typed field, as an attribute of a record is decoded:
// DecodeValue to FieldCodec<T>::Implied(), then Fill, whose error is reported
// as "Unsuitable value type" too. After a failed evaluation or conversion
// `out` keeps its value. Appends the diagnostics to `diags`.
template <class T>
void DecodeExpression(const Expression& expr, const EvalContext* ctx, T& out, Diagnostics& diags) {
  internal::ConvertedValue r =
      internal::EvalAndConvert(expr, ctx, FieldCodec<T>::Implied(), diags, /*forFill=*/true);
  if (!r.converted) return;
  std::string err;
  if (!FieldCodec<T>::Fill(r.value, out, err)) diags.Add(UnsuitableValue(expr, err));
}

// As above, returning the diagnostics.
template <class T>
Diagnostics DecodeExpression(const Expression& expr, const EvalContext* ctx, T& out) {
  Diagnostics diags;
  DecodeExpression(expr, ctx, out, diags);
  return diags;
}

}  // namespace cw::hcl
