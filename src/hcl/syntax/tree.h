// The native-syntax tree: bodies, attributes, blocks and expressions, owned by the parse that made them.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "hcl/diag/diagnostic.h"
#include "hcl/diag/range.h"
#include "hcl/syntax/traversal.h"
#include "hcl/value/value.h"

// The tree lives in its own namespace because the decoding layer has body,
// attribute and block types of its own (the schema view of a body).
namespace cw::hcl::syntax {

// Every node kind. KindName() spells them as the reference names its node
// types, which is also the "kind" the parse JSON prints.
enum class NodeKind : uint8_t {
  Body,
  Attributes,  // the group of all attributes of one body
  Blocks,      // the group of all blocks of one body
  Block,
  Attribute,
  // The scope a `for` expression opens around its key, value and condition
  // expressions (not an expression itself; see ChildScope).
  ChildScope,

  // Expressions.
  LiteralValueExpr,
  ScopeTraversalExpr,
  RelativeTraversalExpr,
  FunctionCallExpr,
  ConditionalExpr,
  IndexExpr,
  TupleConsExpr,
  ObjectConsExpr,
  ObjectConsKeyExpr,
  ForExpr,
  SplatExpr,
  AnonSymbolExpr,
  BinaryOpExpr,
  UnaryOpExpr,
  TemplateExpr,
  TemplateJoinExpr,
  TemplateWrapExpr,
  ParenthesesExpr,
};

// "Body", "Attributes", ..., "LiteralValueExpr", ... Never null.
const char* KindName(NodeKind kind);
// True for the expression kinds (LiteralValueExpr and after).
constexpr bool IsExpressionKind(NodeKind kind) { return kind >= NodeKind::LiteralValueExpr; }

// The operators of BinaryOpExpr and UnaryOpExpr.
enum class Operation : uint8_t {
  LogicalOr,
  LogicalAnd,
  LogicalNot,
  Equal,
  NotEqual,
  GreaterThan,
  GreaterThanOrEqual,
  LessThan,
  LessThanOrEqual,
  Add,
  Subtract,
  Multiply,
  Divide,
  Modulo,
  Negate,
};
// "LogicalOr", ..., "Negate". Never null.
const char* OperationName(Operation op);

// Base of every node. Nodes are created only by the parser, live in the
// arena of their parse (see File) and are read-only afterwards; refer to
// them by pointer and keep the File (or its arena) alive meanwhile. The
// same holds for the names (string_view) and child lists (span) a node
// holds: they are stored in that arena too, so that a parse on every
// keystroke allocates a few large blocks instead of a string or a vector
// per node.
struct Node {
  // The node's source range: for an expression its whole text, for a block
  // from its type to its closing brace, for an attribute from its name to
  // the end of its value, for a body from its opening brace to its closing
  // brace (the whole file for the top-level body).
  Range range;
  const NodeKind kind;
  // Length of the longest path from this node down to a leaf (1 for a
  // leaf). The parser keeps it bounded, so recursive walks stay shallow.
  uint32_t height = 1;

  const char* KindName() const { return syntax::KindName(kind); }
  bool IsExpression() const { return IsExpressionKind(kind); }

  // Down-casts: the node as T when its kind is T's kind, else nullptr.
  template <class T>
  const T* As() const {
    return kind == T::kKind ? static_cast<const T*>(this) : nullptr;
  }
  template <class T>
  bool Is() const {
    return kind == T::kKind;
  }

 protected:
  explicit Node(NodeKind k) : kind(k) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
};

// Base of the expression kinds.
struct Expr : Node {
 protected:
  using Node::Node;
};

struct Attribute;
struct Block;
struct Body;
struct ForExpr;
struct AnonSymbolExpr;
struct ObjectConsKeyExpr;

// ---- Structure --------------------------------------------------------------

// All attributes of one body. `range` is the range of the first attribute,
// or, when there is none, an empty range with file name "<unknown>" and
// zero positions (as the reference reports a grouping with no members).
struct Attributes : Node {
  static constexpr NodeKind kKind = NodeKind::Attributes;
  // In source order. A name defined twice keeps its first definition; the
  // second only gives an "Attribute redefined" diagnostic.
  std::span<Attribute* const> items;

