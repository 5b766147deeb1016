// Types: shared descriptions of compound types, equality, hashing and friendly names.
#include "hcl/value/type.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace cw::hcl {

// One description is shared by every copy of a compound type. Each field is filled only for the
// kinds its comment names. The flags, nesting and hash are worked out once at construction, so the
// queries below read them in constant time instead of walking the type.
struct Type::Impl {
  Type element;                           // list, set, map
  std::vector<ObjectAttribute> attributes;  // object, sorted by name
  std::vector<Type> elements;             // tuple
  bool has_optional = false;
  bool has_optional_deep = false;  // an optional-attribute marker at any depth
  bool has_dynamic = false;
  // Starts at 1 and is raised to one more than the deepest member, so an empty tuple or object
  // still has depth 1.
  uint32_t nesting = 1;
  // Worked out from structure alone, never from addresses, so equal types built apart get the same
  // hash; Equal relies on this to reject early.
  size_t hash = 0;
};

namespace {

// Order matters: the pair (a, b) and the pair (b, a) hash differently, which keeps the two sides
// of a comparison apart.
struct PairHash {
  size_t operator()(const std::pair<const void*, const void*>& p) const {
    return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
  }
};

// Order-sensitive combine: mix(mix(k, x), y) generally differs from mix(mix(k, y), x), so
// attribute order and tuple positions affect the hash.
size_t mix(size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

// A static instance, so ElementType can return a const reference for non-collections without
// pointing at a temporary.
const Type& dynamicType() {
  static const Type t;
  return t;
}

}  // namespace

// Walks over two types, or one type rebuilt, that remember what they found
// per shared description: types built from copies of themselves name one
// description many times over.
class TypeWalks {
 public:
  // Checks the kind, then shared identity, then the stored hash, and only then walks the members.
  // `seen` holds description pairs already proved equal, so a part named many times is compared
  // once; in a tuple (X, X), the second X pair is found in `seen`.
  static bool Equal(const Type& a, const Type& b, std::unordered_set<std::pair<const void*, const void*>, PairHash>& seen) {
    if (a.kind_ != b.kind_) return false;
    if (a.impl_ == b.impl_) return true;
    if (!a.impl_ || !b.impl_) {
      // Compound types always have an impl; primitives never do.
      return !a.impl_ && !b.impl_;
    }
    // Equal structures always carry equal hashes, so a mismatch settles inequality without
    // recursing.
    if (a.impl_->hash != b.impl_->hash) return false;
    const std::pair<const void*, const void*> key{a.impl_.get(), b.impl_.get()};
    if (seen.count(key)) return true;
    bool equal = true;
    switch (a.kind_) {
      case TypeKind::List:
      case TypeKind::Set:
      case TypeKind::Map: equal = Equal(a.impl_->element, b.impl_->element, seen); break;
      case TypeKind::Tuple: {
        const auto& x = a.impl_->elements;
        const auto& y = b.impl_->elements;
        equal = x.size() == y.size();
        for (size_t i = 0; equal && i < x.size(); ++i) equal = Equal(x[i], y[i], seen);
        break;
      }
      case TypeKind::Object: {
        const auto& x = a.impl_->attributes;
        const auto& y = b.impl_->attributes;
        equal = x.size() == y.size();
        for (size_t i = 0; equal && i < x.size(); ++i) {
          // Comparing by position is valid because both attribute lists are sorted by name and
          // hold no repeated names.
          equal = x[i].name == y[i].name && x[i].optional == y[i].optional && Equal(x[i].type, y[i].type, seen);
        }
        break;
      }
      default: break;
    }
    // A difference ends the whole comparison, so only equal pairs are kept.
    if (equal) seen.insert(key);
    return equal;
  }

