// Conversion functions of the base library (tobool tonumber tostring tolist toset tomap), try and can.
#include "hcl/eval/tryfunc.h"
#include "hcl/value/convert.h"
#include "hclfuncs/base_functions.h"

namespace cw::hclfuncs {

using namespace hcl;

Function MakeToFunction(Type want) {
  FunctionSpec s;
  // One dynamic-typed parameter that may be null or marked, so the type rule and conversion decide
  // what is accepted rather than the parameter checks.
  s.params.push_back(Param("v", Type::Dynamic(), kAllowNull | kAllowMarked));
  s.type_rule = [want](const FunctionArgs& a) -> TypeResult {
    const Type& got = a[0].type();
    // The result type is the target itself when the argument type equals it or CanConvert allows
    // it; tuple and object mismatches get a detailed MismatchMessage, other types a plain one.
    if (got.Equals(want) || CanConvert(got, want)) return want;
    if (got.IsTuple() && want.IsTuple()) {
      return TypeResult::Fail(FunctionError::Arg(0, "incompatible tuple type for conversion: " + MismatchMessage(got, want)));
    }
    if (got.IsObject() && want.IsObject()) {
      return TypeResult::Fail(FunctionError::Arg(0, "incompatible object type for conversion: " + MismatchMessage(got, want)));
    }
    return TypeResult::Fail(
        FunctionError::Arg(0, "cannot convert " + got.FriendlyName() + " to " + want.FriendlyNameForConstraint()));
  };
  s.impl = [want](const FunctionArgs& a) -> FunctionResult {
    // a.return_type is what the type rule returned, which on success is always want.
    auto r = Convert(a[0], a.return_type);
    if (r) return r.value();
    Value v = a[0].UnmarkedDeep();
    const Type& got = v.type();
    // Marks are read deeply, so a sensitive value nested inside a collection also keeps its
    // content out of the message.
    const bool sensitive = a[0].DeepMarks().IsSensitive();
    std::string msg;
    if (sensitive) {
      msg = "cannot convert this sensitive " + got.FriendlyName() + " to " + want.FriendlyNameForConstraint();
    } else if (got.IsString() && want.IsNumber()) {
      // The string is quoted only when it is non-null, e.g. tonumber("12a") reports "12a"; a null
      // string is called just string.
      msg = "cannot convert " + (v.IsNull() ? std::string("string") : GoQuote(v.AsString())) +
            " to number; given string must be a decimal representation of a number";
    } else if (got.IsString() && want.IsBool()) {
      msg = "cannot convert " + (v.IsNull() ? std::string("string") : GoQuote(v.AsString())) +
            " to bool; only the strings \"true\" or \"false\" are allowed";
    } else {
      msg = "cannot convert " + got.FriendlyName() + " to " + want.FriendlyNameForConstraint();
    }
    return ArgError(0, msg);
  };
  return Function(std::move(s));
}

void AddBaseConversionFunctions(FunctionMap& f) {
  f["tostring"] = MakeToFunction(Type::String());
  f["tonumber"] = MakeToFunction(Type::Number());
  f["tobool"] = MakeToFunction(Type::Bool());
  // Collection targets name only the collection kind and leave the element type dynamic for
  // Convert to settle.
  f["tolist"] = MakeToFunction(Type::List(Type::Dynamic()));
  f["toset"] = MakeToFunction(Type::Set(Type::Dynamic()));
  f["tomap"] = MakeToFunction(Type::Map(Type::Dynamic()));
  f["try"] = MakeTryFunction();
  f["can"] = MakeCanFunction();
}

}  // namespace cw::hclfuncs
