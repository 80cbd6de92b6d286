/*
 * Drives a widget tree from a test, with the loop's clock as the only source of time. Input calls
 * stamp their event, pass it to the binding and drain the loop, but most run no frame, so a test
 * pumps before it looks at what was rebuilt. Finders are predicates over elements: elements()
 * walks the tree with them, and the single-element lookups and getRect build on that walk.
 */
#include "ui/testing/widget_tester.h"

#include <sstream>
#include <stdexcept>

#include "ui/widgets/text.h"

namespace ui {

namespace find {

Finder byKey(const Key& key) {
  return Finder("key", [key](const Element& e) { return e.widget().key == key; });
}

// The whole string must be equal, not just a part of it. A Text with a span is compared by the
// span's plain text, and its data is then ignored.
Finder text(const std::string& text) {
  return Finder("text \"" + text + "\"", [text](const Element& e) {
    if (auto* t = dynamic_cast<const Text*>(&e.widget())) return (t->span ? t->span->toPlainText() : t->data) == text;
    if (auto* r = dynamic_cast<const RichText*>(&e.widget())) {
      // A Text shows through a RichText below it; count the Text only.
      auto* parentText = e.parent() ? dynamic_cast<const Text*>(&e.parent()->widget()) : nullptr;
      return !parentText && r->args.text.toPlainText() == text;
    }
    return false;
  });
}

Finder byWidgetPredicate(std::function<bool(const Widget&)> predicate, std::string description) {
  return Finder(std::move(description), [predicate = std::move(predicate)](const Element& e) { return predicate(e.widget()); });
}

Finder byElementPredicate(std::function<bool(const Element&)> predicate, std::string description) {
  return Finder(std::move(description), std::move(predicate));
}

}  // namespace find

WidgetTester::WidgetTester(Size surfaceSize, double devicePixelRatio)
    : binding_(std::make_unique<WidgetsBinding>(RenderView::Configuration{surfaceSize, devicePixelRatio})) {
  // Frames run only when the test pumps them.
  binding_->scheduler().setFrameRequester(nullptr);
}

// The binding goes first, while the loop is still there to run what its teardown may have queued.
WidgetTester::~WidgetTester() {
  binding_.reset();
  loop_.runUntilIdle();
}

void WidgetTester::pumpWidget(WidgetRef widget, Duration duration) {
  binding_->attachRootWidget(std::move(widget));
  pump(duration);
}

// Time moves first, then one frame is handled at the new time, so pump(100ms) gives animations a
// single tick at its end and not one for each display refresh. A zero duration leaves the clock
// alone and runs only pending work. The last drain lets work queued by the frame finish before the
// test goes on.
void WidgetTester::pump(Duration duration) {
  if (duration > Duration::zero()) loop_.advance(duration);
  else loop_.runUntilIdle();
  binding_->handleFrame(loop_.now());
  loop_.runUntilIdle();
}

// At least one frame runs, even when nothing is scheduled. Reaching maxFrames is not reported as
// an error: a result equal to maxFrames can mean the tree was still animating.
int WidgetTester::pumpAndSettle(Duration step, int maxFrames) {
  int frames = 0;
  do {
    pump(step);
    ++frames;
  } while (binding_->scheduler().hasScheduledFrame() && frames < maxFrames);
  return frames;
}

void WidgetTester::setSurfaceSize(Size size) {
  RenderView::Configuration configuration = binding_->renderView().configuration();
  configuration.size = size;
  binding_->setConfiguration(configuration);
}

// Matches come parents before children. The root element itself is not tested, only what lies
// below it.
std::vector<Element*> WidgetTester::elements(const Finder& finder) const {
  std::vector<Element*> found;
  std::function<void(Element&)> visit = [&](Element& e) {
    if (finder.matches(e)) found.push_back(&e);
    e.visitChildren(visit);
  };
  binding_->rootElement().visitChildren(visit);
  return found;
}

// No match and several matches both throw, so a finder that is too loose fails here instead of
// silently picking the first element.
Element& WidgetTester::element(const Finder& finder) const {
  auto found = elements(finder);
  if (found.size() != 1) {
    throw std::runtime_error("expected one widget with " + finder.description() + ", found " +
                             std::to_string(found.size()));
  }
  return *found.front();
}

RenderBox& WidgetTester::renderBox(const Finder& finder) const {
  // The cast also gives null when the element has no render object, so both cases end in the
  // exception below.
  auto* box = dynamic_cast<RenderBox*>(element(finder).findRenderObject());
  if (!box) throw std::runtime_error("no render box for " + finder.description());
  return *box;
}

Rect WidgetTester::getRect(const Finder& finder) const {
  return renderBox(finder).boundsInAncestor();
}

HitTestResult WidgetTester::hitTestAt(Offset position) { return binding_->renderView().hitTestAt(position); }

Image WidgetTester::renderImage(Color background) { return binding_->renderView().toImage(background); }

bool WidgetTester::saveImage(const std::string& path, Color background) { return renderImage(background).savePng(path); }

std::string WidgetTester::renderTreeDump() {
  std::ostringstream out;
  std::function<void(RenderObject&, int)> dump = [&](RenderObject& node, int indent) {
    out << std::string(size_t(indent) * 2, ' ') << node.debugName();
    if (auto* box = dynamic_cast<RenderBox*>(&node)) {
      // A box without parent data is printed at offset 0,0.
      Offset offset = box->parentData() ? box->parentDataAs<BoxParentData>().offset : Offset{};
      out << " size=" << box->size().width << "x" << box->size().height << " offset=" << offset.dx << ","
          << offset.dy;
    }
    out << "\n";
    node.visitChildren([&](RenderObject& child) { dump(child, indent + 1); });
  };
  dump(binding_->renderView(), 0);
  return out.str();
}

// --- Pointer input ---

void WidgetTester::dispatchPointerEvent(PointerEvent event) {
  // A time stamp set by the caller is overwritten.
  event.timeStamp = loop_.now();
  binding_->gestureBinding().handlePointerEvent(event);
  loop_.runUntilIdle();
}

TestGesture WidgetTester::createGesture(PointerDeviceKind kind, int buttons) {
  // Each gesture takes a fresh pointer number, so several can be down at once. The dispatcher
  // captures this, so a gesture must not outlive its tester.
  return TestGesture([this](PointerEvent e) { dispatchPointerEvent(e); }, nextPointer_++, kind, buttons);
}

TestGesture WidgetTester::startGesture(Offset position, PointerDeviceKind kind, int buttons) {
  TestGesture gesture = createGesture(kind, buttons);
  gesture.down(position);
  return gesture;
}

// The loop's clock does not advance between down and up.
void WidgetTester::tapAt(Offset position, int buttons, PointerDeviceKind kind) {
  TestGesture gesture = startGesture(position, kind, buttons);
  gesture.up();
}

void WidgetTester::longPressAt(Offset position) {
  TestGesture gesture = startGesture(position, PointerDeviceKind::touch);
  // The wait ends 10 ms past the timeout, so a timer set for it has fired before the pointer goes
  // up.
  pump(kLongPressTimeout + std::chrono::milliseconds(10));
  gesture.up();
}

void WidgetTester::dragFrom(Offset start, Offset offset, PointerDeviceKind kind, int buttons) {
  constexpr double kDragSlop = 20;
  TestGesture gesture = startGesture(start, kind, buttons);
  double distance = offset.distance();
  if (distance > kDragSlop) {
    // The drag is split into a first move 20 long and the rest. For an offset of (30, 40) the
    // distance is 50 and the factor 0.4, giving moves of (12, 16) and (18, 24). The second is a
    // difference, so both add up to the offset asked for.
    Offset first = offset * (kDragSlop / distance);
    gesture.moveBy(first);
    gesture.moveBy(offset - first);
  } else {
    gesture.moveBy(offset);
  }
  gesture.up();
}

void WidgetTester::hoverAt(Offset position) {
  PointerEvent e;
  e.type = PointerEventType::hover;
  e.kind = PointerDeviceKind::mouse;
  e.position = position;
  // The first hover, or the first after an exit, has no earlier position and reports a zero delta.
  e.delta = mousePosition_ ? position - *mousePosition_ : Offset{};
  mousePosition_ = position;
  dispatchPointerEvent(e);
}

void WidgetTester::hoverExit() {
  PointerEvent e;
  e.type = PointerEventType::exit;
  e.kind = PointerDeviceKind::mouse;
  e.position = mousePosition_.value_or(Offset{});
  // Forgetting the position makes the next hover start afresh instead of reporting a jump from
  // where the mouse left.
  mousePosition_.reset();
  dispatchPointerEvent(e);
}

void WidgetTester::scrollAt(Offset position, Offset scrollDelta) {
  PointerEvent e;
  e.type = PointerEventType::scroll;
  e.kind = PointerDeviceKind::mouse;
  e.position = position;
  e.scrollDelta = scrollDelta;
  dispatchPointerEvent(e);
}

// One event object serves the whole pinch, so every phase shares the pointer number and the
// centre, and the end event still carries the last scale.
void WidgetTester::pinchAt(Offset center, double scale, int steps) {
  PointerEvent e;
  e.kind = PointerDeviceKind::trackpad;
  e.pointer = nextPointer_++;
  e.position = center;
  e.type = PointerEventType::panZoomStart;
  dispatchPointerEvent(e);
  // At least one update is sent, which also keeps the division below from being by zero.
  steps = std::max(steps, 1);
  for (int i = 1; i <= steps; ++i) {
    e.type = PointerEventType::panZoomUpdate;
    // The scale is counted from the start of the pinch, not from the previous step: scale 2 in 4
    // steps sends 1.25, 1.5, 1.75 and 2.
    e.scale = 1 + (scale - 1) * i / steps;
    dispatchPointerEvent(e);
  }
  e.type = PointerEventType::panZoomEnd;
  dispatchPointerEvent(e);
}

// --- Keys ---

bool WidgetTester::sendKeyEvent(KeyEvent event) {
  event.timeStamp = loop_.now();
  bool handled = binding_->focusManager().handleKeyEvent(event);
  loop_.runUntilIdle();
  return handled;
}

// The result is that of the key going down; whether the release was handled is dropped.
bool WidgetTester::sendKey(const LogicalKeyboardKey& key, KeyModifiers modifiers) {
  bool handled = sendKeyDownEvent(key, modifiers);
  sendKeyUpEvent(key, modifiers);
  return handled;
}

bool WidgetTester::sendKeyDownEvent(const LogicalKeyboardKey& key, KeyModifiers modifiers) {
  return sendKeyEvent({.type = KeyEventType::down, .logicalKey = key, .modifiers = modifiers});
}

bool WidgetTester::sendKeyRepeatEvent(const LogicalKeyboardKey& key, KeyModifiers modifiers) {
  return sendKeyEvent({.type = KeyEventType::repeat, .logicalKey = key, .modifiers = modifiers});
}

bool WidgetTester::sendKeyUpEvent(const LogicalKeyboardKey& key, KeyModifiers modifiers) {
  return sendKeyEvent({.type = KeyEventType::up, .logicalKey = key, .modifiers = modifiers});
}

}  // namespace ui
