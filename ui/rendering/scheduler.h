#pragma once

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "ui/foundation/event_loop.h"

namespace ui {

enum class SchedulerPhase { idle, transientCallbacks, midFrameMicrotasks, persistentCallbacks, postFrameCallbacks };

using FrameCallback = std::function<void(Duration timeStamp)>;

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
  // Schedules a frame unless one is being built now (its later phases will
  // pick the change up).
  void ensureVisualUpdate();
  bool hasScheduledFrame() const { return scheduled_; }

  int scheduleFrameCallback(FrameCallback callback);
  void cancelFrameCallback(int id);
  int transientCallbackCount() const { return int(transient_.size()); }
  void addPersistentFrameCallback(FrameCallback callback);
  // Runs once after the next frame's layout and paint; does not schedule one.
  void addPostFrameCallback(FrameCallback callback);

  void handleFrame(Duration timeStamp);
  SchedulerPhase phase() const { return phase_; }
  Duration currentFrameTimeStamp() const { return timeStamp_; }

 private:
  std::function<void()> requester_;
  std::function<void()> microtasks_;
  bool scheduled_ = false;
  SchedulerPhase phase_ = SchedulerPhase::idle;
  Duration timeStamp_{0};
  int nextId_ = 1;
  std::map<int, FrameCallback> transient_;
  std::set<int> cancelledThisFrame_;
  std::vector<FrameCallback> persistent_;
  std::vector<FrameCallback> postFrame_;
};

}  // namespace ui
