// Collection functions of the base library: lists, maps, tuples and objects taken apart and put together.
#include <algorithm>
#include <iterator>
#include <map>
#include <unordered_map>

#include "hcl/value/convert.h"
#include "hcl/value/operations.h"
#include "hclfuncs/base_functions.h"
#include "hclfuncs/base_limits.h"

namespace cw::hclfuncs {

using namespace hcl;

namespace {

// Builds the base library's collection functions and registers each one by name in a FunctionMap.
// Every function is a FunctionSpec with its parameters, an impl that computes the value, and
// either a fixed return_type or a type_rule that derives the result type from the argument values.
// The impl reads the chosen type back from return_type, so the two must agree on shape: when the
// rule answers a tuple, the impl must build a tuple. Marked arguments are unmarked before they are
// inspected, and their marks are put back on the result with WithMarks. listOrEmpty and keyedValue
// turn collected elements into a list, map or object, and they give empty results an explicit
// element type.
Value listOrEmpty(std::vector<Value> elems, const Type& elementType) {
  if (elems.empty()) return Value::ListValEmpty(elementType);
  return Value::ListVal(std::move(elems));
}

// The entries as the map or object the call's type rule chose, with the arguments' marks.
Value keyedValue(const Type& returnType, std::map<std::string, Value> byKey, Marks marks) {
  // The entries come out of the std::map in ascending key order, so the result does not depend on
  // argument order. Duplicate keys were already collapsed there, with the last write winning.
  std::vector<ValueEntry> entries(std::make_move_iterator(byKey.begin()), std::make_move_iterator(byKey.end()));
  // An empty map cannot infer its element type, so that type is taken from returnType. An object
  // is built from its entries even when there are none.
  if (returnType.IsMap()) {
    if (entries.empty()) return Value::MapValEmpty(returnType.ElementType()).WithMarks(marks);
    return Value::MapVal(std::move(entries)).WithMarks(marks);
  }
  return Value::ObjectVal(std::move(entries)).WithMarks(marks);
}

Function lengthFunction() {
  FunctionSpec s;
  // Dynamic, unknown and marked arguments all reach the impl, so the impl has to handle each of
  // them itself.
  s.params.push_back(Param("collection", Type::Dynamic(), kAllowDynamic | kAllowUnknown | kAllowMarked));
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    const Type& t = a[0].type();
    // Sets and dynamic-typed arguments pass this check too. For a dynamic argument, the real check
    // is left to Length at call time.
    if (!(t.IsTuple() || t.IsList() || t.IsMap() || t.IsSet() || t.IsDynamic())) {
      return TypeResult::Fail(FunctionError::Call("collection must be a list, a map or a tuple"));
    }
    return Type::Number();
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    // An unknown collection gives an unknown number that still carries the argument's marks.
    if (!a[0].IsKnown()) return Value::Unknown(Type::Number()).WithMarks(a[0].marks());
    // Length works on the unmarked value. If it fails, its error message becomes the call error.
    auto r = Length(a[0].Unmarked());
    if (!r) return CallError(r.error().message);
    return r.value().WithMarks(a[0].marks());
  };
  return Function(std::move(s));
}

Function elementFunction() {
  FunctionSpec s;
  s.params.push_back(Param("list", Type::Dynamic()));
  s.params.push_back(Param("index", Type::Number()));
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    // A known negative index is rejected while typing. An unknown one passes here and is checked
    // again in the impl.
    if (a[1].IsKnown() && a[1].AsNumber().Sign() < 0) {
      return TypeResult::Fail(FunctionError::Call("cannot use element function with a negative index"));
    }
    const Type& t = a[0].type();
    // Every element of a list has the same type, so the list's result type does not depend on the
    // index.
    if (t.IsList()) return t.ElementType();
    if (t.IsTuple()) {
      // A tuple's elements can differ in type, so while the index is unknown the result type stays
      // dynamic.
      if (!a[1].IsKnown()) return Type::Dynamic();
      auto idx = WholeInt64(a[1]);
      if (!idx) return TypeResult::Fail(FunctionError::Call(std::string("invalid index: ") + kWholeNumberMessage));
      auto etys = t.TupleElements();
      if (etys.empty()) return TypeResult::Fail(FunctionError::Call("cannot use element function with an empty list"));
      // The index wraps modulo the length. Index 5 into a 3-element tuple picks the type at
      // position 2, because 5 % 3 = 2.
      return etys[static_cast<size_t>(*idx % static_cast<int64_t>(etys.size()))];
    }
    return TypeResult::Fail(FunctionError::Call("cannot read elements from " + t.FriendlyName()));
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    auto idx = WholeInt64(a[1]);
    if (!idx) return CallError(std::string("invalid index: ") + kWholeNumberMessage);
    if (*idx < 0) return CallError("cannot use element function with a negative index");
    size_t len = a[0].Length();
    if (len == 0) return CallError("cannot use element function with an empty list");
    // The impl uses the same wraparound as the type rule, so the value matches the type chosen
    // there. Index 7 on a length of 4 picks element 3.
    return a[0].Elements()[static_cast<size_t>(*idx) % len];
  };
  return Function(std::move(s));
}

