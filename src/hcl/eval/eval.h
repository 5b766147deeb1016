// Evaluation of native-syntax expressions against an evaluation context.
#pragma once

#include <cstdint>
#include <string_view>

#include "hcl/diag/diagnostic.h"
#include "hcl/eval/context.h"
#include "hcl/eval/function.h"
#include "hcl/syntax/traversal.h"
#include "hcl/syntax/tree.h"
#include "hcl/value/value.h"

namespace cw::hcl {

// Evaluates `expr` with the variables and functions of `ctx` (nullptr: no
// context, so any reference or call is an error). Never fails: problems are
// diagnostics, and the value is then usually an unknown (often of the
// dynamic type) so that one error does not cascade. Unknown operands give
// unknown results of the right type, marks travel with the values they were
// derived from. The tree must stay alive during the call; the result does
// not refer to it.
EvalResult Evaluate(const syntax::Expr& expr, const EvalContext* ctx);

// How many expression nodes one Evaluate call may visit. Documents are
// evaluated on every keystroke, and a short expression can nest splats, 'for'
// expressions and try alternatives so that the work multiplies with every
// level (each failing splat level evaluates its per-element expression again
// for the result type). Real expressions visit tens to thousands of nodes, a
// 'for' over a hundred thousand elements a few hundred thousand; two million
// nodes take well under a second even on the costliest paths (errors on every
// node). Past the budget the call stops with an "Expression too complex"
// error and an unknown value.
inline constexpr uint64_t kMaxEvalSteps = 2'000'000;

// Evaluate with a step budget other than kMaxEvalSteps.
EvalResult Evaluate(const syntax::Expr& expr, const EvalContext* ctx, uint64_t maxSteps);

// Looks up the root of an absolute traversal in `ctx` and applies the
// remaining steps, with the diagnostics an expression `a.b[0]` gives
// ("Unknown variable" with a "Did you mean" hint, "Unsupported attribute", ...).
EvalResult TraverseAbs(const Traversal& traversal, const EvalContext* ctx);

// Applies attribute and index steps (a Root step is not allowed here) to `v`.
// Stops at the first failing step with a wholly unknown result.
EvalResult TraverseRel(const Value& v, const Traversal& traversal);

// One attribute step `.name` on `v`; `range` becomes the diagnostics' subject.
EvalResult GetAttrStep(const Value& v, std::string_view name, const Range& range);

// One index step `[key]` on `collection`; `range` becomes the diagnostics' subject.
EvalResult IndexStep(const Value& collection, const Value& key, const Range& range);

}  // namespace cw::hcl
