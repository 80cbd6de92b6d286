#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <vector>

namespace ui {

enum class SchedulerPhase { idle, transientCallbacks, midFrameMicrotasks, persistentCallbacks, postFrameCallbacks };

using FrameCallback = std::function<void(std::chrono::microseconds timeStamp)>;

// Runs frames in phases: transient callbacks (animations), microtasks,
// persistent callbacks (build, layout, paint), then post-frame callbacks.
// Who drives it (the window's loop, or a test) supplies the frame requester.
class FrameScheduler {
 public:
  // Called at most once per scheduled frame; the driver later calls handleFrame.
  void setFrameRequester(std::function<void()> requester) { requester_ = std::move(requester); }
  // Runs pending microtasks between the animation and the build phase.
  void setMicrotaskRunner(std::function<void()> runner) { microtasks_ = std::move(runner); }

  void scheduleFrame();
  bool hasScheduledFrame() const { return scheduled_; }

  int scheduleFrameCallback(FrameCallback callback);
  void cancelFrameCallback(int id);
  int transientCallbackCount() const { return int(transient_.size()); }
  void addPersistentFrameCallback(FrameCallback callback);
  // Runs once after the next frame's layout and paint; does not schedule one.
  void addPostFrameCallback(FrameCallback callback);

  void handleFrame(std::chrono::microseconds timeStamp);
  SchedulerPhase phase() const { return phase_; }
  std::chrono::microseconds currentFrameTimeStamp() const { return timeStamp_; }

 private:
  std::function<void()> requester_;
  std::function<void()> microtasks_;
  bool scheduled_ = false;
  SchedulerPhase phase_ = SchedulerPhase::idle;
  std::chrono::microseconds timeStamp_{0};
  int nextId_ = 1;
  std::map<int, FrameCallback> transient_;
  std::vector<FrameCallback> persistent_;
  std::vector<FrameCallback> postFrame_;
};

}  // namespace ui
