// Values: construction, shared payloads, marks, identity, set order and the debug text form.
#include "hcl/value/value.h"

#include <utf8proc.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <functional>
#include <unordered_map>

#include "hcl/value/type_cache.h"
#include "hcl/value/value_internal.h"

namespace cw::hcl {

namespace {

bool isAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::string nfc(std::string_view s) {
  // ASCII text has nothing to compose, so it is returned as a copy and utf8proc is not called at
  // all.
  if (isAscii(s)) return std::string(s);
  utf8proc_uint8_t* out = nullptr;
  // STABLE together with COMPOSE asks utf8proc for canonical composition (NFC); the output buffer
  // is allocated by the library and owned here, so every path below frees it with std::free.
  const auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                              static_cast<utf8proc_ssize_t>(s.size()), &out,
                              static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  // A negative result is a utf8proc error code rather than a length.
  if (n < 0 || out == nullptr) {
    // Invalid UTF-8 cannot be normalised; it is kept byte for byte.
    std::free(out);
    return std::string(s);
  }
  // n is the byte count of the composed text, so the copy leaves out the terminator the library
  // appends.
  std::string r(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
  std::free(out);
  return r;
}

// The facts of v added to s; v's own summary, when it has one, is looked up once.
void addToSummary(DeepSummary& s, const Value& v) {
  // The element's own marks count even when it is unknown, which is why they are added before the
  // early return.
  s.deep_marks |= v.marks();
  // An unknown has no payload to look into: it only makes the whole not wholly known, and counts
  // as unsettled when its type still holds dynamic parts.
  if (!v.IsKnown()) {
    s.wholly_known = false;
    s.unsettled_unknown = s.unsettled_unknown || v.type().HasDynamicTypes();
    return;
  }
  // Only collection payloads carry a summary, so a scalar element leaves height as it was; each
  // nesting level that has a summary sits one above its tallest inner collection.
  if (const DeepSummary* inner = internal::ValueAccess::SummaryOf(v)) {
    s.wholly_known = s.wholly_known && inner->wholly_known;
    s.deep_marks |= inner->deep_marks;
    s.unsettled_unknown = s.unsettled_unknown || inner->unsettled_unknown;
    s.height = std::max(s.height, inner->height + 1);
  }
}

// The summary is built once, at construction, so later questions about deep marks or known-ness
// read it without walking the elements again.
DeepSummary summarise(const std::vector<Value>& items) {
  DeepSummary s;
  for (const auto& v : items) addToSummary(s, v);
  return s;
}

DeepSummary summarise(const std::vector<ValueEntry>& items) {
  DeepSummary s;
  for (const auto& [k, v] : items) addToSummary(s, v);
  return s;
}

}  // namespace

Value internal::ValueAccess::MakeElems(Type type, std::vector<Value> items, Marks marks) {
  auto e = std::make_shared<Value::Elems>();
  // The summary is taken before the items are moved into the payload, since summarise reads the
  // vector.
  e->summary = summarise(items);
  e->items = std::move(items);
  // The typed payload is stored as shared_ptr<const void>; ElemsOf and EntriesOf recover it from
  // the value's kind alone, so the kind of the type given here must match the payload built.
  return internal::ValueAccess::MakeKnown(std::move(type), std::shared_ptr<const void>(std::move(e)), marks);
}

Value internal::ValueAccess::MakeEntries(Type type, std::vector<ValueEntry> items, Marks marks) {
  auto e = std::make_shared<Value::Entries_>();
  e->summary = summarise(items);
  e->items = std::move(items);
  return internal::ValueAccess::MakeKnown(std::move(type), std::shared_ptr<const void>(std::move(e)), marks);
}

Value internal::ValueAccess::MakeKnown(Type type, std::shared_ptr<const void> ptr, Marks marks) {
  Value v;
  v.type_ = std::move(type);
  v.state_ = State::Known;
  v.ptr_ = std::move(ptr);
  v.marks_ = marks;
  return v;
}

Value Value::Null(Type type) {
  Value v;
  v.type_ = std::move(type);
  v.state_ = State::Null;
  return v;
}

Value Value::Unknown(Type type) {
  Value v;
  v.type_ = std::move(type);
  v.state_ = State::Unknown;
  return v;
}

Value Value::BoolVal(bool b) {
  Value v;
  v.type_ = Type::Bool();
  v.state_ = State::Known;
  v.int_ = b ? 1 : 0;
  return v;
}

Value Value::NumberVal(Number n) {
  Value v;
  v.type_ = Type::Number();
  v.state_ = State::Known;
  // A number held inline keeps its small_ part and precision; a big one shares its Big payload
  // through ptr_, and AsNumber tells the two apart by whether ptr_ is set.
  v.precision_ = n.precision_;
  v.int_ = n.small_;
  if (n.big_) v.ptr_ = std::static_pointer_cast<const void>(std::move(n.big_));
  return v;
}

// Strings are stored in NFC, so two spellings of one composed character compare and hash alike;
// StringValNormalized skips this step for text that is already normalised.
Value Value::StringVal(std::string_view s) { return StringValNormalized(nfc(s)); }

Value Value::StringValNormalized(std::string s) {
  Value v;
  v.type_ = Type::String();
  v.state_ = State::Known;
  v.ptr_ = std::make_shared<const std::string>(std::move(s));
  return v;
}

Value Value::ListVal(std::vector<Value> elements) {
  // An empty list has no element to take a type from, so its element type is left dynamic.
  if (elements.empty()) return ListValEmpty(Type::Dynamic());
  Type et = elements.front().type();
  // Every element must have the first one's type; this is only an assert, so it is checked in
  // debug builds alone.
  assert(std::all_of(elements.begin(), elements.end(), [&](const Value& e) { return e.type() == et; }));
  return internal::ValueAccess::MakeElems(internal::CollectionTypeOf(TypeKind::List, et), std::move(elements), Marks());
}

Value Value::ListValEmpty(Type element) {
  return internal::ValueAccess::MakeElems(internal::CollectionTypeOf(TypeKind::List, element), {}, Marks());
}

Value Value::SetVal(std::vector<Value> elements) {
  if (elements.empty()) return SetValEmpty(Type::Dynamic());
  Type et = elements.front().type();
  assert(std::all_of(elements.begin(), elements.end(), [&](const Value& e) { return e.type() == et; }));
  // Set elements cannot carry marks of their own: they move to the set.
  Marks marks;
  // Example: "a" marked m1 and "b" marked m2 give set["a", "b"] carrying m1|m2 on the set, with no
  // marks on the elements.
  for (auto& e : elements) {
    if (e.IsMarked()) {
      marks |= e.marks();
      e = e.Unmarked();
    }
  }
  // Sorting gives a set one element order whatever the input order, and RawEquals and Hash depend
  // on that, since they walk elements in stored order.
  internal::ValueAccess::SortAndDedupSet(elements);
  Value v = internal::ValueAccess::MakeElems(internal::CollectionTypeOf(TypeKind::Set, et), std::move(elements), Marks());
  // WithMarks copies the value, so the copy is skipped when no element had marks.
  return marks.empty() ? v : v.WithMarks(marks);
}

Value Value::SetValEmpty(Type element) {
  return internal::ValueAccess::MakeElems(Type::Set(std::move(element)), {}, Marks());
}

namespace {

// Byte order of keys, compared in place: keys are short and mostly differ
// early, where a library memcmp call costs more than the comparison.
bool keyLess(std::string_view a, std::string_view b) {
  // Bytes compare as unsigned, so any byte of 0x80 or more sorts after every ASCII byte; on a
  // common prefix the shorter key comes first, e.g. "ab" before "abc".
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size();
}

bool sameKey(std::string_view a, std::string_view b) {
  // Keys of different lengths are never equal, and that test needs no byte reads.
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  if (a[0] != b[0]) return false;
  for (size_t i = 1; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

void sortEntries(std::vector<ValueEntry>& entries) {
  auto byKey = [](const ValueEntry& a, const ValueEntry& b) { return keyLess(a.first, b.first); };
  // Entries often come in order already (from another object or map), and
  // object constructors are small: those need neither a sort nor the
  // buffer a stable sort allocates.
  if (std::adjacent_find(entries.begin(), entries.end(),
                         [](const ValueEntry& a, const ValueEntry& b) { return !keyLess(a.first, b.first); }) ==
      entries.end()) {
    // No adjacent pair out of strict order means the entries are already sorted with no repeated
    // key, so the dedup pass below has nothing to do either.
    return;
  }
  if (entries.size() <= 16) {
    for (size_t i = 1; i < entries.size(); ++i) {
      // Insertion that shifts the larger entries up by one move each,
      // rather than swapping the new one down through them.
      if (!byKey(entries[i], entries[i - 1])) continue;
      // Example with keys c, a, b: at i=1 "a" is taken out, "c" shifts up and "a" lands at 0; at
      // i=2 "b" shifts "c" up and lands at 1. Equal keys never satisfy byKey, so they keep their
      // given order, as the stable sort does.
      ValueEntry moving = std::move(entries[i]);
      size_t j = i;
      for (; j > 0 && byKey(moving, entries[j - 1]); --j) entries[j] = std::move(entries[j - 1]);
      entries[j] = std::move(moving);
    }
  } else {
    std::stable_sort(entries.begin(), entries.end(), byKey);
  }
  // Of equal keys the last one given wins.
  size_t out = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Both sorts keep equal keys in input order, so the later entry overwrites the earlier:
    // ("a",1), ("b",2), ("a",3) sorts to a1, a3, b2 and leaves a=3, b=2.
    if (out > 0 && sameKey(entries[out - 1].first, entries[i].first)) {
      entries[out - 1].second = std::move(entries[i].second);
      continue;
    }
    if (out != i) entries[out] = std::move(entries[i]);
    ++out;
  }
  entries.resize(out);
}

}  // namespace

Value Value::MapVal(std::vector<ValueEntry> entries) {
  if (entries.empty()) return MapValEmpty(Type::Dynamic());
  Type et = entries.front().second.type();
  assert(std::all_of(entries.begin(), entries.end(), [&](const ValueEntry& e) { return e.second.type() == et; }));
  // Map entries are kept sorted with unique keys, which the binary search in Find relies on.
  sortEntries(entries);
  return internal::ValueAccess::MakeEntries(internal::CollectionTypeOf(TypeKind::Map, et), std::move(entries), Marks());
}

Value Value::MapValEmpty(Type element) {
  return internal::ValueAccess::MakeEntries(Type::Map(std::move(element)), {}, Marks());
}

Value Value::ObjectVal(std::vector<ValueEntry> attributes) {
  if (attributes.empty()) return EmptyObjectVal();
  sortEntries(attributes);
  // The type is derived after sorting and dedup, so its attributes line up one for one with the
  // stored entries.
  Type type = internal::ObjectTypeOf(attributes);
  return internal::ValueAccess::MakeEntries(std::move(type), std::move(attributes), Marks());
}

Value Value::EmptyObjectVal() {
  // One static instance is shared by every caller; each returned copy shares its payload.
  static const Value v = internal::ValueAccess::MakeEntries(Type::EmptyObject(), {}, Marks());
  return v;
}

Value Value::TupleVal(std::vector<Value> elements) {
  if (elements.empty()) return EmptyTupleVal();
  Type type = internal::TupleTypeOf(elements);
  return internal::ValueAccess::MakeElems(std::move(type), std::move(elements), Marks());
}

Value Value::EmptyTupleVal() {
  static const Value v = internal::ValueAccess::MakeElems(Type::EmptyTuple(), {}, Marks());
  return v;
}

bool Value::IsWhollyKnown() const {
  // A null counts as wholly known; a value without a summary, such as a scalar, is wholly known
  // once its own state is known.
  if (state_ == State::Unknown) return false;
  if (state_ == State::Null) return true;
  if (auto* s = internal::ValueAccess::SummaryOf(*this)) return s->wholly_known;
  return true;
}

Value Value::WithMarks(Marks m) const {
  Value v = *this;
  // Marks are added to those already present rather than replacing them.
  v.marks_ |= m;
  return v;
}

Value Value::Unmarked() const {
  Value v = *this;
  v.marks_ = Marks();
  return v;
}

Marks Value::DeepMarks() const {
  Marks m = marks_;
  // Deep marks are the value's own marks plus every mark recorded anywhere inside it at
  // construction.
  if (auto* s = internal::ValueAccess::SummaryOf(*this)) m |= s->deep_marks;
  return m;
}

namespace {

// Rebuilds only what holds marks, once per shared payload: an element
// referenced many times over is unmarked once and the result shared again.
class DeepUnmarker {
 public:
  Value Unmark(const Value& v) {
    // With no mark anywhere inside, the value is returned as it is and keeps sharing its payload.
    if (v.DeepMarks().empty()) return v;
    const void* payload = internal::ValueAccess::PayloadOf(v);
    // Scalars and values without a collection payload hold marks only on themselves, so dropping
    // those is enough.
    if (payload == nullptr || internal::ValueAccess::SummaryOf(v) == nullptr) return v.Unmarked();
    // A payload rebuilt before is reused only for a value of the same type as the one it was
    // rebuilt for.
    if (auto it = done_.find(payload); it != done_.end() && it->second.type() == v.type()) return it->second;
    Value out = rebuild(v);
    done_.insert_or_assign(payload, out);
    return out;
  }