  Attributes() : Node(kKind) {}
  // The attribute named `name`, or nullptr.
  const Attribute* Find(std::string_view name) const;
};

// All blocks of one body, in source order. `range` is that of the first
// block, or the "<unknown>" empty range when there is none.
struct Blocks : Node {
  static constexpr NodeKind kKind = NodeKind::Blocks;
  std::span<Block* const> items;

  Blocks() : Node(kKind) {}
};

// A body: the content of the file or of a block. Walk order: the attribute
// group, then the block group.
struct Body : Node {
  static constexpr NodeKind kKind = NodeKind::Body;
  Attributes* attributes = nullptr;  // never null
  Blocks* blocks = nullptr;          // never null
  // Zero-width range just after the body's last token (its closing brace,
  // or the end of the file).
  Range end_range;

  Body() : Node(kKind) {}
};

// `name = expr`. Walk order: the expression.
struct Attribute : Node {
  static constexpr NodeKind kKind = NodeKind::Attribute;
  std::string_view name;
  Expr* expr = nullptr;  // never null (a placeholder literal after errors)
  Range name_range;
  Range equals_range;

  Attribute() : Node(kKind) {}
};

// `type "label" label { body }`. Walk order: the body.
struct Block : Node {
  static constexpr NodeKind kKind = NodeKind::Block;
  std::string_view type;
  std::span<const std::string_view> labels;  // quoted labels are unescaped
  Body* body = nullptr;             // never null
  Range type_range;
  std::span<const Range> label_ranges;  // one per label, quotes included
  // After a malformed header (no opening brace) both brace ranges are the
  // type's range, as the reference sets them.
  Range open_brace_range;
  Range close_brace_range;

  Block() : Node(kKind) {}
  // From the type to the last label (or the type alone when unlabelled).
  Range DefRange() const;
};

// The local scope of a `for` expression around one of its key, value or
// condition expressions: the walk passes through it, so that a walker can
// tell the iteration variables (LocalNames) apart from outer variables.
// Its range is the wrapped expression's.
struct ChildScope : Node {
  static constexpr NodeKind kKind = NodeKind::ChildScope;
  const ForExpr* owner = nullptr;
  Expr* expr = nullptr;

  ChildScope() : Node(kKind) {}
  // The names this scope defines: the for expression's key and value
  // variables (the key only when present).
  std::vector<std::string_view> LocalNames() const;
};

// ---- Expressions ------------------------------------------------------------

// A constant: number, string (template literal parts), bool, null; an
// unknown value as the placeholder of an expression that failed to parse.
struct LiteralValueExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::LiteralValueExpr;
  Value value;

  LiteralValueExpr() : Expr(kKind) {}
};

// A variable reference: a Root step followed by Attr and Index steps
// (`var.list[0].name`, legacy `x.0` included).
struct ScopeTraversalExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::ScopeTraversalExpr;
  Traversal traversal;

  ScopeTraversalExpr() : Expr(kKind) {}
};

// Attr and Index steps applied to the value of another expression
// (`f(x).a[0]`). Walk order: the source.
struct RelativeTraversalExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::RelativeTraversalExpr;
  Expr* source = nullptr;
  Traversal traversal;

  RelativeTraversalExpr() : Expr(kKind) {}
};

// `name(args...)`; `expand_final` when the last argument is followed by
// `...`. Walk order: the arguments.
struct FunctionCallExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::FunctionCallExpr;
  std::string_view name;
  std::span<Expr* const> args;
  bool expand_final = false;
  Range name_range;
  Range open_paren_range;
  Range close_paren_range;

  FunctionCallExpr() : Expr(kKind) {}
};

// `cond ? a : b`, and also the result of a template `%{if}` directive.
// Walk order: condition, true result, false result.
struct ConditionalExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::ConditionalExpr;
  Expr* condition = nullptr;
  Expr* true_result = nullptr;
  Expr* false_result = nullptr;

  ConditionalExpr() : Expr(kKind) {}
};