Function coalesceFunction() {
  FunctionSpec s;
  // Nulls, unknowns and dynamic-typed values are all allowed through, so that the impl can skip
  // the nulls and pass unknowns on.
  s.var_param = Param("vals", Type::Dynamic(), kAllowUnknown | kAllowDynamic | kAllowNull);
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    std::vector<Type> tys;
    for (const Value& v : a.values) tys.push_back(v.type());
    // The result type is one that every argument can convert to. UnifyUnsafe fails when no such
    // type exists.
    auto t = UnifyUnsafe(tys);
    if (!t) return TypeResult::Fail(FunctionError::Call("all arguments must have the same type"));
    return *t;
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    for (const Value& v : a.values) {
      // An argument that cannot be converted to the unified type is skipped silently, not
      // reported.
      auto c = Convert(v, a.return_type);
      if (!c) continue;
      // An unknown value ahead of any known non-null one makes the result unknown, because that
      // value might turn out non-null and win.
      if (!c.value().IsKnown()) return Value::Unknown(a.return_type);
      if (c.value().IsNull()) continue;
      return c.value();
    }
    // Reached when every argument is null, when none could be converted, or when no arguments were
    // given.
    return CallError("no non-null arguments");
  };
  return Function(std::move(s));
}

Function coalescelistFunction() {
  FunctionSpec s;
  s.var_param = Param("vals", Type::Dynamic(), kAllowUnknown | kAllowDynamic | kAllowNull);
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    // Zero arguments are rejected while typing, before the impl can run.
    if (a.size() == 0) return TypeResult::Fail(FunctionError::Call("at least one argument is required"));
    for (const Value& v : a.values) {
      // The first unknown argument ends the loop, so arguments after it are not checked for being
      // lists or tuples.
      if (!v.IsKnown()) return Type::Dynamic();
      if (!v.type().IsList() && !v.type().IsTuple()) {
        return TypeResult::Fail(FunctionError::Call("coalescelist arguments must be lists or tuples"));
      }
    }
    for (const Value& v : a.values) {
      // When the argument types differ, for example a list of strings and a tuple, the result is
      // dynamic, since either argument might be the one returned.
      if (!v.type().Equals(a[0].type())) return Type::Dynamic();
    }
    return a[0].type();
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    for (const Value& v : a.values) {
      // Order matters here: an unknown sequence ahead of the first non-empty one hides which
      // sequence wins.
      if (!v.IsKnown()) return Value::Unknown(a.return_type);
      if (v.IsNull()) continue;
      // An empty sequence that is not null is passed over, just like a null.
      if (v.Length() > 0) return v;
    }
    return CallError("no non-null arguments");
  };
  return Function(std::move(s));
}

Function compactFunction() {
  FunctionSpec s;
  s.params.push_back(Param("list", Type::List(Type::String())));
  s.return_type = Type::List(Type::String());
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    // Any unknown element makes the whole result unknown, because which elements remain depends on
    // it.
    if (!a[0].IsWhollyKnown()) return Value::Unknown(a.return_type);
    std::vector<Value> out;
    for (const Value& e : a[0].Elements()) {
      // Both null strings and empty strings are dropped, so ["a", "", null] gives ["a"].
      if (e.IsNull() || e.AsString().empty()) continue;
      out.push_back(e);
    }
    // If every element was dropped, the result is still a typed empty list of strings.
    return listOrEmpty(std::move(out), Type::String());
  };
  return Function(std::move(s));
}

Function containsFunction() {
  FunctionSpec s;
  s.params.push_back(Param("list", Type::Dynamic()));
  s.params.push_back(Param("value", Type::Dynamic()));
  s.return_type = Type::Bool();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    const Type& t = a[0].type();
    // The type is checked here at call time, because the return type is fixed as bool and there is
    // no type rule.
    if (!t.IsList() && !t.IsTuple() && !t.IsSet()) return CallError("argument must be list, tuple, or set");
    // An empty collection answers false without comparing anything.
    if (a[0].Length() == 0) return Value::False();
    bool unknown = false;
    for (const Value& e : a[0].Elements()) {
      // Equals can return unknown when either side is unknown. Such elements are noted but do not
      // stop the search, because a later known match still settles the answer as true.
      Value eq = Equals(a[1], e);
      if (!eq.IsKnown()) {
        unknown = true;
        continue;
      }
      if (eq.AsBool()) return Value::True();
    }
    // The answer is unknown only when no element matched and at least one comparison was unknown.
    if (unknown) return Value::Unknown(Type::Bool());
    return Value::False();
  };
  return Function(std::move(s));
}

