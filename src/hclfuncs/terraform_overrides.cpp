// Terraform's own versions of base functions, and its numeric and collection additions.
#include <cmath>
#include <functional>
#include <string>

#include "hcl/value/convert.h"
#include "hclfuncs/families.h"
#include "hclfuncs/function_helpers.h"
#include "hclfuncs/terraform_overrides_internal.h"

namespace cw::hclfuncs {

namespace internal {

namespace {

using hcl::FunctionArgs;
using hcl::FunctionError;
using hcl::FunctionResult;
using hcl::Type;
using hcl::Value;

// ceil and floor go through a machine float and a machine integer, so
// precision beyond 53 bits is lost and magnitudes beyond 2^63 give the
// integer conversion's out-of-range result (the most negative integer).
hcl::Function roundingFunction(double (*round)(double), const char* description) {
  hcl::FunctionSpec spec;
  spec.description = description;
  spec.params = {Param("num", Type::Number())};
  spec.return_type = Type::Number();
  spec.impl = [round](const FunctionArgs& args) -> FunctionResult {
    hcl::Number n = args[0].AsNumber();
    if (n.IsInfinity()) return Value::NumberVal(n);
    std::string error;
    std::optional<double> d = ToFloat64(args[0], &error);
    if (!d) return CallError(error);
    double r = round(*d);
    constexpr double kTwo63 = 9223372036854775808.0;
    int64_t i = (r >= kTwo63 || r < -kTwo63) ? INT64_MIN : static_cast<int64_t>(r);
    return Value::NumberIntVal(i);
  };
  return hcl::Function(std::move(spec));
}

// Replaces the base library's function `name` with one that runs `around`
// instead of it; `around` may call the base function. `type_rule`, when
// given, decides the result type before the base function's own rule.
using Around = std::function<FunctionResult(const FunctionArgs&, const hcl::Function& base)>;
using TypeGuard = std::function<std::optional<TypeResult>(const FunctionArgs&)>;

void wrapBase(hcl::FunctionMap& functions, const std::string& name, Around around, TypeGuard guard = nullptr) {
  auto it = functions.find(name);
  if (it == functions.end()) return;
  hcl::Function base = it->second;
  hcl::FunctionSpec spec;
  spec.description = "The base library's " + name + " as the older library behaves.";
  spec.params = base.params();
  if (base.var_param()) spec.var_param = *base.var_param();
  spec.type_rule = [base, guard](const FunctionArgs& args) -> TypeResult {
    if (guard) {
      if (auto decided = guard(args)) return *decided;
    }
    return base.ReturnTypeFor(args.values, args.thunks);
  };
  spec.impl = [base, around](const FunctionArgs& args) { return around(args, base); };
  it->second = hcl::Function(std::move(spec));
}

FunctionResult callBase(const FunctionArgs& args, const hcl::Function& base) {
  return base.Call(args.values, args.thunks);
}

// An argument after the format string whose type is not known yet: the
// older library cannot tell the result type either.
bool hasDynamicFormatArg(const FunctionArgs& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].type().IsDynamic()) return true;
  }
  return false;
}

// The older flatten walks into nested sequences without checking for null
// and crashes on a typed null one.
bool hasNullNestedSequence(const Value& v) {
  for (const Value& e : v.Elements()) {
    if (!e.type().IsSequence()) continue;
    if (e.IsNull()) return true;
    if (hasNullNestedSequence(e)) return true;
  }
  return false;
}

// In tuple mode the older concat reads the elements of list arguments
// without removing their marks first and crashes on a marked one.
bool concatHitsMarkedList(const FunctionArgs& args) {
  bool allLists = args.size() > 0;
  std::vector<Type> elementTypes;
  for (const Value& v : args.values) {
    if (!v.type().IsList()) {
      allLists = false;
      break;
    }
    elementTypes.push_back(v.type().ElementType());
  }
  if (allLists && hcl::UnifyUnsafe(elementTypes)) return false;
  for (const Value& v : args.values) {
    if (!v.type().IsList() && !v.type().IsTuple()) return false;
    if (!v.IsKnown()) return false;
    if (v.type().IsList() && v.IsMarked()) return true;
  }
  return false;
}

// The newer csvdecode prefixes its errors; the older one gives the CSV
// reader's own text, which names the record for a field-count mismatch.
// Quoting errors keep the newer text: the older one also names a column,
// which the base reader does not track.
std::string olderCsvMessage(const std::string& message) {
  static const std::string kPrefix = "CSV parse error on line ";
  static const std::string kFieldCount = ": wrong number of fields";
  if (message.rfind(kPrefix, 0) != 0) return message;
  if (message.size() < kFieldCount.size() ||
      message.compare(message.size() - kFieldCount.size(), kFieldCount.size(), kFieldCount) != 0) {
    return message;
  }
  return "record on line " + message.substr(kPrefix.size());
}

}  // namespace

void AddTerraformRounding(hcl::FunctionMap& functions) {
  functions["ceil"] = roundingFunction(static_cast<double (*)(double)>(std::ceil),
                                       "The smallest whole number not less than the given number.");
  functions["floor"] = roundingFunction(static_cast<double (*)(double)>(std::floor),
                                        "The largest whole number not greater than the given number.");
}

void AddOlderLibraryBehaviours(hcl::FunctionMap& functions) {
  wrapBase(
      functions, "format",
      [](const FunctionArgs& args, const hcl::Function& base) -> FunctionResult {
        for (size_t i = 1; i < args.size(); ++i) {
          if (args[i].type().IsDynamic() && !args[i].IsKnown()) return Value::DynamicVal();
        }
        return callBase(args, base);
      },
      [](const FunctionArgs& args) -> std::optional<TypeResult> {
        if (hasDynamicFormatArg(args)) return TypeResult(Type::Dynamic());
        return std::nullopt;
      });
  wrapBase(functions, "flatten", [](const FunctionArgs& args, const hcl::Function& base) -> FunctionResult {
    const Value& list = args[0];
    if (list.IsWhollyKnown() && list.type().IsSequence() && hasNullNestedSequence(list.UnmarkedDeep())) {
      return PanicError("can't use ElementIterator on null value");
    }
    return callBase(args, base);
  });
  wrapBase(functions, "concat", callBase, [](const FunctionArgs& args) -> std::optional<TypeResult> {
    if (concatHitsMarkedList(args)) {
      return TypeResult::Fail(FunctionError::Call(PanicMessage("value is marked, so must be unmarked first")));
    }
    return std::nullopt;
  });
  wrapBase(functions, "setproduct", [](const FunctionArgs& args, const hcl::Function& base) -> FunctionResult {
    auto r = callBase(args, base);
    // With an argument of unknown length the older library's unknown result carries no marks.
    if (r && !r.value().IsKnown()) return r.value().Unmarked();
    return r;
  });
  wrapBase(functions, "csvdecode", [](const FunctionArgs& args, const hcl::Function& base) -> FunctionResult {
    auto r = callBase(args, base);
    if (r) return r;
    hcl::FunctionError e = r.error();
    e.message = olderCsvMessage(e.message);
    return FunctionResult::Fail(std::move(e));
  });
}

}  // namespace internal

void AddTerraformOverrides(hcl::FunctionMap& functions) {
  internal::AddOlderLibraryBehaviours(functions);
  internal::AddTerraformRounding(functions);
  internal::AddTerraformCollections(functions);
  internal::AddTerraformReplace(functions);
}

}  // namespace cw::hclfuncs
