// A group of concurrent tasks that is always waited for as a whole and reports the first error any of them returned.
#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "support/error.h"

namespace cw::config {

// Runs each task on a thread of its own. Wait joins every task and returns
// the first error reported (in the order the tasks finished). A task that
// throws is reported as an error; when no thread can be started, the task
// runs on the caller's thread instead, so every task always runs.
// The destructor waits for tasks not yet waited for.
class TaskGroup {
 public:
  TaskGroup() = default;
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  ~TaskGroup();

  void Go(std::function<Error()> task);
  Error Wait();

 private:
  void run(const std::function<Error()>& task);

  std::mutex mu_;
  Error first_;
  std::vector<std::thread> threads_;
};

}  // namespace cw::config
