#pragma once

#include <functional>
#include <optional>

#include "ui/foundation/timer.h"
#include "ui/painting/geometry.h"
#include "ui/widgets/framework.h"

namespace ui {

// The pointer gestures of a text field, in global positions: a click, a
// double click (two clicks within 300 ms and 100 pixels; a triple click is
// a double click followed by a click) and a mouse drag that starts where the
// button went down. Taps stay transparent, so a text field inside another
// tappable area still gets its clicks. Drag updates are reported at most
// every 50 ms; the last one is never lost.
class TextSelectionGestureDetector : public StatefulWidget {
 public:
  static constexpr Duration kDragThrottle = std::chrono::milliseconds(50);

  struct Args {
    Key key;
    std::function<void(Offset global)> onTapDown;
    std::function<void(Offset global)> onSingleTapUp;
    std::function<void(Offset global)> onDoubleTapDown;
    std::function<void(Offset global)> onDragSelectionStart;
    std::function<void(Offset start, Offset current)> onDragSelectionUpdate;
    WidgetRef child;
  };
  explicit TextSelectionGestureDetector(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

class TextSelectionGestureDetectorState : public State<TextSelectionGestureDetector> {
 public:
  WidgetRef build(BuildContext& context) override;
  void dispose() override;

 private:
  void handleTapDown(Offset global);
  void handleTapUp(Offset global);
  void handleDragStart(Offset global);
  void handleDragUpdate(Offset global);
  void handleDragEnd();
  void reportDragUpdate();

  Timer doubleTapTimer_;
  std::optional<Offset> lastTapOffset_;
  bool isDoubleTap_ = false;
  std::optional<Offset> dragStart_;
  std::optional<Offset> pendingDragUpdate_;
  Timer dragThrottle_;
};

}  // namespace ui
