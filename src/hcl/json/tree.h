// The JSON-syntax tree: objects, arrays and scalars with their source ranges, owned by their parse.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hcl/diag/range.h"
#include "hcl/syntax/tree.h"

namespace cw::hcl::json {

enum class Kind : uint8_t {
  Object,
  Array,
  String,
  Number,
  Bool,
  Null,
  // The placeholder for a value that could not be parsed; its range is that
  // of the token where the value should have started.
  Invalid,
};

struct Tree;

// Base of every node. Nodes live in the arena of their Tree, are read-only
// after parsing and are referred to by pointer while the Tree is alive.
struct Node {
  Range range;
  Kind kind = Kind::Invalid;

  // What a diagnostic about the value as a whole points at: the opening
  // brace or bracket of an object or array, the whole token otherwise.
  Range StartRange() const;

  template <class T>
  const T* As() const {
    return kind == T::kKind ? static_cast<const T*>(this) : nullptr;
  }
};

// A string, also an object's property name. `value` is unescaped (views
// into the source when nothing needed unescaping, else into the arena).
struct StringNode : Node {
  static constexpr Kind kKind = Kind::String;
  std::string_view value;
  // The tree this string belongs to, for expressions that parse the string
  // as native syntax and must keep that parse alive with the tree.
  const Tree* tree = nullptr;
};

// A number, kept as its (valid) source text and converted when evaluated,
// so that parsing on every keystroke does not pay for big decimal numbers.
struct NumberNode : Node {
  static constexpr Kind kKind = Kind::Number;
  std::string_view text;
};

struct BoolNode : Node {
  static constexpr Kind kKind = Kind::Bool;
  bool value = false;
};

struct NullNode : Node {
  static constexpr Kind kKind = Kind::Null;
};

// One `"name": value` of an object. The name node's range is the quoted
// name's range.
struct ObjectAttr {
  const StringNode* name = nullptr;
  const Node* value = nullptr;

  std::string_view Name() const { return name->value; }
  const Range& NameRange() const { return name->range; }
};

// `{ ... }`. Properties in source order; a name may repeat (bodies report
// that, expressions too).
struct ObjectNode : Node {
  static constexpr Kind kKind = Kind::Object;
  std::span<const ObjectAttr> attrs;
  Range open_range;
  Range close_range;
};

// `[ ... ]`.
struct ArrayNode : Node {
  static constexpr Kind kKind = Kind::Array;
  std::span<const Node* const> values;
  Range open_range;
};

// Everything one parse made: the source copy the nodes view, the nodes, and
// the native-syntax parses that static analysis of its strings produced
// (kept so that the expressions they return stay valid as long as the tree).
struct Tree {
  std::string source;
  syntax::NodeArena arena;
  // The root value: an object or an array (a placeholder empty object when
  // the source's root was anything else). Never null.
  const Node* root = nullptr;

  // The string parsed as one native-syntax expression, its positions
  // starting at the string's opening quote. Parsed on first use and kept
  // with the tree; thread-safe.
  const syntax::ParsedExpr& NativeExpression(const StringNode& s) const;

 private:
  mutable std::mutex native_mu_;
  mutable std::unordered_map<const StringNode*, std::unique_ptr<const syntax::ParsedExpr>> native_;
};

}  // namespace cw::hcl::json