 private:
  Value rebuild(const Value& v) {
    if (auto* e = internal::ValueAccess::ElemsOf(v)) {
      std::vector<Value> items;
      items.reserve(e->items.size());
      // Each element goes through Unmark, so unmarked subtrees keep their payloads and repeated
      // ones are found in done_.
      for (const auto& x : e->items) items.push_back(Unmark(x));
      return internal::ValueAccess::MakeElems(v.type(), std::move(items), Marks());
    }
    const auto* e = internal::ValueAccess::EntriesOf(v);
    std::vector<ValueEntry> items;
    items.reserve(e->items.size());
    for (const auto& [k, x] : e->items) items.emplace_back(k, Unmark(x));
    // The entries are already sorted and unique, so MakeEntries is called directly instead of
    // going through MapVal or ObjectVal.
    return internal::ValueAccess::MakeEntries(v.type(), std::move(items), Marks());
  }

  std::unordered_map<const void*, Value> done_;
};

}  // namespace

Value Value::UnmarkedDeep() const {
  if (DeepMarks().empty()) return *this;
  return DeepUnmarker().Unmark(*this);
}

Number Value::AsNumber() const {
  // Any other type, and a null or unknown number, yields a default Number.
  if (!type_.IsNumber() || state_ != State::Known) return Number();
  if (ptr_) return Number(std::static_pointer_cast<const Number::Big>(ptr_));
  return Number(int_, precision_);
}

std::string_view Value::AsString() const {
  if (!type_.IsString() || state_ != State::Known || !ptr_) return {};
  return *static_cast<const std::string*>(ptr_.get());
}

std::span<const Value> Value::Elements() const {
  // Non-collections, nulls and unknowns give an empty span.
  if (auto* e = internal::ValueAccess::ElemsOf(*this)) return e->items;
  return {};
}

std::span<const ValueEntry> Value::Entries() const {
  if (auto* e = internal::ValueAccess::EntriesOf(*this)) return e->items;
  return {};
}

size_t Value::Length() const {
  if (auto* e = internal::ValueAccess::ElemsOf(*this)) return e->items.size();
  if (auto* e = internal::ValueAccess::EntriesOf(*this)) return e->items.size();
  return 0;
}

const Value* Value::Find(std::string_view key) const {
  auto entries = Entries();
  // Most objects have a handful of attributes: comparing lengths first
  // rejects nearly all of them without looking at their bytes.
  if (entries.size() <= 8) {
    for (const ValueEntry& e : entries) {
      if (sameKey(e.first, key)) return &e.second;
    }
    return nullptr;
  }
  // Above eight entries a binary search is used, relying on the sorted order set up at
  // construction.
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [](const ValueEntry& e, std::string_view k) { return e.first < k; });
  if (it == entries.end() || it->first != key) return nullptr;
  return &it->second;
}

Value Value::EntryKey(size_t i) const {
  const auto* e = internal::ValueAccess::EntriesOf(*this);
  // Outside the range, or on a value that is not a known map or object, a default-constructed
  // Value is returned.
  if (e == nullptr || i >= e->items.size()) return Value();
  Value v;
  v.type_ = Type::String();
  v.state_ = State::Known;
  // A string payload is a std::string; this one lives in the entries, which
  // never change once built, and keeps them alive.
  v.ptr_ = std::shared_ptr<const void>(ptr_, &e->items[i].first);
  return v;
}

bool Value::RawEquals(const Value& other) const {
  // Marks take part in raw equality, while payloads compare with signed zeros equal, so -0 and 0
  // are raw-equal.
  if (state_ != other.state_ || marks_ != other.marks_ || !(type_ == other.type_)) return false;
  // Nulls and unknowns with the same type and marks are equal: there is no payload to compare.
  if (state_ != State::Known) return true;
  return internal::ValueAccess::ComparePayload(*this, other) == 0;
}

namespace {

// A value's hash, computed once per shared payload.
size_t hashOf(const Value& v, std::unordered_map<const void*, size_t>& memo) {
  // The state tag is 0 for known, 1 for null and 2 for unknown, shifted by one bit before joining
  // the type hash; marks do not enter the hash.
  size_t h = v.type().Hash() ^ (static_cast<size_t>(v.IsKnown() ? (v.IsNull() ? 1 : 0) : 2) << 1);
  if (!v.IsKnown() || v.IsNull()) return h;
  // Each part is folded in with a combining step of the hash_combine form, so the order of the
  // parts changes the result.
  auto mix = [&h](size_t x) { h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  switch (v.type().kind()) {
    case TypeKind::Bool: mix(v.AsBool() ? 1 : 0); return h;
    case TypeKind::Number: mix(v.AsNumber().Hash()); return h;
    case TypeKind::String: mix(std::hash<std::string_view>()(v.AsString())); return h;
    default: break;
  }
  const void* payload = internal::ValueAccess::PayloadOf(v);
  const bool shared = internal::ValueAccess::PayloadIsShared(v);
  // Only shared payloads are memoised, keyed by address; the memo holds inner, the contents-only
  // hash, and type and state are mixed on top at each use, so one payload seen under two types
  // still hashes by type.
  if (shared) {
    if (auto it = memo.find(payload); it != memo.end()) {
      mix(it->second);
      return h;
    }
  }
  size_t inner = 0;
  auto mixInner = [&inner](size_t x) { inner ^= x + 0x9e3779b97f4a7c15ULL + (inner << 6) + (inner >> 2); };
  // At most one of these loops finds anything: Elements is empty for maps and objects, Entries is
  // empty for lists, sets and tuples.
  for (const auto& e : v.Elements()) mixInner(hashOf(e, memo));
  for (const auto& [k, e] : v.Entries()) {
    mixInner(std::hash<std::string>()(k));
    mixInner(hashOf(e, memo));
  }
  if (shared) memo.emplace(payload, inner);
  mix(inner);
  return h;
}

}  // namespace

size_t Value::Hash() const {
  // The memo lives for one call, so repeated payloads are shared only within one value tree.
  std::unordered_map<const void*, size_t> memo;
  return hashOf(*this, memo);
}

namespace {

void appendQuoted(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char c : s) {
    switch (c) {
      // Only the quote, the backslash and three control characters are escaped; every other byte,
      // including non-ASCII, goes out unchanged.
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out.push_back(c);
    }
  }
  out.push_back('"');
}

bool isIdentifier(std::string_view s) {
  if (s.empty()) return false;
  // The first character must be a letter or underscore, and later ones may also be digits or '-',
  // so "a-1" is printed bare and "1a" is quoted.
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = (c >= '0' && c <= '9') || c == '-';
    if (!alpha && !(i > 0 && digit)) return false;
  }
  return true;
}

void appendDebug(std::string& out, const Value& v, int depth) {
  // Sensitivity is checked first, so neither the contents nor the known or null state of a
  // sensitive value is shown, only its type.
  if (v.IsSensitive()) {
    out += "(sensitive ";
    out += v.type().FriendlyName();
    out += ")";
    return;
  }
  if (!v.IsKnown()) {
    out += "(unknown ";
    out += v.type().FriendlyName();
    out += ")";
    return;
  }
  if (v.IsNull()) {
    out += "null";
    return;
  }
  // Nesting deeper than 64 levels is cut off as "..." to bound both output and recursion.
  if (depth > 64) {
    out += "...";
    return;
  }
  switch (v.type().kind()) {
    case TypeKind::Bool: out += v.AsBool() ? "true" : "false"; return;
    case TypeKind::Number: out += v.AsNumber().ToString(); return;
    case TypeKind::String: appendQuoted(out, v.AsString()); return;
    case TypeKind::List:
    case TypeKind::Set:
    case TypeKind::Tuple: {
      // Only the "set" prefix tells a set apart from a list or tuple in this text.
      if (v.type().IsSet()) out += "set";
      out.push_back('[');
      bool first = true;
      for (const auto& e : v.Elements()) {
        if (!first) out += ", ";
        first = false;
        appendDebug(out, e, depth + 1);
      }
      out.push_back(']');
      return;
    }
    case TypeKind::Map:
    case TypeKind::Object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [k, e] : v.Entries()) {
        if (!first) out += ", ";
        first = false;
        if (isIdentifier(k)) {
          out += k;
        } else {
          appendQuoted(out, k);
        }
        out += " = ";
        appendDebug(out, e, depth + 1);
      }
      out.push_back('}');
      return;
    }
    case TypeKind::Dynamic: out += "null"; return;
  }
}

}  // namespace

