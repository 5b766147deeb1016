// A step budget shared by many evaluations, so that the work of a whole batch of expressions has one bound.
#pragma once

#include <atomic>
#include <cstdint>

namespace cw::hcl {

// Steps that every Evaluate call under an evaluation context carrying this
// budget draws from (EvalContext::SetBudget). One expression is bounded by
// kMaxEvalSteps; a caller that evaluates many expressions for one purpose
// (every expression of a document, on every keystroke) bounds them all
// together with one budget. Safe to share between threads.
class StepBudget {
 public:
  explicit StepBudget(uint64_t limit) : limit_(limit), left_(limit) {}
  StepBudget(const StepBudget&) = delete;
  StepBudget& operator=(const StepBudget&) = delete;

  uint64_t Limit() const { return limit_; }
  uint64_t Remaining() const { return left_.load(std::memory_order_relaxed); }
  bool Exhausted() const { return Remaining() == 0; }

  // Takes `n` steps, or all that are left when fewer remain; false when the
  // budget could not cover all `n`.
  bool Spend(uint64_t n) {
    uint64_t left = left_.load(std::memory_order_relaxed);
    while (true) {
      const uint64_t next = left > n ? left - n : 0;
      if (left_.compare_exchange_weak(left, next, std::memory_order_relaxed)) return left >= n;
    }
  }

 private:
  const uint64_t limit_;
  std::atomic<uint64_t> left_;
};

}  // namespace cw::hcl
