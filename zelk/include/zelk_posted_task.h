#ifndef ZELK_POSTED_TASK_H
#define ZELK_POSTED_TASK_H

// For hosts written in C++ whose main-thread loop takes std::function tasks:
// the engine's posted task as such a function. Calling it runs the task;
// destroying it uncalled (the loop ended, or never took it) drops the task,
// so that what the engine handed over is freed either way.

#include <functional>
#include <memory>

#include "zelk.h"

namespace zelk {

class PostedTask {
 public:
  PostedTask(ZELKTask task, ZELKTask drop, void* arg) : task_(task), drop_(drop), arg_(arg) {}
  PostedTask(const PostedTask&) = delete;
  PostedTask& operator=(const PostedTask&) = delete;
  ~PostedTask() {
    if (!settled_) drop_(arg_);
  }

  // Runs the task; a second call does nothing.
  void run() {
    if (settled_) return;
    settled_ = true;
    task_(arg_);
  }

 private:
  ZELKTask task_;
  ZELKTask drop_;
  void* arg_;
  bool settled_ = false;
};

inline std::function<void()> postedTaskFunction(ZELKTask task, ZELKTask drop, void* arg) {
  auto posted = std::make_shared<PostedTask>(task, drop, arg);
  return [posted] { posted->run(); };
}

}  // namespace zelk

#endif  // ZELK_POSTED_TASK_H
