// Running work on a thread whose stack is larger than the process default.
#pragma once

#include <cstddef>
#include <functional>

namespace cw::platform {

// The stack given to the thread that evaluates configurations: evaluation
// recurses through nested expressions, included files, dependency units and
// configurations read by built-ins, each level several kilobytes deep, and the
// depth limits allow far more levels than the default 8 MiB hold. Only the
// pages actually touched are ever backed by memory.
inline constexpr std::size_t kEvaluationStackBytes = std::size_t{1} << 30;

// Runs `work` on a new thread with a stack of `bytes` and waits for it. When
// such a thread cannot be made, runs `work` on the calling thread instead.
void RunWithStack(std::size_t bytes, const std::function<void()>& work);

}  // namespace cw::platform
