#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <typeindex>
#include <utility>
#include <vector>

#include "ui/gestures/drag.h"
#include "ui/gestures/long_press.h"
#include "ui/gestures/multidrag.h"
#include "ui/gestures/pointer_render_boxes.h"
#include "ui/gestures/scale.h"
#include "ui/gestures/tap.h"
#include "ui/widgets/render_object_widget.h"

namespace ui {

// Calls back for the raw pointer events over its child, outside the gesture
// arena, so it never keeps other gestures from being recognized.
class Listener : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    PointerEventListener onPointerDown;
    PointerEventListener onPointerMove;
    PointerEventListener onPointerUp;
    PointerEventListener onPointerCancel;
    PointerEventListener onPointerHover;
    PointerEventListener onPointerSignal;
    PointerEventListener onPointerPanZoomStart;
    PointerEventListener onPointerPanZoomUpdate;
    PointerEventListener onPointerPanZoomEnd;
    HitTestBehavior behavior = HitTestBehavior::deferToChild;
    WidgetRef child;
  };
  explicit Listener(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  PointerListeners listeners;
  HitTestBehavior behavior;
};

// A hover region with a cursor. Of nested regions under the mouse the
// innermost one that does not defer chooses the cursor.
class MouseRegion : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    PointerEventListener onEnter;
    PointerEventListener onExit;
    PointerEventListener onHover;
    MouseCursor cursor = MouseCursor::defer;
    // Whether regions behind this one are hidden from the mouse.
    bool opaque = true;
    std::optional<HitTestBehavior> hitTestBehavior;
    WidgetRef child;
  };
  explicit MouseRegion(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  MouseRegionCallbacks callbacks;
  MouseCursor cursor;
  HitTestBehavior behavior;
};

// Makes and configures one kind of recognizer for a RawGestureDetector.
class GestureRecognizerFactory {
 public:
  virtual ~GestureRecognizerFactory() = default;
  virtual std::type_index type() const = 0;
  virtual std::unique_ptr<GestureRecognizer> create() const = 0;
  virtual void configure(GestureRecognizer& recognizer) const = 0;
};

template <class R>
class GestureRecognizerFactoryWithHandlers : public GestureRecognizerFactory {
 public:
  explicit GestureRecognizerFactoryWithHandlers(std::function<void(R&)> initializer)
      : initializer_(std::move(initializer)) {}
  std::type_index type() const override { return typeid(R); }
  std::unique_ptr<GestureRecognizer> create() const override { return std::make_unique<R>(); }
  void configure(GestureRecognizer& recognizer) const override {
    if (initializer_) initializer_(static_cast<R&>(recognizer));
  }

 private:
  std::function<void(R&)> initializer_;
};

// A factory for recognizers of type R, configured by `initializer` at every
// build: gestureFactory<TapGestureRecognizer>([](auto& r) { r.onTap = ...; }).
template <class R>
std::shared_ptr<const GestureRecognizerFactory> gestureFactory(std::function<void(R&)> initializer) {
  return std::make_shared<GestureRecognizerFactoryWithHandlers<R>>(std::move(initializer));
}

// Keeps one recognizer per factory type for as long as it is shown and hands
// them every pointer that goes down on its child. Recognizers join a
// pointer's arena in the order of `gestures`.
class RawGestureDetector : public StatefulWidget {
 public:
  struct Args {
    Key key;
    std::vector<std::shared_ptr<const GestureRecognizerFactory>> gestures;
    std::optional<HitTestBehavior> behavior;
    WidgetRef child;
  };
  explicit RawGestureDetector(Args args) : StatefulWidget(std::move(args.key)), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

// The common gestures over a child, by callback: each group of callbacks
// that is set adds its recognizer.
class GestureDetector : public StatelessWidget {
 public:
  struct Args {
    Key key;
    std::function<void(const TapDownDetails&)> onTapDown;
    std::function<void(const TapUpDetails&)> onTapUp;
    std::function<void()> onTap;
    std::function<void()> onTapCancel;
    std::function<void(const TapDownDetails&)> onSecondaryTapDown;
    std::function<void(const TapUpDetails&)> onSecondaryTapUp;
    std::function<void()> onSecondaryTap;
    std::function<void()> onSecondaryTapCancel;
    std::function<void(const TapDownDetails&)> onDoubleTapDown;
    std::function<void()> onDoubleTap;
    std::function<void()> onDoubleTapCancel;
    std::function<void(const LongPressStartDetails&)> onLongPressStart;
    std::function<void()> onLongPress;
    std::function<void(const LongPressMoveUpdateDetails&)> onLongPressMoveUpdate;
    std::function<void(const LongPressEndDetails&)> onLongPressEnd;
    std::function<void()> onLongPressUp;
    std::function<void(const DragDownDetails&)> onVerticalDragDown;
    std::function<void(const DragStartDetails&)> onVerticalDragStart;
    std::function<void(const DragUpdateDetails&)> onVerticalDragUpdate;
    std::function<void(const DragEndDetails&)> onVerticalDragEnd;
    std::function<void()> onVerticalDragCancel;
    std::function<void(const DragDownDetails&)> onHorizontalDragDown;
    std::function<void(const DragStartDetails&)> onHorizontalDragStart;
    std::function<void(const DragUpdateDetails&)> onHorizontalDragUpdate;
    std::function<void(const DragEndDetails&)> onHorizontalDragEnd;
    std::function<void()> onHorizontalDragCancel;
    std::function<void(const DragDownDetails&)> onPanDown;
    std::function<void(const DragStartDetails&)> onPanStart;
    std::function<void(const DragUpdateDetails&)> onPanUpdate;
    std::function<void(const DragEndDetails&)> onPanEnd;
    std::function<void()> onPanCancel;
    std::function<void(const ScaleStartDetails&)> onScaleStart;
    std::function<void(const ScaleUpdateDetails&)> onScaleUpdate;
    std::function<void(const ScaleEndDetails&)> onScaleEnd;
    std::optional<HitTestBehavior> behavior;
    DragStartBehavior dragStartBehavior = DragStartBehavior::start;
    // Drags (pan, horizontal, vertical) win at pointer-down when true.
    bool dragWithoutSlop = false;
    // Device kinds the recognizers take; all when empty (long press: touch).
    std::set<PointerDeviceKind> supportedDevices;
    WidgetRef child;
  };
  explicit GestureDetector(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

}  // namespace ui