std::string Value::DebugString() const {
  std::string out;
  appendDebug(out, *this, 0);
  return out;
}

// ---- Internal helpers shared by the module's source files -------------------

const Value::Elems* internal::ValueAccess::ElemsOf(const Value& v) {
  if (v.state_ != State::Known) return nullptr;
  const auto k = v.type_.kind();
  // The static_cast depends on every known list, set and tuple carrying an Elems payload, as
  // MakeElems builds them.
  if (k != TypeKind::List && k != TypeKind::Set && k != TypeKind::Tuple) return nullptr;
  return static_cast<const Value::Elems*>(v.ptr_.get());
}

const Value::Entries_* internal::ValueAccess::EntriesOf(const Value& v) {
  if (v.state_ != State::Known) return nullptr;
  const auto k = v.type_.kind();
  if (k != TypeKind::Map && k != TypeKind::Object) return nullptr;
  return static_cast<const Value::Entries_*>(v.ptr_.get());
}

const DeepSummary* internal::ValueAccess::SummaryOf(const Value& v) {
  if (auto* e = ElemsOf(v)) return &e->summary;
  if (auto* e = EntriesOf(v)) return &e->summary;
  return nullptr;
}

namespace {

// A total order on values of one type, used for set order and identity:
// known before null before unknown; strings by bytes, numbers numerically,
// false before true; sequences and entry lists lexicographically. For set
// order -0 comes before 0 and is another element, as the reference keeps
// them apart; for identity they are equal.
//
// Values built apart from copies of themselves meet the same pair of shared
// payloads many times over: the order of each such pair is kept.
class PayloadOrder {
 public:
  // With signedZeros true, -0 and 0 stay distinct for set order; with false they are equal, as
  // identity needs.
  explicit PayloadOrder(bool signedZeros) : signedZeros_(signedZeros) {}

