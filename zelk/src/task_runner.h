#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "wire.h"

namespace zelk {

// What running work sees of its task: whether to stop, and where to report
// how far it got.
class TaskControl {
 public:
  virtual ~TaskControl() = default;
  virtual bool cancelled() const = 0;
  // Reports `percent` (0 to 100). Values below the last one are raised to
  // it; an unforced report is sent only when it reaches a new whole percent.
  virtual void progress(double percent, bool force = false) = 0;
};

// How work ended. Work deletes its own partial output before it returns
// anything but `finished`.
struct TaskOutcome {
  enum class End { finished, failed, cancelled };
  End end = End::finished;
  std::string error;  // for `failed`; never holds a password
};

using TaskWork = std::function<TaskOutcome(TaskControl&)>;

// The processor connection's batch tasks. Each task runs on a thread of its
// own (one shared lane, in request order, in testing mode), so the
// connection goes on answering meanwhile, and ends with exactly one end
// event unless the runner was stopped, which ends its tasks silently.
class TaskRunner {
 public:
  using Emit = std::function<void(const Json&)>;
  explicit TaskRunner(Emit emit) : emit_(std::move(emit)) {}
  ~TaskRunner() { stop(); }
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  // Gives a new process-wide task id, or 0 once stopped. Nothing of the
  // task is sent before launch(id).
  int64_t create(TaskWork work, std::string output);
  // Starts the created task; the caller has sent its start reply.
  void launch(int64_t id);
  // Asks a task to stop; unknown and ended tasks are ignored.
  void cancel(int64_t id);
  // Cancels every task without events and waits until each has deleted its
  // partial output. Later tasks are refused.
  void stop();

 private:
  struct Task;
  class Control;
  void run(const std::shared_ptr<Task>& task);
  void reapEnded();

  Emit emit_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool stopped_ = false;
  std::map<int64_t, std::shared_ptr<Task>> tasks_;
  std::vector<std::pair<std::shared_ptr<Task>, std::thread>> threads_;
};

}  // namespace zelk
