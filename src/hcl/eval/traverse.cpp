// Variable lookup, attribute and index steps with the reference's diagnostics.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/eval/quote.h"
#include "hcl/eval/eval.h"
#include "hcl/eval/plain_reference.h"
#include "hcl/eval/convert_if_needed.h"
#include "hcl/value/convert.h"
#include "hcl/value/operations.h"

namespace cw::hcl {

namespace {

Diagnostic errorAt(std::string summary, std::string detail, const Range& subject) {
  Diagnostic d;
  d.summary = std::move(summary);
  d.detail = std::move(detail);
  d.subject = subject;
  return d;
}

EvalResult fail(Diagnostic d) {
  EvalResult r;
  r.value = Value::DynamicVal();
  r.diags.Add(std::move(d));
  return r;
}

EvalResult ok(Value v) {
  EvalResult r;
  r.value = std::move(v);
  return r;
}

std::string quote(std::string_view s) { return internal::QuoteForMessage(s); }

const char* kNoElement = "The given key does not identify an element in this collection value";
const char* kNotByNumber = ". An object only supports looking up attributes by name, not by numeric index.";

// Index into a list or tuple with a key already converted to a number.
EvalResult indexSequence(const Value& coll, const Value& key, const Range& range) {
  const Type& ty = coll.type();
  bool tuple = ty.IsTuple();
  if (!key.IsKnown()) return ok(tuple ? Value::DynamicVal() : Value::Unknown(ty.ElementType()));
  // A list whose elements are not known yet can still be indexed by type.
  if (!tuple && !coll.IsKnown()) return ok(Value::Unknown(ty.ElementType()));
  Number n = key.AsNumber();
  if (!n.IsInt()) {
    return fail(errorAt("Invalid index", std::string(kNoElement) +
                                             ": indexing a sequence requires a whole number, but the given "
                                             "index has a fractional part.",
                        range));
  }
  if (n.Sign() < 0) {
    return fail(errorAt("Invalid index",
                        std::string(kNoElement) + ": a negative number is not a valid index for a sequence.",
                        range));
  }
  auto idx = n.ToInt64();
  size_t len = tuple ? ty.TupleElements().size() : coll.Length();
  if (idx && static_cast<uint64_t>(*idx) < len) {
    if (!coll.IsKnown()) return ok(Value::Unknown(ty.TupleElements()[static_cast<size_t>(*idx)]));
    return ok(coll.Elements()[static_cast<size_t>(*idx)]);
  }
  // The reference singles out the classic off-by-one, an index equal to the length.
  if (idx && static_cast<uint64_t>(*idx) == len) {
    return fail(errorAt("Invalid index",
                        std::string(kNoElement) + (len == 0 ? ": the collection has no elements."
                                                            : ": the given index is greater than or equal to the "
                                                              "length of the collection."),
                        range));
  }
  return fail(errorAt("Invalid index", std::string(kNoElement) + ".", range));
}

// Whether `name` could be the text of a number key: number text always
// starts with a digit or a sign.
bool mayBeNumberText(std::string_view name) {
  return !name.empty() && ((name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '+');
}

// Looks up a known number key in a map or object when the outcome does not
// need the key's text: the collection is unknown, or the key is a fraction
// and no name could be number text. Writing a fraction as text takes a
// multi-precision conversion and a splat repeats one constant key per
// element; converting a known number to a string cannot fail, so skipping it
// changes no outcome. nullopt: the text is needed.
std::optional<EvalResult> lookupNumberWithoutText(const Value& coll, const Value& key, const Range& range) {
  const Type& ty = coll.type();
  if (!key.type().IsNumber() || !key.IsKnown()) return std::nullopt;
  if (!coll.IsKnown()) return ok(ty.IsMap() ? Value::Unknown(ty.ElementType()) : Value::DynamicVal());
  if (key.AsNumber().IsInt()) return std::nullopt;
  if (ty.IsObject()) {
    for (const ObjectAttribute& a : ty.Attributes()) {
      if (mayBeNumberText(a.name)) return std::nullopt;
    }
  } else {
    for (const ValueEntry& e : coll.Entries()) {
      if (mayBeNumberText(e.first)) return std::nullopt;
    }
  }
  return fail(errorAt("Invalid index", std::string(kNoElement) + (ty.IsObject() ? kNotByNumber : "."), range));
}

EvalResult indexUnmarked(const Value& coll, const Value& key, const Range& range) {
  if (coll.IsNull()) {
    return fail(errorAt("Attempt to index null value", "This value is null, so it does not have any indices.", range));
  }
  if (key.IsNull()) return fail(errorAt("Invalid index", "Can't use a null value as an indexing key.", range));
  const Type& ty = coll.type();
  if (ty.IsDynamic() || key.type().IsDynamic()) return ok(Value::DynamicVal());

  if (ty.IsMap() || ty.IsObject()) {
    if (std::optional<EvalResult> r = lookupNumberWithoutText(coll, key, range)) return std::move(*r);
  }
  if (ty.IsList() || ty.IsTuple() || ty.IsMap()) {
    internal::ConvertedView converted(key, ty.IsMap() ? Type::String() : Type::Number());
    if (!converted) {
      return fail(errorAt("Invalid index", std::string(kNoElement) + ": " + converted.error().message + ".", range));
    }
    const Value& k = converted.value();
    if (!ty.IsMap()) return indexSequence(coll, k, range);
    if (!coll.IsKnown() || !k.IsKnown()) return ok(Value::Unknown(ty.ElementType()));
    if (const Value* v = coll.Find(k.AsString())) return ok(*v);
    return fail(errorAt("Invalid index", std::string(kNoElement) + ".", range));
  }
  if (ty.IsObject()) {
    internal::ConvertedView converted(key, Type::String());
    if (!converted) {
      return fail(errorAt("Invalid index", std::string(kNoElement) + ": " + converted.error().message + ".", range));
    }
    const Value& k = converted.value();
    if (!coll.IsKnown() || !k.IsKnown()) return ok(Value::DynamicVal());
    if (const Value* v = coll.Find(k.AsString())) return ok(*v);
    if (key.type().IsNumber()) {
      return fail(errorAt("Invalid index",
                          std::string(kNoElement) + kNotByNumber,
                          range));
    }
    return fail(errorAt("Invalid index", std::string(kNoElement) + ".", range));
  }
  if (ty.IsSet()) {
    return fail(errorAt("Invalid index",
                        "Elements of a set are identified only by their value and don't have any separate index or "
                        "key to select with, so it's only possible to perform operations across all elements of "
                        "the set.",
                        range));
  }
  return fail(errorAt("Invalid index", "This value does not have any indices.", range));
}

}  // namespace

EvalResult IndexStep(const Value& collection, const Value& key, const Range& range) {
  Marks marks = collection.marks() | key.marks();
  if (marks.empty()) return indexUnmarked(collection, key, range);
  EvalResult r = indexUnmarked(collection.Unmarked(), key.Unmarked(), range);
  r.value = r.value.WithMarks(marks);
  return r;
}

EvalResult GetAttrStep(const Value& v, std::string_view name, const Range& range) {
  if (v.IsNull()) {
    return fail(errorAt("Attempt to get attribute from null value",
                        "This value is null, so it does not have any attributes.", range));
  }
  const Type& ty = v.type();
  Marks marks = v.marks();
  auto marked = [&](Value out) { return ok(marks.empty() ? std::move(out) : out.WithMarks(marks)); };
  switch (ty.kind()) {
    case TypeKind::Object: {
      const Type* at = ty.AttributeType(name);
      if (at == nullptr) {
        return fail(errorAt("Unsupported attribute",
                            "This object does not have an attribute named " + quote(name) + ".", range));
      }
      if (!v.IsKnown()) return marked(Value::Unknown(*at));
      return marked(*v.Find(name));
    }
    case TypeKind::Map: {
      if (!v.IsKnown()) return marked(Value::Unknown(ty.ElementType()));
      if (const Value* e = v.Find(name)) return marked(*e);
      return fail(errorAt("Missing map element",
                          "This map does not have an element with the key " + quote(name) + ".", range));
    }
    case TypeKind::Dynamic:
      return ok(Value::DynamicVal());
    case TypeKind::List:
      if (ty.ElementType().IsObject()) {
        if (ty.ElementType().HasAttribute(name)) {
          return fail(errorAt("Unsupported attribute",
                              "Can't access attributes on a list of objects. Did you mean to access attribute " +
                                  quote(name) +
                                  " for a specific element of the list, or across all elements of the list?",
                              range));
        }
        return fail(errorAt("Unsupported attribute",
                            "Can't access attributes on a list of objects. Did you mean to access an attribute for "
                            "a specific element of the list, or across all elements of the list?",
                            range));
      }
      break;
    case TypeKind::Set:
      if (ty.ElementType().IsObject()) {
        return fail(errorAt("Unsupported attribute",
                            "Can't access attributes on a set of objects. Did you mean to access an attribute "
                            "across all elements of the set?",
                            range));
      }
      break;
    case TypeKind::Bool:
    case TypeKind::Number:
    case TypeKind::String:
      return fail(errorAt("Unsupported attribute",
                          "Can't access attributes on a primitive-typed value (" + ty.FriendlyName() + ").", range));
    default:
      break;
  }
  return fail(errorAt("Unsupported attribute", "This value does not have any attributes.", range));
}

namespace {

// The element an attribute step reaches without anything to report or mark:
// a known, unmarked object or map that has the attribute. nullptr when the
// step needs the full treatment of GetAttrStep.
const Value* plainAttribute(const Value& v, std::string_view name) {
  if (v.IsNull() || !v.IsKnown() || v.IsMarked()) return nullptr;
  if (!v.type().IsObject() && !v.type().IsMap()) return nullptr;
  // A known object has an entry for every attribute of its type.
  return v.Find(name);
}

// Names compared in place: they are short, and a library memcmp call costs
// more than the comparison.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The variable `name` of one scope. The scopes of 'for' expressions hold one
// or two variables and are searched first for every reference, so a small
// table is scanned, comparing lengths before bytes.
const Value* findVariable(const VariableMap& vars, std::string_view name) {
  if (vars.size() <= 4) {
    for (const auto& [key, value] : vars) {
      if (sameName(key, name)) return &value;
    }
    return nullptr;
  }
  auto it = vars.find(name);
  return it == vars.end() ? nullptr : &it->second;
}

// Follows the leading attribute steps that go through plain objects and
// maps, by pointers into the value; `steps` keeps the ones left.
const Value* followPlainAttributes(const Value& v, std::span<const Traverser>& steps) {
  const Value* cur = &v;
  while (!steps.empty() && steps.front().kind == Traverser::Kind::Attr) {
    const Value* next = plainAttribute(*cur, steps.front().name);
    if (next == nullptr) break;
    cur = next;
    steps = steps.subspan(1);
  }
  return cur;
}

// The variable the root of `traversal` names, searched from `ctx` outwards,
// or nullptr.
const Value* findRoot(const Traverser& root, const EvalContext* ctx) {
  for (const EvalContext* c = ctx; c != nullptr; c = c->parent()) {
    const VariableMap* vars = c->variables();
    if (vars == nullptr) continue;
    if (const Value* v = findVariable(*vars, root.name)) return v;
  }
  return nullptr;
}

EvalResult traverseSteps(const Value& v, std::span<const Traverser> steps) {
  // Attribute steps through plain objects and maps follow pointers into the
  // value; only the element finally reached, or the first step that needs
  // the full rules, makes a copy.
  const Value* cur = followPlainAttributes(v, steps);
  EvalResult r{*cur, {}};
  for (const Traverser& step : steps) {
    EvalResult next;
    switch (step.kind) {
      case Traverser::Kind::Attr:
        next = GetAttrStep(r.value, step.name, step.range);
        break;
      case Traverser::Kind::Index:
        next = IndexStep(r.value, step.key, step.range);
        break;
      default:
        // Root and splat steps have no meaning in the middle of a traversal.
        next = fail(errorAt("Invalid traversal", "A traversal step of this kind is not valid here.", step.range));
        break;
    }
    if (!next.diags.empty() && next.diags.HasErrors()) {
      next.value = Value::DynamicVal();
      return next;
    }
    r.value = std::move(next.value);
  }
  return r;
}

}  // namespace

EvalResult TraverseRel(const Value& v, const Traversal& traversal) { return traverseSteps(v, traversal); }

const Value* internal::PlainReference(const Traversal& traversal, const EvalContext* ctx) {
  if (traversal.empty() || !traversal.front().IsRoot()) return nullptr;
  const Value* v = findRoot(traversal.front(), ctx);
  if (v == nullptr) return nullptr;
  std::span<const Traverser> steps = std::span<const Traverser>(traversal).subspan(1);
  const Value* reached = followPlainAttributes(*v, steps);
  return steps.empty() ? reached : nullptr;
}

EvalResult TraverseAbs(const Traversal& traversal, const EvalContext* ctx) {
  if (traversal.empty() || !traversal.front().IsRoot()) return TraverseRel(Value::DynamicVal(), traversal);
  const Traverser& root = traversal.front();
  bool anyTable = false;
  for (const EvalContext* c = ctx; c != nullptr; c = c->parent()) {
    const VariableMap* vars = c->variables();
    if (vars == nullptr) continue;
    anyTable = true;
    const Value* v = findVariable(*vars, root.name);
    if (v == nullptr) continue;
    return traverseSteps(*v, std::span<const Traverser>(traversal).subspan(1));
  }
  if (!anyTable) return fail(errorAt("Variables not allowed", "Variables may not be used here.", root.range));
  // Hints are drawn from the innermost scope first, each scope's names in
  // ascending order, so that the same input always gets the same hint.
  std::vector<std::string_view> names;
  for (const EvalContext* c = ctx; c != nullptr; c = c->parent()) {
    if (const VariableMap* vars = c->variables()) {
      for (const auto& [name, value] : *vars) names.push_back(name);
    }
  }
  std::string hint = NameSuggestion(root.name, names);
  std::string detail = "There is no variable named " + quote(root.name) + ".";
  if (!hint.empty()) detail += " Did you mean " + quote(hint) + "?";
  return fail(errorAt("Unknown variable", std::move(detail), root.range));
}

}  // namespace cw::hcl
