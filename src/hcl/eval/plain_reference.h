// Private to src/hcl/eval: references that reach their value with nothing to report, read in place.
#pragma once

#include "hcl/eval/context.h"
#include "hcl/syntax/traversal.h"
#include "hcl/value/value.h"

namespace cw::hcl::internal {

// The value an absolute traversal reaches when TraverseAbs would give it
// without diagnostics or marks to add: a variable found in `ctx`, then
// attribute steps only, each through a known, unmarked object or map that
// has the attribute. A pointer to the value where it lives (a variable table
// or inside a variable's value), valid as long as the context is unchanged;
// nullptr for every other traversal, which then needs TraverseAbs.
const Value* PlainReference(const Traversal& traversal, const EvalContext* ctx);

}  // namespace cw::hcl::internal
