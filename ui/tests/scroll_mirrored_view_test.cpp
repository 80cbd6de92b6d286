#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "ui/gestures/events.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/scrollable.h"
#include "ui/widgets/scrollbar.h"

namespace ui {
namespace {

using std::chrono::milliseconds;

// A view that draws its content itself and only mirrors an offset kept
// elsewhere (a document's viewport): the scrollable's content never moves,
// its metrics are set by hand at layout, moves of the scroll position go to
// the outside offset without coming back, and outside moves are set on the
// position without notifying.
class MirroredViewTest : public ::testing::Test {
 protected:
  MirroredViewTest() {
    controller.addListener([this] {
      ++scrollMoves;
      outsideY = controller.offset();  // scroll -> outside, without an echo
    });
  }

  WidgetRef view() {
    return NotificationListener<ScrollNotification>({
        .onNotification =
            [this](const ScrollNotification& n) {
              if (dynamic_cast<const ScrollUpdateNotification*>(&n)) scrolling = true;
              if (dynamic_cast<const ScrollEndNotification*>(&n)) scrolling = false;
              return true;
            },
        .child = LayoutBuilder({.builder = [this](BuildContext&, const BoxConstraints& c) -> WidgetRef {
          for (ScrollPosition* p : controller.positions()) {
            p->applyViewportDimension(c.maxHeight);
            double max = documentHeight - c.maxHeight;
            p->applyContentDimensions(0, max < 0 ? 0 : max);
          }
          return Scrollbar({
              .controller = &controller,
              .thumbColor = Colors::black,
              .child = Listener({
                  .onPointerPanZoomUpdate =
                      [this](const PointerEvent& e) {
                        if (!scrolling) lastScale = e.scale;
                      },
                  .child = Scrollable({.controller = &controller,
                                       .viewportBuilder =
                                           [](BuildContext&, const std::shared_ptr<ScrollPosition>&) {
                                             return WidgetRef(ColoredBox({.color = Colors::white}));
                                           }}),
              }),
          });
        }}),
    });
  }

  // The outside offset moved by someone else (keys, go-to-page).
  void moveOutside(double y) {
    outsideY = y;
    for (ScrollPosition* p : controller.positions()) p->correctPixels(y);
  }

  void panZoom(PointerEventType type, Offset panDelta = {}, double scale = 1) {
    PointerEvent e;
    e.type = type;
    e.kind = PointerDeviceKind::trackpad;
    e.pointer = 7;
    e.position = {300, 300};
    e.panDelta = panDelta;
    e.scale = scale;
    tester.dispatchPointerEvent(e);
  }

  // The position exists from the first build on; its metrics are set from
  // the next layout (the owner rebuilds on every frame of its content).
  void show() {
    tester.pumpWidget(view());
    tester.pumpWidget(view());
  }

  bool thumbAt(double y) { return tester.renderImage().pixelAt(796, int(y)) == Colors::black; }

  ScrollController controller;
  double documentHeight = 6000;
  double outsideY = 0;
  int scrollMoves = 0;
  bool scrolling = false;
  double lastScale = 1;
  WidgetTester tester;  // 800 x 600
};

TEST_F(MirroredViewTest, ScrollBarMovesTheOutsideOffsetAndOutsideMovesComeBackSilently) {
  show();
  EXPECT_EQ(controller.position()->maxScrollExtent(), 5400);
  TestGesture mouse = tester.startGesture({796, 20});  // the thumb: 60 long, 540 to travel
  mouse.moveBy({0, 54});
  mouse.up();
  EXPECT_EQ(outsideY, 540);
  int moves = scrollMoves;

  moveOutside(2700);
  EXPECT_EQ(scrollMoves, moves);  // nothing echoed
  tester.pump();
  EXPECT_TRUE(thumbAt(270 + 30));

  documentHeight = 400;  // shorter than the view: nothing to scroll
  show();
  EXPECT_EQ(controller.position()->maxScrollExtent(), 0);
  tester.dragFrom({796, 100}, {0, 100});
  EXPECT_EQ(controller.offset(), 0);
}

TEST_F(MirroredViewTest, TouchPadPansScrollWhilePinchesReachTheViewAsZoom) {
  show();
  panZoom(PointerEventType::panZoomStart);
  panZoom(PointerEventType::panZoomUpdate, {0, 0}, 1.5);
  EXPECT_FALSE(scrolling);
  EXPECT_EQ(lastScale, 1.5);
  panZoom(PointerEventType::panZoomEnd);

  panZoom(PointerEventType::panZoomStart);
  panZoom(PointerEventType::panZoomUpdate, {0, -30}, 1.2);
  EXPECT_TRUE(scrolling);  // taken as a scroll: the zoom is left alone
  panZoom(PointerEventType::panZoomUpdate, {0, -30}, 2.0);
  EXPECT_EQ(lastScale, 1.5);
  EXPECT_EQ(outsideY, 60);
  panZoom(PointerEventType::panZoomEnd);
  tester.pumpAndSettle(milliseconds(16));
  EXPECT_FALSE(scrolling);
}

}  // namespace
}  // namespace ui
