// Terraform's explicit conversion functions: tostring, tonumber, tobool, tolist, toset, tomap.
#include <string>

#include "hcl/value/convert.h"
#include "hclfuncs/function_helpers.h"
#include "hclfuncs/terraform_overrides_internal.h"

namespace cw::hclfuncs::internal {

namespace {

using hcl::FunctionArgs;
using hcl::FunctionResult;
using hcl::Type;
using hcl::Value;

// The message for a conversion that exists between the types but failed on
// this value; a sensitive value is not shown.
std::string valueFailure(const Value& v, const Type& want) {
  Type got = v.type();
  std::string wantName = want.FriendlyNameForConstraint();
  if (!v.DeepMarks().empty()) return "cannot convert this sensitive " + got.FriendlyName() + " to " + wantName;
  if (got.IsString() && want.IsNumber()) {
    return "cannot convert " + GoQuote(v.AsString()) + " to " + wantName +
           "; given string must be a decimal representation of a number";
  }
  if (got.IsString() && want.IsBool()) {
    return "cannot convert " + GoQuote(v.AsString()) + " to " + wantName +
           "; only the strings \"true\" or \"false\" are allowed";
  }
  return "cannot convert " + got.FriendlyName() + " to " + wantName;
}

hcl::Function makeToFunction(Type want) {
  hcl::FunctionSpec spec;
  spec.description = "Converts its argument to " + want.FriendlyNameForConstraint() + ".";
  spec.params.push_back(Param("v", Type::Dynamic(), kAllowNull | kAllowMarked));
  spec.type_rule = [want](const FunctionArgs& args) -> hcl::Result<Type, hcl::FunctionError> {
    using R = hcl::Result<Type, hcl::FunctionError>;
    const Type& got = args[0].type();
    if (got.Equals(want)) return want;
    if (!hcl::CanConvert(got, want)) {
      if (got.IsTuple() && want.IsTuple()) {
        return R::Fail(hcl::FunctionError::Arg(
            0, "incompatible tuple type for conversion: " + hcl::MismatchMessage(got, want)));
      }
      if (got.IsObject() && want.IsObject()) {
        return R::Fail(hcl::FunctionError::Arg(
            0, "incompatible object type for conversion: " + hcl::MismatchMessage(got, want)));
      }
      return R::Fail(hcl::FunctionError::Arg(
          0, "cannot convert " + got.FriendlyName() + " to " + want.FriendlyNameForConstraint()));
    }
    // The declared result is the bare target, so an unknown list(string)
    // becomes an unknown list of any element type, as the reference does.
    return want;
  };
  spec.impl = [want](const FunctionArgs& args) -> FunctionResult {
    auto converted = hcl::Convert(args[0], args.return_type);
    if (!converted) return ArgError(0, valueFailure(args[0], want));
    return std::move(converted).value();
  };
  return hcl::Function(std::move(spec));
}

}  // namespace

void AddTerraformConversions(hcl::FunctionMap& functions) {
  functions["tostring"] = makeToFunction(Type::String());
  functions["tonumber"] = makeToFunction(Type::Number());
  functions["tobool"] = makeToFunction(Type::Bool());
  functions["tolist"] = makeToFunction(Type::List(Type::Dynamic()));
  functions["toset"] = makeToFunction(Type::Set(Type::Dynamic()));
  functions["tomap"] = makeToFunction(Type::Map(Type::Dynamic()));
}

}  // namespace cw::hclfuncs::internal
