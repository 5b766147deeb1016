// Set functions of the base library: union, intersection, difference and the cartesian product.
#include <algorithm>
#include <unordered_map>

#include "hcl/value/convert.h"
#include "hclfuncs/base_functions.h"
#include "hclfuncs/base_limits.h"

namespace cw::hclfuncs {

using namespace hcl;

namespace {

// The elements of a set by hash, for membership tests in linear time overall.
class SetIndex {
 public:
  explicit SetIndex(const Value& set) {
    // Buckets may hold several elements under one hash. Contains confirms each candidate with
    // RawEquals, so a hash collision alone never counts as membership.
    for (const Value& e : set.Elements()) byHash_.emplace(e.Hash(), &e);
  }
  bool Contains(const Value& v) const {
    auto [lo, hi] = byHash_.equal_range(v.Hash());
    return std::any_of(lo, hi, [&](const auto& entry) { return entry.second->RawEquals(v); });
  }

 private:
  std::unordered_multimap<size_t, const Value*> byHash_;
};

enum class SetOp { Union, Intersection, Subtract };

Function setOperation(SetOp op) {
  FunctionSpec s;
  const Type setOfAny = Type::Set(Type::Dynamic());
  if (op == SetOp::Subtract) {
    // Subtract takes exactly two sets; union and intersection take one set plus any number of
    // others.
    s.params.push_back(Param("a", setOfAny, kAllowDynamic));
    s.params.push_back(Param("b", setOfAny, kAllowDynamic));
  } else {
    s.params.push_back(Param("first_set", setOfAny, kAllowDynamic));
    s.var_param = Param("other_sets", setOfAny, kAllowDynamic);
  }
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    std::vector<Type> tys;
    for (const Value& v : a.values) {
      const Type& ety = v.type().ElementType();
      // Empty sets of unknown element type fit with anything.
      if (v.IsKnown() && v.Length() == 0 && ety.IsDynamic()) continue;
      tys.push_back(ety);
    }
    if (tys.empty()) return Type::Set(Type::Dynamic());
    // Element types of the remaining sets are unified. If nothing remains, because every set was
    // empty and of dynamic element type, the result is a set of dynamic.
    auto t = UnifyUnsafe(tys);
    if (!t) return TypeResult::Fail(FunctionError::Call("given sets must all have compatible element types"));
    return Type::Set(*t);
  };
  s.impl = [op](const FunctionArgs& a) -> FunctionResult {
    // Only union goes on with unknown content, since it keeps every element of every set anyway.
    // Intersection and subtraction need every element known to decide membership, so they return
    // an unknown set of the return type.
    const bool allowUnknowns = op == SetOp::Union;
    std::vector<Value> sets;
    for (size_t i = 0; i < a.size(); ++i) {
      // Each argument is converted to the unified return type first, so elements compare with
      // equal types.
      auto c = Convert(a[i], a.return_type);
      if (!c) return ArgError(i, c.error().message);
      if (!allowUnknowns && !c->IsWhollyKnown()) return Value::Unknown(a.return_type);
      sets.push_back(*c);
    }
    std::vector<Value> out;
    auto first = sets[0].Elements();
    if (op == SetOp::Union) {
      for (const Value& set : sets) {
        // Union pushes every element of every set, duplicates included, and SetVal builds the set
        // from them.
        for (const Value& e : set.Elements()) out.push_back(e);
      }
    } else {
      std::vector<SetIndex> others;
      for (size_t i = 1; i < sets.size(); ++i) others.emplace_back(sets[i]);
      for (const Value& e : first) {
        bool keep = true;
        // Intersection keeps an element only if every other set contains it, and subtraction only
        // if none does. The loop stops at the first set that decides against it. Example:
        // setsubtract of {1,2,3} and {2} keeps 1 and 3.
        for (size_t i = 0; i < others.size() && keep; ++i) {
          bool in = others[i].Contains(e);
          keep = op == SetOp::Intersection ? in : !in;
        }
        if (keep) out.push_back(e);
      }
    }
    // An empty result still needs its element type, taken from the return type.
    if (out.empty()) return Value::SetValEmpty(a.return_type.ElementType());
    return Value::SetVal(std::move(out));
  };
  return Function(std::move(s));
}

Function setproductFunction() {
  FunctionSpec s;
  // Arguments are dynamic so the type rule can accept sets, lists and tuples alike and name the
  // offending one.
  s.var_param = Param("sets", Type::Dynamic(), kAllowMarked);
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    if (a.size() < 2) return TypeResult::Fail(FunctionError::Call("at least two arguments are required"));
    size_t lists = 0;
    std::vector<Type> etys;
    for (size_t i = 0; i < a.size(); ++i) {
      const Type& t = a[i].type();
      if (t.IsSet()) {
        etys.push_back(t.ElementType());
      } else if (t.IsList()) {
        etys.push_back(t.ElementType());
        ++lists;
      } else if (t.IsTuple()) {
        // A tuple counts as a list. Its element types must unify to one type, and an empty tuple
        // contributes dynamic.
        auto all = t.TupleElements();
        if (all.empty()) {
          etys.push_back(Type::Dynamic());
        } else {
          auto u = UnifyUnsafe(all);
          if (!u) return TypeResult::Fail(FunctionError::Arg(i, "all elements must be of the same type"));
          etys.push_back(*u);
        }
        ++lists;
      } else {
        return TypeResult::Fail(FunctionError::Arg(i, "a set or a list is required"));
      }
    }
    Type tuple = Type::Tuple(std::move(etys));
    // The result is a list of tuples only when every argument is a list or tuple; a single set
    // makes it a set of tuples.
    return lists == a.size() ? Type::List(tuple) : Type::Set(tuple);
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    const Type& ety = a.return_type.ElementType();
    Marks marks;
    bool unknownLength = false;
    size_t total = 1;
    std::vector<Value> args;
    for (const Value& raw : a.values) {
      marks |= raw.marks();
      Value v = raw.Unmarked();
      args.push_back(v);
      if (!v.IsKnown()) {
        unknownLength = true;
        continue;
      }
      size_t len = v.Length();
      // total is the product of the lengths, pinned at kMaxResultElements + 1 once another
      // multiplication would pass the cap, so it cannot overflow. A zero length still drives it to
      // 0, even after pinning.
      if (len != 0 && total > kMaxResultElements / len) total = kMaxResultElements + 1;
      else total *= len;
    }
    // Any unknown argument makes the whole product unknown, since its length is not known. The
    // collected marks are kept on that unknown.
    if (unknownLength) return Value::Unknown(a.return_type).WithMarks(marks);
    if (total == 0) {
      return (a.return_type.IsList() ? Value::ListValEmpty(ety) : Value::SetValEmpty(ety)).WithMarks(marks);
    }
    if (total > kMaxResultElements) return CallError("the product would have more than " + std::to_string(kMaxResultElements) + " elements");
    auto subTypes = ety.TupleElements();
    // pos is a mixed-radix counter over the arguments with the last varying fastest. Example:
    // [a,b] × [1,2,3] yields (a,1),(a,2),(a,3),(b,1),(b,2),(b,3).
    std::vector<size_t> pos(args.size(), 0);
    std::vector<Value> product;
    product.reserve(total);
    for (size_t n = 0; n < total; ++n) {
      std::vector<Value> tuple;
      for (size_t j = 0; j < args.size(); ++j) {
        Value v = args[j].Elements()[pos[j]];
        // An element is converted only when its type differs from its tuple slot. For example, a
        // tuple argument's elements are brought to their unified type here.
        if (!v.type().Equals(subTypes[j])) {
          auto c = Convert(v, subTypes[j]);
          if (!c) return CallError(c.error().message);
          v = *c;
        }
        tuple.push_back(v);
      }
      product.push_back(Value::TupleVal(std::move(tuple)));
      // Advances the counter. The last position increments and carries into the one before when it
      // wraps to 0.
      for (size_t j = args.size(); j-- > 0;) {
        if (++pos[j] < args[j].Length()) break;
        pos[j] = 0;
      }
    }
    Value out = a.return_type.IsList() ? Value::ListVal(std::move(product)) : Value::SetVal(std::move(product));
    return out.WithMarks(marks);
  };
  return Function(std::move(s));
}

}  // namespace

void AddBaseSetFunctions(FunctionMap& f) {
  f["setunion"] = setOperation(SetOp::Union);
  f["setintersection"] = setOperation(SetOp::Intersection);
  f["setsubtract"] = setOperation(SetOp::Subtract);
  f["setproduct"] = setproductFunction();
}

}  // namespace cw::hclfuncs
