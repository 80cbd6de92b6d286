#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/gestures/arena.h"
#include "ui/gestures/events.h"
#include "ui/gestures/mouse_tracker.h"
#include "ui/gestures/pointer_router.h"
#include "ui/rendering/hit_test.h"

namespace ui {

// Lets several handlers of one scroll signal agree that only the first one
// (the innermost) acts on it.
class PointerSignalResolver {
 public:
  void registerHandler(const PointerEvent& event, std::function<void(const PointerEvent&)> callback);
  // Runs the handler that won, once the signal has been dispatched.
  void resolve();

 private:
  std::function<void(const PointerEvent&)> callback_;
  PointerEvent event_;
};

// Where a window's pointer events enter the toolkit. For each event it runs
// the global routes, hit tests the window on down, hover, scroll and
// pan-zoom start (later events of a contact go to the objects hit by its
// down), hands the event to each hit object innermost first, routes it to the
// recognizers tracking the pointer, and closes or sweeps the pointer's arena.
class GestureBinding {
 public:
  using HitTester = std::function<HitTestResult(Offset position)>;
  explicit GestureBinding(HitTester hitTester);
  ~GestureBinding();
  GestureBinding(const GestureBinding&) = delete;
  GestureBinding& operator=(const GestureBinding&) = delete;

  // The binding made last and still alive.
  static GestureBinding* instance();

  // The entry for platform events, and for recorded ones injected again.
  void handlePointerEvent(const PointerEvent& event);
  // Every render object at a point of the window, innermost first.
  HitTestResult hitTestInView(Offset position) const { return hitTester_(position); }

  PointerRouter& pointerRouter() { return router_; }
  GestureArenaManager& gestureArena() { return arena_; }
  PointerSignalResolver& pointerSignalResolver() { return signalResolver_; }
  MouseTracker& mouseTracker() { return mouseTracker_; }
  std::weak_ptr<bool> aliveToken() const { return alive_; }

 private:
  // A hit path whose objects may go away while the pointer is down.
  struct KeptHit {
    HitTestEntry entry;
    std::weak_ptr<void> token;
  };
  using KeptPath = std::vector<KeptHit>;
  static KeptPath keep(const HitTestResult& result);
  void dispatchEvent(const PointerEvent& event, const KeptPath& path);

  HitTester hitTester_;
  PointerRouter router_;
  GestureArenaManager arena_;
  PointerSignalResolver signalResolver_;
  MouseTracker mouseTracker_;
  std::map<int, KeptPath> hitTests_;  // by pointer, from down (or pan-zoom start) to up
  GestureBinding* previous_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ui
