// Call semantics of functions: argument checks, unknown and null handling, marks, result checks.
#include "hcl/eval/function.h"

#include <exception>
#include <utility>

#include "hcl/value/convert.h"

namespace cw::hcl {

// Implements Function's call path. ReturnTypeFor checks the argument count, nulls and types
// against the parameters, then asks the type rule or falls back to the fixed return type. Call
// runs ReturnTypeFor first, then strips marks, returns an unknown result early for unknown
// arguments, runs the implementation and checks its result. conforms is the type test shared by
// the argument checks and the result check. Parameters marked expression_closure are skipped by
// every check, and exceptions from the type rule or the implementation become call errors.
EvalResult FunctionArgs::Thunk(size_t i) const {
  if (i < thunks.size() && thunks[i]) return thunks[i]();
  EvalResult r;
  if (i < values.size()) r.value = values[i];
  return r;
}

Function::Function(FunctionSpec spec) : spec_(std::make_shared<const FunctionSpec>(std::move(spec))) {}

const std::vector<FunctionParam>& Function::params() const {
  static const std::vector<FunctionParam> none;
  // A default-made Function has no spec, so a static empty vector keeps the returned reference
  // valid.
  return spec_ ? spec_->params : none;
}

const FunctionParam* Function::var_param() const {
  return spec_ && spec_->var_param ? &*spec_->var_param : nullptr;
}

// With two fixed parameters, index 5 maps to var_param, or to nullptr when there is no variadic
// parameter.
const FunctionParam* Function::ParamFor(size_t index) const {
  if (!spec_) return nullptr;
  if (index < spec_->params.size()) return &spec_->params[index];
  return var_param();
}

namespace {

// Whether a value of type `got` may be passed where `want` is declared:
// equal types, with Dynamic in `want` accepting anything at that place.
bool conforms(const Type& got, const Type& want) {
  // Each recursion passes through this check, so Dynamic matches at any depth. For example,
  // list(string) against list(dynamic) matches.
  if (want.IsDynamic()) return true;
  if (got.kind() != want.kind()) return false;
  switch (want.kind()) {
    case TypeKind::List:
    case TypeKind::Set:
    case TypeKind::Map:
      return conforms(got.ElementType(), want.ElementType());
    case TypeKind::Object: {
      auto ga = got.Attributes();
      auto wa = want.Attributes();
      // Attributes are compared position by position, so equal names must appear in the same
      // order.
      if (ga.size() != wa.size()) return false;
      for (size_t i = 0; i < ga.size(); ++i) {
        if (ga[i].name != wa[i].name || !conforms(ga[i].type, wa[i].type)) return false;
      }
      return true;
    }
    case TypeKind::Tuple: {
      auto ge = got.TupleElements();
      auto we = want.TupleElements();
      if (ge.size() != we.size()) return false;
      for (size_t i = 0; i < ge.size(); ++i) {
        if (!conforms(ge[i], we[i])) return false;
      }
      return true;
    }
    // Primitive kinds conform when their kinds are equal.
    default:
      return true;
  }
}

}  // namespace

Result<Type, FunctionError> Function::ReturnTypeFor(std::span<const Value> args,
                                                    std::span<const ArgumentThunk> thunks) const {
  using R = Result<Type, FunctionError>;
  if (!spec_) return R::Fail(FunctionError::Call("function is not defined"));
  const auto& params = spec_->params;
  // With two parameters and no variadic one, a single argument gives "not enough arguments" and
  // three give "too many arguments".
  if (args.size() < params.size()) return R::Fail(FunctionError::Call("not enough arguments"));
  if (args.size() > params.size() && !spec_->var_param) return R::Fail(FunctionError::Call("too many arguments"));

  for (size_t i = 0; i < args.size(); ++i) {
    // The count checks above ensure var_param exists whenever i is past the fixed parameters.
    const FunctionParam& p = i < params.size() ? params[i] : *spec_->var_param;
    if (p.expression_closure) continue;
    const Value& v = args[i];
    if (v.IsNull() && !p.allow_null) {
      return R::Fail(FunctionError::Arg(static_cast<int>(i), "argument must not be null"));
    }
    // The early return skips the checks on later arguments and also skips the type rule.
    if (v.type().IsDynamic()) {
      // Without knowing the argument's type the rule cannot run: the result is "any".
      if (!p.allow_dynamic_type) return Type::Dynamic();
    } else if (!conforms(v.type(), p.type)) {
      return R::Fail(FunctionError::Arg(static_cast<int>(i), MismatchMessage(v.type(), p.type)));
    }
  }
  if (!spec_->type_rule) return spec_->return_type;
  // The type rule receives return_type as Dynamic because no type has been computed yet.
  FunctionArgs fa{args, Type::Dynamic(), thunks};
  try {
    return spec_->type_rule(fa);
  } catch (const std::exception& e) {
    return R::Fail(FunctionError::Call(std::string("panic in function implementation: ") + e.what()));
  } catch (...) {
    return R::Fail(FunctionError::Call("panic in function implementation"));
  }
}

FunctionResult Function::Call(std::span<const Value> args, std::span<const ArgumentThunk> thunks) const {
  auto rt = ReturnTypeFor(args, thunks);
  if (!rt) return FunctionResult::Fail(rt.error());
  const Type& expected = rt.value();
  const auto& params = spec_->params;

  // Marks are taken off arguments whose parameter does not handle them and
  // put back on the result, so a sensitive input gives a sensitive output.
  std::vector<Value> prepared;
  Marks marks;
  bool copied = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const FunctionParam& p = i < params.size() ? params[i] : *spec_->var_param;
    if (p.allow_marked || p.expression_closure) continue;
    Marks m = args[i].DeepMarks();
    if (m.empty()) continue;
    // The copy is made only when the first marked argument is found, so a call without marks uses
    // the caller's span as it is.
    if (!copied) {
      prepared.assign(args.begin(), args.end());
      copied = true;
    }
    marks |= m;
    prepared[i] = args[i].UnmarkedDeep();
  }
  std::span<const Value> use = copied ? std::span<const Value>(prepared) : args;

  for (size_t i = 0; i < use.size(); ++i) {
    const FunctionParam& p = i < params.size() ? params[i] : *spec_->var_param;
    if (p.expression_closure) continue;
    // The implementation does not run here. Its result is an unknown of the computed type that
    // carries the union of the stripped marks.
    if (!use[i].IsKnown() && !p.allow_unknown) return Value::Unknown(expected).WithMarks(marks);
  }

  // This check comes after the unknown check, so unknown arguments still produce an unknown result
  // even when there is no implementation.
  if (!spec_->impl) return FunctionResult::Fail(FunctionError::Call("function has no implementation"));
  FunctionArgs fa{use, expected, thunks};
  FunctionResult out = [&]() -> FunctionResult {
    try {
      return spec_->impl(fa);
    } catch (const std::exception& e) {
      return FunctionResult::Fail(FunctionError::Call(std::string("panic in function implementation: ") + e.what()));
    } catch (...) {
      return FunctionResult::Fail(FunctionError::Call("panic in function implementation"));
    }
  }();
  // A failed implementation is returned as it is, without marks.
  if (!out) return out;
  if (!expected.IsDynamic() && !conforms(out.value().type(), expected)) {
    return FunctionResult::Fail(FunctionError::Call("returned value does not conform to expected return type: " +
                                                    MismatchMessage(out.value().type(), expected)));
  }
  if (marks.empty()) return out;
  // The marks are put back here, so an argument with a mark produces a result with that mark.
  return out.value().WithMarks(marks);
}

}  // namespace cw::hcl
