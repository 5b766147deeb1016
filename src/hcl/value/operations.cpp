// Operations on values: equality, logic, arithmetic, comparison, length, indexing, attributes.
#include "hcl/value/operations.h"

#include <functional>
#include <optional>
#include <unordered_map>

#include "hcl/value/value_internal.h"

namespace cw::hcl {

namespace {

ValueResult fail(std::string message) { return ValueResult::Fail(ValueError{std::move(message), {}}); }

// Answers already found in one comparison for pairs of shared collection
// payloads: two values built separately from copies of themselves meet the
// same pair of payloads many times over.
class EqualityMemo {
 public:
  struct Key {
    const void* a;
    const void* b;
    int depth;  // the nesting limit makes the answer depend on it
    TypeKind kind;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      const size_t h = std::hash<const void*>()(k.a) * 31 + std::hash<const void*>()(k.b);
      return h * 31 + static_cast<size_t>(k.depth) * 8 + static_cast<size_t>(k.kind);
    }
  };
  std::unordered_map<Key, std::optional<bool>, KeyHash> done;
  // conformsTo answers per pair of shared type descriptions (the nesting
  // limit cannot change them: only pairs well within it are kept).
  struct TypePairHash {
    size_t operator()(const std::pair<const void*, const void*>& k) const {
      return std::hash<const void*>()(k.first) * 31 + std::hash<const void*>()(k.second);
    }
  };
  std::unordered_map<std::pair<const void*, const void*>, bool, TypePairHash> conforms;
};

// Equality of two known, non-null values of one type; unknown inside gives nullopt.
std::optional<bool> equalKnown(const Value& a, const Value& b, int depth, EqualityMemo& memo);

// Beyond this nesting the walks below give up (a guard for the stack).
constexpr int kMaxDepth = 10000;

// Whether the summary gathered when `v` was built answers for all of it: the
// value lies wholly within the nesting the walks below look at.
const DeepSummary* summaryWithinLimit(const Value& v, int depth) {
  const DeepSummary* s = internal::ValueAccess::SummaryOf(v);
  if (s == nullptr || static_cast<int64_t>(depth) + s->height > kMaxDepth) return nullptr;
  return s;
}

// Whether `v` holds, at any depth, an unknown whose type is not settled yet
// (dynamic somewhere in it). Such a value may still turn into one of another
// type, so a type mismatch with it proves nothing. A null of dynamic type is
// known and settled: it stays a null.
bool hasUnsettledUnknown(const Value& v, int depth) {
  if (!v.IsKnown()) return v.type().HasDynamicTypes();
  if (v.IsNull() || depth > kMaxDepth) return false;
  if (const DeepSummary* s = summaryWithinLimit(v, depth)) return s->unsettled_unknown;
  switch (v.type().kind()) {
    case TypeKind::List:
    case TypeKind::Tuple:
    case TypeKind::Set:
      for (const Value& e : v.Elements()) {
        if (hasUnsettledUnknown(e, depth + 1)) return true;
      }
      return false;
    case TypeKind::Map:
    case TypeKind::Object:
      for (const auto& [k, e] : v.Entries()) {
        if (hasUnsettledUnknown(e, depth + 1)) return true;
      }
      return false;
    default: return false;
  }
}

// Whether a value of type `other` could become one of `receiver`: equal
// shape, with a dynamic place in `receiver` accepting anything. Dynamic in
// `other` only matches dynamic in `receiver`.
bool conformsFresh(const Type& receiver, const Type& other, int depth, EqualityMemo& memo);

bool conformsTo(const Type& receiver, const Type& other, int depth, EqualityMemo& memo) {
  if (receiver.IsDynamic()) return true;
  const bool withinLimit = static_cast<int64_t>(depth) + receiver.NestingDepth() <= kMaxDepth;
  // A type conforms to itself.
  if (withinLimit && receiver == other) return true;
  if (!withinLimit || receiver.Identity() == nullptr || other.Identity() == nullptr) {
    return conformsFresh(receiver, other, depth, memo);
  }
  const std::pair<const void*, const void*> key{receiver.Identity(), other.Identity()};
  if (auto it = memo.conforms.find(key); it != memo.conforms.end()) return it->second;
  const bool r = conformsFresh(receiver, other, depth, memo);
  memo.conforms.emplace(key, r);
  return r;
}

bool conformsFresh(const Type& receiver, const Type& other, int depth, EqualityMemo& memo) {
  if (receiver.kind() != other.kind() || depth > kMaxDepth) return false;
  switch (receiver.kind()) {
    case TypeKind::List:
    case TypeKind::Set:
    case TypeKind::Map: return conformsTo(receiver.ElementType(), other.ElementType(), depth + 1, memo);
    case TypeKind::Tuple: {
      auto r = receiver.TupleElements();
      auto o = other.TupleElements();
      if (r.size() != o.size()) return false;
      for (size_t i = 0; i < r.size(); ++i) {
        if (!conformsTo(r[i], o[i], depth + 1, memo)) return false;
      }
      return true;
    }
    case TypeKind::Object: {
      auto r = receiver.Attributes();
      auto o = other.Attributes();
      if (r.size() != o.size()) return false;
      for (size_t i = 0; i < r.size(); ++i) {
        if (r[i].name != o[i].name || !conformsTo(r[i].type, o[i].type, depth + 1, memo)) return false;
      }
      return true;
    }
    default: return true;
  }
}

std::optional<bool> equalAny(const Value& a, const Value& b, int depth, EqualityMemo& memo) {
  if (!a.IsKnown() && !b.IsKnown()) return std::nullopt;
  if (!a.IsKnown() || !b.IsKnown()) {
    const Value& known = a.IsKnown() ? a : b;
    const Value& unknown = a.IsKnown() ? b : a;
    // Nulls of every type are equal, and an unknown of unsettled type may
    // still become a value of the known side's type.
    if (known.IsNull() || unknown.type().HasDynamicTypes()) return std::nullopt;
    if (!(a.type() == b.type())) return false;
    return std::nullopt;
  }
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  // With an unknown of unsettled type inside, no element is compared: the
  // answer is unknown unless the shapes can never match.
  if (hasUnsettledUnknown(a, depth) || hasUnsettledUnknown(b, depth)) {
    if (conformsTo(a.type(), b.type(), depth, memo) || conformsTo(b.type(), a.type(), depth, memo)) return std::nullopt;
    return false;
  }
  if (!(a.type() == b.type())) return false;
  if (!internal::ValueAccess::PayloadIsShared(a) || !internal::ValueAccess::PayloadIsShared(b) ||
      internal::ValueAccess::SummaryOf(a) == nullptr) {
    return equalKnown(a, b, depth, memo);
  }
  const EqualityMemo::Key key{internal::ValueAccess::PayloadOf(a), internal::ValueAccess::PayloadOf(b), depth,
                              a.type().kind()};
  if (auto it = memo.done.find(key); it != memo.done.end()) return it->second;
  const std::optional<bool> r = equalKnown(a, b, depth, memo);
  memo.done.emplace(key, r);
  return r;
}

std::optional<bool> equalKnown(const Value& a, const Value& b, int depth, EqualityMemo& memo) {
  if (depth > kMaxDepth) return false;
  // Two references to one shared collection payload (of one type, checked
  // by the caller) hold the same elements pairwise: no difference can decide,
  // so the walk would end in true, or unknown at the first unknown inside.
  // Marks do not take part in the answer.
  if (internal::ValueAccess::PayloadOf(a) == internal::ValueAccess::PayloadOf(b)) {
    if (const DeepSummary* s = summaryWithinLimit(a, depth)) {
      if (!s->wholly_known) return std::nullopt;
      return true;
    }
  }
  switch (a.type().kind()) {
    case TypeKind::Bool: return a.AsBool() == b.AsBool();
    case TypeKind::Number: return a.AsNumber().Compare(b.AsNumber()) == 0;
    case TypeKind::String: return a.AsString() == b.AsString();
    case TypeKind::List:
    case TypeKind::Tuple:
    case TypeKind::Set: {
      auto x = a.Elements();
      auto y = b.Elements();
      if (a.type().IsSet() && (!a.IsWhollyKnown() || !b.IsWhollyKnown())) return std::nullopt;
      if (x.size() != y.size()) return false;
      // Wholly known sets are equal when they hold the same elements, and
      // -0 and 0 are different elements of a set.
      if (a.type().IsSet()) return internal::ValueAccess::CompareForSet(a.Unmarked(), b.Unmarked()) == 0;
      // Sequences are compared in order: the first unknown or difference decides.
      for (size_t i = 0; i < x.size(); ++i) {
        auto e = equalAny(x[i], y[i], depth + 1, memo);
        if (!e) return std::nullopt;
        if (!*e) return false;
      }
      return true;
    }
    case TypeKind::Map:
    case TypeKind::Object: {
      auto x = a.Entries();
      auto y = b.Entries();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].first != y[i].first) return false;
      }
      // Objects compare every attribute: a definite difference anywhere wins
      // over an unknown; maps stop at the first unknown element. (Neither has
      // an order to follow, so with both an unknown and a difference either
      // answer is a sound one.)
      bool unknown = false;
      for (size_t i = 0; i < x.size(); ++i) {
        auto e = equalAny(x[i].second, y[i].second, depth + 1, memo);
        if (!e) {
          if (!a.type().IsObject()) return std::nullopt;
          unknown = true;
          continue;
        }
        if (!*e) return false;
      }
      if (unknown) return std::nullopt;
      return true;
    }
    case TypeKind::Dynamic: return true;
  }
  return false;
}

