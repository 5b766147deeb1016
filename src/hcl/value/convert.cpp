// Conversion between types: a type-level plan (which finds the reference's mismatch
// messages) followed by a value-level pass (which finds its runtime errors).
#include "hcl/value/convert.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "hcl/value/value_internal.h"

namespace cw::hcl {

namespace {

constexpr int kMaxDepth = 2000;

// A failed plan. `runtime` errors are found while converting values in the
// reference and so never get a path prefix from enclosing structures.
struct PlanError {
  std::string message;
  bool runtime = false;
};

struct Planner {
  bool unsafe;
  int depth = 0;

  // The concrete result type of converting a value of type `in` to `want`, or an error.
  std::optional<PlanError> plan(const Type& in, const Type& want, Type& out);

 private:
  std::optional<PlanError> planPrimitive(const Type& in, const Type& want, Type& out);
  std::optional<PlanError> planSequenceFromTuple(const Type& in, const Type& want, Type& out);
  std::optional<PlanError> planMapFromObject(const Type& in, const Type& want, Type& out);
  std::optional<PlanError> planObject(const Type& in, const Type& want, Type& out);
};

std::string required(const Type& want) { return want.FriendlyNameForConstraint() + " required"; }

std::string quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}


std::optional<PlanError> Planner::plan(const Type& in, const Type& want, Type& out) {
  if (++depth > kMaxDepth) {
    --depth;
    return PlanError{"type is nested too deeply", false};
  }
  struct Guard {
    int& d;
    ~Guard() { --d; }
  } guard{depth};

  if (want.IsDynamic()) {
    out = in;
    return std::nullopt;
  }
  if (in.IsDynamic()) {
    // Only null and unknown values have the dynamic type: they take the wanted type.
    out = want.WithoutOptionalAttributesDeep();
    return std::nullopt;
  }
  if (in == want && !want.HasOptionalAttributes() && !want.HasDynamicTypes()) {
    out = in;
    return std::nullopt;
  }
  switch (want.kind()) {
    case TypeKind::Bool:
    case TypeKind::Number:
    case TypeKind::String: return planPrimitive(in, want, out);
    case TypeKind::List:
    case TypeKind::Set: {
      if (in.IsTuple()) return planSequenceFromTuple(in, want, out);
      if (!in.IsList() && !in.IsSet()) return PlanError{required(want)};
      const Type& ein = in.ElementType();
      const Type& ewant = want.ElementType();
      Type eout;
      if (auto err = plan(ein, ewant, eout)) {
        if (err->runtime) return err;
        const char* what = want.IsList() ? "incorrect list element type: " : "incorrect set element type: ";
        return PlanError{what + err->message};
      }
      out = want.IsList() ? Type::List(eout) : Type::Set(eout);
      return std::nullopt;
    }
    case TypeKind::Map: {
      if (in.IsObject()) return planMapFromObject(in, want, out);
      if (!in.IsMap()) return PlanError{required(want)};
      Type eout;
      if (in.ElementType().IsDynamic()) {
        // Unlike lists and sets, a map of elements of no type takes the wanted
        // element type as written, optional-attribute markers included.
        out = Type::Map(want.ElementType());
        return std::nullopt;
      }
      if (auto err = plan(in.ElementType(), want.ElementType(), eout)) {
        if (err->runtime) return err;
        return PlanError{"incorrect map element type: " + err->message};
      }
      out = Type::Map(eout);
      return std::nullopt;
    }
    case TypeKind::Tuple: {
      // Only a tuple of the same length converts to a tuple, element by element.
      if (!in.IsTuple()) return PlanError{required(want)};
      auto ei = in.TupleElements();
      auto ew = want.TupleElements();
      if (ei.size() != ew.size()) return PlanError{required(want)};
      std::vector<Type> outs(ei.size());
      std::optional<PlanError> runtime;
      for (size_t i = 0; i < ei.size(); ++i) {
        if (auto err = plan(ei[i], ew[i], outs[i])) {
          if (!err->runtime) return PlanError{required(want)};
          if (!runtime) runtime = err;
        }
      }
      if (runtime) return runtime;
      out = Type::Tuple(std::move(outs));
      return std::nullopt;
    }
    case TypeKind::Object: return planObject(in, want, out);
    case TypeKind::Dynamic: break;
  }
  out = in;
  return std::nullopt;
}

std::optional<PlanError> Planner::planPrimitive(const Type& in, const Type& want, Type& out) {
  out = want;
  if (in.kind() == want.kind()) return std::nullopt;
  if (want.IsString() && (in.IsNumber() || in.IsBool())) return std::nullopt;
  if (unsafe && in.IsString() && (want.IsNumber() || want.IsBool())) return std::nullopt;
  return PlanError{required(want)};
}

std::optional<PlanError> Planner::planSequenceFromTuple(const Type& in, const Type& want, Type& out) {
  const bool list = want.IsList();
  auto make = [list](Type e) { return list ? Type::List(std::move(e)) : Type::Set(std::move(e)); };
  auto elems = in.TupleElements();
  const Type& ewant = want.ElementType();
  if (elems.empty()) {
    out = make(ewant.WithoutOptionalAttributesDeep());
    return std::nullopt;
  }
  if (ewant.IsDynamic()) {
    const char* mismatch = list ? "all list elements must have the same type" : "all set elements must have the same type";
    auto u = unsafe ? UnifyUnsafe(elems) : Unify(elems);
    if (!u) return PlanError{mismatch};
    const bool allDynamic = std::all_of(elems.begin(), elems.end(), [](const Type& t) { return t.IsDynamic(); });
    if (u->IsDynamic() && !allDynamic) return PlanError{mismatch};
    // Dynamic parts of the unified type keep each element's own type there;
    // the elements must still end up with one type.
    Type first;
    for (size_t i = 0; i < elems.size(); ++i) {
      Type o;
      if (auto err = plan(elems[i], *u, o)) return err;
      if (i == 0) {
        first = o;
      } else if (!(o == first)) {
        return PlanError{list ? "element types must all match for conversion to list"
                              : "element types must all match for conversion to set",
                         true};
      }
    }
    out = make(first);
    return std::nullopt;
  }
  std::vector<Type> outs(elems.size());
  std::optional<PlanError> runtime;
  for (size_t i = 0; i < elems.size(); ++i) {
    if (auto err = plan(elems[i], ewant, outs[i])) {
      if (!err->runtime) return PlanError{"element " + std::to_string(i) + ": " + err->message};
      if (!runtime) runtime = err;
    }
  }
  if (runtime) return runtime;
  for (size_t i = 1; i < outs.size(); ++i) {
    if (!(outs[i] == outs[0])) {
      auto u = unsafe ? UnifyUnsafe(outs) : Unify(outs);
      if (!u) return PlanError{"cannot find a common base type for all elements", true};
      out = make(*u);
      return std::nullopt;
    }
  }
  out = make(outs[0]);
  return std::nullopt;
}

std::optional<PlanError> Planner::planMapFromObject(const Type& in, const Type& want, Type& out) {
  auto attrs = in.Attributes();
  const Type& ewant = want.ElementType();
  if (attrs.empty()) {
    out = Type::Map(ewant.WithoutOptionalAttributesDeep());
    return std::nullopt;
  }
  if (ewant.IsDynamic()) {
    std::vector<Type> types;
    for (const auto& a : attrs) types.push_back(a.type);
    auto u = unsafe ? UnifyUnsafe(types) : Unify(types);
    if (!u) return PlanError{"all map elements must have the same type"};
    // As for lists, but attributes that are nulls or unknowns of no type take
    // whatever type the others settle on.
    std::optional<Type> settled;
    for (const auto& t : types) {
      Type o;
      if (auto err = plan(t, *u, o)) return err;
      if (t.IsDynamic()) continue;
      if (!settled) {
        settled = o;
      } else if (!(o == *settled)) {
        return PlanError{"attribute types must all match for conversion to map", true};
      }
    }
    out = Type::Map(settled ? *settled : *u);
    return std::nullopt;
  }
  std::vector<Type> outs(attrs.size());
  std::optional<PlanError> runtime;
  for (size_t i = 0; i < attrs.size(); ++i) {
    if (auto err = plan(attrs[i].type, ewant, outs[i])) {
      if (!err->runtime) return PlanError{"element " + quote(attrs[i].name) + ": " + err->message};
      if (!runtime) runtime = err;
    }
  }
  if (runtime) return runtime;
  for (size_t i = 1; i < outs.size(); ++i) {
    if (!(outs[i] == outs[0])) {
      auto u = unsafe ? UnifyUnsafe(outs) : Unify(outs);
      if (!u) return PlanError{"cannot find a common base type for all elements", true};
      out = Type::Map(*u);
      return std::nullopt;
    }
  }
  out = Type::Map(outs[0]);
  return std::nullopt;
}

std::optional<PlanError> Planner::planObject(const Type& in, const Type& want, Type& out) {
  auto wattrs = want.Attributes();
  std::vector<std::pair<std::string, Type>> outs;
  outs.reserve(wattrs.size());
  if (in.IsMap()) {
    if (!unsafe) return PlanError{required(want)};
    for (const auto& a : wattrs) {
      Type t;
      if (plan(in.ElementType(), a.type, t)) return PlanError{required(want)};
      outs.emplace_back(a.name, std::move(t));
    }
    out = Type::Object(std::move(outs));
    return std::nullopt;
  }
  if (!in.IsObject()) return PlanError{required(want)};
  std::vector<std::string> missing;
  for (const auto& a : wattrs) {
    if (!a.optional && !in.HasAttribute(a.name)) missing.push_back(a.name);
  }
  if (!missing.empty()) {
    if (missing.size() == 1) return PlanError{"attribute " + quote(missing[0]) + " is required"};
    std::string msg = "attributes ";
    for (size_t i = 0; i < missing.size(); ++i) {
      if (i > 0) msg += missing.size() == 2 ? " and " : (i + 1 == missing.size() ? ", and " : ", ");
      msg += quote(missing[i]);
    }
    return PlanError{msg + " are required"};
  }
  std::optional<PlanError> runtime;
  // Required attributes are checked before optional ones, as the reference reports them.
  for (bool optionalPass : {false, true}) {
    for (const auto& a : wattrs) {
      if (a.optional != optionalPass) continue;
      const Type* it = in.AttributeType(a.name);
      Type t;
      if (!it) {
        t = a.type.WithoutOptionalAttributesDeep();
      } else if (auto err = plan(*it, a.type, t)) {
        if (!err->runtime) return PlanError{"attribute " + quote(a.name) + ": " + err->message};
        if (!runtime) runtime = err;
      }
      outs.emplace_back(a.name, std::move(t));
    }
  }
  if (runtime) return runtime;
  out = Type::Object(std::move(outs));
  return std::nullopt;
}

// ---- Value pass ---------------------------------------------------------------

ValueResult fail(std::string message) { return ValueResult::Fail(ValueError{std::move(message), {}}); }

// Converts v to `out`, a type the plan produced for v's type (so every
// type-level question is settled; only value-level failures remain).
// `want` is the original constraint at this place when it lines up with
// `out` (it holds the optional-attribute markers), else nullptr.
class ConversionMemo;
ValueResult apply(const Value& v, const Type& out, const Type* want, int depth, ConversionMemo& memo);

// Conversions of shared collection payloads already done in this pass. An
// element shared many times over (a value made of copies of itself) is
// converted once; the result is shared again like the input was.
class ConversionMemo {
 public:
  const ValueResult* Find(const Value& v, const Type& out, const Type* want, int depth) const {
    auto it = done_.find(Key{internal::ValueAccess::PayloadOf(v), v.marks(), v.type(), out, want ? *want : Type(),
                             want != nullptr, depth});
    return it == done_.end() ? nullptr : &it->second;
  }
  void Remember(const Value& v, const Type& out, const Type* want, int depth, const ValueResult& r) {
    done_.emplace(Key{internal::ValueAccess::PayloadOf(v), v.marks(), v.type(), out, want ? *want : Type(), want != nullptr, depth},
                  r);
  }

