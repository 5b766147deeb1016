// A group of concurrent tasks that is always waited for as a whole and reports the first error any of them returned.
#include "config/task_group.h"

#include <exception>

namespace cw::config {

TaskGroup::~TaskGroup() { Wait(); }

void TaskGroup::run(const std::function<Error()>& task) {
  Error err;
  try {
    err = task();
  } catch (const std::exception& e) {
    err = Error::New(std::string("task failed: ") + e.what());
  } catch (...) {
    err = Error::New("task failed");
  }
  if (!err) return;
  std::lock_guard lock(mu_);
  if (!first_) first_ = std::move(err);
}

void TaskGroup::Go(std::function<Error()> task) {
  try {
    threads_.emplace_back([this, task] { run(task); });
  } catch (const std::exception&) {
    // Out of threads (or of memory for one more): the task still has to run before Wait returns.
    run(task);
  }
}

Error TaskGroup::Wait() {
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
  std::lock_guard lock(mu_);
  return first_;
}

}  // namespace cw::config
