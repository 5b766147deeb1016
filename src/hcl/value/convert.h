// Conversion of values between types and unification of types, with the reference's error texts.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "hcl/value/value.h"

namespace cw::hcl {

// Converts `in` to type `want` as function arguments, decoding and the
// to*-functions do. Both safe conversions (number/bool -> string, tuple ->
// list/set, object -> map, list <-> set, element-wise) and unsafe ones
// (string -> number/bool, map -> object, set/list -> tuple ...) are applied.
// A Dynamic `want` (also nested, e.g. list(any)) accepts any type and unifies
// mixed element types. Nulls and unknowns convert to a null/unknown of the
// result type; marks are kept (also on elements).
//
// Errors carry the reference's exact message, e.g. "a number is required",
// "string required", "attribute \"b\" is required",
// "element 1: attribute \"a\" is required", "all list elements must have the same type".
ValueResult Convert(const Value& in, const Type& want);

// Whether a conversion from `from` to `to` exists at the type level. With
// `safe_only`, only conversions that can never fail or lose information.
bool CanConvert(const Type& from, const Type& to, bool safe_only = false);

// The message the reference gives when no conversion exists from `got` to
// `want`, e.g. "list of number required", "attribute \"x\": number required".
std::string MismatchMessage(const Type& got, const Type& want);

// The single type all of `types` can convert to, as used by conditionals
// (unsafe) and collection constructors, by the reference's rules:
//  - identical types unify to themselves;
//  - types of one structural kind, possibly next to Dynamic (the type of
//    untyped nulls and unknowns): with a Dynamic among them the result is
//    Dynamic; otherwise lists, sets and maps unify element-wise, objects with
//    the same attribute names attribute-wise (others become a map of all
//    attribute types), tuples of one length element-wise (others become a
//    list of all element types);
//  - maps next to objects: each object as a map of its attributes' common
//    type, then the maps; lists next to tuples likewise; objects next to
//    tuples never unify;
//  - otherwise the most general of the given types that all others convert
//    to: Dynamic last, string before other primitives, lists before sets
//    before tuples, maps before objects.
// The result is checked: every input type converts to it. nullopt when
// there is none. Cost grows with the distinct parts of the types, however
// often a part is shared.
std::optional<Type> Unify(std::span<const Type> types);
std::optional<Type> UnifyUnsafe(std::span<const Type> types);

}  // namespace cw::hcl
