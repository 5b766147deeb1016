// The JSON syntax's side of the Expression handle: values, variables and static analysis of JSON values.
#include "hcl/json/expression.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "hcl/eval/eval.h"
#include "hcl/json/literals.h"
#include "hcl/json/traversal_text.h"
#include "hcl/syntax/message_text.h"
#include "hcl/syntax/parser.h"
#include "hcl/syntax/static_analysis.h"
#include "hcl/value/convert.h"

namespace cw::hcl::json {

namespace {

// The ops functions receive the node pointer that MakeExpression stored, so this cast recovers it.
const Node& node(const void* n) { return *static_cast<const Node*>(n); }

Diagnostic error(std::string summary, std::string detail, const Range& subject) {
  return Diagnostic{Severity::Error, std::move(summary), std::move(detail), subject, std::nullopt};
}

// A string's content as a template: its positions start one column after
// the opening quote. They are exact until the first escape sequence, which
// the template no longer sees.
syntax::ParsedExpr parseTemplate(const StringNode& s) {
  Pos start = s.range.start;
  // The opening quote is one byte and one column, so both advance by one. A string starting at
  // column 10 gives a template starting at column 11.
  start.byte += 1;
  start.column += 1;
  return syntax::ParseTemplate(s.value, s.range.Filename(), start);
}

// Whether a string can hold a template sequence at all; most strings in a
// configuration are plain text and need no template parse.
bool mayHoldTemplate(std::string_view s) {
  // This is only a cheap pre-check: a string without "${" or "%{" is never parsed as a template,
  // even when a context is given.
  return s.find("${") != std::string_view::npos || s.find("%{") != std::string_view::npos;
}

EvalResult valueOf(const Node& n, const EvalContext* ctx);

// Numbers beyond the reference's float range become infinities or zeros,
// as its parser rounds them.
Value numberValue(std::string_view text) {
  // The sign is read from the text so that out-of-range values keep their direction.
  // "1e1000000000" has a binary exponent near 3.3e9, which is beyond the 32-bit limit, so it
  // becomes +infinity.
  const bool negative = !text.empty() && text[0] == '-';
  switch (detail::ScaleOfNumber(text)) {
    case detail::NumberScale::Overflow:
      return Value::NumberVal(Number::Infinity(negative));
    case detail::NumberScale::Underflow:
      // Parsing "-0" rather than "0" keeps the sign of an underflowing negative number.
      return Value::NumberVal(*Number::Parse(negative ? "-0" : "0"));
    case detail::NumberScale::InRange:
      break;
  }
  auto num = Number::Parse(text);
  // Text that Number cannot parse yields a wholly unknown value, not an error.
  return num ? Value::NumberVal(*num) : Value::DynamicVal();
}

EvalResult stringValue(const StringNode& s, const EvalContext* ctx) {
  // With no context, or with no template marker, the string's text is the value, with no
  // diagnostics.
  if (!ctx || !mayHoldTemplate(s.value)) return {Value::StringVal(s.value), {}};
  syntax::ParsedExpr t = parseTemplate(s);
  // A template that fails to parse gives a wholly unknown value along with the parse diagnostics.
  if (t.diags.HasErrors()) return {Value::DynamicVal(), std::move(t.diags)};
  EvalResult r = Evaluate(*t.expr, ctx);
  // Parse diagnostics are placed before evaluation diagnostics in the result.
  t.diags.Append(std::move(r.diags));
  return {std::move(r.value), std::move(t.diags)};
}

EvalResult objectValue(const ObjectNode& obj, const EvalContext* ctx) {
  Diagnostics diags;
  std::vector<ValueEntry> attrs;
  attrs.reserve(obj.attrs.size());
  std::unordered_map<std::string, Range> defined;
  bool known = true;
  Marks marks;
  for (const ObjectAttr& a : obj.attrs) {
    // Property names are templates too, as keys of a native object
    // constructor are expressions.
    EvalResult name = stringValue(*a.name, ctx);
    // The value is evaluated before the key is checked, so its diagnostics are reported even when
    // the key is then rejected.
    EvalResult value = valueOf(*a.value, ctx);
    diags.Append(std::move(name.diags));
    diags.Append(std::move(value.diags));
    // Keys are converted to strings, so a number key such as 1 becomes "1". A failed conversion is
    // reported at the property name.
    ValueResult key = Convert(name.value, Type::String());
    if (!key.ok()) {
      diags.Add(error("Invalid object key expression",
                      "Cannot use this expression as an object key: " + key.error().message + ".",
                      a.NameRange()));
      continue;
    }
    if (key->IsNull()) {
      diags.Add(error("Invalid object key expression", "Cannot use null value as an object key.",
                      a.NameRange()));
      continue;
    }
    if (!key->IsKnown()) {
      // Without the key the object's type is unknown; later properties are
      // still evaluated for their diagnostics.
      known = false;
      continue;
    }
    // The key's marks are carried onto the whole object, since the key shapes the object's type.
    marks |= key->marks();
    std::string k(key->Unmarked().AsString());
    // Duplicates are checked after evaluation and conversion, so a property named "${\"a\"}"
    // collides with one named "a".
    const auto [at, added] = defined.emplace(k, a.NameRange());
    if (!added) {
      diags.Add(error("Duplicate object attribute",
                      "An attribute named " + syntax::QuoteForMessage(k) +
                          " was already defined at " + syntax::RangeForMessage(at->second) + ".",
                      a.NameRange()));
      continue;
    }
    attrs.emplace_back(std::move(k), std::move(value.value));
  }
  // A failed property (or an unknown key) leaves the object's type open.
  if (!known || diags.HasErrors()) return {Value::DynamicVal(), std::move(diags)};
  return {Value::ObjectVal(std::move(attrs)).WithMarks(marks), std::move(diags)};
}

EvalResult valueOf(const Node& n, const EvalContext* ctx) {
  switch (n.kind) {
    case Kind::String:
      return stringValue(static_cast<const StringNode&>(n), ctx);
    case Kind::Number:
      return {numberValue(static_cast<const NumberNode&>(n).text), {}};
    case Kind::Bool:
      return {Value::BoolVal(static_cast<const BoolNode&>(n).value), {}};
    case Kind::Null:
      // A JSON null has no type of its own, so it is a null of dynamic type.
      return {Value::Null(Type::Dynamic()), {}};
    case Kind::Array: {
      const auto& arr = static_cast<const ArrayNode&>(n);
      Diagnostics diags;
      std::vector<Value> values;
      values.reserve(arr.values.size());
      for (const Node* e : arr.values) {
        EvalResult r = valueOf(*e, ctx);
        diags.Append(std::move(r.diags));
        values.push_back(std::move(r.value));
      }
      // As with objects, an error in any element makes the whole tuple unknown.
      if (diags.HasErrors()) return {Value::DynamicVal(), std::move(diags)};
      return {Value::TupleVal(std::move(values)), std::move(diags)};
    }
    case Kind::Object:
      return objectValue(static_cast<const ObjectNode&>(n), ctx);
    // Invalid nodes evaluate to a wholly unknown value, with no diagnostics added here.
    case Kind::Invalid:
      break;
  }
  return {Value::DynamicVal(), {}};
}

// Follows the same shape as valueOf but needs no context. A string whose template fails to parse
// contributes no variables, and property names are walked as well as values.
void collectVariables(const Node& n, std::vector<Traversal>& out) {
  if (const auto* s = n.As<StringNode>()) {
    if (!mayHoldTemplate(s->value)) return;
    syntax::ParsedExpr t = parseTemplate(*s);
    if (t.diags.HasErrors()) return;
    for (Traversal& v : syntax::Variables(*t.expr)) out.push_back(std::move(v));
  } else if (const auto* arr = n.As<ArrayNode>()) {
    for (const Node* e : arr->values) collectVariables(*e, out);
  } else if (const auto* obj = n.As<ObjectNode>()) {
    for (const ObjectAttr& a : obj->attrs) {
      collectVariables(*a.name, out);
      collectVariables(*a.value, out);
    }
  }
}

EvalResult jsonValue(const void* n, const EvalContext* ctx) { return valueOf(node(n), ctx); }

std::vector<Traversal> jsonVariables(const void* n) {
  std::vector<Traversal> out;
  collectVariables(node(n), out);
  return out;
}

Range jsonRange(const void* n) { return node(n).range; }

Range jsonStartRange(const void* n) { return node(n).StartRange(); }

// A traversal is written as a string holding native traversal syntax; its
// positions start at the opening quote.
std::optional<detail::TraversalText> traversalOf(const Node& n) {
  const auto* s = n.As<StringNode>();
  if (!s) return std::nullopt;
  return detail::ParseTraversalText(s->value, s->range.filename, s->range.start);
}

std::optional<Traversal> jsonAbsTraversal(const void* n, Diagnostics& diags) {
  if (auto t = traversalOf(node(n))) return std::move(t->traversal);
  diags.Add(error("Invalid expression",
                  "A single static variable reference is required: only attribute access and "
                  "indexing with constant keys. No calculations, function calls, template "
                  "expressions, etc are allowed here.",
                  node(n).range));
  return std::nullopt;
}

std::string_view jsonKeyword(const void* n) {
  auto t = traversalOf(node(n));
  // Only a traversal of a single step counts as a keyword: "foo" gives "foo", while "foo.bar"
  // gives an empty view.
  return t && t->traversal.size() == 1 ? t->root : std::string_view();
}

std::optional<std::vector<Expression>> jsonList(const void* n, Diagnostics& diags) {
  const auto* arr = node(n).As<ArrayNode>();
  if (!arr) {
    diags.Add(error("Invalid expression", "A static list expression is required.",
                    node(n).StartRange()));
    return std::nullopt;
  }
  std::vector<Expression> out;
  out.reserve(arr->values.size());
  // Elements are wrapped as JSON expressions without being evaluated, and they still depend on the
  // node's tree.
  for (const Node* e : arr->values) out.push_back(MakeExpression(*e));
  return out;
}

std::optional<std::vector<std::pair<Expression, Expression>>> jsonMap(const void* n,
                                                                      Diagnostics& diags) {
  const auto* obj = node(n).As<ObjectNode>();
  if (!obj) {
    diags.Add(error("Invalid expression", "A static map expression is required.",
                    node(n).StartRange()));
    return std::nullopt;
  }
  std::vector<std::pair<Expression, Expression>> out;
  out.reserve(obj->attrs.size());
  // Keys are the name nodes themselves as expressions, so templated property names stay templates.
  for (const ObjectAttr& a : obj->attrs) out.emplace_back(MakeExpression(*a.name), MakeExpression(*a.value));
  return out;
}

// A call is written as a string holding a native function call expression.
std::optional<ExpressionCall> jsonCall(const void* n, Diagnostics& diags) {
  const auto* s = node(n).As<StringNode>();
  // The string must belong to a tree that can parse it as a native expression. Strings without a
  // tree, and non-strings, fall through to the error below.
  if (s && s->tree) {
    const syntax::ParsedExpr& parsed = s->tree->NativeExpression(*s);
    // ExprCall's own diagnostics are discarded, and every failure is reported as the single
    // generic error below.
    Diagnostics ignored;
    std::optional<syntax::StaticCall> call;
    if (!parsed.diags.HasErrors()) call = syntax::ExprCall(*parsed.expr, ignored);
    if (call) {
      ExpressionCall out{std::move(call->name), call->name_range, {}, call->args_range};
      out.args.reserve(call->args.size());
      // The call's arguments are native-syntax expressions, not JSON ones.
      for (const syntax::Expr* e : call->args) out.args.push_back(Expression::Native(*e));
      return out;
    }
  }
  diags.Add(error("Invalid expression", "A static function call is required.", node(n).StartRange()));
  return std::nullopt;
}

// AsJson recognizes JSON expressions by the address of this table, so every JSON expression must
// be built with this table.
constexpr ExpressionOps kJsonOps{jsonValue,        jsonVariables,    jsonRange,
                                 jsonStartRange,   jsonAbsTraversal, jsonKeyword,
                                 jsonList,         jsonMap,          jsonCall};

}  // namespace

// The handle stores a pointer to the node and takes no ownership of it.
Expression MakeExpression(const Node& value) { return Expression(&kJsonOps, &value); }

const Node* AsJson(const Expression& expr) {
  return expr.ops() == &kJsonOps ? static_cast<const Node*>(expr.node()) : nullptr;
}

}  // namespace cw::hcl::json
