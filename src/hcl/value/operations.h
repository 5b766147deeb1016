// Operations on values: equality, logic, arithmetic, comparison, indexing and integer extraction.
#pragma once

#include <cstdint>
#include <string_view>

#include "hcl/value/value.h"

namespace cw::hcl {

// Common contract of the operations below:
//  - Operands are expected to have the operation's types already (the
//    evaluator converts them first); a wrong type, or a null where a value is
//    needed, gives an error, never a crash.
//  - An unknown operand gives an unknown result of the result type.
//  - The result carries the union of the operands' own marks (an operation
//    that looks inside, like Equals on collections, also the marks inside).

// Equality as the language's `==`: a bool. Values of different types are
// unequal (numbers compare numerically, so 1 == 1.0); null equals only null;
// collections compare element-wise; an unknown anywhere that decides the
// result makes the result unknown.
Value Equals(const Value& a, const Value& b);
Value NotEquals(const Value& a, const Value& b);

// Bool operands.
ValueResult Not(const Value& a);
ValueResult And(const Value& a, const Value& b);
ValueResult Or(const Value& a, const Value& b);

// Number operands. Errors as Number's (e.g. "can't multiply zero by infinity").
ValueResult Add(const Value& a, const Value& b);
ValueResult Subtract(const Value& a, const Value& b);
ValueResult Multiply(const Value& a, const Value& b);
ValueResult Divide(const Value& a, const Value& b);
ValueResult Modulo(const Value& a, const Value& b);
ValueResult Negate(const Value& a);

// Number operands; bool results.
ValueResult LessThan(const Value& a, const Value& b);
ValueResult LessThanOrEqualTo(const Value& a, const Value& b);
ValueResult GreaterThan(const Value& a, const Value& b);
ValueResult GreaterThanOrEqualTo(const Value& a, const Value& b);

// The number of elements of a list, set, map, tuple or object, as a number
// (unknown for an unknown collection or a set holding unknowns); for a
// string, its number of grapheme clusters is NOT computed here (that is a
// function-library concern) and gives an error.
ValueResult Length(const Value& collection);

// The element of a list or tuple at a whole-number key, or of a map at a
// string key. Errors (the key is expected converted already):
//   "index must be a whole number" / "the given key does not identify an element in this collection value"
// An unknown collection or key gives an unknown of the element type (dynamic for tuples
// with unknown keys). Sets cannot be indexed.
ValueResult Index(const Value& collection, const Value& key);
// True/false/unknown bool: whether Index would find an element.
Value HasIndex(const Value& collection, const Value& key);
// An object's attribute; error "object has no attribute \"NAME\"" when absent.
// Unknown object: unknown of the attribute's type.
ValueResult GetAttr(const Value& object, std::string_view name);

// A known whole number in int64_t range; errors "number is not an integer",
// "number out of range", "value is unknown", "value is null", "number required".
Result<int64_t, std::string> ToInt64(const Value& v);

}  // namespace cw::hcl
