// What the Terraform families add to the base library's shared helpers.
#pragma once

#include <string_view>

#include "hclfuncs/base_functions.h"
#include "hclfuncs/base_limits.h"

namespace cw::hclfuncs {

// An internal failure that the reference reports as a crash of the function.
inline hcl::FunctionResult PanicError(std::string_view what) { return CallError(PanicMessage(what)); }

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or code
// points beyond U+10FFFF).
bool IsValidUtf8(std::string_view s);

}  // namespace cw::hclfuncs
