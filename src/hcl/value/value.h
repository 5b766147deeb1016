// Values of the HCL value system: known, unknown or null values of a type, with marks.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hcl/value/number.h"
#include "hcl/value/result.h"
#include "hcl/value/type.h"

namespace cw::hcl {

namespace internal {
struct ValueAccess;
}

// Marks are annotations that travel with a value through operations without
// changing it; "sensitive" hides a value from output. A set of marks is a bit
// set: bit 0 is sensitive; the other bits are free for callers' own marks.
class Marks {
 public:
  constexpr Marks() = default;
  constexpr explicit Marks(uint32_t bits) : bits_(bits) {}
  static constexpr Marks Sensitive() { return Marks(1u); }

  constexpr bool empty() const { return bits_ == 0; }
  constexpr bool Has(Marks m) const { return (bits_ & m.bits_) == m.bits_ && !m.empty(); }
  constexpr bool IsSensitive() const { return (bits_ & 1u) != 0; }
  constexpr uint32_t bits() const { return bits_; }

  constexpr Marks operator|(Marks o) const { return Marks(bits_ | o.bits_); }
  constexpr Marks& operator|=(Marks o) {
    bits_ |= o.bits_;
    return *this;
  }
  friend constexpr bool operator==(Marks a, Marks b) { return a.bits_ == b.bits_; }

 private:
  uint32_t bits_ = 0;
};

class Value;
// An object attribute or a map element: key and value.
using ValueEntry = std::pair<std::string, Value>;

// A value. Immutable and cheap to copy: bools and integers below 2^53 are
// held inline; strings, big numbers and the elements of collections are
// shared between copies. A value is exactly one of:
//   - null of a type (IsNull),
//   - unknown of a type (!IsKnown): a value that will exist but is not known yet,
//   - known: its payload is readable with the As*/Elements/Entries accessors.
// Any value may carry marks (marks()). A known collection may contain null,
// unknown or marked elements.
//
// Constructors never fail; their preconditions (element types) are
// programming errors, asserted in debug builds.
class Value {
 public:
  // A null of the dynamic type.
  Value() = default;

  // ---- Construction ------------------------------------------------------
  static Value Null(Type type);
  static Value Unknown(Type type);
  // An unknown of the dynamic type: "some value, type not known yet".
  static Value DynamicVal() { return Unknown(Type::Dynamic()); }

  static Value BoolVal(bool b);
  static Value True() { return BoolVal(true); }
  static Value False() { return BoolVal(false); }
  static Value NumberVal(Number n);
  // Integers as machine integers (64-bit precision), like counts and lengths.
  static Value NumberIntVal(int64_t v) { return NumberVal(Number::FromInt64(v)); }
  static Value NumberFloatVal(double v) { return NumberVal(Number::FromDouble(v)); }
  // The string normalised to Unicode NFC (invalid UTF-8 is kept as it is).
  static Value StringVal(std::string_view s);
  // As StringVal when the caller knows s is already NFC (e.g. ASCII); no check.
  static Value StringValNormalized(std::string s);

  // A list of one or more elements that share one type (the list's element type).
  static Value ListVal(std::vector<Value> elements);
  static Value ListValEmpty(Type element);
  // A set: elements deduplicated and ordered as the reference orders them
  // (strings by bytes, numbers numerically, false before true; other
  // element types in a stable order of their own). One or more elements of one type.
  static Value SetVal(std::vector<Value> elements);
  static Value SetValEmpty(Type element);
  // A map of one or more entries whose values share one type; kept sorted by
  // key (bytes); a repeated key keeps its last value.
  static Value MapVal(std::vector<ValueEntry> entries);
  static Value MapValEmpty(Type element);
  // An object; its type is the object type of the attributes' types. Sorted
  // by name; a repeated name keeps its last value.
  static Value ObjectVal(std::vector<ValueEntry> attributes);
  static Value EmptyObjectVal();
  static Value TupleVal(std::vector<Value> elements);
  static Value EmptyTupleVal();

  // ---- State -------------------------------------------------------------
  const Type& type() const { return type_; }
  bool IsNull() const { return state_ == State::Null; }
  // False for an unknown value. A known collection may still hold unknowns.
  bool IsKnown() const { return state_ != State::Unknown; }
  // Known, and no unknown anywhere inside.
  bool IsWhollyKnown() const;

  // ---- Marks -------------------------------------------------------------
  Marks marks() const { return marks_; }
  bool IsMarked() const { return !marks_.empty(); }
  bool IsSensitive() const { return marks_.IsSensitive(); }
  // This value with `m` added to its own marks.
  Value WithMarks(Marks m) const;
  // This value without its own marks (marks of elements stay).
  Value Unmarked() const;
  // The union of the marks of this value and of everything inside it.
  Marks DeepMarks() const;
  // This value with no marks anywhere inside.
  Value UnmarkedDeep() const;

  // ---- Payload (known, non-null values only; otherwise a neutral result) --
  bool AsBool() const { return int_ != 0; }
  Number AsNumber() const;
  // Empty for non-strings.
  std::string_view AsString() const;
  // Elements of a list, set or tuple, in order; empty otherwise.
  std::span<const Value> Elements() const;
  // Entries of a map or attributes of an object, sorted by key; empty otherwise.
  std::span<const ValueEntry> Entries() const;
  // Number of elements, entries or attributes of a known collection or
  // structure; 0 for anything else.
  size_t Length() const;
  // The attribute of an object or element of a map, or nullptr.
  const Value* Find(std::string_view key) const;
  // The key of entry i of a known map or object (see Entries()) as a string
  // value that shares this value's storage rather than copying the key; i
  // must be below Length(). A null for anything else.
  Value EntryKey(size_t i) const;

  // ---- Comparison --------------------------------------------------------
  // Exact identity: same type, same state, same marks, same payload (numbers
  // compared numerically). Unknowns are equal when their types are.
  bool RawEquals(const Value& other) const;
  size_t Hash() const;

  // A short text for log lines: HCL-like literal syntax with markers for
  // unknown, null and sensitive values, e.g. `["a", (unknown string), null]`.
  // Sensitive payloads are never printed.
  std::string DebugString() const;

  struct Elems;    // shared payload of list/set/tuple values
  struct Entries_; // shared payload of map/object values

 private:
  friend struct internal::ValueAccess;
  enum class State : uint8_t { Known, Null, Unknown };

  Type type_;
  State state_ = State::Null;
  Marks marks_;
  uint16_t precision_ = 0;      // numbers: Number::precision_ of an inline integer
  int64_t int_ = 0;             // bool, or an inline integer
  std::shared_ptr<const void> ptr_;  // string, big number, Elems or Entries_
};

// One step of a path into a value: an object attribute or an index (a number
// for lists and tuples, a string for maps, the element itself for sets).
struct PathStep {
  enum class Kind : uint8_t { GetAttr, Index };
  Kind kind = Kind::GetAttr;
  std::string name;  // GetAttr
  Value key;         // Index
};
using Path = std::vector<PathStep>;

// An error about a value. `message` is the full text the reference prints for
// it (any path prefix the reference adds is already part of it); `path`, when
// not empty, locates the offending nested value.
struct ValueError {
  std::string message;
  Path path;
};

using ValueResult = Result<Value, ValueError>;

}  // namespace cw::hcl
