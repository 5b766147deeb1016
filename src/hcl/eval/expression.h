// Expressions of either syntax (native or JSON) behind one handle, as body reading and decoding see them.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "hcl/diag/diagnostic.h"
#include "hcl/diag/range.h"
#include "hcl/eval/context.h"
#include "hcl/eval/function.h"
#include "hcl/syntax/traversal.h"
#include "hcl/syntax/tree.h"

namespace cw::hcl {

class Expression;

// A function call written in an expression, as the static call helper sees it.
struct ExpressionCall {
  std::string name;
  Range name_range;
  std::vector<Expression> args;
  Range args_range;  // from `(` to `)`
};

// What one syntax provides for its expressions. Each syntax has one static
// table; `node` is that syntax's own node type.
struct ExpressionOps {
  EvalResult (*value)(const void* node, const EvalContext* ctx);
  std::vector<Traversal> (*variables)(const void* node);
  Range (*range)(const void* node);
  Range (*start_range)(const void* node);
  std::optional<Traversal> (*abs_traversal)(const void* node, Diagnostics& diags);
  std::string_view (*keyword)(const void* node);
  std::optional<std::vector<Expression>> (*list)(const void* node, Diagnostics& diags);
  std::optional<std::vector<std::pair<Expression, Expression>>> (*map)(const void* node,
                                                                        Diagnostics& diags);
  std::optional<ExpressionCall> (*call)(const void* node, Diagnostics& diags);
};

// A handle on one expression of a parsed file: 16 bytes, copied freely. It
// does not own the tree: it is valid as long as the file (or body, or
// content) it was taken from is alive. A default-made handle is invalid and
// must not be used.
class Expression {
 public:
  Expression() = default;
  Expression(const ExpressionOps* ops, const void* node) : ops_(ops), node_(node) {}
  // A native-syntax expression.
  static Expression Native(const syntax::Expr& expr);

  bool valid() const { return ops_ != nullptr; }

  // Evaluates with the variables and functions of `ctx` (nullptr: none), as
  // Evaluate does for native syntax: never fails, problems are diagnostics.
  EvalResult Value(const EvalContext* ctx) const { return ops_->value(node_, ctx); }
  // Every variable reference, as absolute traversals, in source order.
  std::vector<Traversal> Variables() const { return ops_->variables(node_); }
  Range GetRange() const { return ops_->range(node_); }
  // The part that identifies the expression in a diagnostic: for a call its
  // name and `(`, for a literal or reference the whole, and so on.
  Range StartRange() const { return ops_->start_range(node_); }

  // Static analysis: the same questions and diagnostics as the native
  // syntax's helpers ("Invalid expression", "A static list expression is
  // required.", ...), answered from the syntax without evaluating.
  std::optional<Traversal> AbsTraversal(Diagnostics& diags) const {
    return ops_->abs_traversal(node_, diags);
  }
  // The bare word the expression is written as (`string` in `type = string`); "" otherwise.
  std::string_view Keyword() const { return ops_->keyword(node_); }
  std::optional<std::vector<Expression>> List(Diagnostics& diags) const {
    return ops_->list(node_, diags);
  }
  std::optional<std::vector<std::pair<Expression, Expression>>> Map(Diagnostics& diags) const {
    return ops_->map(node_, diags);
  }
  std::optional<ExpressionCall> Call(Diagnostics& diags) const { return ops_->call(node_, diags); }

  // The native-syntax node, or nullptr for another syntax.
  const syntax::Expr* AsNative() const;
  const ExpressionOps* ops() const { return ops_; }
  const void* node() const { return node_; }

 private:
  const ExpressionOps* ops_ = nullptr;
  const void* node_ = nullptr;
};

}  // namespace cw::hcl
