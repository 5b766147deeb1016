// JSON forms of types and values: the type encoding, value marshal/unmarshal and implied types.
#pragma once

#include <string>
#include <string_view>

#include "hcl/value/value.h"

namespace cw::hcl {

// The JSON type encoding, compact: "string", ["list","string"],
// ["object",{"a":"number"}] (attributes ascending), ["tuple",[...]]. An object
// with optional attributes has a third element: the optional names ascending.
std::string TypeToJSON(const Type& t);
// Reads the type encoding. Errors are texts such as
// "invalid primitive type name \"any\"".
Result<Type, std::string> TypeFromJSON(std::string_view json);

// Marshals `v` as JSON for type `t` (normally v.type()): null; strings;
// bools; numbers as their exact shortest decimal (Number::ToString);
// lists, sets and tuples as arrays; maps and objects as objects with keys
// ascending. Where `t` is Dynamic the value is written as
// {"value":...,"type":...}. Errors: "value is not known" (with path) for
// unknowns, "cannot serialize infinity as JSON", "value has marks, so it cannot be serialized".
Result<std::string, ValueError> MarshalJSON(const Value& v, const Type& t);
inline Result<std::string, ValueError> MarshalJSON(const Value& v) { return MarshalJSON(v, v.type()); }

// Reads JSON as a value of type `t`; a Dynamic `t` expects the
// {"value":...,"type":...} wrapper. Strings are NFC-normalised; numbers read
// exactly (512-bit precision).
ValueResult UnmarshalJSON(std::string_view json, const Type& t);

// The type a JSON document implies: objects -> object, arrays -> tuple,
// numbers -> number, strings -> string, bools -> bool, null -> dynamic.
Result<Type, std::string> ImpliedTypeJSON(std::string_view json);
// UnmarshalJSON against the implied type.
ValueResult ValueFromJSON(std::string_view json);

}  // namespace cw::hcl
