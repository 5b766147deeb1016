// Terraform's own collection functions: coalesce, index, length, lookup, sum, alltrue, anytrue, matchkeys, one, transpose.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "hcl/value/convert.h"
#include "hcl/value/operations.h"
#include "hclfuncs/function_helpers.h"
#include "hclfuncs/terraform_overrides_internal.h"

namespace cw::hclfuncs::internal {

namespace {

using hcl::FunctionArgs;
using hcl::FunctionError;
using hcl::FunctionResult;
using hcl::Type;
using hcl::Value;

// The result type is the unification of all argument types. With no arguments there is nothing to
// unify, so the call fails with the same-type message.
hcl::Function coalesceFunction() {
  hcl::FunctionSpec spec;
  spec.description = "The first argument that is neither null nor an empty string.";
  spec.var_param = Param("vals", Type::Dynamic(), kAllowNull | kAllowUnknown | kAllowDynamic);
  spec.type_rule = [](const FunctionArgs& args) -> TypeResult {
    std::vector<Type> types;
    for (const Value& v : args.values) types.push_back(v.type());
    std::optional<Type> unified = types.empty() ? std::nullopt : hcl::UnifyUnsafe(types);
    if (!unified) return TypeResult::Fail(FunctionError::Call("all arguments must have the same type"));
    return *unified;
  };
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    for (const Value& arg : args.values) {
      // Each argument is converted to the return type before the null and empty-string tests.
      auto converted = hcl::Convert(arg, args.return_type);
      if (!converted) return CallError(converted.error().message);
      const Value& v = converted.value();
      // An unknown value met before any usable one makes the result unknown; unknowns after the
      // chosen value are never looked at.
      if (!v.IsKnown()) return Value::Unknown(args.return_type);
      if (v.IsNull()) continue;
      // Only strings are skipped for being empty; an empty list or map is returned as a value.
      if (v.type().IsString() && v.AsString().empty()) continue;
      return v;
    }
    return CallError("no non-null, non-empty-string arguments");
  };
  return hcl::Function(std::move(spec));
}

hcl::Function indexFunction() {
  hcl::FunctionSpec spec;
  spec.description = "The position of the first element equal to the given value.";
  spec.params = {Param("list", Type::Dynamic()), Param("value", Type::Dynamic())};
  spec.return_type = Type::Number();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    const Value& list = args[0];
    if (!(list.type().IsList() || list.type().IsTuple())) return CallError("argument must be a list or tuple");
    // An empty list has its own error, separate from "item not found".
    if (list.Length() == 0) return CallError("cannot search an empty list");
    int64_t i = 0;
    for (const Value& elem : list.Elements()) {
      // A comparison that cannot be decided before any match makes the index unknown. Example:
      // searching [a, b, c] for c gives 2.
      Value eq = hcl::Equals(elem, args[1]);
      if (!eq.IsKnown()) return Value::Unknown(Type::Number());
      if (eq.AsBool()) return Value::NumberIntVal(i);
      ++i;
    }
    return CallError("item not found");
  };
  return hcl::Function(std::move(spec));
}

hcl::Function lengthFunction() {
  hcl::FunctionSpec spec;
  spec.description = "The number of characters of a string or elements of a collection.";
  // Marks on the argument are copied onto the result, so the length of a sensitive value is
  // sensitive too.
  spec.params = {Param("value", Type::Dynamic(), kAllowUnknown | kAllowDynamic | kAllowMarked)};
  spec.return_type = Type::Number();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    const Value& v = args[0];
    const Type& ty = v.type();
    hcl::Marks marks = v.marks();
    if (ty.IsDynamic()) return Value::Unknown(Type::Number()).WithMarks(marks);
    // Tuples and objects are counted from their type alone, so the count is known even when the
    // value is not.
    if (ty.IsTuple()) return Value::NumberIntVal(static_cast<int64_t>(ty.TupleElements().size())).WithMarks(marks);
    if (ty.IsObject()) return Value::NumberIntVal(static_cast<int64_t>(ty.Attributes().size())).WithMarks(marks);
    if (ty.IsString()) {
      if (!v.IsKnown()) return Value::Unknown(Type::Number()).WithMarks(marks);
      // Counts grapheme clusters, not bytes. For example, e followed by a combining accent counts
      // as 1.
      return Value::NumberIntVal(static_cast<int64_t>(GraphemeCount(v.AsString()))).WithMarks(marks);
    }
    if (ty.IsCollection()) {
      // Lists, maps and sets use hcl::Length on the unmarked value, and the marks are put back
      // afterwards.
      auto n = hcl::Length(v.Unmarked());
      if (!n) return CallError(n.error().message);
      return n.value().WithMarks(marks);
    }
    return CallError("argument must be a string, a collection type, or a structural type");
  };
  return hcl::Function(std::move(spec));
}

