/*
 * Drives a PDF viewport from both sides: tests call it as a view would, with sizes, zooms,
 * scrolls, jumps and pinches, and as the engine would, with layouts, requests and frames. They
 * then compare its local zoom and position with the messages it sent. The two views can differ for
 * a while, since local changes go out at once and what a frame reports is adopted only after a
 * quiet time. Time moves only by loop.advance, so delays can be checked to the millisecond. sent()
 * accumulates until clearSent, so a test clears it before it counts or indexes messages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "pdf/src/document.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport_geometry.h"
#include "pdf/src/viewport_position_listener.h"
#include "tests/support/viewport_fixture.h"
#include "ui/widgets/intents.h"

namespace folivra {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

class ViewportEngineTest : public testing::ViewportFixture {
 protected:
  // Three portrait pages in an 800 x 600 view, the first size applied.
  PDFViewport& threePages() {
    PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait, kPortrait}));
    viewport.resize({800, 600}, 2);
    // The first size is applied at once and sends messages of its own; dropping them lets a test
    // index sent() from 0.
    clearSent();
    return viewport;
  }
};

TEST_F(ViewportEngineTest, ZoomStepsAreHeldToTheirBoundsAndKeepTheDocumentPoint) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait, kPortrait}));
  // At zoom 1 the document is 826 wide, so a view of 400 leaves room for the x of 100 used below;
  // in a wider view than the document x would be held to 0.
  viewport.resize({400, 300}, 1);
  struct Case {
    double asked;
    double zoom;
  };
  // Values beyond the range 0.25 to 10 are held to its ends, so 20 gives 10 and 0.1 gives 0.25,
  // while the ends themselves pass unchanged.
  for (const Case& c : std::vector<Case>{{20, 10}, {0.1, 0.25}, {3, 3}, {0.25, 0.25}, {10, 10}, {1, 1}}) {
    viewport.setZoom(c.asked);
    EXPECT_EQ(viewport.zoom(), c.zoom) << c.asked;
  }
  viewport.setPosition({100, 400});
  clearSent();
  // The document point at the view's top left is (100, 400) at zoom 1, so at zoom 2 it lies at
  // (200, 800), and that becomes the new position.
  viewport.setZoom(2);
  EXPECT_EQ(viewport.position(), (ui::Offset{200, 800}));
  EXPECT_EQ(sentNames(), (std::vector<std::string>{"stopScrolling", "viewport"}));
  const json message = sent()[1];
  EXPECT_EQ(message["zoom"], 2.0);
  EXPECT_EQ(message["xOffset"], 200.0);
  EXPECT_EQ(message["yOffset"], 800.0);
  EXPECT_EQ(message["layoutOptions"], (json{{"defaultPageOrientation", 0}, {"twoUpViewEnabled", false}}));
  EXPECT_EQ(Prefs::instance().viewportZoom(), 2.0);
}

TEST_F(ViewportEngineTest, FittingPortraitAndLandscapePagesOneAndTwoUp) {
  struct Case {
    const char* name;
    std::vector<ui::Size> papers;
    bool twoUp;
    FittingType fit;
    double scrollY;  // at zoom 1, before fitting: picks the most visible page
    double zoom;
    double positionY;
  };
  // A slot is 826 x 1066 upright and 1066 x 826 sideways, and a two-up row is twice as wide.
  // Fitting a page takes the smaller ratio: for one upright page 600 / 1066 = 0.563 beats 800 /
  // 826 = 0.969, so the height decides, but for a two-up row 800 / 1652 = 0.484 is below 0.563 and
  // the width decides. Fitting page 1 also scrolls to its top, 1066 times the new zoom.
  const std::vector<Case> cases = {
      {"width, portrait", {kPortrait, kPortrait}, false, FittingType::fitWidth, 0, 800.0 / 826, 0},
      {"page, portrait", {kPortrait, kPortrait, kPortrait}, false, FittingType::fitPage, 1066, 600.0 / 1066, 1066 * 600.0 / 1066},
      {"height, portrait", {kPortrait, kPortrait}, false, FittingType::fitHeight, 0, 600.0 / 1066, 0},
      // The landscape page's height and the document's (landscape) width.
      {"page, landscape", {kPortrait, kLandscape, kPortrait}, false, FittingType::fitPage, 1066,
       std::min(800.0 / 1066, 600.0 / 826), 1066 * std::min(800.0 / 1066, 600.0 / 826)},
      {"width, landscape", {kLandscape}, false, FittingType::fitWidth, 0, 800.0 / 1066, 0},
      {"width, two-up", {kPortrait, kPortrait, kPortrait}, true, FittingType::fitWidth, 0, 800.0 / 1652, 0},
      {"page, two-up", {kPortrait, kPortrait, kPortrait}, true, FittingType::fitPage, 0, 800.0 / 1652, 0},
      {"page, two-up landscape", {kLandscape, kLandscape}, true, FittingType::fitPage, 0, 800.0 / 2132, 0},
  };
  for (const Case& c : cases) {
    // The saved state has to agree with the layout opened: a viewport restored as two-up over a
    // one-up layout would first ask the engine for another one.
    const std::string state = c.twoUp ? R"({"twoUpView": true})" : "{}";
    PDFViewport& viewport = openViewport(layout(c.papers, c.twoUp), state);
    viewport.resize({800, 600}, 1);
    viewport.setPosition({0, c.scrollY});
    viewport.setFittingType(c.fit);
    EXPECT_DOUBLE_EQ(viewport.zoom(), c.zoom) << c.name;
    EXPECT_DOUBLE_EQ(viewport.position().dy, c.positionY) << c.name;
    EXPECT_EQ(viewport.fittingType(), c.fit) << c.name;
    EXPECT_EQ(Prefs::instance().viewportFittingType(), c.fit) << c.name;
  }
}

// The first size takes effect without a wait, because nothing can be shown before it. Later ones
// wait until no different size has come for the delay, and the fitting is then computed once for
// the last.
TEST_F(ViewportEngineTest, SizesAreDebouncedAfterTheFirstAndKeepTheFitting) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait}));
  viewport.resize({800, 600}, 2);
  ASSERT_EQ(sentNames(), (std::vector<std::string>{"stopScrolling", "/DidChangeView"}));
  const json first = sent()[1];
  EXPECT_EQ(first["width"], 800.0);
  EXPECT_EQ(first["pixelRatio"], 2.0);
  EXPECT_EQ(first["viewport"]["_name"], "viewport");

  viewport.setFittingType(FittingType::fitWidth);
  clearSent();
  // The size already in force is no change, so it neither sends anything nor starts a wait.
  viewport.resize({800, 600}, 2);
  EXPECT_TRUE(sent().empty());

  // Each step comes 4 ms after the one before, well inside the delay, so each replaces the waiting
  // size and restarts the wait.
  for (int i = 1; i <= 10; ++i) {
    viewport.resize({800.0 + 10 * i, 600}, 2);
    loop.advance(milliseconds(4));
  }
  EXPECT_TRUE(sent().empty());
  // The last size was asked 4 ms before the loop ended, so this makes 49 ms, still too early; the
  // next 5 ms pass the delay.
  loop.advance(milliseconds(45));
  EXPECT_TRUE(sent().empty());
  loop.advance(milliseconds(5));
  ASSERT_EQ(sentNamed("/DidChangeView").size(), 1u);
  EXPECT_EQ(sentNamed("/DidChangeView")[0]["width"], 900.0);
  EXPECT_DOUBLE_EQ(viewport.zoom(), 900.0 / 826);
  EXPECT_EQ(viewport.fittingType(), FittingType::fitWidth);

  // A zoom set by hand ends the fitting, or the next size would overwrite it.
  viewport.setZoom(1.5);
  EXPECT_EQ(viewport.fittingType(), FittingType::none);
}

TEST_F(ViewportEngineTest, ReopenedInTwoUpTheLayoutGoesFirstAndTheFittingFollowsIt) {
  // Saved in a view 900 wide, on the row of pages 7 and 8.
  const double savedZoom = 900.0 / 1652;
  // Page index 6 starts the fourth two-up row, so three rows of 1066 lie above it: 3198 x 0.545 is
  // about 1742.
  const double savedY = 3 * 1066 * savedZoom;
  const json state{{"zoom", savedZoom}, {"position", {0, savedY}}, {"fit", "fitWidth"},
                   {"twoUpView", true}, {"mostVisiblePage", 6}};
  // The engine opens with pages one to a row although the state says two-up, so the viewport must
  // request the layout before it reports a view. Until that layout arrives the saved zoom and
  // position stand as they are.
  PDFViewport& viewport = openViewport(layout(std::vector<ui::Size>(10, kPortrait)), state.dump());
  viewport.resize({800, 600}, 1);
  ASSERT_EQ(sentNames(), (std::vector<std::string>{"viewport", "stopScrolling", "/DidChangeView"}));
  EXPECT_EQ(sent()[0]["layoutOptions"]["twoUpViewEnabled"], true);
  // Not fitted to the pages one to a row that the engine still has.
  EXPECT_EQ(sent()[2]["zoom"], savedZoom);
  EXPECT_EQ(sent()[2]["y"], savedY);

  clearSent();
  // With the requested layout in hand the fitting runs for the present width of 800: the zoom
  // falls from 900 / 1652 to 800 / 1652 and y scales with it, so the same row stays at the top.
  // The result goes out in a single message.
  deliver(layout(std::vector<ui::Size>(10, kPortrait), true));
  EXPECT_DOUBLE_EQ(viewport.zoom(), 800.0 / 1652);
  EXPECT_DOUBLE_EQ(viewport.position().dy, 3 * 1066 * 800.0 / 1652);
  EXPECT_EQ(viewport.fittingType(), FittingType::fitWidth);
  EXPECT_EQ(viewport.mostVisiblePage(), 6);
  ASSERT_EQ(sentNamed("viewport").size(), 1u);
  EXPECT_EQ(sentNamed("viewport")[0]["zoom"], viewport.zoom());
}

TEST_F(ViewportEngineTest, ALayoutChangeRefitsAndKeepsThePageInView) {
  struct Case {
    const char* name;
    FittingType fit;
    bool twoUpAfter;
    std::size_t pagesAfter;
    int page;  // gone to before the change
    double zoom;
    int mostVisible;
  };
  // Page numbers are indexes from 0. When ten pages shrink to three, index 8 or 9 no longer exists
  // and the last page, 2, takes its place. Page 7 is the right half of its two-up row and must not
  // slip to page 6 on the left.
  const std::vector<Case> cases = {
      {"two-up on, fit width", FittingType::fitWidth, true, 10, 6, 800.0 / 1652, 6},
      {"two-up on, fit page", FittingType::fitPage, true, 10, 6, 800.0 / 1652, 6},
      {"two-up on, no fitting, a right page", FittingType::none, true, 10, 7, 1, 7},
      {"ten pages become three", FittingType::none, false, 3, 8, 1, 2},
      {"ten pages become three, fit width", FittingType::fitWidth, false, 3, 9, 800.0 / 826, 2},
  };
  for (const Case& c : cases) {
    PDFViewport& viewport = openViewport(layout(std::vector<ui::Size>(10, kPortrait)));
    viewport.resize({800, 600}, 1);
    // The jump comes before the fitting because a jump can end one.
    viewport.goToPage(c.page);
    viewport.setFittingType(c.fit);
    clearSent();
    // In the rows that stay one-up this asks for what is already in force, so the delivered page
    // list alone makes the change.
    viewport.setTwoUpView(c.twoUpAfter);
    deliver(layout(std::vector<ui::Size>(c.pagesAfter, kPortrait), c.twoUpAfter));

    EXPECT_DOUBLE_EQ(viewport.zoom(), c.zoom) << c.name;
    EXPECT_EQ(viewport.fittingType(), c.fit) << c.name;
    EXPECT_EQ(viewport.mostVisiblePage(), c.mostVisible) << c.name;
    const ui::Size zoomed = viewport.zoomedDocumentSize();
    // The farthest valid position is the zoomed document less the view of 800 x 600, and 0 where
    // the document is the smaller.
    EXPECT_LE(viewport.position().dy, std::max(0.0, zoomed.height - 600)) << c.name;
    EXPECT_LE(viewport.position().dx, std::max(0.0, zoomed.width - 800)) << c.name;
    const double zoom = viewport.zoom();
    // Dividing the view's size by the zoom turns it into document units, the units in which page
    // rectangles are given.
    const ui::Rect view = ui::Rect::fromOffsetSize(viewport.documentPosition(), ui::Size{800, 600} * (1 / zoom));
    EXPECT_TRUE(viewport.getPageInsetDimensions(c.mostVisible).overlaps(view)) << c.name;
    // The engine hears the new place, and the next frame finds the visible pages afresh.
    ASSERT_FALSE(sentNamed("viewport").empty()) << c.name;
    // Switching to two-up has already sent a viewport message before the new layout came, so the
    // last one is the one that tells the result.
    const json told = sentNamed("viewport").back();
    EXPECT_EQ(told["zoom"], viewport.zoom()) << c.name;
    EXPECT_EQ(told["yOffset"], viewport.position().dy) << c.name;
    frame(viewport.zoom(), viewport.position().dx, viewport.position().dy);
    const std::vector<int> visible = viewport.visiblePageIndexes();
    EXPECT_NE(std::find(visible.begin(), visible.end(), c.mostVisible), visible.end()) << c.name;
  }
}

TEST_F(ViewportEngineTest, AStoredPageIndexIsHeldToThePages) {
  struct Case {
    json stored;
    int page;
  };
  // The range is 0 to 2 for three pages. The check must come before any narrowing to int:
  // INT64_MAX cut to 32 bits is -1 on common platforms, which would be held to page 0 instead of
  // 2.
  for (const Case& c : std::vector<Case>{{1, 1}, {42, 2}, {-3, 0}, {2147483647, 2}, {INT64_MAX, 2}}) {
    PDFViewport& viewport =
        openViewport(layout({kPortrait, kPortrait, kPortrait}), json{{"mostVisiblePage", c.stored}}.dump());
    EXPECT_EQ(viewport.mostVisiblePage(), c.page) << c.stored;
    EXPECT_EQ(viewport.state().mostVisiblePage, c.page) << c.stored;
  }
}

// A jump while a new width waits (a panel opening beside the view) ends
// the fitting only once that width is fitted: the page is not left at the
// zoom of the old width, and the jump's page stays in view.
TEST_F(ViewportEngineTest, AJumpWhileANewWidthWaitsEndsTheFittingAfterIt) {
  PDFViewport& viewport = threePages();
  viewport.setFittingType(FittingType::fitWidth);
  viewport.resize({700, 600}, 2);
  loop.advance(milliseconds(20));
  // The wait is 20 ms old here, so the zoom is still the one for 800 and the fitting has to
  // outlive the jump until the waiting width is applied.
  viewport.goToPage(1);
  viewport.resize({600, 600}, 2);  // the panel still opening
  loop.advance(PDFViewport::kResizeDelay);
  EXPECT_DOUBLE_EQ(viewport.zoom(), 600.0 / 826);
  EXPECT_EQ(viewport.fittingType(), FittingType::none) << "the jump ended the fitting";
  EXPECT_EQ(viewport.mostVisiblePage(), 1);
  const ui::Offset landed = viewport.position();
  // Repeating the jump with no size waiting gives the reference position; an offset computed at
  // the old zoom and left unscaled would differ from it.
  viewport.goToPage(1);
  EXPECT_EQ(viewport.position(), landed) << "where a jump in the settled view lands";

  // A width that returns to the one in force fits nothing and still ends it.
  viewport.setFittingType(FittingType::fitWidth);
  viewport.resize({700, 600}, 2);
  viewport.goToPage(2);
  // 600 is the width in force, so the waiting 700 is dropped and no fitting will run later; the
  // fitting therefore ends here, with no time passed.
  viewport.resize({600, 600}, 2);
  EXPECT_EQ(viewport.fittingType(), FittingType::none);
  // Were the fitting still on, this width would give 500 / 826; the zoom stays at 600 / 826.
  viewport.resize({500, 600}, 2);
  loop.advance(PDFViewport::kResizeDelay);
  EXPECT_DOUBLE_EQ(viewport.zoom(), 600.0 / 826) << "no fitting after the jump";
}

TEST_F(ViewportEngineTest, ANewSizeIsMeasuredAgainstTheOneWaiting) {
  PDFViewport& viewport = threePages();
  // Away and back within the delay: the size in force stands.
  viewport.resize({900, 600}, 2);
  loop.advance(milliseconds(10));
  viewport.resize({800, 600}, 2);
  // Twice the delay goes by, so a 900 that was still waiting would have been sent by now.
  loop.advance(milliseconds(100));
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(viewport.viewSize(), (ui::Size{800, 600}));
  // The waiting size again does not put it off.
  viewport.resize({900, 600}, 2);
  loop.advance(milliseconds(30));
  viewport.resize({900, 600}, 2);
  // 30 + 20 ms counts from the first request for 900. Had the repeat restarted the wait, the size
  // would be due only at 80 ms.
  loop.advance(milliseconds(20));
  EXPECT_EQ(viewport.viewSize(), (ui::Size{900, 600}));
  EXPECT_EQ(sentNamed("/DidChangeView").size(), 1u);
}

TEST_F(ViewportEngineTest, ScrollingIsPushedAndTheEnginePositionAdoptedAfterTwoQuietSeconds) {
  PDFViewport& viewport = threePages();
  frame(1, 0, 0);
  viewport.setPosition({0, 300});
  // A plain scroll goes out as a view change alone, unlike a zoom or a jump, which send
  // stopScrolling and then viewport.
  ASSERT_EQ(sentNames(), (std::vector<std::string>{"/DidChangeView"}));
  json scrolled = sent()[0];
  scrolled.erase("_id");
  EXPECT_EQ(scrolled, (json{{"_name", "/DidChangeView"}, {"target", ""}, {"zoom", 1.0}, {"pixelRatio", 2.0},
                        {"width", 800.0}, {"height", 600.0}, {"x", 0.0}, {"y", 300.0}}));

  // The engine counts x from the view's edge, so a centred document has a negative x. Adding the
  // space gives the local position: -20 + 20 = 0.
  frame(1.25, -20, 310, {{"spaceLeft", 20.0}, {"spaceTop", 0.0}});
  loop.advance(milliseconds(1500));
  viewport.scrollBy({0, 10});  // restarts the quiet time
  frame(1.25, -20, 320, {{"spaceLeft", 20.0}, {"spaceTop", 0.0}});
  loop.advance(milliseconds(1999));
  EXPECT_EQ(viewport.position(), (ui::Offset{0, 310}));
  // The next millisecond completes the two seconds. Position and zoom are adopted together, so
  // listeners hear one change and not two.
  const int notified = viewport.positionNotifier().value();
  loop.advance(milliseconds(1));
  EXPECT_EQ(viewport.position(), (ui::Offset{0, 320}));
  EXPECT_EQ(viewport.zoom(), 1.25);
  EXPECT_EQ(viewport.positionNotifier().value(), notified + 1);
}

TEST_F(ViewportEngineTest, JumpsSendTheViewAndKeepAHistory) {
  PDFViewport& viewport = threePages();
  frame(1, 0, 0);
  viewport.setPosition({0, 100});
  clearSent();

  viewport.goToPage(2);
  EXPECT_EQ(sentNames(), (std::vector<std::string>{"stopScrolling", "viewport"}));
  EXPECT_EQ(viewport.position(), (ui::Offset{0, 2132}));
  EXPECT_EQ(viewport.mostVisiblePage(), 2);
  // No adoption follows a jump.
  frame(1, 0, 50);
  // The scroll to 100 had begun a quiet time. The jump must cancel it, or the engine's older y of
  // 50 would replace the page just gone to.
  loop.advance(milliseconds(3000));
  EXPECT_EQ(viewport.position(), (ui::Offset{0, 2132}));

  // History holds the position left, y 100, and not the top of the page it was on.
  viewport.goBack();
  EXPECT_EQ(viewport.position(), (ui::Offset{0, 100}));
  EXPECT_EQ(viewport.mostVisiblePage(), 0);
  EXPECT_TRUE(viewport.canGoForward());
  viewport.goForward();
  EXPECT_EQ(viewport.position(), (ui::Offset{0, 2132}));
  viewport.goBack();
  // A new jump made after going back drops the entries ahead, so page 2 can no longer be reached
  // by going forward.
  viewport.goToPage(1);
  EXPECT_FALSE(viewport.canGoForward());

  clearSent();
  // The last valid index is 2, so this is refused with a log entry before anything is sent or
  // moved.
  viewport.goToPage(3);
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(logged("Invalid page index: 3"));
}

TEST_F(ViewportEngineTest, MostVisiblePageIsComputedAtMostEveryHalfSecond) {
  PDFViewport& viewport = openViewport(layout(std::vector<ui::Size>(10, kPortrait)));
  viewport.resize({800, 600}, 1);
  auto scrollToPage = [&](int page) {
    // The local move has to come before the frame: a frame computes the visible pages only when
    // something changed locally.
    viewport.setPosition({0, page * 1066.0 + 10});
    frame(1, 0, page * 1066.0 + 10);
  };
  std::vector<int> seen;
  viewport.mostVisiblePageNotifier().addListener([&] { seen.push_back(viewport.mostVisiblePage()); });

  scrollToPage(3);
  loop.advance(milliseconds(100));
  scrollToPage(4);
  // The wait runs from the first scroll, so 100 + 399 ms is one short of the half second. The
  // result is taken at its end from the latest frame, so page 3, passed on the way, is not
  // reported.
  loop.advance(milliseconds(399));
  EXPECT_TRUE(seen.empty());
  loop.advance(milliseconds(1));
  EXPECT_EQ(seen, std::vector<int>{4});
  loop.advance(milliseconds(100));
  scrollToPage(6);
  // The scroll to page 6 came 100 ms after the last computation, so 400 ms more complete the half
  // second; the spacing is measured between computations.
  loop.advance(milliseconds(400));
  EXPECT_EQ(seen, (std::vector<int>{4, 6}));
  // A frame after no local change computes nothing.
  frame(1, 0, 0);
  loop.advance(milliseconds(2000));
  EXPECT_EQ(seen, (std::vector<int>{4, 6}));
  EXPECT_EQ(viewport.visiblePageIndexes(), std::vector<int>{6});
}

TEST_F(ViewportEngineTest, TwoUpSwitchSendsOneLayoutAndKeepsTheFitting) {
  PDFViewport& viewport = threePages();
  viewport.setFittingType(FittingType::fitWidth);
  clearSent();
  viewport.setTwoUpView(true);
  ASSERT_EQ(sentNames(), (std::vector<std::string>{"viewport"}));
  EXPECT_EQ(sent()[0]["layoutOptions"]["twoUpViewEnabled"], true);
  EXPECT_EQ(viewport.fittingType(), FittingType::fitWidth);
  // Repeating the value in force sends nothing, so no needless layout is asked for.
  viewport.setTwoUpView(true);
  EXPECT_EQ(sent().size(), 1u);
}

TEST_F(ViewportEngineTest, PinchOverANarrowDocumentCentresOnTheView) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait}));
  viewport.resize({2000, 1000}, 1);
  clearSent();
  // Starting sends nothing, since the fingers may not move. The first update sends the start,
  // phase 1, and then its own step, phase 3.
  viewport.onZoomStart({100, 100});
  EXPECT_TRUE(sent().empty());
  viewport.onZoomUpdate({120, 110}, 1.2);
  ASSERT_EQ(sentNames(), (std::vector<std::string>{"stopScrolling", "viewport", "viewport"}));
  EXPECT_EQ(sent()[1]["pinchPhase"], 1);
  const json step = sent()[2];
  EXPECT_EQ(step["pinchPhase"], 3);
  // The document is 826 wide in a view of 2000, so the pinch is centred on the middle of the view,
  // (1000, 500), and not on the fingers. The finger movement, 120 - 100 = 20, is still reported.
  EXPECT_EQ(step["pinchX"], 1000.0);
  EXPECT_EQ(step["pinchY"], 500.0);
  EXPECT_EQ(step["pinchVectorX"], 20.0);
  EXPECT_DOUBLE_EQ(viewport.zoom(), 1.2);

  clearSent();
  // Scales are relative to the start of the gesture, not to the last step: the zoom ends at 1.5,
  // not 1.2 x 1.5 = 1.8.
  viewport.onZoomEnd({120, 110}, 1.5);
  ASSERT_EQ(sentNames(), (std::vector<std::string>{"stopScrolling", "viewport"}));
  EXPECT_EQ(sent()[1]["pinchPhase"], 4);
  EXPECT_DOUBLE_EQ(viewport.zoom(), 1.5);
  EXPECT_EQ(viewport.pinchPhase(), 0);
}

TEST_F(ViewportEngineTest, PinchOverAWideDocumentKeepsTheAnchorUnderTheFingers) {
  PDFViewport& viewport = threePages();
  viewport.setZoom(2);
  viewport.setPosition({100, 400});
  const ui::Offset point{300, 200};
  // The anchor is ((300 + 100) / 2, (200 + 400) / 2) = (200, 300). At zoom 3 it lies at (600,
  // 900), so keeping it under the fingers needs the position (300, 700).
  const ui::Offset anchor = (point + viewport.position()) / viewport.zoom();
  viewport.onZoomStart(point);
  viewport.onZoomUpdate(point, 1.5);
  EXPECT_EQ(viewport.zoom(), 3);
  EXPECT_EQ(viewport.position(), anchor * 3 - point);
  EXPECT_EQ(sent().back()["pinchX"], 300.0);
}

// A page fitted to a small view lies below the least zoom: pinching it
// smaller keeps the zoom instead of jumping up to the least one.
TEST_F(ViewportEngineTest, APinchNeverMovesAFittedZoomAgainstIt) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait}));
  viewport.resize({60, 80}, 1);
  // The fitting gives 60 / 826, about 0.073, as fittings are not held to the zoom range; 0.8 of it
  // would be held up to 0.25, the wrong way for a pinch inwards.
  viewport.setFittingType(FittingType::fitPage);
  const double fitted = viewport.zoom();
  ASSERT_LT(fitted, PDFViewport::kMinZoom);
  viewport.onZoomStart({30, 40});
  viewport.onZoomUpdate({30, 40}, 0.8);
  EXPECT_DOUBLE_EQ(viewport.zoom(), fitted);
  // Now the gesture enlarges: 1.2 times the fitted zoom is still below the range, and moving up to
  // 0.25 goes the way the fingers do.
  viewport.onZoomEnd({30, 40}, 1.2);
  EXPECT_DOUBLE_EQ(viewport.zoom(), PDFViewport::kMinZoom);
}

// A pinch step whose scale is the last one's (a gesture usually ends so)
// goes neither way, so it keeps a zoom a fitting left outside the range,
// above it as below it.
TEST_F(ViewportEngineTest, APinchStepThatDoesNotScaleKeepsAFittedZoom) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait}));
  // The views fit at about 0.073 and at 24000 / 826, about 29, one on each side of the range 0.25
  // to 10.
  for (const ui::Size view : {ui::Size{60, 80}, ui::Size{24000, 32000}}) {
    viewport.resize(view, 1);
    // After the first pass a size waits, so it must be let through before the fitting measures the
    // view.
    loop.advance(PDFViewport::kResizeDelay);
    viewport.setFittingType(FittingType::fitPage);
    const double fitted = viewport.zoom();
    ASSERT_TRUE(fitted < PDFViewport::kMinZoom || fitted > PDFViewport::kMaxZoom) << fitted;
    const double away = fitted < PDFViewport::kMinZoom ? 0.8 : 1.25;  // away from the range
    viewport.onZoomStart({30, 40});
    viewport.onZoomUpdate({30, 40}, away);
    viewport.onZoomUpdate({30, 40}, away);
    EXPECT_DOUBLE_EQ(viewport.zoom(), fitted) << view.width << " step";
    viewport.onZoomEnd({30, 40}, away);
    EXPECT_DOUBLE_EQ(viewport.zoom(), fitted) << view.width << " end";
  }
}

TEST_F(ViewportEngineTest, EngineRequestsAndFrames) {
  PDFViewport& viewport = threePages();

  // A page given as a floating number is not taken as an index, even when it is whole.
  deliver(json{{"_name", "goToPage"}, {"page", 2.0}});
  EXPECT_TRUE(sent().empty());
  deliver(json{{"_name", "goToPage"}, {"page", 1}});
  EXPECT_EQ(viewport.position(), (ui::Offset{0, 1066}));
  // A coordinate that is no number counts as 0; y does not keep its former 1066.
  deliver(json{{"_name", "setScrollPosition"}, {"x", 5}, {"y", "no"}});
  EXPECT_EQ(viewport.position(), (ui::Offset{5, 0}));
  deliver(json{{"_name", "scrollBy"}, {"x", -5}, {"y", 40}});
  EXPECT_EQ(viewport.position(), (ui::Offset{0, 40}));

  frame(1.5, 3, 4, {{"spaceTop", 2.0}, {"transforming", false}});
  ASSERT_TRUE(viewport.didReceiveFirstFrame());
  EXPECT_EQ(viewport.frame(), (ViewportFrame{1.5, {3, 4}, {0, 2}}));

  // Not the viewport's: a frame without "extra", one whose zoom is no
  // number or not above 0, and one whose numbers are not finite.
  frame(2, 0, 0, nullptr);
  frame(0, 0, 0);
  frame(-1, 0, 0);
  deliver(json{{"_name", "/Frame"}, {"pixelRatio", 1}, {"zoom", "2"}, {"x", 0}, {"y", 0}, {"extra", json::object()}});
  // JSON text cannot carry infinity, so this message is built in memory and handed straight to the
  // decoder.
  const NativeMessage infinite(json{{"_name", "/Frame"}, {"pixelRatio", 1.0}, {"zoom", std::numeric_limits<double>::infinity()},
                                    {"x", 0.0}, {"y", 0.0}, {"extra", json::object()}});
  EXPECT_FALSE(ViewportFrame::decode(infinite));
  EXPECT_EQ(viewport.frame().zoom, 1.5);
  // Nor is the zoom adopted when the engine's position is.
  viewport.scrollBy({0, 10});
  frame(0, 0, 50);
  // The local zoom was 1 until now. It becomes 1.5, from the last frame accepted, because the one
  // with zoom 0 was dropped.
  loop.advance(PDFViewport::kPositionSyncDelay);
  EXPECT_EQ(viewport.zoom(), 1.5);
}

TEST_F(ViewportEngineTest, FrameConversionsRoundTripAndMatchTheLocalPageRects) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kLandscape, kPortrait}));
  viewport.resize({1600, 600}, 1);
  viewport.setZoom(1.25);
  viewport.setPosition({0, 900});
  // What the engine shows for that view: centred, since the document is narrower.
  const double spaceLeft = viewport.spaceOnTopLeft().dx;
  // The widest slot takes 1066 x 1.25 = 1332.5 of 1600, which leaves 133.75 on each side.
  ASSERT_GT(spaceLeft, 0);
  frame(1.25, -spaceLeft, 900, {{"spaceLeft", spaceLeft}, {"spaceTop", 0.0}});

  const ui::Rect inDocument = ui::Rect::fromLTWH(100, 1200, 50, 80);
  const ui::Rect inView = viewport.documentToViewportRect(inDocument);
  const ui::Rect back = viewport.viewportToDocumentRect(inView);
  EXPECT_DOUBLE_EQ(back.left, inDocument.left);
  EXPECT_DOUBLE_EQ(back.top, inDocument.top);
  EXPECT_DOUBLE_EQ(back.right, inDocument.right);
  EXPECT_DOUBLE_EQ(back.bottom, inDocument.bottom);
  EXPECT_EQ(viewport.viewportToDocument(viewport.documentToViewport({10, 20})), (ui::Offset{10, 20}));
  EXPECT_DOUBLE_EQ(viewport.viewportToDocumentHeight(125), 100);

  const auto& pages = editor->document().pages();
  for (int i = 0; i < 3; ++i) {
    const PDFPage& page = *pages[i];
    // Page coordinates start at the page's own corner, so its rectangle is moved to the origin
    // before the insets are taken off. For page 0 both ways give left (120 + 5) x 1.25 + 133.75 =
    // 290, one from the engine's frame and the other from the local position.
    const ui::Rect paper = kPageInsets.deflateRect(ui::Rect::fromOffsetSize({}, page.rect().size()));
    const ui::Rect byFrame = viewport.pageToViewportRect(paper, page);
    const ui::Rect local = viewport.getPageScreenRect(i);
    EXPECT_DOUBLE_EQ(local.left, byFrame.left) << i;
    EXPECT_DOUBLE_EQ(local.top, byFrame.top) << i;
    EXPECT_DOUBLE_EQ(local.width(), byFrame.width()) << i;
    EXPECT_EQ(PDFViewport::documentToPage(PDFViewport::pageToDocument({7, 9}, page), page), (ui::Offset{7, 9}));
  }
}

TEST_F(ViewportEngineTest, GoingToAnElementOnlyMovesWhenItIsNotWhollyInView) {
  PDFViewport& viewport = threePages();
  // This element is already wholly in view, so there is no move and no history entry.
  viewport.goToElement(0, ui::Rect::fromLTWH(100, 100, 50, 50));
  EXPECT_FALSE(viewport.canGoBack());
  viewport.goToElement(2, ui::Rect::fromLTWH(400, 600, 26, 66));
  // The element's centre minus half the page, as a page point.
  EXPECT_EQ(viewport.position(), (ui::Offset{0, 2132 + 633 - 533}));
  EXPECT_TRUE(viewport.canGoBack());
}

TEST_F(ViewportEngineTest, ANewPageListAsksForANewPicture) {
  PDFViewport& viewport = threePages();
  deliver(layout({kPortrait, kLandscape}));
  EXPECT_EQ(sentNamed("/Paint.Invalidate").size(), 1u);
  EXPECT_EQ(viewport.getPageInsetDimensions(1), ui::Rect::fromLTWH(5, 1069, 1056, 816));
}

TEST_F(ViewportEngineTest, StateCarriesTheLiveValues) {
  PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait, kPortrait}),
                                       R"({"zoom": 2, "position": [10, 20], "fit": "fitWidth", "mostVisiblePage": 1})");
  // No size has been applied yet, so the saved values come back as stored, the zoom of 2 included,
  // although a fitting is on.
  EXPECT_EQ(viewport.state(), (ViewportState{2, {10, 20}, FittingType::fitWidth, false, 1}));
  viewport.resize({800, 600}, 1);
  EXPECT_DOUBLE_EQ(viewport.zoom(), 800.0 / 826);
  const double before = viewport.position().dy;
  viewport.scroll(ui::AxisDirection::down, ui::ScrollIncrementType::page);
  EXPECT_DOUBLE_EQ(viewport.state().position.dy, before + 400);
}

TEST_F(ViewportEngineTest, PositionListenersHoldChangesWhileHiddenAndStopWhenDisposed) {
  PDFViewport& viewport = threePages();
  bool showing = false;
  int calls = 0;
  PDFViewportPositionListener listener(
      viewport, "Thumbs", [&] { return showing; }, [&] { ++calls; },
      PDFViewportPositionListenType::mostVisiblePage);
  // The changes made while hidden fold into one pending call, which stays due even though the page
  // ends where it began.
  for (int page : {1, 2, 0}) viewport.goToPage(page);
  EXPECT_EQ(calls, 0);
  // Asking while still hidden must keep the pending change, since the next check expects it once
  // the view shows.
  listener.applyPendingChanges();
  EXPECT_EQ(calls, 0);
  showing = true;
  listener.applyPendingChanges();
  listener.applyPendingChanges();
  EXPECT_EQ(calls, 1);

  // Exactly one change is swallowed: the jump to 1 is silent and the next one calls again.
  listener.skipNext();
  viewport.goToPage(1);
  EXPECT_EQ(calls, 1);
  viewport.goToPage(2);
  EXPECT_EQ(calls, 2);

  listener.dispose();
  viewport.goToPage(0);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace folivra