const char* kindNeed(TypeKind k) {
  switch (k) {
    case TypeKind::Bool: return "a bool is required";
    case TypeKind::Number: return "a number is required";
    default: return "a string is required";
  }
}

// Checks an operand of a primitive operation. Returns an error text, or
// nullptr when usable; `unknown` is set for an unknown operand.
const char* checkOperand(const Value& v, TypeKind want, bool& unknown) {
  if (!v.IsKnown()) {
    if (v.type().kind() != want && !v.type().IsDynamic()) return kindNeed(want);
    unknown = true;
    return nullptr;
  }
  if (v.type().kind() != want) return kindNeed(want);
  if (v.IsNull()) return "argument must not be null";
  return nullptr;
}

using NumberOp = Result<Number> (Number::*)(const Number&) const;

ValueResult numberOp(const Value& a, const Value& b, NumberOp op) {
  bool unknown = false;
  if (auto e = checkOperand(a, TypeKind::Number, unknown)) return fail(e);
  if (auto e = checkOperand(b, TypeKind::Number, unknown)) return fail(e);
  const Marks marks = a.marks() | b.marks();
  if (unknown) return Value::Unknown(Type::Number()).WithMarks(marks);
  auto r = (a.AsNumber().*op)(b.AsNumber());
  if (!r.ok()) return fail(r.error());
  return Value::NumberVal(std::move(r).value()).WithMarks(marks);
}