Function distinctFunction() {
  FunctionSpec s;
  s.params.push_back(Param("list", Type::List(Type::Dynamic())));
  // The result has exactly the input list's type.
  s.type_rule = [](const FunctionArgs& a) -> TypeResult { return a[0].type(); };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    if (!a[0].IsWhollyKnown()) return Value::Unknown(a.return_type);
    // Equal values have equal hashes once marks are gone; compare within a bucket.
    std::vector<Value> out;
    // Maps each hash to indexes into out. Several indexes can share one hash, so every candidate
    // is confirmed with Equals.
    std::unordered_multimap<size_t, size_t> seen;
    for (const Value& e : a[0].Elements()) {
      size_t h = e.UnmarkedDeep().Hash();
      auto [lo, hi] = seen.equal_range(h);
      bool found = std::any_of(lo, hi, [&](const auto& entry) {
        Value eq = Equals(out[entry.second], e);
        // A comparison that is unknown or null counts as not equal, so the element is kept.
        return eq.IsKnown() && !eq.IsNull() && eq.AsBool();
      });
      // The first occurrence of a value wins, so the output keeps the order of first appearance:
      // [b, a, b] becomes [b, a].
      if (found) continue;
      seen.emplace(h, out.size());
      out.push_back(e);
    }
    return listOrEmpty(std::move(out), a.return_type.ElementType());
  };
  return Function(std::move(s));
}

Function chunklistFunction() {
  FunctionSpec s;
  s.params.push_back(Param("list", Type::List(Type::Dynamic()), kAllowMarked));
  s.params.push_back(Param("size", Type::Number(), kAllowMarked));
  s.type_rule = [](const FunctionArgs& a) -> TypeResult { return Type::List(a[0].type()); };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    // The result carries the marks of both the list and the size.
    Marks marks = a[0].marks() | a[1].marks();
    Value list = a[0].Unmarked();
    if (!list.IsKnown()) return Value::Unknown(a.return_type).WithMarks(marks);
    auto size = WholeInt64(a[1].Unmarked());
    if (!size) return CallError(std::string("invalid size: ") + kWholeNumberMessage);
    if (*size < 0) return CallError("the size argument must be positive");
    // An empty list gives an empty list of lists, whose element type is the input list's type.
    if (list.Length() == 0) return Value::ListValEmpty(list.type()).WithMarks(marks);
    // A size of zero puts the whole list into a single chunk.
    if (*size == 0) return Value::ListVal({list}).WithMarks(marks);
    std::vector<Value> out, chunk;
    auto elems = list.Elements();
    for (size_t i = 0; i < elems.size(); ++i) {
      chunk.push_back(elems[i]);
      // A chunk closes after every size-th element and at the last element, so 5 elements with
      // size 2 give chunks of 2, 2 and 1.
      if ((i + 1) % static_cast<uint64_t>(*size) == 0 || i + 1 == elems.size()) {
        out.push_back(Value::ListVal(std::move(chunk)));
        chunk.clear();
      }
    }
    return Value::ListVal(std::move(out)).WithMarks(marks);
  };
  return Function(std::move(s));
}

// Appends the elements of nested sequences; false when a nested sequence is
// unknown, or an element is of unknown type, so the result's shape is not known yet.
bool flattenInto(const Value& list, std::vector<Value>& out, Marks& marks) {
  // The sequence's own marks are gathered before it is unmarked. The caller receives them through
  // marks.
  marks |= list.marks();
  Value v = list.Unmarked();
  if (!v.IsKnown()) return false;
  bool known = true;
  // Maps and objects reach here only through an unknown-typed argument; their
  // values are walked like elements.
  std::vector<Value> members;
  for (const ValueEntry& e : v.Entries()) members.push_back(e.second);
  // Map and object values are copied into members so they can be walked as one contiguous span.
  // Other sequences use their elements directly.
  std::span<const Value> elems = v.type().IsMap() || v.type().IsObject() ? std::span<const Value>(members) : v.Elements();
  for (const Value& e : elems) {
    // An unknown element of dynamic type might be a sequence that ought to be spread, so the shape
    // becomes unknown. The element itself is still appended as a single element.
    if (e.type().IsDynamic() && !e.IsKnown()) known = false;
    const Type& t = e.type();
    // A null sequence is kept as a single element rather than spread out.
    if (!e.IsNull() && (t.IsList() || t.IsSet() || t.IsTuple())) {
      // An unknown nested sequence adds its marks but no elements.
      if (!e.IsKnown()) {
        marks |= e.marks();
        known = false;
        continue;
      }
      std::vector<Value> nested;
      // The recursion flattens to any depth: [[1, [2]], 3] gives [1, 2, 3]. When a nested walk
      // reports an unknown shape, its elements are left out, because callers then discard the list
      // anyway.
      if (flattenInto(e, nested, marks)) {
        for (auto& n : nested) out.push_back(std::move(n));
      } else {
        known = false;
      }
    } else {
      out.push_back(e);
    }
  }
  return known;
}

