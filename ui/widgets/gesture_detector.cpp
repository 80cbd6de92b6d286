/*
 * Turns callbacks set on a widget into gesture recognizers fed by raw pointer events.
 * GestureDetector::build() makes one factory for each group of callbacks in use and hands the list
 * to RawGestureDetector, whose state turns the factories into live recognizers and wraps the child
 * in a Listener. The Listener's render object reports pointer starts, which the state passes to
 * its recognizers. Widgets are rebuilt freely, while render objects and recognizers are kept and
 * reconfigured, so settings must be written again on every update.
 */
#include "ui/widgets/gesture_detector.h"

namespace ui {

// --- Listener ---

Listener::Listener(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)),
      listeners{std::move(a.onPointerDown),         std::move(a.onPointerMove),         std::move(a.onPointerUp),
                std::move(a.onPointerCancel),       std::move(a.onPointerHover),        std::move(a.onPointerSignal),
                std::move(a.onPointerPanZoomStart), std::move(a.onPointerPanZoomUpdate), std::move(a.onPointerPanZoomEnd)},
      behavior(a.behavior) {}

std::unique_ptr<RenderObject> Listener::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderPointerListener>(listeners, behavior);
}

void Listener::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  // The cast relies on the render object being the one createRenderObject() made. Both settings
  // are replaced whole, so a callback dropped in a rebuild stops being called.
  auto& box = static_cast<RenderPointerListener&>(renderObject);
  box.setListeners(listeners);
  box.setBehavior(behavior);
}

// --- MouseRegion ---

MouseRegion::MouseRegion(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)),
      callbacks{std::move(a.onEnter), std::move(a.onExit), std::move(a.onHover)},
      cursor(a.cursor),
      behavior(a.hitTestBehavior.value_or(a.opaque ? HitTestBehavior::opaque : HitTestBehavior::translucent)) {}

// By now `behavior` is settled: an explicit hitTestBehavior wins over `opaque`, which otherwise
// picks opaque or translucent. With opaque = false and hitTestBehavior = deferToChild, the region
// defers to its child.
std::unique_ptr<RenderObject> MouseRegion::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderMouseRegion>(callbacks, cursor, behavior);
}

void MouseRegion::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  static_cast<RenderMouseRegion&>(renderObject).configure(callbacks, cursor, behavior);
}

// --- RawGestureDetector ---

namespace {

// Owns the recognizers across rebuilds; the widget supplies only the factories that make and
// configure them.
class RawGestureDetectorState : public State<RawGestureDetector> {
 public:
  void initState() override { sync(); }
  void didUpdateWidget(const RawGestureDetector&) override { sync(); }
  // Each recognizer gets its dispose() call while still alive; clear() then destroys it.
  void dispose() override {
    for (auto& [type, recognizer] : recognizers_) recognizer->dispose();
    recognizers_.clear();
  }

  WidgetRef build(BuildContext&) override {
    // Only the events that begin a pointer or a pan-zoom are handed on. The lambdas capture the
    // state rather than the recognizers, so they look up the current set when an event arrives.
    // Without an explicit behavior, hit testing defers to the child, or is translucent when there
    // is no child to defer to.
    const auto& args = widget().args;
    return Listener({
        .onPointerDown = [this](const PointerEvent& e) { forEach([&](GestureRecognizer& r) { r.addPointer(e); }); },
        .onPointerPanZoomStart =
            [this](const PointerEvent& e) { forEach([&](GestureRecognizer& r) { r.addPointerPanZoom(e); }); },
        .behavior = args.behavior.value_or(args.child ? HitTestBehavior::deferToChild : HitTestBehavior::translucent),
        .child = args.child,
    });
  }

 private:
  // Keeps the recognizers of types still asked for (so gestures under way
  // go on), makes the new ones, and configures all in the widget's order.
  void sync() {
    // A moved-from vector has unspecified contents, so it is cleared before being refilled.
    Recognizers previous = std::move(recognizers_);
    recognizers_.clear();
    // For example, going from [tap, scale] to [scale, long press] reuses scale, creates long press
    // and leaves tap in `previous` to be disposed below.
    for (const auto& factory : widget().args.gestures) {
      auto found = std::find_if(previous.begin(), previous.end(),
                                [&](const auto& entry) { return entry.first == factory->type(); });
      std::unique_ptr<GestureRecognizer> recognizer;
      if (found != previous.end()) {
        recognizer = std::move(found->second);
        // Erasing the entry means a second factory of the same type can't claim the moved-out
        // pointer; it gets a recognizer of its own.
        previous.erase(found);
      } else {
        recognizer = factory->create();
      }
      // Runs for reused recognizers too, since their callbacks still come from the previous
      // widget's factories.
      factory->configure(*recognizer);
      recognizers_.emplace_back(factory->type(), std::move(recognizer));
    }
    // What is left here has no factory any more; the objects themselves are freed when `previous`
    // goes out of scope.
    for (auto& [type, recognizer] : previous) recognizer->dispose();
  }

  template <class F>
  void forEach(F&& f) {
    // A recognizer's callback may rebuild this widget; walk a snapshot.
    std::vector<GestureRecognizer*> snapshot;
    for (auto& [type, recognizer] : recognizers_) snapshot.push_back(recognizer.get());
    for (GestureRecognizer* r : snapshot) f(*r);
  }

  using Recognizers = std::vector<std::pair<std::type_index, std::unique_ptr<GestureRecognizer>>>;
  // A vector rather than a map, because the order of the widget's gestures must be kept and a type
  // may occur twice.
  Recognizers recognizers_;
};

}  // namespace

std::unique_ptr<StateBase> RawGestureDetector::createState() const {
  return std::make_unique<RawGestureDetectorState>();
}

