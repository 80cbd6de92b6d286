#include "main_thread.h"

#include <memory>
#include <mutex>

#include "engine_log.h"
#include "guarded.h"

namespace zelk {
namespace {

std::mutex posterMutex;
ZELKPoster poster = nullptr;
void* posterContext = nullptr;

void runPostedTask(void* arg) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(arg));
  // The host calls this through C: nothing may be thrown back into it.
  runGuarded("a main-thread task", *task);
}

// What a task holds goes with it: a frame is freed, and its connection may
// render the next one.
void dropPostedTask(void* arg) { delete static_cast<std::function<void()>*>(arg); }

}  // namespace

void setMainThreadPoster(ZELKPoster post, void* context) {
  std::lock_guard lock(posterMutex);
  poster = post;
  posterContext = context;
}

void postToMainThread(std::function<void()> task) {
  ZELKPoster post;
  void* context;
  {
    std::lock_guard lock(posterMutex);
    post = poster;
    context = posterContext;
  }
  if (!post) {
    logLine("no main-thread poster installed; a callback was dropped");
    return;
  }
  post(context, &runPostedTask, &dropPostedTask, new std::function<void()>(std::move(task)));
}

}  // namespace zelk
