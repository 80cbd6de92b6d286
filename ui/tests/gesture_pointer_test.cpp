// Raw pointer routes, recorded and injected events, hover regions and
// cursors, and what the window's hit test returns.

#include <gtest/gtest.h>

#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"

namespace ui {
namespace {

using std::chrono::milliseconds;

// Places the child in window coordinates as long as the enclosing Stack starts at the window's
// origin, which lets the tests below aim at fixed points.
WidgetRef at(double x, double y, double w, double h, WidgetRef child) {
  return Positioned({.left = x, .top = y, .width = w, .height = h, .child = std::move(child)});
}

WidgetRef whiteBox() { return ColoredBox({.color = Colors::white}); }

// Clicks on a toolbar are recorded while a popup's barrier covers the
// window, and replayed once the popup is gone: the click both closed the
// popup and, replayed, presses the button under it.
TEST(GesturePointerTest, RecordedEventsReplayedReachTheWidgetUnderThem) {
  WidgetTester tester;
  std::vector<std::string> log;
  auto screen = [&](bool popupOpen) {
    Widgets children = {
        at(0, 0, 100, 40, GestureDetector({.onTap = [&] { log.push_back("button"); }, .child = whiteBox()})),
        at(0, 100, 100, 40, GestureDetector({.onTap = [&] { log.push_back("elsewhere"); }, .child = whiteBox()})),
    };
    // The barrier goes last in the list, so the Stack puts it above both buttons and it is hit
    // first. It has no child to be hit, so opaque behaviour is what makes it take the taps.
    if (popupOpen) {
      children.push_back(GestureDetector({.onTap = [&] { log.push_back("barrier"); },
                                          .behavior = HitTestBehavior::opaque}));
    }
    return Stack({.fit = StackFit::expand, .children = children});
  };
  tester.pumpWidget(screen(true));

  GestureBinding& gestures = tester.binding().gestureBinding();
  std::vector<PointerEvent> captured;
  // A global route sees events whichever widget they hit, so the presses that the barrier takes
  // are recorded too. The events are stored as copies, since they are used long after the dispatch
  // has ended.
  int route = gestures.pointerRouter().addGlobalRoute([&](const PointerEvent& e) {
    if (e.type == PointerEventType::down || e.type == PointerEventType::up) captured.push_back(e);
  });
  tester.hoverAt({50, 20});  // hovers are not recorded
  tester.tapAt({50, 20});
  tester.tapAt({50, 120});
  // The route has to go before the replay: replayed events would otherwise be appended to captured
  // while the loop below walks through it.
  gestures.pointerRouter().removeGlobalRoute(route);
  EXPECT_EQ(log, (std::vector<std::string>{"barrier", "barrier"}));
  ASSERT_EQ(captured.size(), 4u);

  tester.pumpWidget(screen(false));
  log.clear();
  const Rect toolbar = Rect::fromLTWH(0, 0, 100, 40);
  for (const PointerEvent& e : captured) {
    // Two of the four events pass: y 20 lies in the toolbar's 0 to 40 and y 120 does not. That is
    // why "elsewhere" stays out of the log although its button is uncovered as well.
    if (toolbar.contains(e.position)) tester.dispatchPointerEvent(e);
  }
  EXPECT_EQ(log, std::vector<std::string>{"button"});
}

TEST(GesturePointerTest, ListenersSeeRawEventsBesideTheArena) {
  WidgetTester tester;
  std::vector<Duration> releases;
  int taps = 0;
  Offset downLocal;
  tester.pumpWidget(Stack({.children = {at(100, 100, 100, 100, Listener({
                                                                   .onPointerDown = [&](const PointerEvent& e) { downLocal = e.localPosition; },
                                                                   .onPointerUp = [&](const PointerEvent& e) { releases.push_back(e.timeStamp); },
                                                                   .child = GestureDetector({.onTap = [&] { ++taps; }, .child = whiteBox()}),
                                                               }))}}));
  tester.tapAt({110, 130});
  // The gap between the two releases comes from this pump alone, so the time stamps must differ by
  // exactly 249 ms.
  tester.pump(milliseconds(249));
  tester.tapAt({110, 130});
  EXPECT_EQ(taps, 2);
  // Local positions count from the listener's own corner at (100, 100): 110 - 100 = 10 and 130 -
  // 100 = 30.
  EXPECT_EQ(downLocal, (Offset{10, 30}));
  ASSERT_EQ(releases.size(), 2u);
  EXPECT_EQ(releases[1] - releases[0], milliseconds(249));
}

TEST(GesturePointerTest, ScrollSignalGoesToTheInnermostResolver) {
  WidgetTester tester;
  std::vector<std::string> log;
  auto listener = [&](std::string name, WidgetRef child) {
    return Listener({
        .onPointerSignal =
            [&, name](const PointerEvent& e) {
              // Both listeners get the signal and both register, but only one handler runs. The
              // inner one is reached first, so its registration wins. The name is captured by
              // value in both lambdas because the parameter is gone once listener() returns.
              tester.binding().gestureBinding().pointerSignalResolver().registerHandler(e, [&, name](const PointerEvent& s) {
                log.push_back(name + " " + std::to_string(int(s.scrollDelta.dy)));
              });
            },
        .child = std::move(child),
    });
  };
  tester.pumpWidget(listener("outer", listener("inner", whiteBox())));
  tester.scrollAt({10, 10}, {0, 30});
  EXPECT_EQ(log, std::vector<std::string>{"inner 30"});
}

TEST(GesturePointerTest, HoverRegionsEnterExitAndChooseTheCursor) {
  WidgetTester tester;
  std::vector<std::string> log;
  std::vector<MouseCursor> shown;
  tester.binding().gestureBinding().mouseTracker().setCursorSink([&](MouseCursor c) { shown.push_back(c); });
  // Drops whatever the sink was told while it was being installed, so that shown holds just the
  // changes the hovers cause.
  shown.clear();
  auto region = [&](std::string name, MouseCursor cursor, WidgetRef child) {
    return MouseRegion({
        .onEnter = [&, name](const PointerEvent&) { log.push_back("enter " + name); },
        .onExit = [&, name](const PointerEvent&) { log.push_back("exit " + name); },
        .cursor = cursor,
        .child = std::move(child),
    });
  };
  auto screen = [&](MouseCursor innerCursor, double innerLeft = 50) {
    return Stack({.children = {at(0, 0, 200, 200, region("outer", MouseCursor::click, Stack({.children = {
        whiteBox(),
        at(innerLeft, 50, 50, 50, region("inner", innerCursor, whiteBox())),
    }})))}});
  };
  tester.pumpWidget(screen(MouseCursor::text));

  tester.hoverAt({10, 10});
  tester.hoverAt({60, 60});
  // The point (60, 60) is inside the inner region's 50 to 100 and still inside the outer one, so
  // entering the inner region gives no exit from the outer.
  EXPECT_EQ(log, (std::vector<std::string>{"enter outer", "enter inner"}));
  EXPECT_EQ(shown, (std::vector<MouseCursor>{MouseCursor::click, MouseCursor::text}));

  // A deferring inner region leaves the cursor to the outer one.
  tester.pumpWidget(screen(MouseCursor::defer));
  EXPECT_EQ(tester.binding().gestureBinding().mouseTracker().currentCursor(), MouseCursor::click);

  // The inner region moves away from under the resting mouse: noticed after
  // the frame.
  log.clear();
  // The inner region now covers 120 to 170. The mouse still rests at (60, 60), so it leaves the
  // inner region without any pointer event and stays in the outer one.
  tester.pumpWidget(screen(MouseCursor::text, 120));
  EXPECT_EQ(log, std::vector<std::string>{"exit inner"});

  // Over a region whose cursor the host controls the toolkit lets go, and
  // takes the cursor back beside it.
  tester.pumpWidget(screen(MouseCursor::uncontrolled, 120));
  shown.clear();
  tester.hoverAt({130, 70});
  // x 110 is left of the inner region, which starts at 120, but within the outer one, whose click
  // cursor returns.
  tester.hoverAt({110, 70});
  EXPECT_EQ(shown, (std::vector<MouseCursor>{MouseCursor::uncontrolled, MouseCursor::click}));
  // Back over both regions, so that leaving the window has two exits to report, innermost first.
  tester.hoverAt({130, 70});

  log.clear();
  tester.hoverExit();
  EXPECT_EQ(log, (std::vector<std::string>{"exit inner", "exit outer"}));
}

TEST(GesturePointerTest, TransparentTapFiresWhenADoubleTapTakesTheClick) {
  WidgetTester tester;
  int taps = 0, doubleTaps = 0;
  auto screen = [&](bool transparent) {
    std::vector<std::shared_ptr<const GestureRecognizerFactory>> inner;
    // One configuration function serves both recognizer types, so the type is the only difference
    // between the two runs.
    auto onTap = [&](TapGestureRecognizer& r) { r.onTap = [&] { ++taps; }; };
    if (transparent) inner.push_back(gestureFactory<TransparentTapGestureRecognizer>(onTap));
    else inner.push_back(gestureFactory<TapGestureRecognizer>(onTap));
    return GestureDetector({.onDoubleTap = [&] { ++doubleTaps; },
                            .child = RawGestureDetector({.gestures = inner, .child = whiteBox()})});
  };
  for (bool transparent : {false, true}) {
    taps = doubleTaps = 0;
    tester.pumpWidget(screen(transparent));
    tester.tapAt({10, 10});
    tester.pump(milliseconds(100));
    tester.tapAt({10, 10});
    // Waits long enough for pending gesture timers to run out, so a tap reported late would still
    // be counted.
    tester.pump(milliseconds(500));
    EXPECT_EQ(doubleTaps, 1);
    // The plain tap loses to the double tap and reports nothing. The transparent one fires
    // although it lost, and once for the pair of clicks, not once for each.
    EXPECT_EQ(taps, transparent ? 1 : 0) << (transparent ? "transparent" : "plain");
  }
}

TEST(GesturePointerTest, HitPathAndRemovalDuringAPress) {
  WidgetTester tester;
  int taps = 0;
  auto screen = [&](bool shown) {
    return Stack({.children = {shown ? at(10, 10, 50, 50, GestureDetector({.onTap = [&] { ++taps; }, .child = whiteBox()}))
                                     : nullptr}});
  };
  tester.pumpWidget(screen(true));
  HitTestResult hits = tester.binding().gestureBinding().hitTestInView({20, 20});
  // Three entries are needed for the checks below to look at different ones: the box itself, the
  // listener at index 1 and the view at the end.
  ASSERT_GE(hits.path().size(), 3u);
  EXPECT_STREQ(hits.path().back().target->debugName(), "RenderView");
  EXPECT_STREQ(hits.path()[1].target->debugName(), "RenderPointerListener");
  // The path runs from the deepest target outward, and each entry's transform takes window
  // positions to that target's own. The widget sits at (10, 10), so (20, 20) becomes (10, 10).
  EXPECT_EQ(hits.path()[1].transform.transformPoint({20, 20}), (Offset{10, 10}));

  // The widget goes away between press and release: nothing is called.
  auto gesture = tester.startGesture({20, 20});
  tester.pumpWidget(screen(false));
  gesture.up();
  tester.pump(milliseconds(500));
  EXPECT_EQ(taps, 0);
}

}  // namespace
}  // namespace ui
