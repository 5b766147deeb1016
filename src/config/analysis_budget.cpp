// Spending the analysis budget outside expressions.
#include "config/analysis_budget.h"

#include <vector>

#include "config/eval_context.h"
#include "support/goformat.h"

namespace cw::config {
namespace {

// One step per 64 bytes of string when sizing values.
constexpr uint64_t kBytesPerStep = 64;
// Parsing is dearer: one step per 16 bytes of source.
constexpr uint64_t kParseBytesPerStep = 16;
// The flat charge for building one evaluation context.
constexpr uint64_t kEvalContextSteps = 100;

// The expanded size of `v`, or any number above `cap` once it exceeds it.
uint64_t expandedSize(const hcl::Value& root, uint64_t cap) {
  uint64_t total = 0;
  std::vector<const hcl::Value*> todo{&root};
  // An explicit stack instead of recursion, so deeply nested values cannot overflow the call
  // stack. The walk stops once total passes cap.
  while (!todo.empty() && total <= cap) {
    const hcl::Value* v = todo.back();
    todo.pop_back();
    ++total;
    // Each value costs one step. Unknown and null values are not looked into.
    if (!v->IsKnown() || v->IsNull()) continue;
    const hcl::Type& t = v->type();
    if (t.IsString()) {
      // A string adds its size divided by 64, so a list of two 130-byte strings costs 1 + (1 + 2)
      // × 2 = 7.
      total += v->AsString().size() / kBytesPerStep;
    } else if (t.IsList() || t.IsSet() || t.IsTuple()) {
      for (const hcl::Value& e : v->Elements()) todo.push_back(&e);
    } else if (t.IsMap() || t.IsObject()) {
      for (const hcl::ValueEntry& e : v->Entries()) todo.push_back(&e.second);
    }
  }
  return total;
}

}  // namespace

std::string AnalysisBudgetExhaustedError::Message() const {
  return Sprintf(
      "the analysis of this configuration was stopped after %d steps: together its files, locals and expressions "
      "take too long to evaluate",
      {static_cast<int64_t>(Limit)});
}

std::pair<std::shared_ptr<hcl::EvalContext>, Error> newBudgetedEvalContext(const CallContext& call,
                                                                           const ParsingContext& ctx,
                                                                           const cwlog::Logger& logger,
                                                                           const std::string& configPath) {
  // The Spend result is ignored, so building a context is charged but never refused here.
  if (ctx.EvalBudget) ctx.EvalBudget->Spend(kEvalContextSteps);
  auto [eval, err] = createCopperwickEvalContext(call, ctx, logger, configPath);
  // An evaluation context that already has a budget keeps it. Otherwise it gets the analysis
  // budget.
  if (eval && ctx.EvalBudget && eval->Budget() == nullptr) eval->SetBudget(ctx.EvalBudget);
  return {eval, err};
}

Error spendAnalysisSteps(const ParsingContext& ctx, uint64_t steps) {
  // No budget means no limit. A failed Spend reports the budget's limit, not the steps asked for.
  if (!ctx.EvalBudget || ctx.EvalBudget->Spend(steps)) return {};
  return Error::Make<AnalysisBudgetExhaustedError>(ctx.EvalBudget->Limit());
}

// The +1 makes even an empty file cost a step: 100 bytes cost 100/16 + 1 = 7.
uint64_t parseSteps(size_t bytes) { return bytes / kParseBytesPerStep + 1; }

Error spendValueSize(const ParsingContext& ctx, const hcl::Value& value) {
  if (!ctx.EvalBudget) return {};
  // The cap is what remains, so the walk stops as soon as the size exceeds it. Spending that total
  // then fails.
  return spendAnalysisSteps(ctx, expandedSize(value, ctx.EvalBudget->Remaining()));
}

}  // namespace cw::config
