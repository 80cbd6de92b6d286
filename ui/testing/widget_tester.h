#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/foundation/virtual_event_loop.h"
#include "ui/painting/image.h"
#include "ui/rendering/render_box.h"
#include "ui/services/key_event.h"
#include "ui/testing/test_gesture.h"
#include "ui/widgets/binding.h"

namespace ui {

// Describes which elements of the tree to look at.
class Finder {
 public:
  Finder(std::string description, std::function<bool(const Element&)> matches)
      : description_(std::move(description)), matches_(std::move(matches)) {}
  const std::string& description() const { return description_; }
  bool matches(const Element& element) const { return matches_(element); }

 private:
  std::string description_;
  std::function<bool(const Element&)> matches_;
};

namespace find {
Finder byKey(const Key& key);
// Widgets of exactly type W.
template <class W>
Finder byType() {
  return Finder(std::string("type ") + typeid(W).name(),
                [](const Element& e) { return typeid(e.widget()) == typeid(W); });
}
// Text widgets (and rich text) showing exactly `text`.
Finder text(const std::string& text);
Finder byWidgetPredicate(std::function<bool(const Widget&)> predicate, std::string description = "widget predicate");
Finder byElementPredicate(std::function<bool(const Element&)> predicate, std::string description = "element predicate");
}  // namespace find

// Runs widgets in a test: a binding of its own on a virtual clock, frames
// pumped by hand, and ways to find widgets and read their layout.
//
//   WidgetTester tester;
//   tester.pumpWidget(Center({.child = Text("Hi")}));
//   EXPECT_EQ(tester.count(find::text("Hi")), 1);
class WidgetTester {
 public:
  explicit WidgetTester(Size surfaceSize = {800, 600}, double devicePixelRatio = 1);
  ~WidgetTester();

  VirtualEventLoop& loop() { return loop_; }
  WidgetsBinding& binding() { return *binding_; }

  // Shows `widget` as the whole surface, then pumps.
  void pumpWidget(WidgetRef widget, Duration duration = Duration::zero());
  // Advances the clock by `duration` (firing timers) and runs a frame.
  void pump(Duration duration = Duration::zero());
  // Pumps frames `step` apart while any is scheduled; returns how many ran.
  int pumpAndSettle(Duration step = std::chrono::milliseconds(100), int maxFrames = 1000);
  void setSurfaceSize(Size size);

  std::vector<Element*> elements(const Finder& finder) const;
  int count(const Finder& finder) const { return int(elements(finder).size()); }
  bool any(const Finder& finder) const { return !elements(finder).empty(); }
  // The one matching element; throws when there is none or more than one.
  Element& element(const Finder& finder) const;
  template <class W>
  const W& widget(const Finder& finder) const {
    return dynamic_cast<const W&>(element(finder).widget());
  }
  template <class S>
  S& state(const Finder& finder) const {
    auto* stateful = dynamic_cast<StatefulElement*>(&element(finder));
    if (!stateful) throw std::runtime_error("not a stateful widget: " + finder.description());
    return dynamic_cast<S&>(stateful->state());
  }
  RenderBox& renderBox(const Finder& finder) const;

  // The laid-out box of the widget in surface coordinates.
  Rect getRect(const Finder& finder) const;
  Size getSize(const Finder& finder) const { return getRect(finder).size(); }
  Offset getCenter(const Finder& finder) const { return getRect(finder).center(); }
  Offset getTopLeft(const Finder& finder) const { return getRect(finder).topLeft(); }

  HitTestResult hitTestAt(Offset position);

  // --- Pointer input, in surface coordinates; each event is handled (with
  // its microtasks) before the call returns. Frames are not pumped. ---

  // Handles one event as the window would, stamped with the current time.
  void dispatchPointerEvent(PointerEvent event);
  // A new pointer of the given kind and buttons (mouse primary by default).
  TestGesture createGesture(PointerDeviceKind kind = PointerDeviceKind::mouse, int buttons = kPrimaryButton);
  TestGesture startGesture(Offset position, PointerDeviceKind kind = PointerDeviceKind::mouse,
                           int buttons = kPrimaryButton);
  void tapAt(Offset position, int buttons = kPrimaryButton, PointerDeviceKind kind = PointerDeviceKind::mouse);
  void tap(const Finder& finder, int buttons = kPrimaryButton) { tapAt(getCenter(finder), buttons); }
  // Holds a touch down past the long-press timeout, then lifts it.
  void longPressAt(Offset position);
  void longPress(const Finder& finder) { longPressAt(getCenter(finder)); }
  // Presses, moves by `offset` (first by the drag slop, then the rest, so
  // that drags that start where they win still see movement) and releases.
  void dragFrom(Offset start, Offset offset, PointerDeviceKind kind = PointerDeviceKind::mouse,
                int buttons = kPrimaryButton);
  void drag(const Finder& finder, Offset offset) { dragFrom(getCenter(finder), offset); }
  // Moves the mouse (no button) to `position`; the first call brings it into the window.
  void hoverAt(Offset position);
  void hover(const Finder& finder) { hoverAt(getCenter(finder)); }
  // The mouse leaves the window.
  void hoverExit();
  void scrollAt(Offset position, Offset scrollDelta);
  void scroll(const Finder& finder, Offset scrollDelta) { scrollAt(getCenter(finder), scrollDelta); }
  // A touch-pad pinch at `center` reaching `scale` (cumulative) in `steps` updates.
  void pinchAt(Offset center, double scale, int steps = 1);
  void pinch(const Finder& finder, double scale, int steps = 1) { pinchAt(getCenter(finder), scale, steps); }

  // --- Keys: handled by the focus tree as the window would; each returns
  // whether a handler consumed the event. ---

  bool sendKeyEvent(KeyEvent event);
  // A press and release; the result is the press's.
  bool sendKey(const LogicalKeyboardKey& key, KeyModifiers modifiers = {});
  bool sendKeyDownEvent(const LogicalKeyboardKey& key, KeyModifiers modifiers = {});
  bool sendKeyRepeatEvent(const LogicalKeyboardKey& key, KeyModifiers modifiers = {});
  bool sendKeyUpEvent(const LogicalKeyboardKey& key, KeyModifiers modifiers = {});
  // The current frame as pixels, and as a PNG file.
  Image renderImage(Color background = Colors::white);
  bool saveImage(const std::string& path, Color background = Colors::white);
  // The render tree, one object per line with its size and offset.
  std::string renderTreeDump();

 private:
  VirtualEventLoop loop_;
  std::unique_ptr<WidgetsBinding> binding_;
  int nextPointer_ = 1;
  std::optional<Offset> mousePosition_;
};

}  // namespace ui
