// Evaluation of native-syntax expressions against an evaluation context.
#pragma once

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