  // Returns `t` itself when no marker lies anywhere below, so untouched branches keep their shared
  // description. `done` maps each rebuilt description to its result, so a part shared many times
  // is rebuilt once, and the copies share that one result.
  static Type WithoutOptional(const Type& t, std::unordered_map<const void*, Type>& done) {
    if (!t.impl_ || !t.impl_->has_optional_deep) return t;
    if (auto it = done.find(t.impl_.get()); it != done.end()) return it->second;
    Type out;
    switch (t.kind_) {
      case TypeKind::List: out = Type::List(WithoutOptional(t.ElementType(), done)); break;
      case TypeKind::Set: out = Type::Set(WithoutOptional(t.ElementType(), done)); break;
      case TypeKind::Map: out = Type::Map(WithoutOptional(t.ElementType(), done)); break;
      case TypeKind::Tuple: {
        std::vector<Type> elems;
        for (const auto& e : t.TupleElements()) elems.push_back(WithoutOptional(e, done));
        out = Type::Tuple(std::move(elems));
        break;
      }
      case TypeKind::Object: {
        std::vector<std::pair<std::string, Type>> attrs;
        for (const auto& a : t.Attributes()) attrs.emplace_back(a.name, WithoutOptional(a.type, done));
        // Type::Object marks nothing optional. The names are already sorted and unique, so its
        // sort is skipped.
        out = Type::Object(std::move(attrs));
        break;
      }
      default: out = t;
    }
    done.emplace(t.impl_.get(), out);
    return out;
  }
};

// Each derived field comes from the element alone. For List(List(String)), the inner nesting is
// 0+1 = 1 and the outer is 2.
Type Type::List(Type element) {
  auto impl = std::make_shared<Impl>();
  impl->has_dynamic = element.HasDynamicTypes();
  // A primitive or dynamic element has no impl, so it contributes no marker.
  impl->has_optional_deep = element.impl_ && element.impl_->has_optional_deep;
  impl->nesting = element.NestingDepth() + 1;
  // The kind is mixed in, so a list and a set of the same element hash differently.
  impl->hash = mix(static_cast<size_t>(TypeKind::List), element.Hash());
  impl->element = std::move(element);
  return Type(TypeKind::List, std::move(impl));
}

Type Type::Set(Type element) {
  auto impl = std::make_shared<Impl>();
  impl->has_dynamic = element.HasDynamicTypes();
  impl->has_optional_deep = element.impl_ && element.impl_->has_optional_deep;
  impl->nesting = element.NestingDepth() + 1;
  impl->hash = mix(static_cast<size_t>(TypeKind::Set), element.Hash());
  impl->element = std::move(element);
  return Type(TypeKind::Set, std::move(impl));
}

Type Type::Map(Type element) {
  auto impl = std::make_shared<Impl>();
  impl->has_dynamic = element.HasDynamicTypes();
  impl->has_optional_deep = element.impl_ && element.impl_->has_optional_deep;
  impl->nesting = element.NestingDepth() + 1;
  impl->hash = mix(static_cast<size_t>(TypeKind::Map), element.Hash());
  impl->element = std::move(element);
  return Type(TypeKind::Map, std::move(impl));
}

Type Type::Object(std::vector<std::pair<std::string, Type>> attributes) {
  return ObjectWithOptional(std::move(attributes), {});
}

Type Type::ObjectWithOptional(std::vector<std::pair<std::string, Type>> attributes,
                              const std::vector<std::string>& optional) {
  auto impl = std::make_shared<Impl>();
  // Stable sort keeps the later of two equal names last, which then wins.
  // Object values hand over names already sorted and unique: skip the sort.
  auto byName = [](const auto& a, const auto& b) { return a.first < b.first; };
  // Finds the first neighbouring pair that is not strictly increasing, meaning it is out of order
  // or repeated. If there is none, the input is already sorted and unique.
  if (std::adjacent_find(attributes.begin(), attributes.end(),
                         [](const auto& a, const auto& b) { return !(a.first < b.first); }) != attributes.end()) {
    // A stable sort keeps repeated names in input order, which the merge below depends on.
    std::stable_sort(attributes.begin(), attributes.end(), byName);
  }
  impl->attributes.reserve(attributes.size());
  // Repeated names sit side by side after the sort, and the later type overwrites the earlier one.
  // For example, [b:Number, a:String, b:Bool] sorts to [a:String, b:Number, b:Bool] and merges to
  // [a:String, b:Bool].
  for (auto& [name, type] : attributes) {
    if (!impl->attributes.empty() && impl->attributes.back().name == name) {
      impl->attributes.back().type = std::move(type);
      continue;
    }
    impl->attributes.push_back(ObjectAttribute{std::move(name), std::move(type), false});
  }
  size_t h = static_cast<size_t>(TypeKind::Object);
  for (auto& a : impl->attributes) {
    // A linear search for each attribute. Names in `optional` that match no attribute are simply
    // never found.
    a.optional = std::find(optional.begin(), optional.end(), a.name) != optional.end();
    impl->has_optional = impl->has_optional || a.optional;
    impl->has_optional_deep = impl->has_optional_deep || a.optional || (a.type.impl_ && a.type.impl_->has_optional_deep);
    impl->has_dynamic = impl->has_dynamic || a.type.HasDynamicTypes();
    // For {a: list of string}, the list has depth 1, so the object has max(1, 2) = 2.
    impl->nesting = std::max(impl->nesting, a.type.NestingDepth() + 1);
    h = mix(h, std::hash<std::string>()(a.name));
    h = mix(h, a.type.Hash());
    // The optional flag enters the hash, which matches Equal treating markers as part of the type.
    h = mix(h, a.optional ? 1 : 0);
  }
  impl->hash = h;
  return Type(TypeKind::Object, std::move(impl));
}

// An empty tuple keeps nesting 1 and a hash made from its kind alone.
Type Type::Tuple(std::vector<Type> elements) {
  auto impl = std::make_shared<Impl>();
  size_t h = static_cast<size_t>(TypeKind::Tuple);
  for (const auto& e : elements) {
    impl->has_dynamic = impl->has_dynamic || e.HasDynamicTypes();
    impl->has_optional_deep = impl->has_optional_deep || (e.impl_ && e.impl_->has_optional_deep);
    impl->nesting = std::max(impl->nesting, e.NestingDepth() + 1);
    h = mix(h, e.Hash());
  }
  impl->hash = h;
  // The move comes after the loop because the loop still reads the elements.
  impl->elements = std::move(elements);
  return Type(TypeKind::Tuple, std::move(impl));
}

Type Type::EmptyObject() {
  // Built once and returned as a copy, so every empty object shares one description and compares
  // equal at the pointer check.
  static const Type t = Object({});
  return t;
}

Type Type::EmptyTuple() {
  static const Type t = Tuple({});
  return t;
}

// Non-collections get the shared dynamic instance rather than their own element.
const Type& Type::ElementType() const {
  if (IsCollection() && impl_) return impl_->element;
  return dynamicType();
}

std::span<const ObjectAttribute> Type::Attributes() const {
  if (kind_ != TypeKind::Object || !impl_) return {};
  return impl_->attributes;
}

const Type* Type::AttributeType(std::string_view name) const {
  auto attrs = Attributes();
  // A binary search over the sorted names. The comparator takes a string_view, so no string is
  // built for the lookup.
  auto it = std::lower_bound(attrs.begin(), attrs.end(), name,
                             [](const ObjectAttribute& a, std::string_view n) { return a.name < n; });
  if (it == attrs.end() || it->name != name) return nullptr;
  return &it->type;
}

bool Type::IsOptionalAttribute(std::string_view name) const {
  auto attrs = Attributes();
  auto it = std::lower_bound(attrs.begin(), attrs.end(), name,
                             [](const ObjectAttribute& a, std::string_view n) { return a.name < n; });
  // False when the type is not an object, when the name is absent, or when the attribute is
  // required.
  return it != attrs.end() && it->name == name && it->optional;
}

bool Type::HasOptionalAttributes() const { return kind_ == TypeKind::Object && impl_ && impl_->has_optional; }

std::span<const Type> Type::TupleElements() const {
  if (kind_ != TypeKind::Tuple || !impl_) return {};
  return impl_->elements;
}

bool Type::HasDynamicTypes() const {
  // Dynamic has no impl, so it has to be recognised by its kind.
  if (kind_ == TypeKind::Dynamic) return true;
  return impl_ && impl_->has_dynamic;
}

uint32_t Type::NestingDepth() const { return impl_ ? impl_->nesting : 0; }

Type Type::WithoutOptionalAttributesDeep() const {
  // The memo lives only for this call, so sharing is kept within one result and not across calls.
  std::unordered_map<const void*, Type> done;
  return TypeWalks::WithoutOptional(*this, done);
}

// Declared ahead because friendlyName and elementName call each other.
static std::string friendlyName(const Type& t, bool constraint);

// A collection constraint of dynamic elements still requires all elements to share one type.
static std::string elementName(const Type& e, bool constraint) {
  // Read as a constraint, a list of dynamic is "list of any single type"; read as a value's type,
  // it is "list of dynamic".
  if (constraint && e.IsDynamic()) return "any single type";
  return friendlyName(e, constraint);
}

static std::string friendlyName(const Type& t, bool constraint) {
  switch (t.kind()) {
    case TypeKind::Dynamic: return constraint ? "any type" : "dynamic";
    case TypeKind::Bool: return "bool";
    case TypeKind::Number: return "number";
    case TypeKind::String: return "string";
    case TypeKind::List: return "list of " + elementName(t.ElementType(), constraint);
    case TypeKind::Set: return "set of " + elementName(t.ElementType(), constraint);
    case TypeKind::Map: return "map of " + elementName(t.ElementType(), constraint);
    // Objects and tuples are named without their members, so long structural types stay short in
    // messages.
    case TypeKind::Object: return "object";
    case TypeKind::Tuple: return "tuple";
  }
  return "dynamic";
}

std::string Type::FriendlyName() const { return friendlyName(*this, false); }
std::string Type::FriendlyNameForConstraint() const { return friendlyName(*this, true); }

bool Type::Equals(const Type& other) const {
  if (kind_ != other.kind_) return false;
  // Fast paths come before the walk, so the set is only allocated when two distinct descriptions
  // must be compared.
  if (impl_ == other.impl_) return true;
  std::unordered_set<std::pair<const void*, const void*>, PairHash> seen;
  return TypeWalks::Equal(*this, other, seen);
}

size_t Type::Hash() const {
  // Primitives and dynamic have no description, so their hash depends on the kind alone and every
  // type of one kind shares it.
  if (!impl_) return static_cast<size_t>(kind_) * 0x9e3779b97f4a7c15ULL;
  return impl_->hash;
}

}  // namespace cw::hcl
