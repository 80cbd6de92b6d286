/*
 * Runs the scroll view in an 800 by 600 test window against a fake engine and checks that the
 * scroll position and the viewport's position stay equal, whichever of them moves. Input goes in
 * as a wheel turn, a pinch or a direct jump and is read back from both sides. Engine messages and
 * frames are run separately, so settle() runs both to bring their effects into place. Loading,
 * short documents, brightness and window resizing are covered too.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "pdf/src/widgets/document_scroll_view.h"
#include "tests/support/viewport_fixture.h"
#include "ui/embedding/texture.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/scrollable.h"

namespace folivra::testing {
namespace {

class DocumentScrollViewTest : public ViewportFixture {
 protected:
  void show() {
    tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
    tester->pumpWidget(DocumentScrollView({.editor = editor.get()}));
    settle();
  }
  // Lets the engine's messages and the view's frames run.
  void settle() {
    // A frame may send new messages, so the loop runs again after it; with a single run those
    // would still be waiting when the test compares.
    loop.runUntilIdle();
    tester->pump();
    loop.runUntilIdle();
  }
  // Looks the scrollable up anew at each call. It is there only once the document has loaded, so
  // an earlier call has nothing to find.
  ui::ScrollPosition& position() {
    return tester->state<ui::ScrollableState>(ui::find::byType<ui::Scrollable>()).position();
  }
  ui::Offset centre() const { return {400, 300}; }

  std::unique_ptr<ui::WidgetTester> tester;
};

TEST_F(DocumentScrollViewTest, ShowsNothingAndReportsNoSizeBeforeTheDocumentHasLoaded) {
  openEditor();
  show();
  EXPECT_FALSE(tester->any(ui::find::byType<ui::Texture>()));
  EXPECT_FALSE(tester->any(ui::find::byType<ui::Scrollable>()));
  EXPECT_TRUE(engine.receivedNamed("viewport").empty());
}

TEST_F(DocumentScrollViewTest, DrawsTheConnectionTextureUnderItsLayersAndForcesTheMetrics) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait, kPortrait}));
  tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
  tester->pumpWidget(DocumentScrollView({.editor = editor.get(), .layers = {ui::SizedBox::expand()}}));
  settle();

  const auto& texture = tester->widget<ui::Texture>(ui::find::byType<ui::Texture>());
  EXPECT_EQ(texture.args.textureId, kConnection);
  EXPECT_EQ(tester->getSize(ui::find::byType<ui::Texture>()), (ui::Size{800, 600}));
  EXPECT_EQ(viewport.viewSize(), (ui::Size{800, 600}));

  // The scroll range is the document's zoomed height less the view's 600, and not below 0. An
  // unknown height is NaN, which equals nothing, itself included, so it needs its own branch.
  const double expected = viewport.zoomedDocumentSize().height - 600;
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(position().maxScrollExtent()));
  } else {
    EXPECT_EQ(position().maxScrollExtent(), std::max(0.0, expected));
  }
  EXPECT_EQ(position().viewportDimension(), 600);
}

TEST_F(DocumentScrollViewTest, ADocumentShorterThanTheViewCannotScroll) {
  openViewport(layout({{100, 100}}));
  show();
  // The document's height less the view's is negative here, and the range must stop at 0 rather
  // than follow it.
  EXPECT_EQ(position().maxScrollExtent(), 0);
}

TEST_F(DocumentScrollViewTest, PositionsFollowEachOtherSilently) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait, kPortrait}));
  frame(1, 0, 0);
  show();

  viewport.setPosition({0, 300});
  EXPECT_EQ(position().pixels(), 300);

  // The counter is read after the first move, so an unchanged value proves that the jump moved the
  // viewport without notifying its listeners.
  const int notified = viewport.positionNotifier().value();
  position().jumpTo(700);
  EXPECT_EQ(viewport.position().dy, 700);
  EXPECT_EQ(viewport.positionNotifier().value(), notified);
}

TEST_F(DocumentScrollViewTest, TheWheelMovesTheViewport) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait, kPortrait}));
  frame(1, 0, 0);
  show();
  tester->scrollAt(centre(), {0, 120});
  settle();
  EXPECT_EQ(viewport.position().dy, 120);
  EXPECT_EQ(position().pixels(), 120);
}

// Touch-pad swipes and Shift with the wheel scroll sideways.
TEST_F(DocumentScrollViewTest, TheSidewaysPartOfAScrollMovesTheViewportSideways) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait, kPortrait}));
  frame(1, 0, 0);
  show();
  // Zooming in gives the pages room to move sideways; the start at 400, 600 lies far enough inside
  // that no case is cut off at an edge.
  viewport.setZoom(3);
  settle();
  const ui::Offset start{400, 600};
  const struct {
    ui::Offset delta;
    ui::Offset moved;
  } cases[] = {
      {{60, 0}, {60, 0}},
      {{-25, 0}, {-25, 0}},
      {{30, 120}, {30, 120}},
      {{0, -40}, {0, -40}},
  };
  for (const auto& testCase : cases) {
    // Each case starts from the same place, so {30, 120} must end at {430, 720} whatever ran
    // before.
    viewport.setPosition(start);
    settle();
    tester->scrollAt(centre(), testCase.delta);
    settle();
    EXPECT_EQ(viewport.position(), start + testCase.moved) << testCase.delta.dx << "," << testCase.delta.dy;
    EXPECT_EQ(position().pixels(), viewport.position().dy);
  }
}

TEST_F(DocumentScrollViewTest, APinchZoomsAndKeepsTheScrollBarInStep) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait, kPortrait}));
  frame(1, 0, 0);
  show();
  const double before = viewport.zoom();
  tester->pinchAt(centre(), 2, 3);
  settle();
  EXPECT_GT(viewport.zoom(), before);
  EXPECT_EQ(position().pixels(), viewport.position().dy);
}

// A pinch that begins while the document scrolls is not seen by the
// viewport; its steps must not zoom relative to an earlier pinch.
TEST_F(DocumentScrollViewTest, APinchWhoseStartCameDuringAScrollDoesNotZoom) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait, kPortrait}));
  frame(1, 0, 0);
  show();
  tester->pinchAt(centre(), 2, 3);
  settle();
  const double zoomed = viewport.zoom();

  // The animation takes 300 ms: the pinch begins after 100 ms, while the view still scrolls, and
  // the next 300 ms carry the scroll past its end before the first update comes.
  ui::unawaited(position().animateTo(400, std::chrono::milliseconds(300)));
  tester->pump();  // the animation's first frame
  tester->pump(std::chrono::milliseconds(100));
  ui::PointerEvent pinch;
  pinch.kind = ui::PointerDeviceKind::trackpad;
  pinch.pointer = 99;
  pinch.position = centre();
  pinch.type = ui::PointerEventType::panZoomStart;
  tester->dispatchPointerEvent(pinch);
  tester->pump(std::chrono::milliseconds(300));
  settle();
  // Scales count from the pinch's own start, which the viewport missed, so it has no zoom to apply
  // them to.
  for (double scale : {1.02, 1.05}) {
    pinch.type = ui::PointerEventType::panZoomUpdate;
    pinch.scale = scale;
    tester->dispatchPointerEvent(pinch);
  }
  pinch.type = ui::PointerEventType::panZoomEnd;
  tester->dispatchPointerEvent(pinch);
  settle();
  EXPECT_EQ(viewport.zoom(), zoomed);
  EXPECT_EQ(position().pixels(), viewport.position().dy);
}

// The window's brightness gives the engine's page colours; a change while
// the document is shown (the desktop's, or the theme's) reaches them too.
TEST_F(DocumentScrollViewTest, ABrightnessChangeReachesThePageColours) {
  openViewport(layout({kPortrait}));
  frame(1, 0, 0);
  tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
  // One view under a theme that follows the window, as the application's.
  const ui::WidgetRef view = DocumentScrollView({.editor = editor.get()});
  tester->pumpWidget(ui::Theme({.data = ui::ThemeData::light(), .child = view}));
  settle();
  EXPECT_TRUE(engine.receivedNamed("/SetBrightness").empty());

  platform->brightness = Brightness::dark;
  platform->changes.notifyListeners();
  tester->pumpWidget(ui::Theme({.data = ui::ThemeData::dark(), .child = view}));
  settle();
  const auto sent = engine.receivedNamed("/SetBrightness");
  // The platform's notice and the new theme both report the change, yet the engine is to hear of
  // it once.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["isDark"], true);
}

TEST_F(DocumentScrollViewTest, ASizeChangeReachesTheViewportAndTheMetricsAfterTheDelay) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait, kPortrait}));
  frame(1, 0, 0);
  show();
  tester->setSurfaceSize({800, 500});
  settle();
  // The old height of 600 stays in force until the delay has run out, though the window is already
  // 500 high.
  EXPECT_EQ(position().viewportDimension(), 600);
  // The event loop and the widget tester keep separate clocks, so both are moved on by the delay.
  loop.advance(PDFViewport::kResizeDelay);
  tester->pump(PDFViewport::kResizeDelay);
  settle();
  EXPECT_EQ(viewport.viewSize(), (ui::Size{800, 500}));
  tester->pumpWidget(DocumentScrollView({.editor = editor.get()}));
  EXPECT_EQ(position().viewportDimension(), 500);
}

}  // namespace
}  // namespace folivra::testing
