// Types of the HCL value system: primitives, collections, structural types and the dynamic placeholder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cw::hcl {

enum class TypeKind : uint8_t {
  Dynamic,  // "any type": a placeholder in constraints, or the type of a wholly unknown value
  Bool,
  Number,
  String,
  List,
  Set,
  Map,
  Object,
  Tuple,
};

class Type;
struct ObjectAttribute;

// A type. Immutable and cheap to copy: primitive types and dynamic carry no
// allocation; compound types share their description. The default value is
// the dynamic type.
class Type {
 public:
  Type() = default;

  static Type Dynamic() { return Type(); }
  static Type Bool() { return Type(TypeKind::Bool); }
  static Type Number() { return Type(TypeKind::Number); }
  static Type String() { return Type(TypeKind::String); }

  static Type List(Type element);
  static Type Set(Type element);
  static Type Map(Type element);
  // Attributes in any order; they are kept sorted by name (byte order). A
  // repeated name keeps its last type.
  static Type Object(std::vector<std::pair<std::string, Type>> attributes);
  // An object type constraint some of whose attributes are optional: a
  // conversion to it fills a missing optional attribute with a null.
  // Names in `optional` that are not attributes are ignored.
  static Type ObjectWithOptional(std::vector<std::pair<std::string, Type>> attributes,
                                 const std::vector<std::string>& optional);
  static Type Tuple(std::vector<Type> elements);
  static Type EmptyObject();
  static Type EmptyTuple();

  TypeKind kind() const { return kind_; }
  bool IsDynamic() const { return kind_ == TypeKind::Dynamic; }
  bool IsBool() const { return kind_ == TypeKind::Bool; }
  bool IsNumber() const { return kind_ == TypeKind::Number; }
  bool IsString() const { return kind_ == TypeKind::String; }
  bool IsPrimitive() const {
    return kind_ == TypeKind::Bool || kind_ == TypeKind::Number || kind_ == TypeKind::String;
  }
  bool IsList() const { return kind_ == TypeKind::List; }
  bool IsSet() const { return kind_ == TypeKind::Set; }
  bool IsMap() const { return kind_ == TypeKind::Map; }
  bool IsObject() const { return kind_ == TypeKind::Object; }
  bool IsTuple() const { return kind_ == TypeKind::Tuple; }
  // List, set or map: one element type for every element.
  bool IsCollection() const {
    return kind_ == TypeKind::List || kind_ == TypeKind::Set || kind_ == TypeKind::Map;
  }
  // List, set, tuple: values with elements reachable by position.
  bool IsSequence() const {
    return kind_ == TypeKind::List || kind_ == TypeKind::Set || kind_ == TypeKind::Tuple;
  }

  // The element type of a list, set or map; Dynamic for every other type.
  const Type& ElementType() const;
  // Object attributes sorted by name; empty for other types.
  std::span<const ObjectAttribute> Attributes() const;
  // The type of attribute `name`, or nullptr when absent or not an object.
  const Type* AttributeType(std::string_view name) const;
  bool HasAttribute(std::string_view name) const { return AttributeType(name) != nullptr; }
  bool IsOptionalAttribute(std::string_view name) const;
  bool HasOptionalAttributes() const;
  // Tuple element types; empty for other types.
  std::span<const Type> TupleElements() const;

  // True when Dynamic appears anywhere in the type.
  bool HasDynamicTypes() const;
  // Levels of compound types nested in this one: 0 for primitives and
  // dynamic, 1 for a list of strings.
  uint32_t NestingDepth() const;
  // The same type with every optional-attribute marker removed (at any depth).
  Type WithoutOptionalAttributesDeep() const;

  // The name used in messages: "string", "number", "bool", "dynamic",
  // "list of string", "map of number", "set of bool", "object", "tuple".
  std::string FriendlyName() const;
  // As FriendlyName, but Dynamic reads "any type" (a constraint, not a value's type),
  // and "list of any type" etc. accordingly.
  std::string FriendlyNameForConstraint() const;

  // Structural equality (optional-attribute markers included).
  bool Equals(const Type& other) const;
  friend bool operator==(const Type& a, const Type& b) { return a.Equals(b); }
  size_t Hash() const;
  // An address shared by copies of this compound type, for memos keyed by
  // type parts; nullptr for primitives and dynamic. Equal types built apart
  // have different identities.
  const void* Identity() const { return impl_.get(); }

  struct Impl;  // shared description of a compound type (private to the implementation)

 private:
  friend class TypeWalks;  // type.cpp: walks that remember shared descriptions
  explicit Type(TypeKind kind) : kind_(kind) {}
  Type(TypeKind kind, std::shared_ptr<const Impl> impl) : kind_(kind), impl_(std::move(impl)) {}

  TypeKind kind_ = TypeKind::Dynamic;
  std::shared_ptr<const Impl> impl_;
};

struct ObjectAttribute {
  std::string name;
  Type type;
  bool optional = false;
};

}  // namespace cw::hcl
