// A piece of work that runs on a thread of its own while the caller does
// other work, or at once in the caller's thread when asked to or when no
// thread can be had.
#ifndef FDPRESERVE_SUPPORT_BESIDE_TASK_H_
#define FDPRESERVE_SUPPORT_BESIDE_TASK_H_

#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace fdpreserve::analysis {

// The task starts on its own thread when `beside`; otherwise, or when no
// thread can be had, it runs within the constructor, and what it throws
// goes to the caller from there. join() waits for the thread and rethrows
// what the task threw on it. A task still running when the object is
// destroyed (the caller threw) is waited for, and what it threw is dropped.
class BesideTask {
 public:
  BesideTask(std::function<void()> task, bool beside) : task_(std::move(task)) {
    if (beside) {
      try {
        thread_ = std::thread([this] { run(); });
        return;
      } catch (const std::system_error&) {
        // No thread to be had: the task runs here.
      }
    }
    task_();
  }
  ~BesideTask() {
    if (thread_.joinable()) thread_.join();
  }
  BesideTask(const BesideTask&) = delete;
  BesideTask& operator=(const BesideTask&) = delete;

  void join() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  void run() {
    try {
      task_();
    } catch (...) {
      failure_ = std::current_exception();
    }
  }

  std::function<void()> task_;
  std::exception_ptr failure_;
  std::thread thread_;  // last, so that the task sees the members above set
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_SUPPORT_BESIDE_TASK_H_
