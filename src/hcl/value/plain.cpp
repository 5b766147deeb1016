// Plain data to and from values, following the values' JSON form.
#include "hcl/value/plain.h"

#include <functional>
#include <unordered_map>

#include "hcl/value/value_internal.h"

namespace cw::hcl {

namespace {

// Nesting limit shared by toPlain, fromPlain and UnknownReplacer; past it they respectively fail,
// yield a dynamic null, or stop descending and return the value unchanged.
constexpr int kMaxDepth = 1000;

using PlainResult = Result<PlainValue, ValueError>;

// Builds a failed result whose ValueError has only a message and an empty second member.
PlainResult failP(std::string message) { return PlainResult::Fail(ValueError{std::move(message), {}}); }

// The checks run in a fixed order: depth, then marks, then knownness, then null. So a marked
// unknown reports the marks, and a known null of any type becomes plain null.
PlainResult toPlain(const Value& v, int depth) {
  if (depth > kMaxDepth) return failP("value nested too deeply");
  if (v.IsMarked()) return failP("value has marks, so it cannot be serialized");
  if (!v.IsKnown()) return failP("value is not known");
  if (v.IsNull()) return PlainValue{};
  switch (v.type().kind()) {
    case TypeKind::Bool: return PlainValue{v.AsBool()};
    case TypeKind::Number: {
      Number n = v.AsNumber();
      // Only infinities are refused; every other number is kept exact rather than rounded to a
      // double.
      if (n.IsInfinity()) return failP("cannot serialize infinity as JSON");
      return PlainValue{std::move(n)};
    }
    case TypeKind::String: return PlainValue{std::string(v.AsString())};
    case TypeKind::List:
    case TypeKind::Set:
    // Sets and tuples lose their distinction from lists, and set elements keep the order
    // Elements() yields.
    case TypeKind::Tuple: {
      PlainList list;
      list.reserve(v.Length());
      for (const auto& e : v.Elements()) {
        auto p = toPlain(e, depth + 1);
        // The first failing element's error is returned as is, with no index or key added to the
        // message.
        if (!p.ok()) return p;
        list.push_back(std::move(p).value());
      }
      return PlainValue{std::move(list)};
    }
    case TypeKind::Map:
    case TypeKind::Object: {
      PlainMap map;
      for (const auto& [k, e] : v.Entries()) {
        auto p = toPlain(e, depth + 1);
        if (!p.ok()) return p;
        // PlainMap is a std::map, so entries come out sorted by key, and emplace keeps the first
        // entry if a key repeats.
        map.emplace(k, std::move(p).value());
      }
      return PlainValue{std::move(map)};
    }
    case TypeKind::Dynamic: break;
  }
  // A known, non-null value of dynamic kind falls through to plain null.
  return PlainValue{};
}

Value fromPlain(const PlainValue& p, int depth) {
  // Data nested past the limit is silently cut off as a dynamic null rather than reported as an
  // error.
  if (depth > kMaxDepth) return Value::Null(Type::Dynamic());
  return std::visit(
      [depth](const auto& d) -> Value {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return Value::Null(Type::Dynamic());
        } else if constexpr (std::is_same_v<T, bool>) {
          return Value::BoolVal(d);
        } else if constexpr (std::is_same_v<T, Number>) {
          return Value::NumberVal(d);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return Value::StringVal(d);
        } else if constexpr (std::is_same_v<T, PlainList>) {
          std::vector<Value> items;
          items.reserve(d.size());
          for (const auto& e : d) items.push_back(fromPlain(e, depth + 1));
          // JSON arrays become tuples, so elements of mixed types are allowed; an empty list gives
          // an empty tuple.
          return Value::TupleVal(std::move(items));
        } else {
          std::vector<ValueEntry> items;
          items.reserve(d.size());
          for (const auto& [k, e] : d) items.emplace_back(k, fromPlain(e, depth + 1));
          // Objects take their attributes in the PlainMap's sorted key order.
          return Value::ObjectVal(std::move(items));
        }
      },
      p.data);
}

// Unknowns replaced in one value; a shared payload (a value made of copies
// of itself) is rebuilt once and the result shared again.
class UnknownReplacer {
 public:
  // Only a reference is kept, so the replacement must outlive the replacer; ReplaceUnknownsDeep's
  // argument does.
  explicit UnknownReplacer(const Value& replacement) : r_(replacement) {}

  Value Replace(const Value& v, int depth) {
    // An unknown at any depth becomes the replacement itself, so that unknown's own marks are not
    // carried over.
    if (!v.IsKnown()) return r_;
    // Past the depth limit a known value is returned untouched, so unknowns nested deeper stay in
    // place.
    if (v.IsWhollyKnown() || depth > kMaxDepth) return v;
    const DeepSummary* summary = internal::ValueAccess::SummaryOf(v);
    // Only where the nesting limit cannot be met below is the answer the same at any depth.
    const bool reusable = summary != nullptr && internal::ValueAccess::PayloadIsShared(v) &&
                          static_cast<int64_t>(depth) + summary->height <= kMaxDepth;
    if (!reusable) return rebuild(v, depth);
    // The mark bits are part of the key because rebuild reapplies the value's marks, so the same
    // payload with other marks needs its own entry.
    const Key key{internal::ValueAccess::PayloadOf(v), v.marks().bits()};
    if (auto it = done_.find(key); it != done_.end()) return it->second;
    Value out = rebuild(v, depth);
    done_.emplace(key, out);
    return out;
  }

