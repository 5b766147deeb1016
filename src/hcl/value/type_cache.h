// Private to src/hcl/value: recently built object, tuple and collection types of constructed values, reused by shape.
#pragma once

#include <vector>

#include "hcl/value/value.h"

namespace cw::hcl::internal {

// The type of an object value with these attributes (sorted by name, unique).
Type ObjectTypeOf(const std::vector<ValueEntry>& attributes);
// The type of a tuple value with these elements.
Type TupleTypeOf(const std::vector<Value>& elements);
// A list, set or map type of `element`.
Type CollectionTypeOf(TypeKind kind, const Type& element);

}  // namespace cw::hcl::internal