Function flattenFunction() {
  FunctionSpec s;
  s.params.push_back(Param("list", Type::Dynamic(), kAllowMarked));
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    // The rule flattens the actual value to get one type per element, so it needs the value wholly
    // known. Otherwise the result type stays dynamic.
    if (!a[0].IsWhollyKnown()) return Type::Dynamic();
    const Type& t = a[0].type();
    if (!t.IsList() && !t.IsSet() && !t.IsTuple()) {
      return TypeResult::Fail(FunctionError::Call("can only flatten lists, sets and tuples"));
    }
    std::vector<Value> out;
    Marks marks;
    if (!flattenInto(a[0], out, marks)) return Type::Dynamic();
    std::vector<Type> tys;
    for (const Value& v : out) tys.push_back(v.type());
    // The result is a tuple of the flattened elements' types, in order.
    return Type::Tuple(std::move(tys));
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    // An empty input gives an empty tuple that keeps the input's marks.
    if (a[0].Unmarked().Length() == 0) return Value::EmptyTupleVal().WithMarks(a[0].marks());
    std::vector<Value> out;
    Marks marks;
    // When the shape is unknown, the result is an unknown of the type the rule picked, carrying
    // all the marks gathered on the way.
    if (!flattenInto(a[0], out, marks)) return Value::Unknown(a.return_type).WithMarks(marks);
    return Value::TupleVal(std::move(out)).WithMarks(marks);
  };
  return Function(std::move(s));
}

Function keysFunction() {
  FunctionSpec s;
  s.params.push_back(Param("inputMap", Type::Dynamic(), kAllowUnknown | kAllowMarked));
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    const Type& t = a[0].type();
    if (t.IsMap()) return Type::List(Type::String());
    // An object's keys are its attribute names, each one a string, so the tuple has one element
    // per attribute.
    if (t.IsObject()) return Type::Tuple(std::vector<Type>(t.Attributes().size(), Type::String()));
    return TypeResult::Fail(FunctionError::Arg(0, "must have map or object type"));
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    const Value m = a[0].Unmarked();
    Marks marks = a[0].marks();
    std::vector<Value> keys;
    // An object's attribute names come from its type, so this branch works even when the value is
    // unknown.
    if (m.type().IsObject()) {
      for (const ObjectAttribute& at : m.type().Attributes()) keys.push_back(Value::StringVal(at.name));
      return Value::TupleVal(std::move(keys)).WithMarks(marks);
    }
    // The keys of an unknown map cannot be listed, so the result is an unknown list.
    if (!m.IsKnown()) return Value::Unknown(a.return_type).WithMarks(marks);
    for (const ValueEntry& e : m.Entries()) keys.push_back(Value::StringVal(e.first));
    // The keys follow the order of Entries. An empty map yields a typed empty list of strings.
    return listOrEmpty(std::move(keys), Type::String()).WithMarks(marks);
  };
  return Function(std::move(s));
}

Function lookupFunction() {
  FunctionSpec s;
  s.params.push_back(Param("inputMap", Type::Dynamic(), kAllowMarked));
  s.params.push_back(Param("key", Type::String(), kAllowMarked));
  s.params.push_back(Param("default", Type::Dynamic(), kAllowMarked));
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    const Type& t = a[0].type();
    // For an object, the result type is the named attribute's type if that attribute exists, and
    // otherwise the default's type. An unknown key leaves the type dynamic.
    if (t.IsObject()) {
      if (!a[1].IsKnown()) return Type::Dynamic();
      if (const Type* at = t.AttributeType(a[1].Unmarked().AsString())) return *at;
      return a[2].type();
    }
    if (t.IsMap()) {
      // The default must convert to the map's element type. This is checked while typing, so a bad
      // default fails even when the key exists.
      if (!Convert(a[2], t.ElementType())) {
        return TypeResult::Fail(FunctionError::Arg(2, "the default value must have the same type as the map elements"));
      }
      return t.ElementType();
    }
    return TypeResult::Fail(FunctionError::Arg(0, "lookup() requires a map as the first argument"));
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    Marks marks = a[0].marks() | a[1].marks();
    const Value m = a[0].Unmarked();
    std::string key(a[1].Unmarked().AsString());
    // A partly unknown map gives an unknown result, because the key might sit in the unknown part.
    if (!m.IsWhollyKnown()) return Value::Unknown(a.return_type).WithMarks(marks);
    if (const Value* v = m.Find(key)) return v->WithMarks(marks);
    // Otherwise the default is converted to the return type, so lookup({a = 1}, "b", 0) returns 0.
    auto d = Convert(a[2], a.return_type);
    if (!d) return CallError(d.error().message);
    return d.value().WithMarks(marks);
  };
  return Function(std::move(s));
}