// `collection[key]` where the key is not a constant (a constant key becomes
// an Index step of a traversal instead). Walk order: collection, key.
struct IndexExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::IndexExpr;
  Expr* collection = nullptr;
  Expr* key = nullptr;
  Range open_range;     // the `[`
  Range bracket_range;  // from `[` to `]`

  IndexExpr() : Expr(kKind) {}
};

// `[a, b, c]`. Walk order: the elements.
struct TupleConsExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::TupleConsExpr;
  std::span<Expr* const> exprs;
  Range open_range;

  TupleConsExpr() : Expr(kKind) {}
};

// One `key = value` (or `key: value`) of an object constructor.
struct ObjectConsItem {
  ObjectConsKeyExpr* key = nullptr;
  Expr* value = nullptr;
};

// `{ k = v, ... }`. Walk order: key 1, value 1, key 2, value 2, ...
struct ObjectConsExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::ObjectConsExpr;
  std::span<const ObjectConsItem> items;
  Range open_range;

  ObjectConsExpr() : Expr(kKind) {}
};

// The key of an object constructor item. A bare name (`name = ...`) is a
// literal key, not a variable reference, unless the key was written in
// parentheses (`(name) = ...`, force_non_literal). Walk order: nothing when
// the key is a literal name, else the wrapped expression. Range: the
// wrapped expression's.
struct ObjectConsKeyExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::ObjectConsKeyExpr;
  Expr* wrapped = nullptr;
  bool force_non_literal = false;

  ObjectConsKeyExpr() : Expr(kKind) {}
  // The bare name used as a literal key, or "" when the key is an
  // expression to evaluate.
  std::string_view LiteralName() const;
};

// `[for k, v in coll : value if cond]` (tuple) or
// `{for k, v in coll : key => value... if cond}` (object; `group` with `...`).
// Also the loop of a template `%{for}` directive (inside a TemplateJoinExpr).
// Walk order: collection, then key, value and condition expressions, each
// inside its ChildScope.
struct ForExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::ForExpr;
  std::string_view key_var;  // "" when only a value variable is declared
  std::string_view value_var;
  Expr* collection = nullptr;
  Expr* key_expr = nullptr;   // object form only; may be null
  Expr* value_expr = nullptr;
  Expr* cond_expr = nullptr;  // null without `if`
  bool group = false;
  Range open_range;   // `[` or `{` (for a directive: the `%{for ...}` sequence)
  Range close_range;  // `]` or `}` (for a directive: the `%{endfor}` sequence)
  // The scopes the walk passes through; null exactly when the
  // corresponding expression is null.
  ChildScope* key_scope = nullptr;
  ChildScope* value_scope = nullptr;
  ChildScope* cond_scope = nullptr;

  ForExpr() : Expr(kKind) {}
};

// `source[*].each...` or the attribute-only `source.*.attr...`. `each` is
// evaluated once per element of source with `item` standing for the element;
// it is `item` itself or an expression containing it. Walk order: source, each.
struct SplatExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::SplatExpr;
  Expr* source = nullptr;
  Expr* each = nullptr;
  AnonSymbolExpr* item = nullptr;
  Range marker_range;  // `[*]` or `.*`

  SplatExpr() : Expr(kKind) {}
};

// The placeholder for the current element inside a SplatExpr's `each`.
struct AnonSymbolExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::AnonSymbolExpr;

  AnonSymbolExpr() : Expr(kKind) {}
};

// `lhs op rhs`. Walk order: lhs, rhs.
struct BinaryOpExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::BinaryOpExpr;
  Expr* lhs = nullptr;
  Operation op = Operation::Add;
  Expr* rhs = nullptr;

  BinaryOpExpr() : Expr(kKind) {}
};

// `-x` (Negate) or `!x` (LogicalNot). Walk order: the operand.
struct UnaryOpExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::UnaryOpExpr;
  Operation op = Operation::Negate;
  Expr* operand = nullptr;
  Range symbol_range;

  UnaryOpExpr() : Expr(kKind) {}
};

