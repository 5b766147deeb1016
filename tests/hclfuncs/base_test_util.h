// Evaluating one expression with the base library, for the function library's unit tests.
#pragma once

#include <string>
#include <string_view>

#include "hcl/eval/eval.h"
#include "hcl/syntax/parser.h"
#include "hclfuncs/library.h"

namespace cw::hclfuncs::testing {

// A context with the base table; tests add their own variables.
inline hcl::EvalContext BaseContext() {
  hcl::EvalContext ctx;
  ctx.Variables();
  for (auto& [name, f] : BaseFunctions()) ctx.SetFunction(name, f);
  return ctx;
}

inline hcl::EvalResult Eval(std::string_view src, const hcl::EvalContext& ctx) {
  auto parsed = hcl::syntax::ParseExpression(src, "test.hcl");
  if (parsed.diags.HasErrors()) return {hcl::Value::DynamicVal(), parsed.diags};
  return hcl::Evaluate(*parsed.expr, &ctx);
}

// The detail of the first diagnostic, or "" when there is none.
inline std::string FirstDetail(const hcl::EvalResult& r) {
  for (const auto& d : r.diags) return d.detail;
  return "";
}

}  // namespace cw::hclfuncs::testing