ValueResult compareOp(const Value& a, const Value& b, bool (*pred)(int)) {
  bool unknown = false;
  if (auto e = checkOperand(a, TypeKind::Number, unknown)) return fail(e);
  if (auto e = checkOperand(b, TypeKind::Number, unknown)) return fail(e);
  const Marks marks = a.marks() | b.marks();
  if (unknown) return Value::Unknown(Type::Bool()).WithMarks(marks);
  Value r = Value::BoolVal(pred(a.AsNumber().Compare(b.AsNumber())));
  return marks.empty() ? r : r.WithMarks(marks);
}

}  // namespace

Value Equals(const Value& a, const Value& b) {
  // Two known, unmarked primitives of one kind, as most comparisons in
  // configurations are: their payloads decide, as the walk below would.
  if (a.IsKnown() && b.IsKnown() && !a.IsNull() && !b.IsNull() && !a.IsMarked() && !b.IsMarked() &&
      a.type().IsPrimitive() && a.type().kind() == b.type().kind()) {
    switch (a.type().kind()) {
      case TypeKind::String: return Value::BoolVal(a.AsString() == b.AsString());
      case TypeKind::Number: return Value::BoolVal(a.AsNumber().Compare(b.AsNumber()) == 0);
      default: return Value::BoolVal(a.AsBool() == b.AsBool());
    }
  }
  const Marks marks = a.DeepMarks() | b.DeepMarks();
  // A null is unequal to any known non-null value, even of another type.
  EqualityMemo memo;
  auto r = equalAny(a, b, 0, memo);
  if (!r) return Value::Unknown(Type::Bool()).WithMarks(marks);
  return Value::BoolVal(*r).WithMarks(marks);
}

Value NotEquals(const Value& a, const Value& b) {
  Value e = Equals(a, b);
  if (!e.IsKnown()) return e;
  return Value::BoolVal(!e.AsBool()).WithMarks(e.marks());
}

ValueResult Not(const Value& a) {
  bool unknown = false;
  if (auto e = checkOperand(a, TypeKind::Bool, unknown)) return fail(e);
  if (unknown) return Value::Unknown(Type::Bool()).WithMarks(a.marks());
  return Value::BoolVal(!a.AsBool()).WithMarks(a.marks());
}