hcl::Function lookupFunction() {
  hcl::FunctionSpec spec;
  spec.description = "The element of a map or attribute of an object with the given key, or a default.";
  spec.params = {Param("inputMap", Type::Dynamic(), kAllowMarked), Param("key", Type::String(), kAllowMarked)};
  spec.var_param = Param("default", Type::Dynamic(), kAllowNull | kAllowUnknown | kAllowDynamic | kAllowMarked);
  spec.type_rule = [](const FunctionArgs& args) -> TypeResult {
    // The default is declared variadic, so extra arguments are possible and are rejected here.
    if (args.size() > 3) {
      return TypeResult::Fail(
          FunctionError::Call("lookup() takes two or three arguments, got " + std::to_string(args.size())));
    }
    const Type& ty = args[0].type();
    const Value& key = args[1];
    bool hasDefault = args.size() == 3;
    if (ty.IsObject()) {
      // With an unknown key no attribute can be chosen, so the result type is dynamic.
      if (!key.IsKnown()) return Type::Dynamic();
      std::string_view k = key.AsString();
      if (const Type* attr = ty.AttributeType(k)) return *attr;
      // A missing attribute with a default takes the default's own type.
      if (hasDefault) return args[2].type();
      return TypeResult::Fail(FunctionError::Arg(0, "the given object has no attribute " + GoQuote(k)));
    }
    if (ty.IsMap()) {
      // For maps the default only has to convert to the element type, which stays the result type;
      // marks are removed deeply just for this test.
      if (hasDefault && !hcl::Convert(args[2].UnmarkedDeep(), ty.ElementType())) {
        return TypeResult::Fail(FunctionError::Arg(2, "the default value must have the same type as the map elements"));
      }
      return ty.ElementType();
    }
    return TypeResult::Fail(FunctionError::Arg(0, "lookup() requires a map as the first argument"));
  };
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    // Marks from both the map and the key go on every result, whether it was found or is the
    // default.
    hcl::Marks marks = args[0].marks() | args[1].marks();
    Value map = args[0].Unmarked();
    std::string key(args[1].AsString());
    if (map.type().IsObject()) {
      if (const Value* attr = map.Find(key)) return attr->WithMarks(marks);
    } else if (const Value* elem = map.Find(key)) {
      return elem->WithMarks(marks);
    }
    // The default is converted to the return type that the type rule fixed: the map's element
    // type, or the default's own type for an object.
    if (args.size() == 3) {
      auto converted = hcl::Convert(args[2], args.return_type);
      if (!converted) return CallError(converted.error().message);
      return converted.value().WithMarks(marks);
    }
    // The key appears in plain single quotes here, not in GoQuote form.
    return CallError("lookup failed to find '" + key + "'");
  };
  return hcl::Function(std::move(spec));
}

hcl::Function sumFunction() {
  hcl::FunctionSpec spec;
  spec.description = "The total of a sequence of numbers.";
  spec.params = {Param("list", Type::Dynamic())};
  spec.return_type = Type::Number();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    const Value& list = args[0];
    const Type& ty = list.type();
    // Maps and objects pass this first test, so empty ones get the empty-list message; only after
    // that are non-sequences rejected by name.
    bool iterable = ty.IsSequence() || ty.IsMap() || ty.IsObject();
    if (!iterable) return ArgError(0, "cannot sum noniterable");
    if (list.Length() == 0) return ArgError(0, "cannot sum an empty list");
    if (!ty.IsSequence()) return ArgError(0, "argument must be list, set, or tuple. Received " + ty.FriendlyName());
    // Any unknown element, even a nested one, makes the total unknown.
    if (!list.IsWhollyKnown()) return Value::Unknown(Type::Number());
    constexpr const char* kNotNumbers = "argument must be list, set, or tuple of number values";
    auto elems = list.Elements();
    const Value& first = elems[0];
    // A null first element fails. A single non-null element is returned without being converted.
    if (first.IsNull()) return ArgError(0, kNotNumbers);
    if (elems.size() == 1) return first;
    if (!first.type().IsNumber()) {
      // The reference adds later elements to the first one without
      // converting it, and crashes when it is not a number.
      return PanicError("type mismatch: want number but value 0 is " + first.type().FriendlyName());
    }
    hcl::Number total = first.AsNumber();
    for (size_t i = 1; i < elems.size(); ++i) {
      // Later elements are converted to numbers. Example: [1, "2"] gives 3; a null or an
      // unconvertible element fails.
      if (elems[i].IsNull()) return ArgError(0, kNotNumbers);
      auto n = hcl::Convert(elems[i], Type::Number());
      if (!n) return ArgError(0, kNotNumbers);
      auto next = total.Add(n.value().AsNumber());
      // Add's own error text becomes the call error.
      if (!next) return CallError(next.error());
      total = next.value();
    }
    return Value::NumberVal(total);
  };
  return hcl::Function(std::move(spec));
}

