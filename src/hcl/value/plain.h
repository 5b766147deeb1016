// Plain data converted from values (text, number, bool, list, map, null) and back.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "hcl/value/value.h"

namespace cw::hcl {

struct PlainValue;
using PlainList = std::vector<PlainValue>;
using PlainMap = std::map<std::string, PlainValue>;

// Data as a JSON reader would produce it from a value's JSON form. Numbers stay exact.
struct PlainValue {
  std::variant<std::monostate, bool, Number, std::string, PlainList, PlainMap> data;

  bool IsNull() const { return std::holds_alternative<std::monostate>(data); }
  friend bool operator==(const PlainValue& a, const PlainValue& b);
};

// The value through its JSON form: lists, sets and tuples become lists; maps
// and objects become maps; null becomes null. Errors as MarshalJSON's
// (unknowns, infinities, marks). Callers wanting unknowns as "" or marks
// dropped prepare the value first (see ReplaceUnknownsDeep).
Result<PlainValue, ValueError> ToPlain(const Value& v);

// A map of plain values from an object or map value; a null value gives an
// empty map. Other types give the error
// "value is not an object or map (it is a KIND)", KIND being bool, number, string or sequence.
Result<PlainMap, ValueError> ToPlainMap(const Value& v);

// A value of the type the plain data implies, as if marshalled to JSON and
// read back: maps -> object, lists -> tuple, null -> null of dynamic.
Value FromPlain(const PlainValue& p);

// `v` with every unknown value at any depth replaced by `replacement` (an
// unknown collection becomes the replacement itself).
Value ReplaceUnknownsDeep(const Value& v, const Value& replacement);

}  // namespace cw::hcl
