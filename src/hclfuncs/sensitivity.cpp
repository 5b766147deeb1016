// sensitive, nonsensitive, and the removed or experimental functions.
#include <string>

#include "hclfuncs/families.h"
#include "hclfuncs/function_helpers.h"

namespace cw::hclfuncs {

namespace {

using hcl::FunctionArgs;
using hcl::FunctionError;
using hcl::FunctionResult;
using hcl::Type;
using hcl::Value;

// Combines all four allowances, so null, unknown, dynamic-typed and marked values are all accepted
// as the argument.
constexpr unsigned kAnything = kAllowNull | kAllowUnknown | kAllowDynamic | kAllowMarked;

// The result has the argument's own type, so a dynamic argument yields a dynamic result.
TypeResult sameTypeAsArgument(const FunctionArgs& args) { return args[0].type(); }

hcl::Function sensitiveFunction() {
  hcl::FunctionSpec spec;
  spec.description = "The value, marked sensitive.";
  spec.params = {Param("value", Type::Dynamic(), kAnything)};
  spec.type_rule = sameTypeAsArgument;
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    // Marks are stripped before the sensitive mark is applied, so the result carries only the
    // sensitive mark.
    return args[0].Unmarked().WithMarks(hcl::Marks::Sensitive());
  };
  return hcl::Function(std::move(spec));
}

hcl::Function nonsensitiveFunction() {
  hcl::FunctionSpec spec;
  spec.description = "The value without its sensitive mark.";
  spec.params = {Param("value", Type::Dynamic(), kAnything)};
  spec.type_rule = sameTypeAsArgument;
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    const Value& v = args[0];
    // An unknown value is never rejected here, sensitive or not.
    if (v.IsKnown() && !v.IsSensitive()) {
      return ArgError(0, "the given value is not sensitive, so this call is redundant");
    }
    // Only the sensitive bit is cleared; any other marks on the value survive.
    hcl::Marks rest(v.marks().bits() & ~hcl::Marks::Sensitive().bits());
    return v.Unmarked().WithMarks(rest);
  };
  return hcl::Function(std::move(spec));
}

// A function that was removed from the language: every call fails with
// advice on what to write instead.
hcl::Function removedFunction(const std::string& name, const std::string& replacement) {
  hcl::FunctionSpec spec;
  spec.description = "Removed; use " + replacement + " syntax instead.";
  // Variadic and without kAllowMarked, so any number of unmarked arguments reaches the type rule,
  // which then fails.
  spec.var_param = Param("vals", Type::Dynamic(), kAllowNull | kAllowUnknown | kAllowDynamic);
  std::string message = "the \"" + name +
                        "\" function was deprecated in Terraform v0.12 and is no longer available; use " +
                        replacement + " syntax to write a literal " + name;
  // The type rule fails for every argument list; impl returns the same message.
  spec.type_rule = [message](const FunctionArgs&) -> TypeResult {
    return TypeResult::Fail(FunctionError::Call(message));
  };
  spec.impl = [message](const FunctionArgs&) -> FunctionResult { return CallError(message); };
  return hcl::Function(std::move(spec));
}

// defaults belongs to a language experiment that configurations here never
// enable, so after the usual argument checks it always fails.
hcl::Function defaultsFunction() {
  hcl::FunctionSpec spec;
  spec.description = "Experimental; not available.";
  // Only input may be null; defaults takes the default checks.
  spec.params = {Param("input", Type::Dynamic(), kAllowNull), Param("defaults", Type::Dynamic())};
  static const std::string kMessage =
      "this function is experimental and available only when the experiment keyword "
      "module_variable_optional_attrs is enabled for the current module";
  spec.type_rule = [](const FunctionArgs&) -> TypeResult { return TypeResult::Fail(FunctionError::Call(kMessage)); };
  // Reached only when the input's type is not known but the input is null.
  spec.impl = [](const FunctionArgs&) -> FunctionResult { return CallError(kMessage); };
  return hcl::Function(std::move(spec));
}

}  // namespace

void AddSensitivityFunctions(hcl::FunctionMap& functions) {
  functions["sensitive"] = sensitiveFunction();
  functions["nonsensitive"] = nonsensitiveFunction();
  functions["list"] = removedFunction("list", "tolist([ ... ])");
  functions["map"] = removedFunction("map", "tomap({ ... })");
  functions["defaults"] = defaultsFunction();
}

}  // namespace cw::hclfuncs
