// Conversion of evaluated values, skipping the planner when a value already has the primitive type asked for.
#pragma once

#include "hcl/value/convert.h"
#include "hcl/value/value.h"

namespace cw::hcl::internal {

// Convert(v, want), returning v itself when it already has the primitive
// type `want`: a conversion to its own primitive type changes nothing, and
// most conditions, keys and template parts are already of the type asked for,
// so they need not go through the conversion planner.
inline ValueResult ConvertIfNeeded(const Value& v, const Type& want) {
  if (want.IsPrimitive() && v.type().kind() == want.kind()) return v;
  return Convert(v, want);
}

}  // namespace cw::hcl::internal
