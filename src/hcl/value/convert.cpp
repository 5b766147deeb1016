// Conversion between types: a type-level plan (planner.h, which finds the reference's
// mismatch messages) followed by a value-level pass (which finds its runtime errors).
#include "hcl/value/convert.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <unordered_map>

#include "hcl/value/planner.h"
#include "hcl/value/value_internal.h"

namespace cw::hcl {

namespace {

constexpr int kMaxDepth = internal::kMaxPlanDepth;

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
              return fail("map has no element for required attribute " + internal::Quoted(a.name));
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

// Plans of recent conversions, per thread. A plan depends on the two types
// alone, and the same conversions come back again and again (a function's
// parameter type and the types of the arguments a document passes it), with
// types that share their descriptions: a plan is found again by the
// identities of the two descriptions, which the kept types keep alive.
class RecentPlans {
 public:
  struct Plan {
    Type in;
    Type want;
    Type out;
    std::optional<std::string> error;
    bool filled = false;
  };

  // Primitive and dynamic types have no description; their kinds tell them apart.
  const Plan& Find(const Type& in, const Type& want) {
    const size_t h = (std::hash<const void*>()(in.Identity()) + static_cast<size_t>(in.kind())) * 31 +
                     std::hash<const void*>()(want.Identity()) + static_cast<size_t>(want.kind()) * 7;
    Plan& slot = slots_[(h ^ (h >> 9)) & (kSlots - 1)];
    if (!slot.filled || slot.in.Identity() != in.Identity() || slot.want.Identity() != want.Identity() ||
        slot.in.kind() != in.kind() || slot.want.kind() != want.kind()) {
      slot = make(in, want);
    }
    return slot;
  }

 private:
  static constexpr size_t kSlots = 128;  // a power of two

  static Plan make(const Type& in, const Type& want) {
    Plan p{in, want, Type(), std::nullopt, true};
    internal::Planner planner(true);
    if (auto err = planner.Plan(in, want, p.out)) p.error = std::move(err->message);
    return p;
  }

  std::array<Plan, kSlots> slots_;
};

RecentPlans& recentPlans() {
  thread_local RecentPlans plans;
  return plans;
}

}  // namespace

ValueResult Convert(const Value& in, const Type& want) {
  // The plan of a type to itself (nothing optional or open to settle) or to
  // the dynamic type is that same type, and the value is the result as it
  // is: most function arguments already have their parameter's type.
  if (want.IsDynamic() || (in.type() == want && !want.HasOptionalAttributes() && !want.HasDynamicTypes())) return in;
  const RecentPlans::Plan& plan = recentPlans().Find(in.type(), want);
  if (plan.error) return fail(*plan.error);
  const Type out = plan.out;
  ConversionMemo memo;
  return apply(in, out, &want, 0, memo);
}

bool CanConvert(const Type& from, const Type& to, bool safe_only) {
  return internal::Planner(!safe_only).CanConvert(from, to);
}

std::string MismatchMessage(const Type& got, const Type& want) {
  internal::Planner planner(true);
  Type out;
  if (auto err = planner.Plan(got, want, out)) return err->message;
  return want.FriendlyNameForConstraint() + " required";
}

std::optional<Type> Unify(std::span<const Type> types) { return internal::Planner(false).Unify(types); }
std::optional<Type> UnifyUnsafe(std::span<const Type> types) { return internal::Planner(true).Unify(types); }

}  // namespace cw::hcl