 private:
  using Key = std::pair<const void*, uint32_t>;
  struct KeyHash {
    size_t operator()(const Key& k) const { return std::hash<const void*>()(k.first) * 31 + k.second; }
  };

  Value rebuild(const Value& v, int depth);

  const Value& r_;
  // Memo of rebuilt shared payloads. It lives only as long as one replacer, which means one
  // ReplaceUnknownsDeep call.
  std::unordered_map<Key, Value, KeyHash> done_;
};

Value UnknownReplacer::rebuild(const Value& v, int depth) {
  const Type& t = v.type();
  if (t.IsList() || t.IsSet() || t.IsTuple()) {
    std::vector<Value> items;
    items.reserve(v.Length());
    for (const auto& e : v.Elements()) items.push_back(Replace(e, depth + 1));
    Value out;
    if (t.IsTuple()) {
      out = Value::TupleVal(std::move(items));
    } else {
      // The replacement may change the element type; the collection follows it.
      bool same = true;
      // Each element is compared with the first; an empty list counts as all the same.
      for (const auto& e : items) same = same && e.type() == items.front().type();
      // For example, a list of strings whose unknown became the number 0 holds a string and a
      // number, so it turns into a tuple.
      if (!same) {
        out = Value::TupleVal(std::move(items));
      } else if (t.IsList()) {
        // With no elements left to give a type, an empty list or set keeps its original element
        // type.
        out = items.empty() ? Value::ListValEmpty(t.ElementType()) : Value::ListVal(std::move(items));
      } else {
        out = items.empty() ? Value::SetValEmpty(t.ElementType()) : Value::SetVal(std::move(items));
      }
    }
    // Rebuilding drops the outer marks, so the original value's marks are put back.
    return out.WithMarks(v.marks());
  }
  if (t.IsMap() || t.IsObject()) {
    std::vector<ValueEntry> items;
    items.reserve(v.Length());
    for (const auto& [k, e] : v.Entries()) items.emplace_back(k, Replace(e, depth + 1));
    Value out;
    bool same = true;
    for (const auto& e : items) same = same && e.second.type() == items.front().second.type();
    // A map stays a map only while its elements agree and it is non-empty; an empty map becomes an
    // empty object.
    if (t.IsMap() && same && !items.empty()) {
      out = Value::MapVal(std::move(items));
    } else {
      out = Value::ObjectVal(std::move(items));
    }
    return out.WithMarks(v.marks());
  }
  return v;
}

// Gives the kind name for ToPlainMap's error; every kind other than bool, number or string reads
// "sequence".
const char* jsonKindName(const Value& v) {
  switch (v.type().kind()) {
    case TypeKind::Bool: return "bool";
    case TypeKind::Number: return "number";
    case TypeKind::String: return "string";
    default: return "sequence";
  }
}

}  // namespace

// Different alternatives are never equal, and numbers compare through Compare, so values are
// matched numerically. Lists and maps compare element by element, recursing through this operator.
bool operator==(const PlainValue& a, const PlainValue& b) {
  if (a.data.index() != b.data.index()) return false;
  if (auto* x = std::get_if<Number>(&a.data)) return x->Compare(std::get<Number>(b.data)) == 0;
  if (auto* x = std::get_if<bool>(&a.data)) return *x == std::get<bool>(b.data);
  if (auto* x = std::get_if<std::string>(&a.data)) return *x == std::get<std::string>(b.data);
  if (auto* x = std::get_if<PlainList>(&a.data)) return *x == std::get<PlainList>(b.data);
  if (auto* x = std::get_if<PlainMap>(&a.data)) return *x == std::get<PlainMap>(b.data);
  // Only the monostate alternative is left here, and two nulls are equal.
  return true;
}

Result<PlainValue, ValueError> ToPlain(const Value& v) { return toPlain(v, 0); }

Result<PlainMap, ValueError> ToPlainMap(const Value& v) {
  using R = Result<PlainMap, ValueError>;
  // A known null gives an empty map before marks are checked, so even a marked null succeeds.
  // Unknowns skip both type checks and then fail in toPlain with "value is not known".
  if (v.IsKnown() && v.IsNull()) return PlainMap{};
  if (v.IsKnown() && !v.type().IsMap() && !v.type().IsObject()) {
    return R::Fail(ValueError{std::string("value is not an object or map (it is a ") + jsonKindName(v) + ")", {}});
  }
  auto p = toPlain(v, 0);
  if (!p.ok()) return R::Fail(p.error());
  if (auto* m = std::get_if<PlainMap>(&p->data)) return std::move(*m);
  return PlainMap{};
}

Value FromPlain(const PlainValue& p) { return fromPlain(p, 0); }

Value ReplaceUnknownsDeep(const Value& v, const Value& replacement) {
  // A fresh replacer per call, so memoised payloads are never reused across calls.
  return UnknownReplacer(replacement).Replace(v, 0);
}

}  // namespace cw::hcl
