// Recently built types of constructed values, kept per thread and found again by shape.
//
// Values built by constructors repeat their types: a 'for' expression builds
// one object or tuple type per element, and a document evaluated again on the
// next keystroke builds the same ones again. Finding a recent type of the
// same shape costs a hash and a comparison instead of a new shared
// description with copied names, and equal types built this way share one
// description, so later equality checks end at the pointer comparison.
#include "hcl/value/type_cache.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace cw::hcl::internal {

namespace {

// Types with more members than this are built anew each time: they are rare,
// and keeping them would hold on to large descriptions.
constexpr size_t kMaxMembers = 32;
constexpr size_t kSlots = 512;  // a power of two

size_t mix(size_t h, size_t v) { return (h ^ v) * 0x100000001b3ULL; }

// A member type is told apart by its kind and, for compound types, by its
// shared description: the cache compares members by identity, so only types
// built from the same member descriptions are found again.
size_t memberHash(size_t h, const Type& t) {
  h = mix(h, static_cast<size_t>(t.kind()));
  return mix(h, reinterpret_cast<uintptr_t>(t.Identity()) >> 4);
}

bool sameMember(const Type& a, const Type& b) { return a.kind() == b.kind() && a.Identity() == b.Identity(); }

size_t nameHash(size_t h, std::string_view name) {
  // Eight bytes at a time; names are mostly shorter than that.
  const char* p = name.data();
  size_t n = name.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = mix(h, static_cast<size_t>(word));
  }
  uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  return mix(mix(h, static_cast<size_t>(tail)), name.size());
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

class TypeCache {
 public:
  Type Object(const std::vector<ValueEntry>& attributes) {
    if (attributes.size() > kMaxMembers) return build(attributes);
    size_t h = 0xcbf29ce484222325ULL ^ static_cast<size_t>(TypeKind::Object);
    for (const auto& [name, value] : attributes) h = memberHash(nameHash(h, name), value.type());
    Type& slot = slots_[h & (kSlots - 1)];
    if (slot.IsObject() && matches(slot, attributes)) return slot;
    slot = build(attributes);
    return slot;
  }

  Type Tuple(const std::vector<Value>& elements) {
    if (elements.size() > kMaxMembers) return build(elements);
    size_t h = 0xcbf29ce484222325ULL ^ static_cast<size_t>(TypeKind::Tuple);
    for (const Value& e : elements) h = memberHash(h, e.type());
    Type& slot = slots_[h & (kSlots - 1)];
    if (slot.IsTuple() && matches(slot, elements)) return slot;
    slot = build(elements);
    return slot;
  }

  Type Collection(TypeKind kind, const Type& element) {
    size_t h = memberHash(0xcbf29ce484222325ULL ^ static_cast<size_t>(kind), element);
    Type& slot = slots_[h & (kSlots - 1)];
    if (slot.kind() == kind && sameMember(slot.ElementType(), element)) return slot;
    switch (kind) {
      case TypeKind::List: slot = Type::List(element); break;
      case TypeKind::Set: slot = Type::Set(element); break;
      default: slot = Type::Map(element); break;
    }
    return slot;
  }

 private:
  static Type build(const std::vector<ValueEntry>& attributes) {
    std::vector<std::pair<std::string, Type>> types;
    types.reserve(attributes.size());
    for (const auto& [name, value] : attributes) types.emplace_back(name, value.type());
    return Type::Object(std::move(types));
  }

  static Type build(const std::vector<Value>& elements) {
    std::vector<Type> types;
    types.reserve(elements.size());
    for (const Value& e : elements) types.push_back(e.type());
    return Type::Tuple(std::move(types));
  }

  static bool matches(const Type& t, const std::vector<ValueEntry>& attributes) {
    auto have = t.Attributes();
    if (have.size() != attributes.size()) return false;
    for (size_t i = 0; i < have.size(); ++i) {
      if (have[i].optional || !sameName(have[i].name, attributes[i].first) ||
          !sameMember(have[i].type, attributes[i].second.type())) {
        return false;
      }
    }
    return true;
  }

  static bool matches(const Type& t, const std::vector<Value>& elements) {
    auto have = t.TupleElements();
    if (have.size() != elements.size()) return false;
    for (size_t i = 0; i < have.size(); ++i) {
      if (!sameMember(have[i], elements[i].type())) return false;
    }
    return true;
  }

  std::array<Type, kSlots> slots_;
};

TypeCache& cache() {
  thread_local TypeCache c;
  return c;
}

}  // namespace

Type ObjectTypeOf(const std::vector<ValueEntry>& attributes) { return cache().Object(attributes); }
Type TupleTypeOf(const std::vector<Value>& elements) { return cache().Tuple(elements); }
Type CollectionTypeOf(TypeKind kind, const Type& element) { return cache().Collection(kind, element); }

}  // namespace cw::hcl::internal
