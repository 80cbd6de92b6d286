#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "pdf/src/widgets/document_scroll_view.h"
#include "tests/support/viewport_fixture.h"
#include "ui/embedding/texture.h"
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
    loop.runUntilIdle();
    tester->pump();
    loop.runUntilIdle();
  }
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
  EXPECT_EQ(position().maxScrollExtent(), 0);
}

TEST_F(DocumentScrollViewTest, PositionsFollowEachOtherSilently) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait, kPortrait}));
  frame(1, 0, 0);
  show();

  viewport.setPosition({0, 300});
  EXPECT_EQ(position().pixels(), 300);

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

TEST_F(DocumentScrollViewTest, ASizeChangeReachesTheViewportAndTheMetricsAfterTheDelay) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait, kPortrait}));
  frame(1, 0, 0);
  show();
  tester->setSurfaceSize({800, 500});
  settle();
  EXPECT_EQ(position().viewportDimension(), 600);
  loop.advance(PDFViewport::kResizeDelay);
  tester->pump(PDFViewport::kResizeDelay);
  settle();
  EXPECT_EQ(viewport.viewSize(), (ui::Size{800, 500}));
  tester->pumpWidget(DocumentScrollView({.editor = editor.get()}));
  EXPECT_EQ(position().viewportDimension(), 500);
}

}  // namespace
}  // namespace folivra::testing