Function mergeFunction() {
  FunctionSpec s;
  s.var_param = Param("maps", Type::Dynamic(), kAllowDynamic | kAllowNull | kAllowMarked);
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    // Merging no arguments gives an empty object type.
    if (a.size() == 0) return Type::EmptyObject();
    std::map<std::string, Type> attrs;
    Type first;
    bool matching = true, attrsKnown = true;
    for (size_t i = 0; i < a.size(); ++i) {
      const Type& t = a[i].type();
      // Any argument of dynamic type makes the whole result dynamic, since its shape is unknown.
      if (t.IsDynamic()) return Type::Dynamic();
      if (!t.IsMap() && !t.IsObject()) {
        return TypeResult::Fail(FunctionError::Call("arguments must be maps or objects, got \"" + t.FriendlyName() + "\""));
      }
      const Value arg = a[i].Unmarked();
      if (t.IsObject() && !arg.IsNull()) {
        // A later argument overwrites the type an earlier one gave the same name. This matches the
        // impl, where later values win.
        for (const ObjectAttribute& at : t.Attributes()) attrs[at.name] = at.type;
      } else if (t.IsMap()) {
        // A null map adds nothing. A known map adds each of its keys with the map's element type.
        // An unknown map's keys cannot be listed, so the collected attributes are incomplete.
        if (arg.IsNull()) {
        } else if (arg.IsKnown()) {
          for (const ValueEntry& e : arg.Entries()) attrs[e.first] = t.ElementType();
        } else {
          attrsKnown = false;
        }
      }
      if (i == 0) {
        first = t;
        continue;
      }
      if (!t.Equals(first)) matching = false;
    }
    // If every argument has the first one's type, that type is the result, so two map(string)
    // arguments give map(string). Otherwise the result is an object of the collected attributes,
    // or dynamic when some map's keys are unknown.
    if (matching) return first;
    if (!attrsKnown) return Type::Dynamic();
    return Type::Object(std::vector<std::pair<std::string, Type>>(attrs.begin(), attrs.end()));
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    std::map<std::string, Value> out;
    Marks marks;
    for (const Value& raw : a.values) {
      // A null argument is skipped, and its marks are not collected.
      if (raw.IsNull()) continue;
      marks |= raw.marks();
      const Value v = raw.Unmarked();
      // Only an argument after one of unknown type escapes the type check;
      // a set of strings then merges as string keys to themselves, and the
      // reference fails on anything else that is not a map or object.
      if (v.type().IsPrimitive()) return CallError(PanicMessage("attempt to iterate on non-collection, non-tuple type"));
      // A non-empty list or tuple cannot be merged. An empty one adds nothing.
      if (v.type().IsList() || v.type().IsTuple()) {
        if (v.Length() > 0) return CallError(PanicMessage("not a string"));
      }
      // Each string element of a set becomes a key that maps to itself. A set holding "a"
      // contributes "a" = "a".
      for (const Value& e : v.type().IsSet() ? v.Elements() : std::span<const Value>()) {
        if (!e.type().IsString() || e.IsNull()) return CallError(PanicMessage("not a string"));
        out[std::string(e.AsString())] = e;
      }
      // Entries are written in argument order, so for a repeated key the later argument's value
      // replaces the earlier one.
      for (const ValueEntry& e : v.Entries()) out[e.first] = e.second;
    }
    return keyedValue(a.return_type, std::move(out), marks);
  };
  return Function(std::move(s));
}

