/*
 * Runs long work on threads and reports its progress and end as events. A task is created first
 * and launched separately; its entry in the shared map lasts until its run has sent the end event,
 * so an empty map means that no task is still working. Cancelling only sets a flag, which the work
 * has to poll through its control.
 */
#include "task_runner.h"

#include <algorithm>
#include <cmath>

#include "engine.h"
#include "guarded.h"
#include "idle_trim.h"
#include "mupdf_budget.h"
#include "serial_worker.h"

namespace zelk {

struct TaskRunner::Task {
  int64_t id = 0;
  TaskWork work;
  std::string output;
  std::atomic<bool> cancel{false};
  std::atomic<bool> silent{false};  // stopped with the connection: no events
  bool launched = false;            // under the runner's mutex
};

class TaskRunner::Control : public TaskControl {
 public:
  Control(Task& task, const Emit& emit) : task_(task), emit_(emit) {}
  bool cancelled() const override { return task_.cancel; }
  void progress(double percent, bool force) override {
    if (!(percent >= 0)) percent = 0;  // NaN too
    const int whole = static_cast<int>(std::floor(std::clamp(percent, 0.0, 100.0)));
    // Reports of 41.2, 41.9 and 42 send 41 and 42; a forced 30 after them sends 42 again. Starting
    // from -1 lets a first 0 through.
    if (whole <= sent_ && !force) return;
    sent_ = std::max(sent_, whole);
    if (!task_.silent) emit_({{"_name", "/Task.OnProgress"}, {"taskId", task_.id}, {"progress", sent_}});
  }

 private:
  Task& task_;
  const Emit& emit_;
  int sent_ = -1;
};

namespace {

// Testing mode runs tasks one at a time in request order.
SerialWorker& testingLane() {
  // One lane for the whole process: tasks of different runners queue behind each other too.
  static SerialWorker lane;
  return lane;
}

}  // namespace

int64_t TaskRunner::create(TaskWork work, std::string output) {
  std::lock_guard lock(mutex_);
  if (stopped_) return 0;
  // Joins the threads of ended tasks, so that they do not pile up until stop().
  reapEnded();
  auto task = std::make_shared<Task>();
  task->id = Engine::instance().nextTaskId();
  task->work = std::move(work);
  task->output = std::move(output);
  tasks_.emplace(task->id, task);
  return task->id;
}

void TaskRunner::launch(int64_t id) {
  std::lock_guard lock(mutex_);
  const auto found = tasks_.find(id);
  if (found == tasks_.end()) return;  // stopped meanwhile
  auto task = found->second;
  task->launched = true;
  if (Engine::instance().testing()) {
    testingLane().post([this, task] { run(task); });
  } else {
    threads_.emplace_back(task, std::thread([this, task] { run(task); }));
  }
}

void TaskRunner::cancel(int64_t id) {
  std::lock_guard lock(mutex_);
  const auto found = tasks_.find(id);
  if (found != tasks_.end()) found->second->cancel = true;
}

void TaskRunner::stop() {
  std::vector<std::pair<std::shared_ptr<Task>, std::thread>> threads;
  {
    std::unique_lock lock(mutex_);
    stopped_ = true;
    for (auto it = tasks_.begin(); it != tasks_.end();) {
      it->second->silent = true;
      it->second->cancel = true;
      // A task never launched has no run to erase it, and the wait below would not end.
      it = it->second->launched ? std::next(it) : tasks_.erase(it);
    }
    // Each task deletes its partial output before it counts as ended.
    ended_.wait(lock, [this] { return tasks_.empty(); });
    threads.swap(threads_);
  }
  for (auto& [task, thread] : threads) thread.join();
}

void TaskRunner::run(const std::shared_ptr<Task>& task) {
  Control control(*task, emit_);
  // Stays as it is when the task was cancelled before its turn: the work is skipped, but the end
  // event still goes out.
  TaskOutcome outcome{TaskOutcome::End::cancelled, {}};
  if (!task->cancel && !runGuarded("a task", [&] {
        const MuPdfBudget::Operation operation;
        outcome = task->work(control);
      })) {
    outcome = {TaskOutcome::End::failed, "the task failed"};
  }
  task->work = nullptr;  // the task's files go with it
  noteEngineWork();
  if (!task->silent) {
    if (outcome.end == TaskOutcome::End::cancelled) {
      emit_({{"_name", "/Task.OnCancled"}, {"taskId", task->id}});
    } else {
      Json event = {{"_name", "/Task.OnFinished"}, {"taskId", task->id},
                    {"_success", outcome.end == TaskOutcome::End::finished}, {"output", task->output}};
      if (outcome.end == TaskOutcome::End::failed) event["_error"] = outcome.error;
      emit_(event);
    }
  }
  std::lock_guard lock(mutex_);
  tasks_.erase(task->id);
  // Notified with the mutex held: a task on the testing lane has no thread for stop() to join, so
  // the runner could otherwise be gone before this call.
  ended_.notify_all();
}

void TaskRunner::reapEnded() {
  for (auto it = threads_.begin(); it != threads_.end();) {
    // The entry is erased in the run's last locked section, so once it is missing the thread needs
    // the mutex no more, and joining it with the mutex held cannot deadlock.
    if (tasks_.count(it->first->id) == 0) {
      it->second.join();
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace zelk