ValueResult And(const Value& a, const Value& b) {
  bool unknown = false;
  if (auto e = checkOperand(a, TypeKind::Bool, unknown)) return fail(e);
  if (auto e = checkOperand(b, TypeKind::Bool, unknown)) return fail(e);
  const Marks marks = a.marks() | b.marks();
  if (unknown) return Value::Unknown(Type::Bool()).WithMarks(marks);
  return Value::BoolVal(a.AsBool() && b.AsBool()).WithMarks(marks);
}

ValueResult Or(const Value& a, const Value& b) {
  bool unknown = false;
  if (auto e = checkOperand(a, TypeKind::Bool, unknown)) return fail(e);
  if (auto e = checkOperand(b, TypeKind::Bool, unknown)) return fail(e);
  const Marks marks = a.marks() | b.marks();
  if (unknown) return Value::Unknown(Type::Bool()).WithMarks(marks);
  return Value::BoolVal(a.AsBool() || b.AsBool()).WithMarks(marks);
}

ValueResult Add(const Value& a, const Value& b) { return numberOp(a, b, &Number::Add); }
ValueResult Subtract(const Value& a, const Value& b) { return numberOp(a, b, &Number::Subtract); }
ValueResult Multiply(const Value& a, const Value& b) { return numberOp(a, b, &Number::Multiply); }
ValueResult Divide(const Value& a, const Value& b) { return numberOp(a, b, &Number::Divide); }
ValueResult Modulo(const Value& a, const Value& b) { return numberOp(a, b, &Number::Modulo); }

ValueResult Negate(const Value& a) {
  bool unknown = false;
  if (auto e = checkOperand(a, TypeKind::Number, unknown)) return fail(e);
  if (unknown) return Value::Unknown(Type::Number()).WithMarks(a.marks());
  return Value::NumberVal(a.AsNumber().Negate()).WithMarks(a.marks());
}

ValueResult LessThan(const Value& a, const Value& b) {
  return compareOp(a, b, [](int c) { return c < 0; });
}
ValueResult LessThanOrEqualTo(const Value& a, const Value& b) {
  return compareOp(a, b, [](int c) { return c <= 0; });
}
ValueResult GreaterThan(const Value& a, const Value& b) {
  return compareOp(a, b, [](int c) { return c > 0; });
}
ValueResult GreaterThanOrEqualTo(const Value& a, const Value& b) {
  return compareOp(a, b, [](int c) { return c >= 0; });
}

ValueResult Length(const Value& c) {
  const Type& t = c.type();
  if (!t.IsCollection() && !t.IsTuple() && !t.IsObject()) {
    if (t.IsDynamic() && !c.IsKnown()) return Value::Unknown(Type::Number()).WithMarks(c.marks());
    return fail("collection, tuple or object required");
  }
  // A tuple's or object's length is part of its type.
  if (t.IsTuple()) return Value::NumberIntVal(static_cast<int64_t>(t.TupleElements().size())).WithMarks(c.marks());
  if (t.IsObject()) return Value::NumberIntVal(static_cast<int64_t>(t.Attributes().size())).WithMarks(c.marks());
  if (!c.IsKnown()) return Value::Unknown(Type::Number()).WithMarks(c.marks());
  if (c.IsNull()) return fail("cannot get the length of a null value");
  // Unknown elements of a set may turn out equal to others: its size is not known yet.
  if (t.IsSet()) {
    for (const auto& e : c.Elements()) {
      if (!e.IsWhollyKnown()) return Value::Unknown(Type::Number()).WithMarks(c.marks());
    }
  }
  return Value::NumberIntVal(static_cast<int64_t>(c.Length())).WithMarks(c.marks());
}

