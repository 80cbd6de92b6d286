/*
 * Calls onDoubleTap when two pointer releases come close enough together, keeping only the time of
 * the unpaired release between events.
 */
#include "controls/fast_double_tap_detector.h"

#include "ui/widgets/gesture_detector.h"

namespace folivra {

namespace {

class FastDoubleTapDetectorState : public ui::State<FastDoubleTapDetector> {
 public:
  ui::WidgetRef build(ui::BuildContext&) override {
    return ui::Listener({
        .onPointerUp = [this](const ui::PointerEvent& event) { released(event.timeStamp); },
        .child = widget().args.child,
    });
  }

 private:
  void released(ui::Duration at) {
    // Exactly 250 ms is too long, and the late release then opens a new pair: releases at 0, 250
    // and 400 ms fire once, at 400.
    if (!lastRelease_ || at - *lastRelease_ >= FastDoubleTapDetector::kLimit) {
      lastRelease_ = at;
      return;
    }
    lastRelease_.reset();
    if (widget().args.onDoubleTap) widget().args.onDoubleTap();
  }

  std::optional<ui::Duration> lastRelease_;
};

}  // namespace

std::unique_ptr<ui::StateBase> FastDoubleTapDetector::createState() const {
  return std::make_unique<FastDoubleTapDetectorState>();
}

}  // namespace folivra
