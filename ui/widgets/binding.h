#pragma once

#include <functional>
#include <memory>

#include "ui/gestures/binding.h"
#include "ui/rendering/render_view.h"
#include "ui/rendering/scheduler.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/framework.h"

namespace ui {

// Ties one window's widget tree to its render tree and frames: widgets are
// built, laid out and painted in the persistent phase of each frame.
class WidgetsBinding {
 public:
  explicit WidgetsBinding(RenderView::Configuration configuration);
  ~WidgetsBinding();
  WidgetsBinding(const WidgetsBinding&) = delete;
  WidgetsBinding& operator=(const WidgetsBinding&) = delete;

  // The binding made last and still alive (one per window; tests make their own).
  static WidgetsBinding* instance();

  FrameScheduler& scheduler() { return scheduler_; }
  PipelineOwner& pipelineOwner() { return pipeline_; }
  BuildOwner& buildOwner() { return buildOwner_; }
  RenderView& renderView();
  Element& rootElement() { return *root_; }
  // Where the window's pointer events enter: handlePointerEvent(event).
  GestureBinding& gestureBinding() { return gestures_; }
  // Where the window's key events enter: handleKeyEvent(event).
  FocusManager& focusManager() { return focusManager_; }

  // Shows `widget` as the whole window; a frame is scheduled.
  void attachRootWidget(WidgetRef widget);
  void setConfiguration(const RenderView::Configuration& configuration);

  void scheduleFrame() { scheduler_.scheduleFrame(); }
  void addPostFrameCallback(FrameCallback callback) { scheduler_.addPostFrameCallback(std::move(callback)); }
  // Runs a whole frame (animations, build, layout, paint, post-frame work).
  void handleFrame(Duration timeStamp) { scheduler_.handleFrame(timeStamp); }
  // The build, layout and paint steps of a frame.
  void drawFrame();

 private:
  FrameScheduler scheduler_;
  PipelineOwner pipeline_;
  BuildOwner buildOwner_;
  GestureBinding gestures_;
  FocusManager focusManager_;
  std::unique_ptr<Element> root_;
  WidgetsBinding* previous_ = nullptr;
  // Frames posted to the loop check it, so none runs after the binding is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ui
