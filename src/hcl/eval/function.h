// Functions callable from expressions: typed parameters, return-type rules, implementations and call semantics.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hcl/diag/diagnostic.h"
#include "hcl/value/result.h"
#include "hcl/value/type.h"
#include "hcl/value/value.h"

namespace cw::hcl {

// A value together with the diagnostics raised while producing it. On errors
// the value is usually an unknown of the dynamic type, so that one mistake
// does not cascade into more diagnostics.
struct EvalResult {
  Value value;
  Diagnostics diags;
};

// One parameter of a function.
struct FunctionParam {
  std::string name;
  // Arguments are converted to this type before the call; Dynamic accepts any.
  Type type = Type::Dynamic();
  // Without the allow_* flags the call semantics handle the case before the
  // implementation runs: a null argument is an error ("argument must not be
  // null"), an unknown one makes the result an unknown of the return type,
  // an argument of unknown type (dynamic) makes it a wholly unknown value, and
  // marks are removed from the arguments and put on the result.
  bool allow_null = false;
  bool allow_unknown = false;
  bool allow_dynamic_type = false;
  bool allow_marked = false;
  // The argument is not evaluated by the caller: the implementation receives
  // a thunk that evaluates it (FunctionArgs::Thunk), as try and can need.
  bool expression_closure = false;
};

// An error returned by a function. Its message is the whole text shown to
// the user after "Call to function \"f\" failed: " (or after "Invalid value
// for \"p\" parameter: " when it points at one argument).
struct FunctionError {
  std::string message;
  // The argument the error is about (index into the call's arguments after
  // expansion), or -1 when it concerns the call as a whole.
  int arg_index = -1;

  static FunctionError Call(std::string message) { return {std::move(message), -1}; }
  static FunctionError Arg(int index, std::string message) { return {std::move(message), index}; }
};

// Evaluates one argument expression on demand (expression_closure parameters).
using ArgumentThunk = std::function<EvalResult()>;

// What a return-type rule and an implementation receive.
struct FunctionArgs {
  // One value per argument (variadic ones included), converted to the
  // parameter types. For expression_closure parameters the value is an
  // unknown placeholder; use Thunk(i).
  std::span<const Value> values;
  // The type the return-type rule computed (Dynamic while that rule runs).
  Type return_type;
  // One entry per argument when any parameter takes expression closures,
  // else empty.
  std::span<const ArgumentThunk> thunks;

  size_t size() const { return values.size(); }
  const Value& operator[](size_t i) const { return values[i]; }
  // Evaluates argument i; for an argument that was given as a value, returns it.
  EvalResult Thunk(size_t i) const;
};

using FunctionResult = Result<Value, FunctionError>;
using TypeRule = std::function<Result<Type, FunctionError>(const FunctionArgs&)>;
using Implementation = std::function<FunctionResult(const FunctionArgs&)>;

// Everything that defines a function.
struct FunctionSpec {
  std::string description;
  std::vector<FunctionParam> params;
  // When set, any number of further arguments of this parameter's kind.
  std::optional<FunctionParam> var_param;
  // The result type for given arguments; when empty, `return_type` is used.
  TypeRule type_rule;
  Type return_type = Type::Dynamic();
  Implementation impl;
};

// A function. Immutable and cheap to copy (the definition is shared).
class Function {
 public:
  Function() = default;
  explicit Function(FunctionSpec spec);

  bool valid() const { return spec_ != nullptr; }
  const std::vector<FunctionParam>& params() const;
  const FunctionParam* var_param() const;

  // The parameter that argument `index` is given for: a fixed parameter, the
  // variadic one, or nullptr when there is none.
  const FunctionParam* ParamFor(size_t index) const;

  // Calls the function with arguments that already have the parameter types
  // (an evaluator converts them first; Call still checks and refuses a
  // mismatch). The argument count must fit the parameters: too few or too
  // many gives an error. Applies the null / unknown / dynamic / marks rules
  // of FunctionParam, then the return-type rule, then the implementation,
  // and checks the result against the computed type. Never throws: an
  // exception from an implementation becomes an error.
  FunctionResult Call(std::span<const Value> args, std::span<const ArgumentThunk> thunks = {}) const;

  // The result type for these arguments without running the implementation.
  Result<Type, FunctionError> ReturnTypeFor(std::span<const Value> args,
                                            std::span<const ArgumentThunk> thunks = {}) const;

 private:
  std::shared_ptr<const FunctionSpec> spec_;
};

}  // namespace cw::hcl