// A quoted string, heredoc or bare template: string literal parts and
// interpolated expressions, concatenated. Walk order: the parts.
struct TemplateExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::TemplateExpr;
  std::span<Expr* const> parts;

  TemplateExpr() : Expr(kKind) {}
  // True when the template is one literal part (no interpolation).
  bool IsStringLiteral() const;
};

// A `%{for}` directive: the loop's results joined into one string.
// Walk order: the ForExpr. Range: the ForExpr's.
struct TemplateJoinExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::TemplateJoinExpr;
  ForExpr* tuple = nullptr;

  TemplateJoinExpr() : Expr(kKind) {}
};

// A template that is a single interpolation, `"${x}"`: its value is x's
// value unconverted. Walk order: the wrapped expression.
struct TemplateWrapExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::TemplateWrapExpr;
  Expr* wrapped = nullptr;

  TemplateWrapExpr() : Expr(kKind) {}
};

// `( expr )`. Walk order: the inner expression.
struct ParenthesesExpr : Expr {
  static constexpr NodeKind kKind = NodeKind::ParenthesesExpr;
  Expr* expr = nullptr;

  ParenthesesExpr() : Expr(kKind) {}
};

// The range diagnostics point at when they are about an expression as a
// whole but should not underline all of it: the open bracket of
// constructors and `for`, the name and `(` of a call, the operator of a
// unary operation, the start of the first operand of binary and
// conditional operations, the `[` of an index, the start of what
// parentheses enclose; the whole range otherwise.
Range StartRange(const Expr& expr);

// ---- Ownership --------------------------------------------------------------

// Owns the nodes of one parse: they are carved out of large blocks and
// destroyed together with the arena.
class NodeArena {
 public:
  NodeArena() = default;
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;
  ~NodeArena();

  // A new T constructed in the arena; valid as long as the arena is.
  template <class T>
  T* New() {
    void* p = Allocate(sizeof(T), alignof(T));
    T* t = new (p) T();
    if constexpr (!std::is_trivially_destructible_v<T>) {
      dtors_.push_back({t, [](void* o) { static_cast<T*>(o)->~T(); }});
    }
    return t;
  }

  // A copy of `items` in the arena, for a node's list of children.
  template <class T>
  std::span<const T> CopyList(const std::vector<T>& items) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    if (items.empty()) return {};
    void* p = Allocate(sizeof(T) * items.size(), alignof(T));
    std::memcpy(p, items.data(), sizeof(T) * items.size());
    return {static_cast<const T*>(p), items.size()};
  }

  // A copy of `text` in the arena, for a node's names.
  std::string_view CopyString(std::string_view text) {
    if (text.empty()) return {};
    char* p = static_cast<char*>(Allocate(text.size(), 1));
    std::memcpy(p, text.data(), text.size());
    return {p, text.size()};
  }

  // Prepares for about `nodes` nodes (a hint; any number may follow).
  void Reserve(size_t nodes);

  // Bytes held in the arena's blocks (not counting heap memory that node
  // members such as vectors and strings own).
  size_t BytesReserved() const { return reserved_; }

 private:
  struct Dtor {
    void* object;
    void (*destroy)(void*);
  };
  void* Allocate(size_t size, size_t align);

  static constexpr size_t kMinBlock = 4096;
  static constexpr size_t kMaxBlock = size_t{1} << 18;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t firstBlock_ = kMinBlock;
  char* cur_ = nullptr;
  size_t left_ = 0;
  size_t reserved_ = 0;
  std::vector<Dtor> dtors_;
};

// A parsed configuration file. Copies share the tree.
struct File {
  // The top-level body; never null, even when the source had errors (the
  // parser always returns its partial result).
  const Body* body = nullptr;
  // The source text as given to the parser.
  std::string bytes;
  // Lexer diagnostics first, then the parser's, in the reference's order.
  Diagnostics diags;
  // Owns every node reachable from body.
  std::shared_ptr<const NodeArena> arena;
};

// A parsed standalone expression or template.
struct ParsedExpr {
  // Never null: a placeholder literal when nothing could be parsed.
  const Expr* expr = nullptr;
  Diagnostics diags;
  // Owns every node reachable from expr.
  std::shared_ptr<const NodeArena> arena;
};

}  // namespace cw::hcl::syntax