Function rangeFunction() {
  FunctionSpec s;
  s.var_param = Param("params", Type::Number());
  s.return_type = Type::List(Type::Number());
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    Number start, end, step;
    switch (a.size()) {
      case 1:
        end = a[0].AsNumber();
        // With one argument, start keeps its default-constructed value and the step points toward
        // end, so range(-3) steps by -1.
        step = Number::FromInt64(end.Sign() < 0 ? -1 : 1);
        break;
      case 2:
        start = a[0].AsNumber();
        end = a[1].AsNumber();
        // With two arguments, the sign of the step comes from their order, so range(5, 2) counts
        // down by 1.
        step = Number::FromInt64(end < start ? -1 : 1);
        break;
      case 3:
        start = a[0].AsNumber();
        end = a[1].AsNumber();
        step = a[2].AsNumber();
        break;
      default:
        return CallError("must have one, two, or three arguments");
    }
    bool down = step.Sign() < 0;
    // A step pointing away from end is rejected. A zero step counts as upward; with start below
    // end it runs until the 1024-value cap stops it.
    if (down && start < end) return ArgError(1, "end must be less than start when step is negative");
    if (!down && end < start) return ArgError(1, "end must be greater than start when step is positive");
    std::vector<Value> vals;
    Number num = start;
    while (true) {
      // End is exclusive in both directions: range(1, 4) gives 1, 2, 3 and range(4, 1) gives 4, 3,
      // 2.
      if (down ? num.Compare(end) <= 0 : num.Compare(end) >= 0) break;
      // The cap ends long or endless sequences after 1024 values, before the 1025th would be
      // added.
      if (vals.size() >= 1024) {
        return CallError(
            "more than 1024 values were generated; either decrease the difference between start and end or use a "
            "smaller step");
      }
      vals.push_back(Value::NumberVal(num));
      auto next = num.Add(step);
      // If the addition fails, the failure is reported as a call error instead of producing a
      // number.
      if (!next) return CallError(PanicMessage("addition of infinities with opposite signs"));
      num = *next;
    }
    return listOrEmpty(std::move(vals), Type::Number());
  };
  return Function(std::move(s));
}

Function reverseFunction() {
  FunctionSpec s;
  s.params.push_back(Param("list", Type::Dynamic(), kAllowMarked));
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    const Type& t = a[0].type();
    // A tuple's element types are reversed along with its values, so the rule must flip them too.
    if (t.IsTuple()) {
      auto etys = t.TupleElements();
      return Type::Tuple(std::vector<Type>(etys.rbegin(), etys.rend()));
    }
    // A set reverses into a list of its element type, because the result needs an order.
    if (t.IsList() || t.IsSet()) return Type::List(t.ElementType());
    return TypeResult::Fail(FunctionError::Arg(0, "can only reverse list or tuple values, not " + t.FriendlyName()));
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    const Value in = a[0].Unmarked();
    auto elems = in.Elements();
    // The elements are copied in reverse. For a set, the order is whatever Elements yields.
    std::vector<Value> out(elems.rbegin(), elems.rend());
    if (a.return_type.IsTuple()) return Value::TupleVal(std::move(out)).WithMarks(a[0].marks());
    return listOrEmpty(std::move(out), a.return_type.ElementType()).WithMarks(a[0].marks());
  };
  return Function(std::move(s));
}

// The bounds of a slice. start and end are meaningful together only when known is true; an unknown
// bound leaves its field at zero.
struct SliceIndexes {
  int64_t start = 0, end = 0;
  bool known = false;
};

Result<SliceIndexes, FunctionError> sliceIndexes(const FunctionArgs& a) {
  using R = Result<SliceIndexes, FunctionError>;
  const Value list = a[0].Unmarked();
  SliceIndexes out;
  // A tuple's length comes from its type, so even an unknown tuple bounds the indexes. A list's
  // length needs a known value.
  bool lengthKnown = list.type().IsTuple() || list.IsKnown();
  int64_t length = list.type().IsTuple() ? static_cast<int64_t>(list.type().TupleElements().size())
                                         : static_cast<int64_t>(list.Length());
  bool startKnown = false, endKnown = false;
  if (a[1].IsKnown()) {
    auto v = WholeInt64(a[1]);
    if (!v) return R::Fail(FunctionError::Arg(1, std::string("invalid start index: ") + kWholeNumberMessage));
    if (*v < 0) return R::Fail(FunctionError::Arg(1, "start index must not be less than zero"));
    // An index equal to the length is allowed because end is exclusive. Slicing a length-3 list
    // from 3 to 3 gives an empty result.
    if (lengthKnown && *v > length) {
      return R::Fail(FunctionError::Arg(1, "start index must not be greater than the length of the list"));
    }
    out.start = *v;
    startKnown = true;
  }
  if (a[2].IsKnown()) {
    auto v = WholeInt64(a[2]);
    if (!v) return R::Fail(FunctionError::Arg(2, std::string("invalid end index: ") + kWholeNumberMessage));
    if (*v < 0) return R::Fail(FunctionError::Arg(2, "end index must not be less than zero"));
    if (lengthKnown && *v > length) {
      return R::Fail(FunctionError::Arg(2, "end index must not be greater than the length of the list"));
    }
    out.end = *v;
    endKnown = true;
  }
  // An inverted range is rejected only when both bounds are known.
  if (startKnown && endKnown && out.start > out.end) {
    return R::Fail(FunctionError::Arg(1, "start index must not be greater than end index"));
  }
  out.known = startKnown && endKnown;
  return out;
}

