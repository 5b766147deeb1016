// Conversion planning: which conversion applies between two types, its result type and
// the reference's mismatch messages, remembered per pair of shared type parts.
#include "hcl/value/planner.h"

#include <algorithm>
#include <functional>

namespace cw::hcl::internal {

namespace {

// Builds the generic mismatch message, e.g. "number required", from the wanted type's constraint
// name.
std::string required(const Type& want) { return want.FriendlyNameForConstraint() + " required"; }

}  // namespace

// Only double quotes and backslashes are escaped; for example a"b becomes "a\"b" with the outer
// quotes added.
std::string Quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// The first id is mixed before the XOR, so the pairs (A,B) and (B,A) hash differently.
size_t Planner::KeyHash::operator()(const Pair& k) const {
  const size_t a = std::hash<const void*>()(k.first.impl) * 31 + static_cast<size_t>(k.first.kind);
  return (a * 0x9e3779b97f4a7c15ULL) ^ (std::hash<const void*>()(k.second.impl) * 31 + static_cast<size_t>(k.second.kind));
}

// The hash is seeded with the length, so sequences that differ only in trailing parts still tend
// to hash apart.
size_t Planner::KeyHash::operator()(const std::vector<Id>& k) const {
  size_t h = k.size();
  for (const Id& id : k) h = (h * 0x9e3779b97f4a7c15ULL) ^ (std::hash<const void*>()(id.impl) * 31 + static_cast<size_t>(id.kind));
  return h;
}

// Results are memoised only when both types have an identity. step receives a result carrying the
// nesting error, together with a lambda that plans the pair fresh.
std::optional<PlanError> Planner::Plan(const Type& in, const Type& want, Type& out) {
  const bool memoise = in.Identity() != nullptr && want.Identity() != nullptr;
  PlanResult r = step(plans_, memoise, Pair{idOf(in), idOf(want)},
                      PlanResult{PlanError{"type is nested too deeply", false}, Type()}, [&] {
                        PlanResult fresh;
                        fresh.error = planFresh(in, want, fresh.out);
                        return fresh;
                      });
  // out is filled even when an error is returned, so callers must check the error before using it.
  out = std::move(r.out);
  return std::move(r.error);
}

// Errors marked runtime depend on values, so they still count as convertible here.
bool Planner::CanConvert(const Type& from, const Type& to) {
  Type out;
  auto err = Plan(from, to, out);
  // Failures that only values can show do not make the types incompatible.
  return !err || err->runtime;
}

// The order matters: a dynamic wanted type accepts anything unchanged before a dynamic input is
// considered, and the identity shortcut comes last.
std::optional<PlanError> Planner::planFresh(const Type& in, const Type& want, Type& out) {
  if (want.IsDynamic()) {
    out = in;
    return std::nullopt;
  }
  if (in.IsDynamic()) {
    // Only null and unknown values have the dynamic type: they take the wanted type.
    out = want.WithoutOptionalAttributesDeep();
    return std::nullopt;
  }
  // Equal types still need planning when the wanted type has optional-attribute markers to strip
  // or dynamic parts to fill.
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
      if (auto err = Plan(ein, ewant, eout)) {
        // Runtime errors from the element plan pass through unprefixed; only type mismatches get
        // the list or set wording.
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
      if (auto err = Plan(in.ElementType(), want.ElementType(), eout)) {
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
      // A tuple of a different length, or an element that cannot convert for type reasons, reports
      // the whole tuple type as required, not the element's own message.
      if (ei.size() != ew.size()) return PlanError{required(want)};
      std::vector<Type> outs(ei.size());
      std::optional<PlanError> runtime;
      for (size_t i = 0; i < ei.size(); ++i) {
        if (auto err = Plan(ei[i], ew[i], outs[i])) {
          if (!err->runtime) return PlanError{required(want)};
          // Runtime errors are held back, keeping the first, so a later type mismatch can still be
          // reported in preference.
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

// out is the wanted type even on failure. Numbers and bools always convert to string, but string
// converts to number or bool only in unsafe mode.
std::optional<PlanError> Planner::planPrimitive(const Type& in, const Type& want, Type& out) {
  out = want;
  if (in.kind() == want.kind()) return std::nullopt;
  if (want.IsString() && (in.IsNumber() || in.IsBool())) return std::nullopt;
  if (unsafe_ && in.IsString() && (want.IsNumber() || want.IsBool())) return std::nullopt;
  return PlanError{required(want)};
}

// The one type that elements converted to `outs` end up with: converted
// elements of several types are unified again, and dynamic parts of that
// type keep each element's own type there, so they must still agree.
std::optional<PlanError> Planner::settle(const std::vector<Type>& outs, const char* mismatch, Type& out) {
  // outs must be non-empty, since the scan starts at its second element; when all entries are
  // equal no unification is needed.
  if (std::all_of(outs.begin() + 1, outs.end(), [&](const Type& t) { return t == outs[0]; })) {
    out = outs[0];
    return std::nullopt;
  }
  auto u = Unify(outs);
  if (!u) return PlanError{"cannot find a common base type for all elements", true};
  for (size_t i = 0; i < outs.size(); ++i) {
    Type o;
    // Each output is converted to the unified type; the first result sets out, and every later one
    // must match it exactly.
    if (auto err = Plan(outs[i], *u, o)) return err;
    if (i == 0) {
      out = std::move(o);
    } else if (!(o == out)) {
      return PlanError{mismatch, true};
    }
  }
  return std::nullopt;
}

std::optional<PlanError> Planner::planSequenceFromTuple(const Type& in, const Type& want, Type& out) {
  const bool list = want.IsList();
  auto make = [list](Type e) { return list ? Type::List(std::move(e)) : Type::Set(std::move(e)); };
  auto elems = in.TupleElements();
  const Type& ewant = want.ElementType();
  if (elems.empty()) {
    // An empty tuple gives a sequence of the wanted element type with its optional markers
    // removed.
    out = make(ewant.WithoutOptionalAttributesDeep());
    return std::nullopt;
  }
  if (ewant.IsDynamic()) {
    const char* mismatch = list ? "all list elements must have the same type" : "all set elements must have the same type";
    auto u = Unify(elems);
    if (!u) return PlanError{mismatch};
    const bool allDynamic = std::all_of(elems.begin(), elems.end(), [](const Type& t) { return t.IsDynamic(); });
    // Unifying to dynamic is accepted only when every element was itself dynamic; otherwise the
    // elements have no common type.
    if (u->IsDynamic() && !allDynamic) return PlanError{mismatch};
    std::vector<Type> outs(elems.size());
    for (size_t i = 0; i < elems.size(); ++i) {
      if (auto err = Plan(elems[i], *u, outs[i])) return err;
    }
    // Converted elements of several types meet again in a list (not in a set).
    Type first = outs[0];
    // Lists go through settle, which unifies once more, while sets require every converted element
    // type to be identical already.
    if (list) {
      if (auto err = settle(outs, "element types must all match for conversion to list", first)) return err;
    } else if (!std::all_of(outs.begin(), outs.end(), [&](const Type& t) { return t == first; })) {
      return PlanError{"element types must all match for conversion to set", true};
    }
    out = make(first);
    return std::nullopt;
  }
  std::vector<Type> outs(elems.size());
  std::optional<PlanError> runtime;
  for (size_t i = 0; i < elems.size(); ++i) {
    if (auto err = Plan(elems[i], ewant, outs[i])) {
      // Type mismatches carry the element's index, e.g. "element 2: number required".
      if (!err->runtime) return PlanError{"element " + std::to_string(i) + ": " + err->message};
      if (!runtime) runtime = err;
    }
  }
  if (runtime) return runtime;
  for (size_t i = 1; i < outs.size(); ++i) {
    if (!(outs[i] == outs[0])) {
      // When converted elements differ, their unification becomes the element type; if none exists
      // the failure is only a runtime error.
      auto u = Unify(outs);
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
    // An object with no attributes becomes a map of the wanted element type with its optional
    // markers removed.
    out = Type::Map(ewant.WithoutOptionalAttributesDeep());
    return std::nullopt;
  }
  if (ewant.IsDynamic()) {
    std::vector<Type> types;
    for (const auto& a : attrs) types.push_back(a.type);
    auto u = Unify(types);
    if (!u) return PlanError{"all map elements must have the same type"};
    // As for lists, but attributes that are nulls or unknowns of no type take
    // whatever type the others settle on.
    std::vector<Type> outs;
    for (const auto& t : types) {
      Type o;
      if (auto err = Plan(t, *u, o)) return err;
      // Dynamic attributes still have to plan against the common type, but they do not vote in the
      // final element type.
      if (!t.IsDynamic()) outs.push_back(std::move(o));
    }
    std::optional<Type> settled;
    if (!outs.empty()) {
      const char* mismatch = "attribute types must all match for conversion to map";
      settled = outs[0];
      // When the common type stayed dynamic, settle is not applied, and the converted types must
      // already be identical.
      if (!u->IsDynamic()) {
        // Converted attributes of several types are unified once more, unless
        // the common type was left open.
        if (auto err = settle(outs, mismatch, *settled)) return err;
      } else if (!std::all_of(outs.begin(), outs.end(), [&](const Type& t) { return t == outs[0]; })) {
        return PlanError{mismatch, true};
      }
    }
    // If every attribute was dynamic, the map takes the unified type itself.
    out = Type::Map(settled ? *settled : *u);
    return std::nullopt;
  }
  std::vector<Type> outs(attrs.size());
  std::optional<PlanError> runtime;
  for (size_t i = 0; i < attrs.size(); ++i) {
    if (auto err = Plan(attrs[i].type, ewant, outs[i])) {
      // Type mismatches name the attribute, quoted, e.g. element "a": string required.
      if (!err->runtime) return PlanError{"element " + Quoted(attrs[i].name) + ": " + err->message};
      if (!runtime) runtime = err;
    }
  }
  if (runtime) return runtime;
  for (size_t i = 1; i < outs.size(); ++i) {
    if (!(outs[i] == outs[0])) {
      auto u = Unify(outs);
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
    // A map converts to an object only in unsafe mode.
    if (!unsafe_) return PlanError{required(want)};
    for (const auto& a : wattrs) {
      Type t;
      // Every wanted attribute is planned from the map's single element type. Any failure, runtime
      // errors included, becomes the generic required message.
      if (Plan(in.ElementType(), a.type, t)) return PlanError{required(want)};
      outs.emplace_back(a.name, std::move(t));
    }
    out = Type::Object(std::move(outs));
    return std::nullopt;
  }
  // Only wanted attributes are planned, so input attributes the wanted type lacks are dropped from
  // the result.
  if (!in.IsObject()) return PlanError{required(want)};
  std::vector<std::string> missing;
  for (const auto& a : wattrs) {
    if (!a.optional && !in.HasAttribute(a.name)) missing.push_back(a.name);
  }
  if (!missing.empty()) {
    if (missing.size() == 1) return PlanError{"attribute " + Quoted(missing[0]) + " is required"};
    std::string msg = "attributes ";
    for (size_t i = 0; i < missing.size(); ++i) {
      // Missing names are joined as "a" and "b" for two, or as "a", "b", and "c" for three or
      // more.
      if (i > 0) msg += missing.size() == 2 ? " and " : (i + 1 == missing.size() ? ", and " : ", ");
      msg += Quoted(missing[i]);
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
        // An absent optional attribute takes its wanted type with optional markers removed.
        t = a.type.WithoutOptionalAttributesDeep();
      } else if (auto err = Plan(*it, a.type, t)) {
        if (!err->runtime) return PlanError{"attribute " + Quoted(a.name) + ": " + err->message};
        if (!runtime) runtime = err;
      }
      // Attributes are appended required first and then optional, whatever order the wanted type
      // lists them in.
      outs.emplace_back(a.name, std::move(t));
    }
  }
  if (runtime) return runtime;
  out = Type::Object(std::move(outs));
  return std::nullopt;
}

}  // namespace cw::hcl::internal
