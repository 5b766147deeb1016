// Questions answered from an expression's syntax alone: its variables, traversals, keywords, list and map items.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/diag/diagnostic.h"
#include "hcl/syntax/traversal.h"
#include "hcl/syntax/tree.h"

namespace cw::hcl::syntax {

// Every variable reference in `expr` (at any depth), as the absolute
// traversals written there, in walk order. References to the iteration
// variables of an enclosing `for` expression inside it are left out, since
// the caller does not provide those. Splat items and literal object keys
// are not references.
std::vector<Traversal> Variables(const Expr& expr);

// The absolute traversal an expression is written as: the traversal of a
// ScopeTraversalExpr, also when wrapped in an ObjectConsKeyExpr. Anything
// else gives nullopt and appends the error "Invalid expression" / "A single
// static variable reference is required: only attribute access and indexing
// with constant keys. No calculations, function calls, template expressions,
// etc are allowed here." with the expression's range as subject.
std::optional<Traversal> AbsTraversalForExpr(const Expr& expr, Diagnostics& diags);

// The relative traversal an expression is written as: as AbsTraversalForExpr,
// with the root name turned into a leading Attr step.
std::optional<Traversal> RelTraversalForExpr(const Expr& expr, Diagnostics& diags);

// The keyword an expression is written as: the name of a one-step variable
// reference (`foo`, also as an object key), else "". Used where a bare word
// has a meaning of its own (e.g. `type = string`).
std::string_view ExprAsKeyword(const Expr& expr);

// The elements of a tuple constructor `[a, b]`, or nullopt with the
// diagnostic "Invalid expression" / "A static list expression is required."
// (subject: the expression's StartRange). Likewise below.
std::optional<std::vector<const Expr*>> ExprList(const Expr& expr, Diagnostics& diags);

// The key/value pairs of an object constructor `{ k = v }` (keys are the
// ObjectConsKeyExpr nodes), or nullopt with "Invalid expression" /
// "A static map expression is required."
struct KeyValuePair {
  const Expr* key = nullptr;
  const Expr* value = nullptr;
};
std::optional<std::vector<KeyValuePair>> ExprMap(const Expr& expr, Diagnostics& diags);

// A function call's name and arguments, or nullopt with "Invalid expression"
// / "A static function call is required."
struct StaticCall {
  std::string name;
  Range name_range;
  std::vector<const Expr*> args;
  Range args_range;  // from `(` to `)`
};
std::optional<StaticCall> ExprCall(const Expr& expr, Diagnostics& diags);

// True when s is an identifier of the native syntax (letter or underscore
// first, then letters, digits, underscores, dashes; Unicode letters count).
bool IsIdentifier(std::string_view s);

// True when s is one of the words with a meaning of their own in
// expressions: true, false, null, for, in, if, endif, else, endfor.
bool IsKeyword(std::string_view s);

}  // namespace cw::hcl::syntax
