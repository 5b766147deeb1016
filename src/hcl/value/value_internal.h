// Private to src/hcl/value: payload layouts of values and helpers that build values without re-checking.
#pragma once

#include <memory>
#include <vector>

#include "hcl/value/value.h"

namespace cw::hcl {

struct Value::Elems {
  std::vector<Value> items;
  bool wholly_known = true;
  Marks deep_marks;  // union of the marks of everything inside
};

struct Value::Entries_ {
  std::vector<ValueEntry> items;  // sorted by key, unique
  bool wholly_known = true;
  Marks deep_marks;
};

namespace internal {

struct ValueAccess {
  using State = Value::State;
  // A known value of `type` with the given payload; no checks.
  static Value MakeKnown(Type type, std::shared_ptr<const void> ptr, Marks marks);
  // A known list/set/tuple value; items must already fit `type` (set items sorted and unique).
  static Value MakeElems(Type type, std::vector<Value> items, Marks marks);
  // A known map/object value; items must be sorted by key and unique.
  static Value MakeEntries(Type type, std::vector<ValueEntry> items, Marks marks);
  static const Value::Elems* ElemsOf(const Value& v);
  static const Value::Entries_* EntriesOf(const Value& v);
  static int CompareForSet(const Value& a, const Value& b);
  static int ComparePayload(const Value& a, const Value& b);
  static void SortAndDedupSet(std::vector<Value>& elements);
};

inline Value MakeElems(Type type, std::vector<Value> items, Marks marks = Marks()) {
  return ValueAccess::MakeElems(std::move(type), std::move(items), marks);
}
inline Value MakeEntries(Type type, std::vector<ValueEntry> items, Marks marks = Marks()) {
  return ValueAccess::MakeEntries(std::move(type), std::move(items), marks);
}
// A set value from elements of type `element` in any order (sorted and deduplicated here).
inline Value MakeSet(Type element, std::vector<Value> items, Marks marks = Marks()) {
  ValueAccess::SortAndDedupSet(items);
  return ValueAccess::MakeElems(Type::Set(std::move(element)), std::move(items), marks);
}

}  // namespace internal
}  // namespace cw::hcl
