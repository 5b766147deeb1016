// Private to src/hcl/value: type-level conversion planning and unification, with
// the answers for shared type parts remembered for the length of one question.
#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hcl/value/type.h"

namespace cw::hcl::internal {

// Beyond this many nested steps of planning and unifying, both give up (a guard for the stack).
constexpr int kMaxPlanDepth = 2000;

// A failed plan. `runtime` errors are found while converting values in the
// reference and so never get a path prefix from enclosing structures.
struct PlanError {
  std::string message;
  bool runtime = false;
};

// `s` in double quotes, `"` and `\` escaped: names in messages.
std::string Quoted(std::string_view s);

// One session of type questions, all safe or all unsafe. Types share their
// parts, and a type made of copies of itself names each part many times
// over; every answer about a pair (or list) of shared parts is kept, so a
// question costs the distinct parts, not the expansion.
class Planner {
 public:
  explicit Planner(bool unsafe) : unsafe_(unsafe) {}

  // The concrete result type of converting a value of type `in` to `want`, or an error.
  std::optional<PlanError> Plan(const Type& in, const Type& want, Type& out);
  // Whether a conversion exists; failures only values can show do not count.
  bool CanConvert(const Type& from, const Type& to);
  // The single type all of `types` convert to, or nullopt.
  std::optional<Type> Unify(std::span<const Type> types);

 private:
  struct PlanResult {
    std::optional<PlanError> error;
    Type out;
  };
  // A type's identity for the memos: its kind and shared description.
  struct Id {
    TypeKind kind;
    const void* impl;
    bool operator==(const Id&) const = default;
  };
  using Pair = std::pair<Id, Id>;
  struct KeyHash {
    size_t operator()(const Pair& k) const;
    size_t operator()(const std::vector<Id>& k) const;
  };
  // An answer with how deep its own work went: it may be reused wherever
  // that much room is left under the depth limit.
  template <class T>
  struct Memo {
    T answer;
    int height;
  };
  template <class K, class T>
  using MemoMap = std::unordered_map<K, Memo<T>, KeyHash>;

  std::optional<PlanError> planFresh(const Type& in, const Type& want, Type& out);
  std::optional<PlanError> planPrimitive(const Type& in, const Type& want, Type& out);
  std::optional<PlanError> planSequenceFromTuple(const Type& in, const Type& want, Type& out);
  std::optional<PlanError> planMapFromObject(const Type& in, const Type& want, Type& out);
  std::optional<PlanError> planObject(const Type& in, const Type& want, Type& out);
  std::optional<PlanError> settle(const std::vector<Type>& outs, const char* mismatch, Type& out);

  std::optional<Type> unifyFresh(std::span<const Type> types);
  std::optional<Type> unifyCollections(TypeKind kind, std::span<const Type> types, bool hasDynamic);
  std::optional<Type> unifyObjects(std::span<const Type> types, bool hasDynamic);
  std::optional<Type> unifyObjectsToMap(std::span<const Type> types);
  std::optional<Type> unifyObjectsAsMaps(std::span<const Type> types);
  std::optional<Type> unifyTuples(std::span<const Type> types, bool hasDynamic);
  std::optional<Type> unifyTuplesToList(std::span<const Type> types);
  std::optional<Type> unifyTuplesAsList(std::span<const Type> types);
  std::optional<Type> unifyByPreference(std::span<const Type> types);
  // The answer for `ret` once every type is known to convert to it, else nullopt.
  std::optional<Type> ifAllConvert(std::span<const Type> types, Type ret);
  std::vector<size_t> preferenceOrder(std::span<const Type> types);
  int compare(const Type& a, const Type& b);
  int compareFresh(const Type& a, const Type& b);

  // Runs `fresh` one level deeper, or returns the answer remembered for
  // `key` (only when `memoise`); `atLimit` when too deep.
  template <class K, class T, class F>
  T step(MemoMap<K, T>& memo, bool memoise, const K& key, T atLimit, F fresh);
  static Id idOf(const Type& t) { return Id{t.kind(), t.Identity()}; }

  bool unsafe_;
  int depth_ = 0;
  int reached_ = 0;  // the deepest level any step has reached
  int limitHits_ = 0;
  MemoMap<Pair, PlanResult> plans_;
  MemoMap<std::vector<Id>, std::optional<Type>> unified_;
  MemoMap<Pair, int> compared_;
};

template <class K, class T, class F>
T Planner::step(MemoMap<K, T>& memo, bool memoise, const K& key, T atLimit, F fresh) {
  if (memoise) {
    if (auto it = memo.find(key); it != memo.end() && depth_ + it->second.height <= kMaxPlanDepth) {
      reached_ = std::max(reached_, depth_ + it->second.height);
      return it->second.answer;
    }
  }
  if (depth_ + 1 > kMaxPlanDepth) {
    ++limitHits_;
    return atLimit;
  }
  const int entry = depth_;
  const int outerReached = reached_;
  const int outerHits = limitHits_;
  reached_ = ++depth_;
  T answer = fresh();
  --depth_;
  // An answer that met the limit depends on where it was asked: not kept.
  if (memoise && limitHits_ == outerHits) memo.insert_or_assign(key, Memo<T>{answer, reached_ - entry});
  reached_ = std::max(reached_, outerReached);
  return answer;
}

}  // namespace cw::hcl::internal