  int CompareForSet(const Value& a, const Value& b) {
    // Example: CompareForSet(null, known) returns 1; two nulls, or two unknowns, compare as 0.
    auto rank = [](const Value& v) { return !v.IsKnown() ? 2 : (v.IsNull() ? 1 : 0); };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra != 0) return 0;
    return ComparePayload(a, b);
  }

  int ComparePayload(const Value& a, const Value& b) {
    using VA = internal::ValueAccess;
    if (a.type().kind() != b.type().kind()) return a.type().kind() < b.type().kind() ? -1 : 1;
    // One shared payload is equal to itself, however many elements it expands to.
    const void* pa = VA::PayloadOf(a);
    const void* pb = VA::PayloadOf(b);
    // Both sides share one payload pointer, so they are equal without a walk.
    if (pa != nullptr && pa == pb) return 0;
    // Only collections whose payloads are both shared are memoised; scalars and unshared payloads
    // are compared directly.
    if (VA::SummaryOf(a) == nullptr || !VA::PayloadIsShared(a) || !VA::PayloadIsShared(b)) return compareFresh(a, b);
    const Key key{pa, pb};
    if (auto it = memo_.find(key); it != memo_.end()) return it->second;
    const int c = compareFresh(a, b);
    memo_.emplace(key, c);
    return c;
  }

