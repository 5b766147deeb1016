// Unification: the one type that values of several types can all convert to, found
// as the reference finds it (structural rules first, then a preference order).
#include <algorithm>

#include "hcl/value/planner.h"

namespace cw::hcl::internal {

std::optional<Type> Planner::Unify(std::span<const Type> types) {
  if (types.empty()) return std::nullopt;
  const bool memoise =
      std::any_of(types.begin(), types.end(), [](const Type& t) { return t.Identity() != nullptr; });
  std::vector<Id> key;
  if (memoise) {
    key.reserve(types.size());
    for (const Type& t : types) key.push_back(idOf(t));
  }
  return step(unified_, memoise, key, std::optional<Type>(), [&] { return unifyFresh(types); });
}

std::optional<Type> Planner::unifyFresh(std::span<const Type> types) {
  // Identical types unify to themselves; the rules below would find the same
  // after a walk through every part.
  if (std::all_of(types.begin() + 1, types.end(), [&](const Type& t) { return t == types[0]; })) return types[0];

  size_t maps = 0, lists = 0, sets = 0, objects = 0, tuples = 0, dynamics = 0;
  for (const Type& t : types) {
    switch (t.kind()) {
      case TypeKind::Map: ++maps; break;
      case TypeKind::List: ++lists; break;
      case TypeKind::Set: ++sets; break;
      case TypeKind::Object: ++objects; break;
      case TypeKind::Tuple: ++tuples; break;
      case TypeKind::Dynamic: ++dynamics; break;
      default: break;
    }
  }
  const size_t n = types.size();
  const bool hasDynamic = dynamics > 0;
  // Types of one structural kind (next to values of no type) make a new type
  // of that kind. Objects next to maps, and tuples next to lists, are first
  // tried as a map or list of all their parts.
  if (maps > 0 && maps + dynamics == n) return unifyCollections(TypeKind::Map, types, hasDynamic);
  if (maps > 0 && maps + objects == n) {
    if (auto u = unifyObjectsAsMaps(types)) return u;
  } else if (lists > 0 && lists + dynamics == n) {
    return unifyCollections(TypeKind::List, types, hasDynamic);
  } else if (lists > 0 && lists + tuples == n) {
    if (auto u = unifyTuplesAsList(types)) return u;
  } else if (sets > 0 && sets + dynamics == n) {
    return unifyCollections(TypeKind::Set, types, hasDynamic);
  } else if (objects > 0 && objects + dynamics == n) {
    return unifyObjects(types, hasDynamic);
  } else if (tuples > 0 && tuples + dynamics == n) {
    return unifyTuples(types, hasDynamic);
  } else if (objects > 0 && tuples > 0) {
    return std::nullopt;
  }
  return unifyByPreference(types);
}

std::optional<Type> Planner::ifAllConvert(std::span<const Type> types, Type ret) {
  for (const Type& t : types) {
    if (!(t == ret) && !CanConvert(t, ret)) return std::nullopt;
  }
  return ret;
}

std::optional<Type> Planner::unifyCollections(TypeKind kind, std::span<const Type> types, bool hasDynamic) {
  // Which way a value of no type will go is not known yet: the result stays open.
  if (hasDynamic) return Type::Dynamic();
  std::vector<Type> elements;
  elements.reserve(types.size());
  for (const Type& t : types) elements.push_back(t.ElementType());
  auto e = Unify(elements);
  if (!e) return std::nullopt;
  Type ret = kind == TypeKind::List ? Type::List(std::move(*e))
             : kind == TypeKind::Set ? Type::Set(std::move(*e))
                                     : Type::Map(std::move(*e));
  return ifAllConvert(types, std::move(ret));
}

// Each object as a map of its attributes' common type (empty ones say
// nothing), then the maps unified.
std::optional<Type> Planner::unifyObjectsAsMaps(std::span<const Type> types) {
  std::vector<Type> elements;
  for (const Type& t : types) {
    if (t.IsMap()) {
      elements.push_back(t.ElementType());
      continue;
    }
    auto attrs = t.Attributes();
    if (attrs.empty()) continue;
    std::vector<Type> attrTypes;
    attrTypes.reserve(attrs.size());
    for (const auto& a : attrs) attrTypes.push_back(a.type);
    auto u = Unify(attrTypes);
    if (!u) return std::nullopt;
    elements.push_back(std::move(*u));
  }
  auto e = Unify(elements);
  if (!e) return std::nullopt;
  return ifAllConvert(types, Type::Map(std::move(*e)));
}

std::optional<Type> Planner::unifyObjects(std::span<const Type> types, bool hasDynamic) {
  if (hasDynamic) return Type::Dynamic();
  // Objects with the same attribute names unify attribute by attribute; any
  // other set of objects can only meet as a map of all their attributes.
  auto first = types[0].Attributes();
  for (const Type& t : types.subspan(1)) {
    auto attrs = t.Attributes();
    if (attrs.size() != first.size()) return unifyObjectsToMap(types);
    for (size_t i = 0; i < attrs.size(); ++i) {
      if (attrs[i].name != first[i].name) return unifyObjectsToMap(types);
    }
  }
  std::vector<std::pair<std::string, Type>> attrs;
  attrs.reserve(first.size());
  std::vector<Type> across(types.size());
  for (size_t i = 0; i < first.size(); ++i) {
    for (size_t j = 0; j < types.size(); ++j) across[j] = types[j].Attributes()[i].type;
    auto u = Unify(across);
    if (!u) return std::nullopt;
    attrs.emplace_back(first[i].name, std::move(*u));
  }
  if (auto u = ifAllConvert(types, Type::Object(std::move(attrs)))) return u;
  return unifyObjectsToMap(types);
}

std::optional<Type> Planner::unifyObjectsToMap(std::span<const Type> types) {
  std::vector<Type> elements;
  for (const Type& t : types) {
    for (const auto& a : t.Attributes()) elements.push_back(a.type);
  }
  auto e = Unify(elements);
  if (!e) return std::nullopt;
  return ifAllConvert(types, Type::Map(std::move(*e)));
}

std::optional<Type> Planner::unifyTuples(std::span<const Type> types, bool hasDynamic) {
  if (hasDynamic) return Type::Dynamic();
  // Tuples of one length unify element by element; tuples of several
  // lengths can only meet as a list of all their elements.
  const size_t len = types[0].TupleElements().size();
  for (const Type& t : types.subspan(1)) {
    if (t.TupleElements().size() != len) return unifyTuplesToList(types);
  }
  std::vector<Type> elements;
  elements.reserve(len);
  std::vector<Type> across(types.size());
  for (size_t i = 0; i < len; ++i) {
    for (size_t j = 0; j < types.size(); ++j) across[j] = types[j].TupleElements()[i];
    auto u = Unify(across);
    if (!u) return std::nullopt;
    elements.push_back(std::move(*u));
  }
  if (auto u = ifAllConvert(types, Type::Tuple(std::move(elements)))) return u;
  return unifyTuplesToList(types);
}

std::optional<Type> Planner::unifyTuplesToList(std::span<const Type> types) {
  std::vector<Type> elements;
  for (const Type& t : types) {
    for (const Type& e : t.TupleElements()) elements.push_back(e);
  }
  auto e = Unify(elements);
  if (!e) return std::nullopt;
  return ifAllConvert(types, Type::List(std::move(*e)));
}

// Each tuple as a list of its elements' common type (empty ones say
// nothing), then the lists unified.
std::optional<Type> Planner::unifyTuplesAsList(std::span<const Type> types) {
  std::vector<Type> elements;
  for (const Type& t : types) {
    if (t.IsList()) {
      elements.push_back(t.ElementType());
      continue;
    }
    if (t.TupleElements().empty()) continue;
    auto u = Unify(t.TupleElements());
    if (!u) return std::nullopt;
    elements.push_back(std::move(*u));
  }
  auto e = Unify(elements);
  if (!e) return std::nullopt;
  return ifAllConvert(types, Type::List(std::move(*e)));
}

std::optional<Type> Planner::unifyByPreference(std::span<const Type> types) {
  // The first of the given types, most general first, that all others convert to.
  for (size_t want : preferenceOrder(types)) {
    bool all = true;
    for (size_t i = 0; i < types.size() && all; ++i) {
      all = i == want || types[i] == types[want] || CanConvert(types[i], types[want]);
    }
    if (all) return types[want];
  }
  return std::nullopt;
}

// The given types' indexes ordered by generality: a topological order of the
// "more general than" relation, ties kept in the given order.
std::vector<size_t> Planner::preferenceOrder(std::span<const Type> types) {
  const size_t n = types.size();
  std::vector<std::vector<size_t>> moreGeneralThan(n);
  std::vector<size_t> inDegree(n, 0);
  for (size_t i = 0; i + 1 < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      const int c = compare(types[i], types[j]);
      if (c < 0) {
        moreGeneralThan[i].push_back(j);
        ++inDegree[j];
      } else if (c > 0) {
        moreGeneralThan[j].push_back(i);
        ++inDegree[i];
      }
    }
  }
  std::vector<size_t> order;
  order.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (inDegree[i] == 0) order.push_back(i);
  }
  for (size_t next = 0; next < order.size(); ++next) {
    for (size_t j : moreGeneralThan[order[next]]) {
      if (--inDegree[j] == 0) order.push_back(j);
    }
  }
  return order;
}