ValueResult Index(const Value& c, const Value& key) {
  const Type& t = c.type();
  const Marks marks = c.marks() | key.marks();
  static const char* kNoElement = "the given key does not identify an element in this collection value";
  if (t.IsMap()) {
    if (!key.type().IsString() && !key.type().IsDynamic()) return fail("a string is required");
    if (!c.IsKnown() || !key.IsKnown()) return Value::Unknown(t.ElementType()).WithMarks(marks);
    if (c.IsNull()) return fail("cannot index a null value");
    if (key.IsNull()) return fail("can't use a null value as an indexing key");
    const Value* e = c.Find(key.AsString());
    if (!e) return fail(kNoElement);
    return e->WithMarks(marks);
  }
  if (t.IsList() || t.IsTuple()) {
    if (!key.type().IsNumber() && !key.type().IsDynamic()) return fail("a number is required");
    if (!key.IsKnown()) {
      return Value::Unknown(t.IsList() ? t.ElementType() : Type::Dynamic()).WithMarks(marks);
    }
    if (key.IsNull()) return fail("can't use a null value as an indexing key");
    const Number n = key.AsNumber();
    if (!n.IsInt()) return fail("index must be a whole number");
    auto i = n.ToInt64();
    if (t.IsTuple()) {
      auto elems = t.TupleElements();
      if (!i || *i < 0 || static_cast<uint64_t>(*i) >= elems.size()) return fail(kNoElement);
      if (!c.IsKnown()) return Value::Unknown(elems[static_cast<size_t>(*i)]).WithMarks(marks);
    } else if (!c.IsKnown()) {
      return Value::Unknown(t.ElementType()).WithMarks(marks);
    }
    if (c.IsNull()) return fail("cannot index a null value");
    auto elems = c.Elements();
    if (!i || *i < 0 || static_cast<uint64_t>(*i) >= elems.size()) return fail(kNoElement);
    return elems[static_cast<size_t>(*i)].WithMarks(marks);
  }
  if (t.IsDynamic() && !c.IsKnown()) return Value::DynamicVal().WithMarks(marks);
  if (t.IsSet()) return fail("elements of a set are identified only by their values and cannot be indexed");
  return fail("not a list, map or tuple type");
}

Value HasIndex(const Value& c, const Value& key) {
  const Type& t = c.type();
  const Marks marks = c.marks() | key.marks();
  if (t.IsTuple() && key.IsKnown() && !key.IsNull() && key.type().IsNumber()) {
    const Number n = key.AsNumber();
    auto i = n.ToInt64();
    const bool in = n.IsInt() && i && *i >= 0 && static_cast<uint64_t>(*i) < t.TupleElements().size();
    return Value::BoolVal(in).WithMarks(marks);
  }
  if (!c.IsKnown() || !key.IsKnown()) return Value::Unknown(Type::Bool()).WithMarks(marks);
  if (c.IsNull() || key.IsNull()) return Value::False().WithMarks(marks);
  if (t.IsMap()) {
    if (!key.type().IsString()) return Value::False().WithMarks(marks);
    return Value::BoolVal(c.Find(key.AsString()) != nullptr).WithMarks(marks);
  }
  if (t.IsList()) {
    if (!key.type().IsNumber()) return Value::False().WithMarks(marks);
    const Number n = key.AsNumber();
    auto i = n.ToInt64();
    const bool in = n.IsInt() && i && *i >= 0 && static_cast<uint64_t>(*i) < c.Length();
    return Value::BoolVal(in).WithMarks(marks);
  }
  if (t.IsSet()) {
    if (!c.IsWhollyKnown() || !key.IsWhollyKnown()) return Value::Unknown(Type::Bool()).WithMarks(marks);
    for (const auto& e : c.Elements()) {
      if (e.RawEquals(key.Unmarked())) return Value::True().WithMarks(marks);
    }
    return Value::False().WithMarks(marks);
  }
  return Value::False().WithMarks(marks);
}

ValueResult GetAttr(const Value& o, std::string_view name) {
  const Type& t = o.type();
  if (t.IsDynamic() && !o.IsKnown()) return Value::DynamicVal().WithMarks(o.marks());
  if (!t.IsObject()) return fail("an object is required");
  const Type* at = t.AttributeType(name);
  if (!at) return fail("object has no attribute \"" + std::string(name) + "\"");
  if (!o.IsKnown()) return Value::Unknown(*at).WithMarks(o.marks());
  if (o.IsNull()) return fail("cannot access attributes on a null value");
  const Value* v = o.Find(name);
  if (!v) return fail("object has no attribute \"" + std::string(name) + "\"");
  return v->WithMarks(o.marks());
}

Result<int64_t, std::string> ToInt64(const Value& v) {
  using R = Result<int64_t, std::string>;
  if (!v.IsKnown()) return R::Fail("value is unknown");
  if (!v.type().IsNumber()) return R::Fail("number required");
  if (v.IsNull()) return R::Fail("value is null");
  const Number n = v.AsNumber();
  if (!n.IsInt()) return R::Fail("number is not an integer");
  auto i = n.ToInt64();
  if (!i) return R::Fail("number out of range");
  return *i;
}

}  // namespace cw::hcl