 private:
  using Key = std::pair<const void*, const void*>;
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.first) * 31 + std::hash<const void*>()(k.second);
    }
  };

  int compareFresh(const Value& a, const Value& b) {
    switch (a.type().kind()) {
      case TypeKind::Bool: return a.AsBool() == b.AsBool() ? 0 : (a.AsBool() ? 1 : -1);
      case TypeKind::Number: {
        const Number x = a.AsNumber(), y = b.AsNumber();
        if (const int c = x.Compare(y); c != 0) return c;
        // Number::Compare reports -0 and 0 as equal; with signedZeros, x=-0 and y=0 give -1, so -0
        // sorts first.
        if (signedZeros_ && x.IsZero() && x.SignBit() != y.SignBit()) return x.SignBit() ? -1 : 1;
        return 0;
      }
      case TypeKind::String: {
        const int c = a.AsString().compare(b.AsString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
      case TypeKind::List:
      case TypeKind::Set:
      case TypeKind::Tuple: {
        auto x = a.Elements();
        auto y = b.Elements();
        for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
          if (int c = CompareForSet(x[i], y[i]); c != 0) return c;
          // Marks break ties between elements that are otherwise equal, ordered by their bits, so
          // elements that differ only in marks are not equal.
          if (x[i].marks() != y[i].marks()) return x[i].marks().bits() < y[i].marks().bits() ? -1 : 1;
        }
        // A proper prefix sorts first: [1] comes before [1, 2].
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
      }
      case TypeKind::Map:
      case TypeKind::Object: {
        auto x = a.Entries();
        auto y = b.Entries();
        for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
          if (int c = x[i].first.compare(y[i].first); c != 0) return c < 0 ? -1 : 1;
          if (int c = CompareForSet(x[i].second, y[i].second); c != 0) return c;
          if (x[i].second.marks() != y[i].second.marks())
            return x[i].second.marks().bits() < y[i].second.marks().bits() ? -1 : 1;
        }
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
      }
      case TypeKind::Dynamic: return 0;
    }
    return 0;
  }

  bool signedZeros_;
  std::unordered_map<Key, int, KeyHash> memo_;
};

}  // namespace

