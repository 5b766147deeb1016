// The analysis-wide step budget as the configuration library spends it: evaluation contexts that draw from it, and the work outside expressions that it charges.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "config/call_context.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "hcl/eval/context.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

// The analysis ran out of steps outside an expression (parsing files,
// passes of locals, walking large values).
struct AnalysisBudgetExhaustedError : ErrorDetail {
  explicit AnalysisBudgetExhaustedError(uint64_t limit) : Limit(limit) {}
  std::string Message() const override;
  uint64_t Limit;
};

// createCopperwickEvalContext with the context's EvalBudget attached, so that
// every expression evaluated in it draws from the analysis budget. Building
// one is charged too (a hundred steps, about its cost), without failing.
std::pair<std::shared_ptr<hcl::EvalContext>, Error> newBudgetedEvalContext(const CallContext& call,
                                                                           const ParsingContext& ctx,
                                                                           const cwlog::Logger& logger,
                                                                           const std::string& configPath);

// Takes `steps` from the context's budget; AnalysisBudgetExhaustedError
// when it could not cover them. A context without a budget never fails.
Error spendAnalysisSteps(const ParsingContext& ctx, uint64_t steps);

// What parsing `bytes` of text costs: one step per 16 bytes.
uint64_t parseSteps(size_t bytes);

// What one run of the unit or partial pipeline costs besides its parses
// and evaluations (checks, clones, stat calls, record building): about
// what a thousand evaluation steps take. A file that reads itself through
// its includes or built-ins pays it once per level.
inline constexpr uint64_t kPipelineRunSteps = 1000;

// Charges the value's expanded size (one step per element, attribute or 64
// bytes of text, counting shared parts each time they appear) before it is
// expanded into plain data. Values that share parts can be exponentially
// larger expanded than in memory; the walk stops as soon as the budget is
// exceeded, so it costs at most what is left.
Error spendValueSize(const ParsingContext& ctx, const hcl::Value& value);

}  // namespace cw::config