 private:
  // Everything the conversion of one value depends on.
  struct Key {
    const void* payload;
    Marks marks;
    Type in;
    Type out;
    Type want;  // optional-attribute markers live here
    bool has_want;
    int depth;  // the nesting limit makes the answer depend on it
    bool operator==(const Key& o) const {
      return payload == o.payload && marks == o.marks && depth == o.depth && has_want == o.has_want &&
             in == o.in && out == o.out && want == o.want;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      size_t h = std::hash<const void*>()(k.payload);
      h ^= k.out.Hash() + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      h ^= k.want.Hash() + static_cast<size_t>(k.depth) * 31 + k.marks.bits() + (h << 6) + (h >> 2);
      return h;
    }
  };
  std::unordered_map<Key, ValueResult, KeyHash> done_;
};

const Type* sub(const Type* want, TypeKind kind) {
  return want && want->kind() == kind ? &want->ElementType() : nullptr;
}

ValueResult applyPrimitive(const Value& v, const Type& out) {
  switch (out.kind()) {
    case TypeKind::String:
      if (v.type().IsNumber()) return Value::StringValNormalized(v.AsNumber().ToString());
      if (v.type().IsBool()) return Value::StringValNormalized(v.AsBool() ? "true" : "false");
      return v;
    case TypeKind::Number:
      if (v.type().IsString()) {
        auto n = Number::Parse(v.AsString());
        if (!n) return fail("a number is required");
        return Value::NumberVal(std::move(*n));
      }
      return v;
    case TypeKind::Bool:
      if (v.type().IsString()) {
        const std::string_view s = v.AsString();
        if (s == "true" || s == "1") return Value::True();
        if (s == "false" || s == "0") return Value::False();
        std::string lower(s);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
        if (lower == "true" || lower == "false") {
          return fail("a bool is required; to convert from string, use lowercase \"" + lower + "\"");
        }
        return fail("a bool is required");
      }
      return v;
    default: return v;
  }
}

ValueResult convertFresh(const Value& v, const Type& out, const Type* want, int depth, ConversionMemo& memo);

ValueResult apply(const Value& v, const Type& out, const Type* want, int depth, ConversionMemo& memo) {
  if (depth > kMaxDepth) return fail("value is nested too deeply");
  const Marks marks = v.marks();
  if (v.type() == out) return v;
  if (!v.IsKnown()) return Value::Unknown(out).WithMarks(marks);
  if (v.IsNull()) return Value::Null(out).WithMarks(marks);
  if (out.IsDynamic()) return v;
  if (internal::ValueAccess::SummaryOf(v) == nullptr || !internal::ValueAccess::PayloadIsShared(v)) {
    return convertFresh(v, out, want, depth, memo);
  }
  if (const ValueResult* done = memo.Find(v, out, want, depth)) return *done;
  ValueResult r = convertFresh(v, out, want, depth, memo);
  memo.Remember(v, out, want, depth, r);
  return r;
}

// apply() for a known, non-null value that needs converting.
ValueResult convertFresh(const Value& v, const Type& out, const Type* want, int depth, ConversionMemo& memo) {
  const Marks marks = v.marks();
  const Value u = marks.empty() ? v : v.Unmarked();
  ValueResult r = [&]() -> ValueResult {
    switch (out.kind()) {
      case TypeKind::Bool:
      case TypeKind::Number:
      case TypeKind::String: return applyPrimitive(u, out);
      case TypeKind::List:
      case TypeKind::Set: {
        const Type& et = out.ElementType();
        const Type* ew = sub(want, out.kind());
        std::vector<Value> items;
        items.reserve(u.Length());
        for (const auto& e : u.Elements()) {
          auto c = apply(e, et, ew, depth + 1, memo);
          if (!c.ok()) return c;
          items.push_back(std::move(c).value());
        }
        if (out.IsList()) return internal::MakeElems(out, std::move(items));
        for (auto& e : items) {
          // Marks of set elements move to the set itself.
          if (e.IsMarked()) {
            const Marks m = e.marks();
            e = e.Unmarked();
            return Value::SetVal(std::move(items)).WithMarks(m);
          }
        }
        return internal::MakeSet(et, std::move(items));
      }
      case TypeKind::Map: {
        const Type& et = out.ElementType();
        const Type* ew = sub(want, TypeKind::Map);
        std::vector<ValueEntry> items;
        items.reserve(u.Length());
        for (const auto& [k, e] : u.Entries()) {
          auto c = apply(e, et, ew, depth + 1, memo);
          if (!c.ok()) return c;
          items.emplace_back(k, std::move(c).value());
        }
        return internal::MakeEntries(out, std::move(items));
      }
      case TypeKind::Tuple: {
        auto types = out.TupleElements();
        auto elems = u.Elements();
        std::vector<Value> items;
        items.reserve(types.size());
        const bool aligned = want && want->IsTuple() && want->TupleElements().size() == types.size();
        for (size_t i = 0; i < types.size() && i < elems.size(); ++i) {
          auto c = apply(elems[i], types[i], aligned ? &want->TupleElements()[i] : nullptr, depth + 1, memo);
          if (!c.ok()) return c;
          items.push_back(std::move(c).value());
        }
        return internal::MakeElems(out, std::move(items));
      }
      case TypeKind::Object: {
        std::vector<ValueEntry> items;
        items.reserve(out.Attributes().size());
        const bool aligned = want && want->IsObject();
        for (const auto& a : out.Attributes()) {
          const Value* e = u.Find(a.name);
          if (!e) {
            // Optional markers are gone from `out`; the original constraint tells.
            if (u.type().IsMap() && !(aligned && want->IsOptionalAttribute(a.name))) {
              return fail("map has no element for required attribute " + quote(a.name));
            }
            items.emplace_back(a.name, Value::Null(a.type));
            continue;
          }
          auto c = apply(*e, a.type, aligned ? want->AttributeType(a.name) : nullptr, depth + 1, memo);
          if (!c.ok()) return c;
          items.emplace_back(a.name, std::move(c).value());
        }
        return internal::MakeEntries(out, std::move(items));
      }
      case TypeKind::Dynamic: return u;
    }
    return u;
  }();
  if (!r.ok() || marks.empty()) return r;
  return std::move(r).value().WithMarks(marks);
}

// ---- Unification ------------------------------------------------------------

std::optional<Type> unify(std::span<const Type> types, bool unsafe, int depth);

std::optional<Type> unifyElements(const std::vector<Type>& types, bool unsafe, int depth) {
  if (types.empty()) return Type::Dynamic();
  return unify(types, unsafe, depth + 1);
}

std::optional<Type> unifyCandidate(std::span<const Type> types, bool unsafe, int depth);

// The unified type, provided every given type really converts to it.
std::optional<Type> unify(std::span<const Type> types, bool unsafe, int depth) {
  auto u = unifyCandidate(types, unsafe, depth);
  if (!u || u->IsDynamic()) return u;
  for (const auto& t : types) {
    if (!(t == *u) && !CanConvert(t, *u, !unsafe)) return std::nullopt;
  }
  return u;
}

std::optional<Type> unifyCandidate(std::span<const Type> types, bool unsafe, int depth) {
  if (types.empty() || depth > kMaxDepth) return std::nullopt;
  // Dynamic types (nulls and unknowns of no known type) fit anything.
  std::vector<Type> concrete;
  concrete.reserve(types.size());
  for (const auto& t : types) {
    if (!t.IsDynamic()) concrete.push_back(t);
  }
  if (concrete.empty()) return Type::Dynamic();
  bool same = true;
  for (const auto& t : concrete) same = same && t == concrete[0];
  if (same && concrete.size() == types.size()) return concrete[0];
  // A value of no type next to structural types leaves the result open: dynamic.
  if (concrete.size() != types.size()) {
    if (!std::all_of(concrete.begin(), concrete.end(), [](const Type& t) { return t.IsPrimitive(); })) {
      return Type::Dynamic();
    }
    if (same) return concrete[0];
  }

  auto all = [&](auto pred) { return std::all_of(concrete.begin(), concrete.end(), pred); };
  if (all([](const Type& t) { return t.IsObject(); })) {
    bool sameNames = true;
    for (const auto& t : concrete) {
      auto a = t.Attributes();
      auto b = concrete[0].Attributes();
      if (a.size() != b.size()) {
        sameNames = false;
        break;
      }
      for (size_t i = 0; i < a.size(); ++i) sameNames = sameNames && a[i].name == b[i].name;
    }
    if (sameNames) {
      std::vector<std::pair<std::string, Type>> attrs;
      for (const auto& a : concrete[0].Attributes()) {
        std::vector<Type> ts;
        for (const auto& t : concrete) ts.push_back(*t.AttributeType(a.name));
        auto u = unifyElements(ts, unsafe, depth);
        if (!u) return std::nullopt;
        attrs.emplace_back(a.name, std::move(*u));
      }
      return Type::Object(std::move(attrs));
    }
    std::vector<Type> ts;
    for (const auto& t : concrete) {
      for (const auto& a : t.Attributes()) ts.push_back(a.type);
    }
    auto u = unifyElements(ts, unsafe, depth);
    if (!u) return std::nullopt;
    return Type::Map(std::move(*u));
  }
  if (all([](const Type& t) { return t.IsTuple(); })) {
    bool sameLen = true;
    for (const auto& t : concrete) sameLen = sameLen && t.TupleElements().size() == concrete[0].TupleElements().size();
    if (sameLen) {
      std::vector<Type> elems;
      const size_t n = concrete[0].TupleElements().size();
      for (size_t i = 0; i < n; ++i) {
        std::vector<Type> ts;
        for (const auto& t : concrete) ts.push_back(t.TupleElements()[i]);
        auto u = unifyElements(ts, unsafe, depth);
        if (!u) return std::nullopt;
        elems.push_back(std::move(*u));
      }
      return Type::Tuple(std::move(elems));
    }
    std::vector<Type> ts;
    for (const auto& t : concrete) {
      for (const auto& e : t.TupleElements()) ts.push_back(e);
    }
    auto u = unifyElements(ts, unsafe, depth);
    if (!u) return std::nullopt;
    return Type::List(std::move(*u));
  }
  for (TypeKind k : {TypeKind::List, TypeKind::Set, TypeKind::Map}) {
    if (all([k](const Type& t) { return t.kind() == k; })) {
      std::vector<Type> ts;
      for (const auto& t : concrete) ts.push_back(t.ElementType());
      auto u = unifyElements(ts, unsafe, depth);
      if (!u) return std::nullopt;
      if (k == TypeKind::List) return Type::List(std::move(*u));
      if (k == TypeKind::Set) return Type::Set(std::move(*u));
      return Type::Map(std::move(*u));
    }
  }
  // Otherwise one of the given types must take all the others: a safe
  // target first, then (when allowed) one reached by unsafe conversions.
  for (bool allowUnsafe : {false, true}) {
    if (allowUnsafe && !unsafe) break;
    for (const auto& candidate : concrete) {
      bool ok = true;
      for (const auto& t : concrete) {
        if (!CanConvert(t, candidate, !allowUnsafe)) {
          ok = false;
          break;
        }
      }
      if (ok) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace

ValueResult Convert(const Value& in, const Type& want) {
  Planner planner{true};
  Type out;
  if (auto err = planner.plan(in.type(), want, out)) return fail(err->message);
  ConversionMemo memo;
  return apply(in, out, &want, 0, memo);
}

bool CanConvert(const Type& from, const Type& to, bool safe_only) {
  Planner planner{!safe_only};
  Type out;
  auto err = planner.plan(from, to, out);
  // Failures that only values can show do not make the types incompatible.
  return !err || err->runtime;
}

std::string MismatchMessage(const Type& got, const Type& want) {
  Planner planner{true};
  Type out;
  if (auto err = planner.plan(got, want, out)) return err->message;
  return required(want);
}

std::optional<Type> Unify(std::span<const Type> types) { return unify(types, false, 0); }
std::optional<Type> UnifyUnsafe(std::span<const Type> types) { return unify(types, true, 0); }

}  // namespace cw::hcl