int Planner::compare(const Type& a, const Type& b) {
  const bool memoise = a.Identity() != nullptr && b.Identity() != nullptr;
  return step(compared_, memoise, Pair{idOf(a), idOf(b)}, 0, [&] { return compareFresh(a, b); });
}

// -1 when `a` is the more general type (the better unification target), +1
// when `b` is, 0 when neither. Optimistic: whether the conversions really
// exist is checked afterwards.
int Planner::compareFresh(const Type& a, const Type& b) {
  // Dynamic takes anything, so it is tried last: the others are expected to settle.
  if (a.IsDynamic() || b.IsDynamic()) {
    if (!a.IsDynamic()) return -1;
    if (!b.IsDynamic()) return 1;
    return 0;
  }
  // Every primitive value can be written as a string.
  if (a.IsPrimitive() && b.IsPrimitive()) {
    if (a.IsString() == b.IsString()) return 0;
    return a.IsString() ? -1 : 1;
  }
  if (a.kind() == b.kind() && a.IsCollection()) return compare(a.ElementType(), b.ElementType());
  // Lists before sets before tuples; maps before objects.
  auto rank = [](const Type& t) {
    switch (t.kind()) {
      case TypeKind::List: return 0;
      case TypeKind::Set: return 1;
      case TypeKind::Tuple: return 2;
      case TypeKind::Map: return 3;
      case TypeKind::Object: return 4;
      default: return -1;
    }
  };
  const int ra = rank(a), rb = rank(b);
  if (ra >= 0 && rb >= 0 && ra != rb && (ra < 3) == (rb < 3)) return ra < rb ? -1 : 1;
  // Structural types of one shape: the one whose every part is at least as general.
  bool aSuper = false, bSuper = false;
  auto note = [&](int c) {
    aSuper = aSuper || c < 0;
    bSuper = bSuper || c > 0;
  };
  if (a.IsObject() && b.IsObject()) {
    auto x = a.Attributes();
    auto y = b.Attributes();
    if (x.size() != y.size()) return 0;
    for (size_t i = 0; i < x.size(); ++i) {
      if (x[i].name != y[i].name) return 0;
    }
    for (size_t i = 0; i < x.size(); ++i) note(compare(x[i].type, y[i].type));
  } else if (a.IsTuple() && b.IsTuple()) {
    auto x = a.TupleElements();
    auto y = b.TupleElements();
    if (x.size() != y.size()) return 0;
    for (size_t i = 0; i < x.size(); ++i) note(compare(x[i], y[i]));
  } else {
    return 0;
  }
  if (aSuper == bSuper) return 0;
  return aSuper ? -1 : 1;
}

}  // namespace cw::hcl::internal