int internal::ValueAccess::CompareForSet(const Value& a, const Value& b) {
  // Each call makes a new PayloadOrder, so its memo lasts only for this one comparison.
  return PayloadOrder(true).CompareForSet(a, b);
}

int internal::ValueAccess::ComparePayload(const Value& a, const Value& b) {
  return PayloadOrder(false).ComparePayload(a, b);
}

void internal::ValueAccess::SortAndDedupSet(std::vector<Value>& elements) {
  // One order serves the whole sort, so its memo is shared by every comparison the sort makes.
  PayloadOrder order(true);
  std::stable_sort(elements.begin(), elements.end(),
                   [&order](const Value& a, const Value& b) { return order.CompareForSet(a, b) < 0; });
  // Equal known values collapse; every unknown stays a distinct element.
  size_t out = 0;
  for (size_t i = 0; i < elements.size(); ++i) {
    // Unknowns compare equal to one another, so the IsKnown tests are what keep each one as a
    // separate element; among equal known values the stable sort leaves the first one given.
    if (out > 0 && elements[i].IsKnown() && elements[out - 1].IsKnown() &&
        order.CompareForSet(elements[out - 1], elements[i]) == 0) {
      continue;
    }
    if (out != i) elements[out] = std::move(elements[i]);
    ++out;
  }
  elements.resize(out);
}

}  // namespace cw::hcl
