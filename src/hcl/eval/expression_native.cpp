// The native syntax's side of the Expression handle: each operation forwards to the tree's own helpers.
#include "hcl/eval/eval.h"
#include "hcl/eval/expression.h"
#include "hcl/syntax/static_analysis.h"

namespace cw::hcl {
namespace {

// Adapts native-syntax tree nodes to the Expression handle's table of operations: each function
// casts the opaque node pointer back to syntax::Expr and calls the tree's matching helper. The
// list, map and call helpers return raw node pointers, which are wrapped again as native handles,
// so callers only ever see Expression. kNativeOps is the single table that native handles point
// at, and AsNative recognises a native handle by comparing against its address.
const syntax::Expr& node(const void* n) { return *static_cast<const syntax::Expr*>(n); }

EvalResult nativeValue(const void* n, const EvalContext* ctx) { return Evaluate(node(n), ctx); }

std::vector<Traversal> nativeVariables(const void* n) { return syntax::Variables(node(n)); }

Range nativeRange(const void* n) { return node(n).range; }

Range nativeStartRange(const void* n) { return syntax::StartRange(node(n)); }

std::optional<Traversal> nativeAbsTraversal(const void* n, Diagnostics& diags) {
  return syntax::AbsTraversalForExpr(node(n), diags);
}

std::string_view nativeKeyword(const void* n) { return syntax::ExprAsKeyword(node(n)); }

std::optional<std::vector<Expression>> nativeList(const void* n, Diagnostics& diags) {
  auto items = syntax::ExprList(node(n), diags);
  // A failed static check returns nullopt with its diagnostics already in diags, so the caller
  // never receives a partial list.
  if (!items) return std::nullopt;
  std::vector<Expression> out;
  out.reserve(items->size());
  for (const syntax::Expr* e : *items) out.push_back(Expression::Native(*e));
  return out;
}

std::optional<std::vector<std::pair<Expression, Expression>>> nativeMap(const void* n,
                                                                        Diagnostics& diags) {
  auto pairs = syntax::ExprMap(node(n), diags);
  if (!pairs) return std::nullopt;
  std::vector<std::pair<Expression, Expression>> out;
  out.reserve(pairs->size());
  for (const auto& p : *pairs) out.emplace_back(Expression::Native(*p.key), Expression::Native(*p.value));
  return out;
}

std::optional<ExpressionCall> nativeCall(const void* n, Diagnostics& diags) {
  auto call = syntax::ExprCall(node(n), diags);
  if (!call) return std::nullopt;
  // The name is moved out of the helper's result, which is discarded afterwards. The arguments are
  // filled in below because each one needs wrapping.
  ExpressionCall out{std::move(call->name), call->name_range, {}, call->args_range};
  out.args.reserve(call->args.size());
  for (const syntax::Expr* e : call->args) out.args.push_back(Expression::Native(*e));
  return out;
}

// Aggregate initialisation is positional, so this order must match the field order of
// ExpressionOps exactly.
constexpr ExpressionOps kNativeOps{nativeValue,        nativeVariables, nativeRange,
                                   nativeStartRange,   nativeAbsTraversal, nativeKeyword,
                                   nativeList,         nativeMap,       nativeCall};

}  // namespace

Expression Expression::Native(const syntax::Expr& expr) { return Expression(&kNativeOps, &expr); }

// kNativeOps has internal linkage, so only handles built in this file can carry its address. A
// handle from any other table yields nullptr.
const syntax::Expr* Expression::AsNative() const {
  return ops_ == &kNativeOps ? static_cast<const syntax::Expr*>(node_) : nullptr;
}

}  // namespace cw::hcl
