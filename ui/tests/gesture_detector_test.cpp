// Gestures over widgets, driven through the window's pointer entry on the
// virtual clock.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"

namespace ui {
namespace {

using std::chrono::milliseconds;

// A 100x100 box at (100, 100) of the surface.
WidgetRef placed(WidgetRef child) {
  // The fixed place makes local positions easy to check: local is global minus 100 on both axes.
  return Stack({.children = {Positioned({.left = 100, .top = 100, .width = 100, .height = 100, .child = child})}});
}

// Fills the detector with something to hit; a test without this child asks for opaque hit testing
// instead.
WidgetRef box() { return ColoredBox({.color = Colors::white}); }

TEST(GestureDetectorTest, TapsReportGlobalAndLocalPositionsForEachButton) {
  WidgetTester tester;
  std::vector<std::string> log;
  Offset secondaryGlobal, secondaryLocal;
  tester.pumpWidget(placed(GestureDetector({
      .onTapDown = [&](const TapDownDetails& d) { log.push_back("down " + std::to_string(int(d.localPosition.dx))); },
      .onTapUp = [&](const TapUpDetails&) { log.push_back("up"); },
      .onTap = [&] { log.push_back("tap"); },
      .onSecondaryTapUp =
          [&](const TapUpDetails& d) {
            secondaryGlobal = d.globalPosition;
            secondaryLocal = d.localPosition;
          },
      .onSecondaryTap = [&] { log.push_back("secondary"); },
      .behavior = HitTestBehavior::opaque,
  })));

  // 110 - 100 gives the local x of 10.
  tester.tapAt({110, 120});
  EXPECT_EQ(log, (std::vector<std::string>{"down 10", "up", "tap"}));
  log.clear();
  // Taps the middle of the widget, hence 150 - 100 = 50.
  tester.tap(find::byType<GestureDetector>());
  EXPECT_EQ(log, (std::vector<std::string>{"down 50", "up", "tap"}));

  log.clear();
  tester.tapAt({150, 170}, kSecondaryButton);
  // A secondary tap leaves the primary callbacks silent.
  EXPECT_EQ(log, std::vector<std::string>{"secondary"});
  EXPECT_EQ(secondaryGlobal, (Offset{150, 170}));
  EXPECT_EQ(secondaryLocal, (Offset{50, 70}));

  log.clear();
  tester.tapAt({50, 50});  // outside
  // Inside the box, but no callback is set for this button.
  tester.tapAt({110, 110}, kMiddleButton);
  EXPECT_TRUE(log.empty());
}

TEST(GestureDetectorTest, MovingPastTheSlopTurnsATapIntoAPan) {
  WidgetTester tester;
  std::vector<std::string> log;
  tester.pumpWidget(placed(GestureDetector({
      .onTap = [&] { log.push_back("tap"); },
      .onTapCancel = [&] { log.push_back("tap cancel"); },
      .onPanStart = [&](const DragStartDetails& d) { log.push_back("pan start " + std::to_string(int(d.globalPosition.dx))); },
      .onPanUpdate = [&](const DragUpdateDetails& d) { log.push_back("pan update " + std::to_string(int(d.delta.dx))); },
      .onPanEnd = [&](const DragEndDetails&) { log.push_back("pan end"); },
      .child = box(),
  })));

  // A touch that wanders less than the slops is still a tap.
  auto touch = tester.startGesture({150, 150}, PointerDeviceKind::touch);
  // 10 px stays below the touch slop of 18.
  touch.moveBy({10, 0});
  touch.up();
  EXPECT_EQ(log, std::vector<std::string>{"tap"});

  log.clear();
  tester.dragFrom({110, 150}, {60, 0}, PointerDeviceKind::touch);
  // The first 20 px pass the slop and place the start at 130; the other 40 of the 60 come as the
  // update. No "tap cancel" is expected, although the tap lost.
  EXPECT_EQ(log, (std::vector<std::string>{"pan start 130", "pan update 40", "pan end"}));

  // A mouse's slop is a few pixels.
  log.clear();
  auto mouse = tester.startGesture({150, 150});
  mouse.moveBy({3, 0});
  mouse.up();
  // The start is reported where the slop was passed, 153, and those 3 px are not repeated as an
  // update.
  EXPECT_EQ(log, (std::vector<std::string>{"pan start 153", "pan end"}));
}

// A press the tap already won (it is the only gesture here) that then
// fails must be cancelled, or a pressed look never clears and the next
// press on the same widget starts without its tap-down.
TEST(GestureDetectorTest, AWonTapThatFailsAfterwardsIsCancelledAndTheNextPressStartsAfresh) {
  WidgetTester tester;
  std::vector<std::string> log;
  tester.pumpWidget(placed(GestureDetector({
      .onTapDown = [&](const TapDownDetails&) { log.push_back("down"); },
      .onTap = [&] { log.push_back("tap"); },
      .onTapCancel = [&] { log.push_back("cancel"); },
      .child = box(),
  })));
  struct Case {
    const char* name;
    std::function<void(TestGesture&)> spoil;
  } cases[] = {
      {"dragged off", [](TestGesture& press) { press.moveBy({80, 0}); }},
      {"another button pressed",
       [&](TestGesture& press) {
         PointerEvent chord;
         // A second button on a pressed mouse arrives as a move of the same pointer with both
         // buttons set, not as a new down.
         chord.type = PointerEventType::move;
         chord.pointer = press.pointer();
         chord.buttons = kPrimaryButton | kSecondaryButton;
         chord.position = press.position();
         tester.dispatchPointerEvent(chord);
       }},
  };
  for (const Case& c : cases) {
    log.clear();
    TestGesture press = tester.startGesture({150, 150});
    // With no rival gesture the tap wins at once, so its down is reported before anything spoils
    // the press.
    ASSERT_EQ(log, std::vector<std::string>{"down"}) << c.name;
    c.spoil(press);
    press.up();
    // The release must add neither a tap nor a second cancel.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "cancel"})) << c.name;

    log.clear();
    tester.tapAt({150, 150});
    // Shows that no state of the failed press is left over, as the down is reported again.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "tap"})) << c.name;
  }
}

// A drag that rests before the pointer lets go ends still: only the
// movement just before the release counts.
TEST(GestureDetectorTest, ADragsEndVelocityIsTheMovementJustBeforeTheRelease) {
  WidgetTester tester;
  std::optional<double> velocity;
  tester.pumpWidget(placed(GestureDetector({
      .onPanEnd = [&](const DragEndDetails& d) { velocity = d.velocity.dx; },
      .child = box(),
  })));
  struct Case {
    int restMs;
    // The rest dilutes the speed while the movement is recent: 150 px in 50 ms is 3000 px/s, and
    // with 50 ms of rest 150 px in 100 ms is 1500. After a second nothing recent is left, so 0.
    double expected;  // px/s, from 150 px in 50 ms
  } cases[] = {{0, 3000}, {50, 1500}, {1000, 0}};
  for (const Case& c : cases) {
    // Cleared for each case, so that a drag that never ends fails the check below instead of
    // passing with the last case's value.
    velocity.reset();
    TestGesture touch = tester.startGesture({110, 150}, PointerDeviceKind::touch);
    for (int i = 0; i < 5; ++i) {
      // The clock moves before the pointer does, so the five steps span 50 ms from the press.
      tester.loop().advance(milliseconds(10));
      touch.moveBy({30, 0});
    }
    // No event is sent during the rest; the velocity has to fall by the passing of time alone.
    tester.loop().advance(milliseconds(c.restMs));
    touch.up();
    ASSERT_TRUE(velocity) << c.restMs;
    EXPECT_NEAR(*velocity, c.expected, 1) << "rest of " << c.restMs << " ms";
  }
}

TEST(GestureDetectorTest, DoubleTapNeedsTheSecondTapWithinTheTimeout) {
  WidgetTester tester;
  int taps = 0, doubleTaps = 0;
  tester.pumpWidget(placed(GestureDetector({
      .onTap = [&] { ++taps; },
      .onDoubleTap = [&] { ++doubleTaps; },
      .child = box(),
  })));

  tester.tapAt({150, 150});
  tester.pump(milliseconds(100));
  // 5 px away and 100 ms later still counts as the second tap.
  tester.tapAt({155, 150});
  EXPECT_EQ(doubleTaps, 1);
  // Waits well past the timeout to show that neither half of the double tap comes through later as
  // a single tap.
  tester.pump(milliseconds(500));
  EXPECT_EQ(taps, 0);

  // Too slow: the first tap is a tap once the timeout passed.
  tester.tapAt({150, 150});
  // The single tap is held back for 300 ms: nothing at 299, reported with the last one.
  tester.pump(milliseconds(299));
  EXPECT_EQ(taps, 0);
  tester.pump(milliseconds(1));
  EXPECT_EQ(taps, 1);
  // The previous tap has already been reported, so this one starts a new wait and does not pair
  // with it.
  tester.tapAt({150, 150});
  tester.pump(milliseconds(400));
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(doubleTaps, 1);
}

TEST(GestureDetectorTest, LongPressComesFromTouchOnly) {
  WidgetTester tester;
  int longPresses = 0;
  tester.pumpWidget(placed(GestureDetector({.onLongPress = [&] { ++longPresses; }, .child = box()})));

  auto mouse = tester.startGesture({150, 150});
  // Longer than the 500 ms that are enough for a touch below.
  tester.pump(milliseconds(800));
  mouse.up();
  EXPECT_EQ(longPresses, 0);

  auto touch = tester.startGesture({150, 150}, PointerDeviceKind::touch);
  tester.pump(milliseconds(499));
  EXPECT_EQ(longPresses, 0);
  // 499 + 1 ms; the long press fires while the finger is still down, not on release.
  tester.pump(milliseconds(1));
  EXPECT_EQ(longPresses, 1);
  touch.up();
}

TEST(GestureDetectorTest, HorizontalDragWithoutSlopStartsAtPointerDown) {
  WidgetTester tester;
  std::vector<double> starts, updates;
  // A tap beside the drag, so that the drag has to win the arena.
  auto detector = [&](bool withoutSlop) {
    return placed(GestureDetector({
        .onTap = [] {},
        .onHorizontalDragStart = [&](const DragStartDetails& d) { starts.push_back(d.globalPosition.dx); },
        .onHorizontalDragUpdate = [&](const DragUpdateDetails& d) { updates.push_back(*d.primaryDelta); },
        .dragWithoutSlop = withoutSlop,
        .child = box(),
    }));
  };
  tester.pumpWidget(detector(true));
  auto gesture = tester.startGesture({120, 150}, PointerDeviceKind::touch);
  // Started without any movement, so the drag beat the tap as the pointer went down.
  EXPECT_EQ(starts, std::vector<double>{120});
  gesture.moveBy({5, 30});
  gesture.up();
  // Only the horizontal part of the move counts; the 30 px down are dropped.
  EXPECT_EQ(updates, std::vector<double>{5});

  starts.clear();
  updates.clear();
  // Same tree with the flag turned off. The first gesture was released before, so none is under
  // way during the change.
  tester.pumpWidget(detector(false));
  gesture = tester.startGesture({120, 150}, PointerDeviceKind::touch);
  gesture.moveBy({10, 0});
  EXPECT_TRUE(starts.empty());
  gesture.moveBy({10, 0});  // past the touch slop of 18
  // 10 + 10 = 20 px passes the slop, and the start is where that happened, 140, not the 120 of the
  // press.
  EXPECT_EQ(starts, std::vector<double>{140});
  gesture.up();
}

// A row that can be clicked and also dragged at once, like the rows of a
// list that can be reordered.
TEST(GestureDetectorTest, ImmediateDragAndTapShareOneRow) {
  WidgetTester tester;
  std::vector<std::string> log;
  auto row = [&](bool withTap) {
    std::vector<std::shared_ptr<const GestureRecognizerFactory>> gestures;
    gestures.push_back(gestureFactory<ImmediateMultiDragGestureRecognizer>([&](ImmediateMultiDragGestureRecognizer& r) {
      r.onStart = [&](Offset position) {
        log.push_back("drag start " + std::to_string(int(position.dx)));
        // The returned object takes the rest of this drag's events and belongs to the recognizer
        // from then on.
        auto drag = std::make_unique<CallbackDrag>();
        drag->onUpdate = [&](const DragUpdateDetails& d) {
          log.push_back("drag at " + std::to_string(int(d.globalPosition.dx)));
        };
        drag->onEnd = [&](const DragEndDetails&) { log.push_back("drag end"); };
        return drag;
      };
    }));
    if (withTap) {
      gestures.push_back(gestureFactory<TapGestureRecognizer>([&](TapGestureRecognizer& r) {
        r.onTap = [&] { log.push_back("tap"); };
      }));
    }
    return placed(RawGestureDetector({.gestures = gestures, .child = box()}));
  };

  tester.pumpWidget(row(true));
  tester.tapAt({150, 150});
  // The pointer never moved, so the tap wins and no drag starts.
  EXPECT_EQ(log, std::vector<std::string>{"tap"});

  log.clear();
  tester.dragFrom({150, 150}, {30, 0});
  // Unlike a pan, this drag reports the point of the press, 150, even though it has to move first
  // to beat the tap. The movement then follows in full, 20 px and 10 px.
  EXPECT_EQ(log, (std::vector<std::string>{"drag start 150", "drag at 170", "drag at 180", "drag end"}));

  // Alone in the arena the drag starts as the pointer goes down.
  log.clear();
  // Rebuilding without the tap's factory leaves the drag without a rival.
  tester.pumpWidget(row(false));
  auto gesture = tester.startGesture({160, 150});
  EXPECT_EQ(log, std::vector<std::string>{"drag start 160"});
  gesture.up();
}

// A divider strip: drags start at once, from a mouse only with exactly the
// primary button.
TEST(GestureDetectorTest, ImmediateDragFiltersMouseButtons) {
  WidgetTester tester;
  std::vector<Offset> starts;
  tester.pumpWidget(placed(RawGestureDetector({
      .gestures = {gestureFactory<ImmediateMultiDragGestureRecognizer>([&](ImmediateMultiDragGestureRecognizer& r) {
        // Compares the whole button set, so primary and secondary held together are refused, where
        // a bit test would let them in.
        r.allowedButtonsFilter = [](int buttons) { return buttons == kPrimaryButton; };
        r.onStart = [&](Offset position) {
          starts.push_back(position);
          // A plain drag will do, as only the starts are checked.
          return std::make_unique<Drag>();
        };
      })},
      .child = box(),
  })));
  tester.tapAt({150, 150}, kSecondaryButton);
  tester.tapAt({150, 150}, kPrimaryButton | kSecondaryButton);
  EXPECT_TRUE(starts.empty());
  // A press without movement is enough, since nothing competes with the drag here.
  tester.tapAt({120, 130});
  tester.tapAt({121, 131}, kPrimaryButton, PointerDeviceKind::touch);
  EXPECT_EQ(starts, (std::vector<Offset>{{120, 130}, {121, 131}}));
}

TEST(GestureDetectorTest, PinchReportsTheCumulativeScale) {
  WidgetTester tester;
  std::vector<double> scales;
  int ends = 0;
  tester.pumpWidget(placed(GestureDetector({
      .onScaleUpdate = [&](const ScaleUpdateDetails& d) { scales.push_back(d.scale); },
      .onScaleEnd = [&](const ScaleEndDetails&) { ++ends; },
      .child = box(),
  })));
  tester.pinchAt({150, 150}, 2.0, 4);
  // Each value is relative to the start, not to the step before: four steps of 0.25 from 1 to 2.
  // Quarters are exact in binary, so plain equality holds.
  EXPECT_EQ(scales, (std::vector<double>{1.25, 1.5, 1.75, 2.0}));
  EXPECT_EQ(ends, 1);

  // Two touches moving apart to twice their distance.
  scales.clear();
  auto first = tester.startGesture({110, 150}, PointerDeviceKind::touch);
  auto second = tester.startGesture({130, 150}, PointerDeviceKind::touch);
  // The distance grows from 20 to 40 px, a scale of 2.
  second.moveTo({150, 150});
  first.up();
  second.up();
  // Stops here if nothing was reported, as reading the last element of an empty vector is
  // undefined.
  ASSERT_FALSE(scales.empty());
  EXPECT_DOUBLE_EQ(scales.back(), 2.0);
  // One more than after the pinch: lifting the two fingers one after the other ends the gesture
  // once.
  EXPECT_EQ(ends, 2);
}

}  // namespace
}  // namespace ui
