// Evaluation contexts: the variables and functions an expression can see, with a parent chain.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/eval/budget.h"
#include "hcl/eval/function.h"
#include "hcl/value/value.h"

namespace cw::hcl {

// Byte order of names, as std::less<> orders strings, compared in place:
// names are short and most comparisons end at the first byte, where a call
// to the library's memcmp costs more than the comparison itself. Every
// variable reference and function call searches these tables.
struct NameOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size();
  }
};

using VariableMap = std::map<std::string, Value, NameOrder>;
using FunctionMap = std::map<std::string, Function, NameOrder>;

// The variables and functions visible to an expression. A context may have a
// variable table, a function table, both or neither; lookups that miss walk
// up to the parent. A context without any table on its whole chain makes a
// reference an error ("Variables not allowed" / "Function calls not allowed").
//
// A child must not outlive its parent (it holds a plain pointer); child
// contexts are made for the duration of one evaluation, e.g. for the
// iteration variables of a `for` expression.
class EvalContext {
 public:
  EvalContext() = default;
  explicit EvalContext(const EvalContext* parent) : parent_(parent) {}

  // A child whose lookups fall back to this context.
  EvalContext NewChild() const { return EvalContext(this); }
  const EvalContext* parent() const { return parent_; }

  // The tables, created empty on first use.
  VariableMap& Variables();
  FunctionMap& Functions();
  void SetVariable(std::string name, Value value) { Variables()[std::move(name)] = std::move(value); }
  void SetFunction(std::string name, Function f) { Functions()[std::move(name)] = std::move(f); }

  // This context's own tables; nullptr when it has none.
  const VariableMap* variables() const { return variables_ ? &*variables_ : nullptr; }
  const FunctionMap* functions() const { return functions_ ? &*functions_ : nullptr; }

  // Searches this context, then its ancestors. nullptr when absent.
  const Value* LookupVariable(std::string_view name) const;
  const Function* LookupFunction(std::string_view name) const;

  // The step budget that evaluations under this context draw from, besides
  // their own per-expression bound; the nearest one on the chain, nullptr
  // when none is set.
  void SetBudget(std::shared_ptr<StepBudget> budget) { budget_ = std::move(budget); }
  StepBudget* Budget() const;

 private:
  const EvalContext* parent_ = nullptr;
  std::optional<VariableMap> variables_;
  std::optional<FunctionMap> functions_;
  std::shared_ptr<StepBudget> budget_;
};

// The closest name to `name` among `candidates`, in the candidates' order:
// the first whose edit distance (Levenshtein, on bytes) is below 3; "" when
// none is. Used for "Did you mean" hints.
std::string NameSuggestion(std::string_view name, const std::vector<std::string_view>& candidates);

}  // namespace cw::hcl