// --- GestureDetector ---

namespace {

// Shared by the vertical, horizontal and pan recognizers, whose callbacks differ only in name.
// Every field is assigned, even from an empty callback, so that a recognizer kept from an earlier
// build holds nothing stale.
template <class R>
void configureDrag(R& r, const GestureDetector::Args& a, auto down, auto start, auto update, auto end, auto cancel) {
  r.onDown = down;
  r.onStart = start;
  r.onUpdate = update;
  r.onEnd = end;
  r.onCancel = cancel;
  r.dragStartBehavior = a.dragStartBehavior;
  // Zero is a real setting, not the same as nullopt, which clears any slop set by an earlier
  // build.
  r.slop = a.dragWithoutSlop ? std::optional<double>(0) : std::nullopt;
  r.supportedDevices = a.supportedDevices;
}

}  // namespace

WidgetRef GestureDetector::build(BuildContext&) const {
  const Args& a = args;
  // The order of the blocks below matters, as recognizers join a pointer's arena in list order:
  // tap first, scale last.
  std::vector<std::shared_ptr<const GestureRecognizerFactory>> gestures;
  if (a.onTapDown || a.onTapUp || a.onTap || a.onTapCancel || a.onSecondaryTapDown || a.onSecondaryTapUp ||
      a.onSecondaryTap || a.onSecondaryTapCancel) {
    // Capturing `a` copies the whole Args, although it is a reference here. The factory runs after
    // build() has returned and may outlive this widget, so it must not refer back to it.
    gestures.push_back(gestureFactory<TapGestureRecognizer>([a](TapGestureRecognizer& r) {
      r.onTapDown = a.onTapDown;
      r.onTapUp = a.onTapUp;
      r.onTap = a.onTap;
      r.onTapCancel = a.onTapCancel;
      r.onSecondaryTapDown = a.onSecondaryTapDown;
      r.onSecondaryTapUp = a.onSecondaryTapUp;
      r.onSecondaryTap = a.onSecondaryTap;
      r.onSecondaryTapCancel = a.onSecondaryTapCancel;
      r.supportedDevices = a.supportedDevices;
    }));
  }
  if (a.onDoubleTapDown || a.onDoubleTap || a.onDoubleTapCancel) {
    gestures.push_back(gestureFactory<DoubleTapGestureRecognizer>([a](DoubleTapGestureRecognizer& r) {
      r.onDoubleTapDown = a.onDoubleTapDown;
      r.onDoubleTap = a.onDoubleTap;
      r.onDoubleTapCancel = a.onDoubleTapCancel;
      r.supportedDevices = a.supportedDevices;
    }));
  }
  // One callback is enough to add the recognizer; the rest of its group are passed on empty.
  if (a.onLongPressStart || a.onLongPress || a.onLongPressMoveUpdate || a.onLongPressEnd || a.onLongPressUp) {
    gestures.push_back(gestureFactory<LongPressGestureRecognizer>([a](LongPressGestureRecognizer& r) {
      r.onLongPressStart = a.onLongPressStart;
      r.onLongPress = a.onLongPress;
      r.onLongPressMoveUpdate = a.onLongPressMoveUpdate;
      r.onLongPressEnd = a.onLongPressEnd;
      r.onLongPressUp = a.onLongPressUp;
      // Skipping an empty set leaves the recognizer's own set in place; assigning it would open
      // long press to all device kinds.
      if (!a.supportedDevices.empty()) r.supportedDevices = a.supportedDevices;
    }));
  }
  if (a.onVerticalDragDown || a.onVerticalDragStart || a.onVerticalDragUpdate || a.onVerticalDragEnd ||
      a.onVerticalDragCancel) {
    gestures.push_back(gestureFactory<VerticalDragGestureRecognizer>([a](VerticalDragGestureRecognizer& r) {
      configureDrag(r, a, a.onVerticalDragDown, a.onVerticalDragStart, a.onVerticalDragUpdate, a.onVerticalDragEnd,
                    a.onVerticalDragCancel);
    }));
  }
  if (a.onHorizontalDragDown || a.onHorizontalDragStart || a.onHorizontalDragUpdate || a.onHorizontalDragEnd ||
      a.onHorizontalDragCancel) {
    gestures.push_back(gestureFactory<HorizontalDragGestureRecognizer>([a](HorizontalDragGestureRecognizer& r) {
      configureDrag(r, a, a.onHorizontalDragDown, a.onHorizontalDragStart, a.onHorizontalDragUpdate,
                    a.onHorizontalDragEnd, a.onHorizontalDragCancel);
    }));
  }
  if (a.onPanDown || a.onPanStart || a.onPanUpdate || a.onPanEnd || a.onPanCancel) {
    gestures.push_back(gestureFactory<PanGestureRecognizer>([a](PanGestureRecognizer& r) {
      configureDrag(r, a, a.onPanDown, a.onPanStart, a.onPanUpdate, a.onPanEnd, a.onPanCancel);
    }));
  }
  if (a.onScaleStart || a.onScaleUpdate || a.onScaleEnd) {
    gestures.push_back(gestureFactory<ScaleGestureRecognizer>([a](ScaleGestureRecognizer& r) {
      r.onStart = a.onScaleStart;
      r.onUpdate = a.onScaleUpdate;
      r.onEnd = a.onScaleEnd;
      r.supportedDevices = a.supportedDevices;
    }));
  }
  // With no callbacks set the list is empty and the child is still wrapped. An unset behavior is
  // passed on as unset, so the default is chosen in RawGestureDetectorState::build().
  return RawGestureDetector({.gestures = std::move(gestures), .behavior = a.behavior, .child = a.child});
}

}  // namespace ui
