// try and can: their arguments arrive unevaluated and are evaluated here.
#include "hcl/eval/tryfunc.h"

#include <string>

namespace cw::hcl {

namespace {

// "file:line,col-col" or "file:line,col-line,col", as ranges are quoted in messages.
std::string rangeText(const Range& r) {
  std::string s = r.Filename() + ":" + std::to_string(r.start.line) + "," + std::to_string(r.start.column) + "-";
  if (r.start.line != r.end.line) s += std::to_string(r.end.line) + ",";
  return s + std::to_string(r.end.column);
}

FunctionParam closureParam(const char* name) {
  FunctionParam p;
  p.name = name;
  // The closure flag is what lets the implementation receive a thunk to evaluate and inspect,
  // instead of an already evaluated value.
  p.expression_closure = true;
  return p;
}

FunctionResult tryImpl(const FunctionArgs& args) {
  if (args.size() == 0) return FunctionResult::Fail(FunctionError::Call("at least one argument is required"));
  Diagnostics failures;
  // Arguments are tried in order, and the loop returns at the first one without errors, so
  // arguments after it are never evaluated.
  for (size_t i = 0; i < args.size(); ++i) {
    EvalResult r = args.Thunk(i);
    if (r.diags.HasErrors()) {
      // Only failed arguments' diagnostics are gathered, to build the final message.
      failures.Append(std::move(r.diags));
      continue;
    }
    // An unknown result might yet turn into an error once known, so the
    // choice between the arguments cannot be made now.
    if (!r.value.IsWhollyKnown()) return Value::DynamicVal();
    return std::move(r.value);
  }
  std::string msg = "no expression succeeded:\n";
  // Each failure becomes "- summary (at file:range)" followed by its detail on an indented line; a
  // diagnostic with no subject range drops the "(at ...)" part.
  for (const Diagnostic& d : failures) {
    if (d.subject) {
      msg += "- " + d.summary + " (at " + rangeText(*d.subject) + ")\n  " + d.detail + "\n";
    } else {
      msg += "- " + d.summary + "\n  " + d.detail + "\n";
    }
  }
  msg += "\nAt least one expression must produce a successful result";
  return FunctionResult::Fail(FunctionError::Call(std::move(msg)));
}

FunctionResult canImpl(const FunctionArgs& args) {
  EvalResult r = args.Thunk(0);
  // Errors are checked before unknownness, so an argument that errors yields false even when its
  // value is also partly unknown.
  if (r.diags.HasErrors()) return Value::False();
  if (!r.value.IsWhollyKnown()) return Value::Unknown(Type::Bool());
  return Value::True();
}

}  // namespace

Function MakeTryFunction() {
  FunctionSpec spec;
  spec.description =
      "Returns the value of the first argument that evaluates without errors; an error if none does.";
  spec.var_param = closureParam("expressions");
  spec.type_rule = [](const FunctionArgs& args) -> Result<Type, FunctionError> {
    // Applies the same empty-argument rule as tryImpl when only the result type is asked for.
    if (args.size() == 0) return Result<Type, FunctionError>::Fail(FunctionError::Call("at least one argument is required"));
    return Type::Dynamic();
  };
  spec.impl = tryImpl;
  return Function(std::move(spec));
}

Function MakeCanFunction() {
  FunctionSpec spec;
  spec.description = "Returns true if the argument evaluates without errors, false otherwise.";
  spec.params.push_back(closureParam("expression"));
  spec.return_type = Type::Bool();
  spec.impl = canImpl;
  return Function(std::move(spec));
}

}  // namespace cw::hcl