Function sliceFunction() {
  FunctionSpec s;
  s.params.push_back(Param("list", Type::Dynamic(), kAllowMarked));
  s.params.push_back(Param("start_index", Type::Number()));
  s.params.push_back(Param("end_index", Type::Number()));
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    const Type& t = a[0].type();
    if (t.IsSet()) {
      return TypeResult::Fail(FunctionError::Arg(
          0, "cannot slice a set, because its elements do not have indices; explicitly convert to a list if the "
             "ordering of the result is not important"));
    }
    if (!t.IsList() && !t.IsTuple()) return TypeResult::Fail(FunctionError::Arg(0, "must be a list or tuple value"));
    auto idx = sliceIndexes(a);
    if (!idx) return TypeResult::Fail(idx.error());
    // Slicing a list keeps the list's type whatever the bounds are.
    if (t.IsList()) return t;
    // A tuple with an unknown bound gets a dynamic type, which the impl answers with a dynamic
    // value.
    if (!idx->known) return Type::Dynamic();
    auto etys = t.TupleElements();
    // The result keeps the element types from start up to but not including end, so slicing a
    // 4-element tuple from 1 to 3 keeps the types at positions 1 and 2.
    return Type::Tuple(std::vector<Type>(etys.begin() + idx->start, etys.begin() + idx->end));
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    const Value in = a[0].Unmarked();
    Marks marks = a[0].marks();
    // A dynamic return type is answered before any index is read. This covers tuples whose bounds
    // are still unknown.
    if (a.return_type.IsDynamic()) return Value::DynamicVal().WithMarks(marks);
    // The indexes are computed again here, because the type rule hands on only the type, not the
    // bounds.
    auto idx = sliceIndexes(a);
    if (!idx) return FunctionResult::Fail(idx.error());
    auto elems = in.Elements();
    std::vector<Value> out(elems.begin() + idx->start, elems.begin() + idx->end);
    if (a.return_type.IsTuple()) return Value::TupleVal(std::move(out)).WithMarks(marks);
    return listOrEmpty(std::move(out), a.return_type.ElementType()).WithMarks(marks);
  };
  return Function(std::move(s));
}

Function valuesFunction() {
  FunctionSpec s;
  s.params.push_back(Param("mapping", Type::Dynamic(), kAllowMarked));
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    const Type& t = a[0].type();
    // A map's values share one element type, so they become a list.
    if (t.IsMap()) return Type::List(t.ElementType());
    if (t.IsObject()) {
      std::vector<Type> etys;
      for (const ObjectAttribute& at : t.Attributes()) etys.push_back(at.type);
      return Type::Tuple(std::move(etys));
    }
    return TypeResult::Fail(FunctionError::Call("values() requires a map as the first argument"));
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    std::vector<Value> out;
    for (const ValueEntry& e : a[0].Unmarked().Entries()) out.push_back(e.second);
    // The rule chose a tuple for an object and a list for a map, and the impl builds whichever of
    // the two it chose.
    if (a.return_type.IsTuple()) return Value::TupleVal(std::move(out)).WithMarks(a[0].marks());
    return listOrEmpty(std::move(out), a.return_type.ElementType()).WithMarks(a[0].marks());
  };
  return Function(std::move(s));
}

