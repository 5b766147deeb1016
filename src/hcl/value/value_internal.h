// Private to src/hcl/value: payload layouts of values and helpers that build values without re-checking.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hcl/value/value.h"

namespace cw::hcl {

// Facts about everything inside a collection, gathered once when it is built
// from the same facts of its elements. Elements may share payloads many times
// over, so a walk that looks for these facts would cost the expanded size.
struct DeepSummary {
  bool wholly_known = true;
  // An unknown whose type is not settled (dynamic somewhere) lies inside.
  bool unsettled_unknown = false;
  Marks deep_marks;  // union of the marks of everything inside
  // Levels of nesting, this collection included: walks that stop at a depth
  // limit may only use the facts above when the whole value lies within it.
  uint32_t height = 1;
};

struct Value::Elems {
  std::vector<Value> items;
  DeepSummary summary;
};

struct Value::Entries_ {
  std::vector<ValueEntry> items;  // sorted by key, unique
  DeepSummary summary;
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
  // The summary of a known collection or structure, or nullptr for anything else.
  static const DeepSummary* SummaryOf(const Value& v);
  // The payload of a known collection, structure, string or big number (for
  // telling shared payloads apart), or nullptr.
  static const void* PayloadOf(const Value& v) { return v.state_ == State::Known ? v.ptr_.get() : nullptr; }
  // Whether more than one value holds v's payload: only such a payload can be
  // reached again in one walk (an unshared one has a single parent).
  static bool PayloadIsShared(const Value& v) { return v.state_ == State::Known && v.ptr_.use_count() > 1; }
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
