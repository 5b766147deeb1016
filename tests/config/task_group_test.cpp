// The task group behind the dependency value: every task runs and is waited for, the first error reported wins, nothing thrown escapes.
#include "config/task_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace cw::config {
namespace {

TEST(TaskGroup, WaitsForEveryTaskAndReportsTheFirstError) {
  std::atomic<int> ran = 0;
  TaskGroup group;
  for (int i = 0; i < 64; ++i) {
    group.Go([&ran, i]() -> Error {
      ++ran;
      if (i == 10) return Error::New("task ten");
      return {};
    });
  }
  EXPECT_EQ(group.Wait().Message(), "task ten");
  EXPECT_EQ(ran.load(), 64);
  // Waiting again has nothing left to run and keeps the answer.
  EXPECT_EQ(group.Wait().Message(), "task ten");
}

TEST(TaskGroup, ThrowingTaskBecomesAnError) {
  TaskGroup group;
  group.Go([]() -> Error { throw std::runtime_error("boom"); });
  group.Go([]() -> Error { throw 7; });
  const std::string got = group.Wait().Message();
  EXPECT_TRUE(got == "task failed: boom" || got == "task failed") << got;
}

TEST(TaskGroup, NoTasksNoError) {
  TaskGroup group;
  EXPECT_FALSE(group.Wait());
}

}  // namespace
}  // namespace cw::config
