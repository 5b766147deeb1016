// Static questions about expressions: variables, traversals, keywords, constructor items.
#include "hcl/syntax/static_analysis.h"

#include <algorithm>

#include "hcl/syntax/lexer.h"
#include "hcl/syntax/walker.h"

namespace cw::hcl::syntax {

namespace {

// Every failure here is an Error with the summary "Invalid expression"; callers differ only in the
// detail text and the subject range.
void invalid(Diagnostics& diags, const char* detail, const Range& subject) {
  diags.Add(Diagnostic{Severity::Error, "Invalid expression", detail, subject, std::nullopt});
}

// Object keys are wrapped; the questions below look through the wrapper.
const Expr* unwrap(const Expr* e) {
  while (e->kind == NodeKind::ObjectConsKeyExpr) e = static_cast<const ObjectConsKeyExpr*>(e)->wrapped;
  return e;
}

// The traversal an expression is written as, when it has one.
std::optional<Traversal> asTraversal(const Expr& expr) {
  // Returns a copy of the traversal, so RelTraversalForExpr can rewrite its first step without
  // touching the read-only tree.
  const Expr* e = unwrap(&expr);
  if (const auto* t = e->As<ScopeTraversalExpr>()) return t->traversal;
  // true, false and null were variable-like names before the parser made
  // them literals.
  if (const auto* l = e->As<LiteralValueExpr>()) {
    const Value& v = l->value;
    const char* name = nullptr;
    // Any null literal reads as `null`, and a bool only when it is known and unmarked. An unknown
    // placeholder from a failed parse, a number or a string gives nullopt.
    if (v.IsNull()) {
      name = "null";
    } else if (v.IsKnown() && v.type().IsBool() && !v.IsMarked()) {
      name = v.AsBool() ? "true" : "false";
    }
    if (!name) return std::nullopt;
    Traverser root;
    root.kind = Traverser::Kind::Root;
    root.name = name;
    root.range = l->range;
    return Traversal{std::move(root)};
  }
  return std::nullopt;
}

}  // namespace

std::vector<Traversal> Variables(const Expr& expr) {
  std::vector<Traversal> vars;
  // The names each enclosing for expression makes local, innermost last.
  std::vector<std::vector<std::string_view>> scopes;
  // Walk calls the first callback on entering a node and the second on leaving it, so a
  // ChildScope's names hide references only inside it. The collection of a for is outside any
  // ChildScope, so in `[for v in v : v]` only the collection's v is reported.
  Walk(
      expr,
      [&](const Node& n) {
        if (const auto* t = n.As<ScopeTraversalExpr>()) {
          // RootName is "" for a relative traversal and LocalNames never holds an empty name, so
          // such a traversal is never hidden.
          std::string_view root = RootName(t->traversal);
          for (const auto& names : scopes) {
            if (std::find(names.begin(), names.end(), root) != names.end()) return;
          }
          vars.push_back(t->traversal);
        } else if (const auto* s = n.As<ChildScope>()) {
          // Pushed even when the list is empty, so each pop on leaving a ChildScope matches a
          // push.
          scopes.push_back(s->LocalNames());
        }
      },
      [&](const Node& n) {
        if (n.Is<ChildScope>()) scopes.pop_back();
      });
  return vars;
}

std::optional<Traversal> AbsTraversalForExpr(const Expr& expr, Diagnostics& diags) {
  if (auto t = asTraversal(expr)) return t;
  // Unlike the list, map and call checks below, the subject is the expression's whole range, not
  // its StartRange.
  invalid(diags,
          "A single static variable reference is required: only attribute access and indexing with "
          "constant keys. No calculations, function calls, template expressions, etc are allowed here.",
          expr.range);
  return std::nullopt;
}

std::optional<Traversal> RelTraversalForExpr(const Expr& expr, Diagnostics& diags) {
  std::optional<Traversal> t = AbsTraversalForExpr(expr, diags);
  // Only the kind changes and the name and range stay, so `foo.bar` becomes the steps .foo and
  // .bar. An empty traversal is returned unchanged.
  if (t && !t->empty() && t->front().IsRoot()) t->front().kind = Traverser::Kind::Attr;
  return t;
}

std::string_view ExprAsKeyword(const Expr& expr) {
  const Expr* e = unwrap(&expr);
  if (const auto* t = e->As<ScopeTraversalExpr>()) {
    // A multi-step reference such as `a.b` gives "". The view points into the node's traversal, so
    // it lives as long as the tree.
    return t->traversal.size() == 1 ? std::string_view(t->traversal[0].name) : std::string_view();
  }
  if (const auto* l = e->As<LiteralValueExpr>()) {
    const Value& v = l->value;
    if (v.IsNull()) return "null";
    if (v.IsKnown() && v.type().IsBool() && !v.IsMarked()) return v.AsBool() ? "true" : "false";
  }
  return {};
}

std::optional<std::vector<const Expr*>> ExprList(const Expr& expr, Diagnostics& diags) {
  if (const auto* t = unwrap(&expr)->As<TupleConsExpr>()) {
    // An empty tuple `[]` gives an empty vector, not nullopt.
    return std::vector<const Expr*>(t->exprs.begin(), t->exprs.end());
  }
  invalid(diags, "A static list expression is required.", StartRange(expr));
  return std::nullopt;
}

std::optional<std::vector<KeyValuePair>> ExprMap(const Expr& expr, Diagnostics& diags) {
  if (const auto* o = unwrap(&expr)->As<ObjectConsExpr>()) {
    std::vector<KeyValuePair> out;
    out.reserve(o->items.size());
    // Keys stay as the ObjectConsKeyExpr nodes; they are not unwrapped.
    for (const ObjectConsItem& it : o->items) out.push_back(KeyValuePair{it.key, it.value});
    return out;
  }
  invalid(diags, "A static map expression is required.", StartRange(expr));
  return std::nullopt;
}

std::optional<StaticCall> ExprCall(const Expr& expr, Diagnostics& diags) {
  if (const auto* c = unwrap(&expr)->As<FunctionCallExpr>()) {
    StaticCall call;
    call.name = c->name;
    call.name_range = c->name_range;
    call.args.assign(c->args.begin(), c->args.end());
    // Spans from the start of `(` to the end of `)`, in the file named by the `(`.
    call.args_range = Range{c->open_paren_range.filename, c->open_paren_range.start, c->close_paren_range.end};
    return call;
  }
  invalid(diags, "A static function call is required.", StartRange(expr));
  return std::nullopt;
}

bool IsIdentifier(std::string_view s) { return IsValidIdentifier(s); }

bool IsKeyword(std::string_view s) {
  static constexpr std::string_view kWords[] = {"true", "false", "null", "for", "in",
                                                "if",   "endif", "else", "endfor"};
  // Exact, case-sensitive match, so `True` or `FOR` is not a keyword.
  return std::find(std::begin(kWords), std::end(kWords), s) != std::end(kWords);
}

}  // namespace cw::hcl::syntax