hcl::Function allTrueFunction() {
  hcl::FunctionSpec spec;
  spec.description = "Whether every element of a list is true.";
  spec.params = {Param("list", Type::List(Type::Bool()))};
  spec.return_type = Type::Bool();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    for (const Value& v : args[0].Elements()) {
      // An unknown element stops the scan with an unknown result. Example: [unknown, false] is
      // unknown, while [false, unknown] is false.
      if (!v.IsKnown()) return Value::Unknown(Type::Bool());
      // Null elements count as false.
      if (v.IsNull() || !v.AsBool()) return Value::False();
    }
    return Value::True();
  };
  return hcl::Function(std::move(spec));
}

hcl::Function anyTrueFunction() {
  hcl::FunctionSpec spec;
  spec.description = "Whether any element of a list is true.";
  spec.params = {Param("list", Type::List(Type::Bool()))};
  spec.return_type = Type::Bool();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    bool sawUnknown = false;
    // Unknowns do not stop the scan, so a later true still wins. Example: [unknown, true] is true,
    // while [unknown, false] is unknown.
    for (const Value& v : args[0].Elements()) {
      if (!v.IsKnown()) {
        sawUnknown = true;
        continue;
      }
      if (!v.IsNull() && v.AsBool()) return Value::True();
    }
    return sawUnknown ? Value::Unknown(Type::Bool()) : Value::False();
  };
  return hcl::Function(std::move(spec));
}

hcl::Function matchKeysFunction() {
  hcl::FunctionSpec spec;
  spec.description = "The values whose corresponding keys are in the search set.";
  const Type anyList = Type::List(Type::Dynamic());
  spec.params = {Param("values", anyList), Param("keys", anyList), Param("searchset", anyList)};
  spec.type_rule = [](const FunctionArgs& args) -> TypeResult {
    // Keys and searchset must unify with each other; the result has the type of values.
    std::vector<Type> keyTypes = {args[1].type(), args[2].type()};
    if (!hcl::UnifyUnsafe(keyTypes)) {
      return TypeResult::Fail(FunctionError::Call("keys and searchset must be of the same type"));
    }
    return args[0].type();
  };
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    const Type elemType = args.return_type.ElementType();
    const Value& values = args[0];
    // Lengths are compared first, so mismatched inputs fail even when searchset is empty.
    if (values.Length() != args[1].Length()) return CallError("length of keys and values should be equal");
    std::vector<Type> keyTypes = {args[1].type(), args[2].type()};
    // The type rule already showed that these two types unify.
    Type keyType = *hcl::UnifyUnsafe(keyTypes);
    auto keys = hcl::Convert(args[1], keyType);
    auto searchset = hcl::Convert(args[2], keyType);
    if (!keys) return CallError(keys.error().message);
    if (!searchset) return CallError(searchset.error().message);
    // An empty searchset gives an empty list even when values or keys are unknown.
    if (searchset.value().Length() == 0) return Value::ListValEmpty(elemType);
    if (!values.IsWhollyKnown() || !keys.value().IsWhollyKnown()) return Value::Unknown(args.return_type);
    std::vector<Value> out;
    auto keyElems = keys.value().Elements();
    // The output keeps the order of values, and the break adds each value at most once. Example:
    // values [a, b, c], keys [1, 2, 3] and searchset [3, 1] give [a, c].
    for (size_t i = 0; i < keyElems.size(); ++i) {
      for (const Value& search : searchset.value().Elements()) {
        Value eq = hcl::Equals(keyElems[i], search);
        // An undecidable comparison makes the whole result empty, as the reference does.
        if (!eq.IsKnown()) return Value::ListValEmpty(elemType);
        if (eq.AsBool()) {
          out.push_back(values.Elements()[i]);
          break;
        }
      }
    }
    // Empty results use a typed empty list rather than passing an empty vector to ListVal.
    if (out.empty()) return Value::ListValEmpty(elemType);
    return Value::ListVal(std::move(out));
  };
  return hcl::Function(std::move(spec));
}