Function zipmapFunction() {
  FunctionSpec s;
  s.params.push_back(Param("keys", Type::List(Type::String()), kAllowMarked));
  s.params.push_back(Param("values", Type::Dynamic(), kAllowMarked));
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    const Type& vt = a[1].type();
    // A list of values shares one element type, so the result is a map of that type.
    if (vt.IsList()) return Type::Map(vt.ElementType());
    if (vt.IsTuple()) {
      // A tuple of values yields an object whose attribute names are the keys, so the keys must be
      // wholly known to build that type.
      if (!a[0].IsWhollyKnown()) return Type::Dynamic();
      const Value keys = a[0].UnmarkedDeep();
      auto etys = vt.TupleElements();
      if (keys.Length() != etys.size()) {
        return TypeResult::Fail(FunctionError::Call("number of keys (" + std::to_string(keys.Length()) +
                                                    ") does not match number of values (" +
                                                    std::to_string(etys.size()) + ")"));
      }
      std::vector<std::pair<std::string, Type>> attrs;
      size_t i = 0;
      for (const Value& k : keys.Elements()) {
        if (k.IsNull()) {
          return TypeResult::Fail(FunctionError::Call("keys list has null value at index " + std::to_string(i)));
        }
        // The i-th key names an attribute typed by the i-th value, so keys ["a", "b"] with values
        // (1, "x") give object({a = number, b = string}).
        attrs.emplace_back(std::string(k.AsString()), etys[i]);
        ++i;
      }
      return Type::Object(std::move(attrs));
    }
    return TypeResult::Fail(FunctionError::Call("values argument must be a list or tuple value"));
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    Marks marks = a[0].marks() | a[1].marks();
    const Value keys = a[0].Unmarked();
    const Value values = a[1].Unmarked();
    // Only the keys need to be wholly known here. The values are placed as they are, unknowns
    // included.
    if (!keys.IsWhollyKnown()) return Value::Unknown(a.return_type).WithMarks(marks);
    if (keys.Length() != values.Length()) {
      return CallError("number of keys (" + std::to_string(keys.Length()) + ") does not match number of values (" +
                       std::to_string(values.Length()) + ")");
    }
    std::map<std::string, Value> out;
    size_t i = 0;
    for (const Value& k : keys.Elements()) {
      if (k.Unmarked().IsNull()) return CallError(PanicMessage("value is null"));
      // Each key's own marks are added to the result's marks.
      marks |= k.marks();
      // A repeated key keeps the later value, because the map entry is overwritten.
      out[std::string(k.Unmarked().AsString())] = values.Elements()[i++];
    }
    return keyedValue(a.return_type, std::move(out), marks);
  };
  return Function(std::move(s));
}

Function concatFunction() {
  FunctionSpec s;
  s.var_param = Param("seqs", Type::Dynamic(), kAllowMarked);
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    if (a.size() == 0) return TypeResult::Fail(FunctionError::Call("at least one argument is required"));
    // When every argument is a list and their types unify, the result is that single list type.
    if (a[0].type().IsList()) {
      std::vector<Type> tys;
      bool allLists = true;
      for (const Value& v : a.values) {
        if (!v.type().IsList()) allLists = false;
        tys.push_back(v.type());
      }
      if (allLists) {
        if (auto t = UnifyUnsafe(tys)) return *t;
      }
    }
    std::vector<Type> etys;
    for (size_t i = 0; i < a.size(); ++i) {
      const Type& t = a[i].type();
      if (t.IsTuple()) {
        for (const Type& e : t.TupleElements()) etys.push_back(e);
      } else if (t.IsList()) {
        // A list adds one tuple element per value, so its length has to be known.
        if (!a[i].IsKnown()) return Type::Dynamic();
        // For example, a list of 2 strings followed by a tuple(number) gives tuple(string, string,
        // number).
        for (size_t j = 0; j < a[i].Length(); ++j) etys.push_back(t.ElementType());
      } else {
        return TypeResult::Fail(FunctionError::Arg(i, "all arguments must be lists or tuples; got " + t.FriendlyName()));
      }
    }
    return Type::Tuple(std::move(etys));
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    std::vector<Value> vals;
    Marks marks;
    for (size_t i = 0; i < a.size(); ++i) {
      Value seq = a[i].Unmarked();
      marks |= a[i].marks();
      // For a list result, each argument is converted first so that all elements share the unified
      // element type.
      if (a.return_type.IsList()) {
        auto c = Convert(seq, a.return_type);
        if (!c) return ArgError(i, c.error().message);
        seq = c.value();
      }
      for (const Value& e : seq.Elements()) vals.push_back(e);
    }
    Value out = a.return_type.IsList() ? listOrEmpty(std::move(vals), a.return_type.ElementType())
                                       : Value::TupleVal(std::move(vals));
    return out.WithMarks(marks);
  };
  return Function(std::move(s));
}

}  // namespace

// Registers each function under the name it is called by. Assignment replaces any entry already in
// f under that name.
void AddBaseCollectionFunctions(FunctionMap& f) {
  f["length"] = lengthFunction();
  f["element"] = elementFunction();
  f["coalesce"] = coalesceFunction();
  f["coalescelist"] = coalescelistFunction();
  f["compact"] = compactFunction();
  f["contains"] = containsFunction();
  f["distinct"] = distinctFunction();
  f["chunklist"] = chunklistFunction();
  f["flatten"] = flattenFunction();
  f["keys"] = keysFunction();
  f["lookup"] = lookupFunction();
  f["merge"] = mergeFunction();
  f["range"] = rangeFunction();
  f["reverse"] = reverseFunction();
  f["slice"] = sliceFunction();
  f["values"] = valuesFunction();
  f["zipmap"] = zipmapFunction();
  f["concat"] = concatFunction();
}

}  // namespace cw::hclfuncs
