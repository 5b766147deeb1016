// The try and can functions: fallbacks for expressions that fail to evaluate.
#pragma once

#include "hcl/eval/function.h"

namespace cw::hcl {

// try(expressions...): the value of the first argument that evaluates without
// errors. An argument whose value is not wholly known makes the result a
// wholly unknown value, since a later error could still change the choice.
// When every argument fails, the call fails with a message listing each
// argument's diagnostics.
Function MakeTryFunction();

// can(expression): true when the argument evaluates without errors, false
// otherwise; an unknown bool while the value is not wholly known.
Function MakeCanFunction();

}  // namespace cw::hcl