hcl::Function oneFunction() {
  constexpr const char* kWrongShape = "must be a list, set, or tuple value with either zero or one elements";
  hcl::FunctionSpec spec;
  spec.description = "The only element of a collection of at most one element, or null.";
  spec.params = {Param("list", Type::Dynamic())};
  spec.type_rule = [=](const FunctionArgs& args) -> TypeResult {
    const Type& ty = args[0].type();
    // A list or set yields its element type. A tuple must have zero or one element, and an empty
    // tuple gives dynamic.
    if (ty.IsList() || ty.IsSet()) return ty.ElementType();
    if (ty.IsTuple()) {
      auto elems = ty.TupleElements();
      if (elems.empty()) return Type::Dynamic();
      if (elems.size() == 1) return elems[0];
    }
    return TypeResult::Fail(FunctionError::Arg(0, kWrongShape));
  };
  spec.impl = [=](const FunctionArgs& args) -> FunctionResult {
    const Value& v = args[0];
    if (v.type().IsSet() && !v.IsWhollyKnown()) {
      // Unknown elements may turn out equal to others, so the length is not known yet.
      for (const Value& e : v.Elements()) {
        // Only an element that is itself unknown returns unknown; other partly known sets go on to
        // the length switch.
        if (!e.IsKnown()) return Value::Unknown(args.return_type);
      }
    }
    switch (v.Length()) {
      // An empty collection gives a null of the return type; two or more elements are an argument
      // error.
      case 0: return Value::Null(args.return_type);
      case 1: return v.Elements()[0];
      default: return ArgError(0, kWrongShape);
    }
  };
  return hcl::Function(std::move(spec));
}

hcl::Function transposeFunction() {
  const Type listOfString = Type::List(Type::String());
  hcl::FunctionSpec spec;
  spec.description = "Swaps the keys and the list values of a map of lists of strings.";
  spec.params = {Param("values", Type::Map(listOfString))};
  spec.return_type = Type::Map(listOfString);
  spec.impl = [=](const FunctionArgs& args) -> FunctionResult {
    const Value& input = args[0];
    // Any unknown anywhere in the map makes the whole result unknown.
    if (!input.IsWhollyKnown()) return Value::Unknown(args.return_type);
    std::map<std::string, std::vector<std::string>> swapped;
    for (const auto& [key, list] : input.Entries()) {
      if (list.IsNull()) return PanicError("can't use ElementIterator on null value");
      for (const Value& v : list.Elements()) {
        if (v.IsNull()) return PanicError("value is null");
        // Each string value becomes a key listing the input keys it appeared under, and std::map
        // keeps the new keys sorted. Example: {a = ["x", "y"], b = ["x"]} gives {x = ["a", "b"], y
        // = ["a"]}.
        swapped[std::string(v.AsString())].push_back(key);
      }
    }
    // An input with no list elements at all, an empty map included, gives a typed empty map.
    if (swapped.empty()) return Value::MapValEmpty(listOfString);
    std::vector<hcl::ValueEntry> entries;
    for (auto& [key, names] : swapped) {
      // Names are sorted but not deduplicated, so a value repeated within one list names its key
      // twice.
      std::sort(names.begin(), names.end());
      std::vector<Value> elems;
      for (const auto& n : names) elems.push_back(Value::StringVal(n));
      entries.emplace_back(key, Value::ListVal(std::move(elems)));
    }
    return Value::MapVal(std::move(entries));
  };
  return hcl::Function(std::move(spec));
}

}  // namespace

void AddTerraformCollections(hcl::FunctionMap& functions) {
  functions["coalesce"] = coalesceFunction();
  functions["index"] = indexFunction();
  functions["length"] = lengthFunction();
  functions["lookup"] = lookupFunction();
  functions["sum"] = sumFunction();
  functions["alltrue"] = allTrueFunction();
  functions["anytrue"] = anyTrueFunction();
  functions["matchkeys"] = matchKeysFunction();
  functions["one"] = oneFunction();
  functions["transpose"] = transposeFunction();
}

}  // namespace cw::hclfuncs::internal
