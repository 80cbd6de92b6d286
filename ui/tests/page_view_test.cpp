/*
 * Widget tests for a PageView moved through its controller and its scroll position: jumps,
 * animations, drags, resizes and remounts. The fixture owns the controllers, the log of page
 * changes and the tester, and builds a pager of three pages whose text shows a name and a count. A
 * test moves the position, pumps so that the view catches up, then reads the page number, the
 * geometry or a page's state. Whether a page survives off screen depends on the KeepAlive it
 * builds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/page_view.h"

namespace ui {
namespace {

using std::chrono::milliseconds;

// A page with a counter in its state, kept alive when asked.
class CountingPage : public StatefulWidget {
 public:
  // The base class is initialised first, so ValueKey(name) copies the parameter before std::move
  // empties it. Inside the initialisers name means the parameter, not the member.
  CountingPage(std::string name, bool keepAlive)
      : StatefulWidget(ValueKey(name)), name(std::move(name)), keepAlive(keepAlive) {}
  std::unique_ptr<StateBase> createState() const override;
  std::string name;
  bool keepAlive;
};

class CountingPageState : public State<CountingPage> {
 public:
  WidgetRef build(BuildContext&) override {
    return KeepAlive(
        {.keepAlive = widget().keepAlive, .child = Text(widget().name + " " + std::to_string(count))});
  }
  // The tests set this directly and ask for no rebuild, so it marks the state object and not the
  // text on screen.
  int count = 0;
};

std::unique_ptr<StateBase> CountingPage::createState() const { return std::make_unique<CountingPageState>(); }

class PageViewTest : public ::testing::Test {
 protected:
  WidgetRef pages(Axis axis = Axis::horizontal, bool userScrollable = true) {
    return PageView({.scrollDirection = axis,
                     .controller = &controller,
                     .userScrollable = userScrollable,
                     .onPageChanged = [this](int page) { changes.push_back(page); },
                     .children = {CountingPage("kept", true), CountingPage("plain", false),
                                  CountingPage("last", false)}});
  }
  // Controllers outlive the views that use them.
  PageController controller;
  // Without keepPage a new view starts at page 2 again, wherever the previous one was left.
  PageController forgetful{{.initialPage = 2, .keepPage = false}};
  std::vector<int> changes;
  // The last member is destroyed first, so the views go while the controllers and changes still
  // exist.
  WidgetTester tester;  // 800 x 600
};

TEST_F(PageViewTest, JumpsAndAnimatesToPagesAndReportsChanges) {
  tester.pumpWidget(pages());
  EXPECT_EQ(tester.getRect(find::text("kept 0")), Rect::fromLTWH(0, 0, 800, 600));
  EXPECT_FALSE(tester.any(find::text("plain 0")));  // only the page in view is built

  controller.jumpToPage(2);
  tester.pump();
  EXPECT_EQ(controller.page(), 2);
  EXPECT_EQ(tester.getRect(find::text("last 0")).left, 0);
  // The jump from 0 to 2 reports 2 alone and not the page it passes over.
  EXPECT_EQ(changes, std::vector<int>{2});

  Future<void> done = controller.animateToPage(1, milliseconds(300), Curves::easeInOutCubic);
  tester.pump(milliseconds(16));
  // About half of the 300 ms has passed here, so the page is a fraction between 2 and 1 and the
  // future is still open.
  tester.pump(milliseconds(150));
  EXPECT_GT(controller.page(), 1);
  EXPECT_LT(controller.page(), 2);
  EXPECT_FALSE(done.isCompleted());
  tester.pumpAndSettle(milliseconds(16));
  EXPECT_TRUE(done.isCompleted());
  EXPECT_EQ(controller.page(), 1);
  EXPECT_EQ(changes, (std::vector<int>{2, 1}));
}

TEST_F(PageViewTest, AKeptAlivePageKeepsItsStateOffScreenAndOthersDoNot) {
  tester.pumpWidget(pages());
  // The key is built from a std::string, as in the constructor of CountingPage, so that both keys
  // hold the same type.
  tester.state<CountingPageState>(find::byKey(ValueKey(std::string("kept")))).count = 7;
  controller.jumpToPage(1);
  tester.pump();
  tester.state<CountingPageState>(find::byKey(ValueKey(std::string("plain")))).count = 5;
  controller.jumpToPage(2);
  tester.pump();
  EXPECT_TRUE(tester.any(find::byKey(ValueKey(std::string("kept")))));  // built but not shown
  EXPECT_FALSE(tester.any(find::byKey(ValueKey(std::string("plain")))));

  controller.jumpToPage(0);
  tester.pump();
  EXPECT_EQ(tester.state<CountingPageState>(find::byKey(ValueKey(std::string("kept")))).count, 7);
  controller.jumpToPage(1);
  tester.pump();
  // The page was dropped with its count of 5 and made anew, so it starts at 0.
  EXPECT_EQ(tester.state<CountingPageState>(find::byKey(ValueKey(std::string("plain")))).count, 0);
  EXPECT_EQ(tester.hitTestAt({400, 300}).path().empty(), false);
}

TEST_F(PageViewTest, VerticalPagerThatOnlyTheProgramMoves) {
  tester.pumpWidget(pages(Axis::vertical, false));
  ScrollPosition& position = *controller.position();
  // With userScrollable off neither the wheel nor a drag moves the position; jumpToPage below
  // still does.
  position.pointerScroll(300);
  position.beginDrag();
  position.updateDrag(300);
  EXPECT_EQ(position.pixels(), 0);
  controller.jumpToPage(1);
  tester.pump();
  EXPECT_EQ(tester.getRect(find::text("plain 0")), Rect::fromLTWH(0, 0, 800, 600));
}

TEST_F(PageViewTest, KeepsItsPageWhenResizedAndWhenMadeAgain) {
  tester.pumpWidget(pages());
  controller.jumpToPage(1);
  tester.pump();
  tester.setSurfaceSize({500, 400});
  tester.pump();
  // Page 1 lay at 800 pixels in the 800 wide view. At a width of 500 it lies at 500, so the
  // position keeps the page and not the pixels.
  EXPECT_EQ(controller.position()->pixels(), 500);
  EXPECT_EQ(tester.getRect(find::text("plain 0")).left, 0);

  tester.pumpWidget(Text("elsewhere"));
  // No view is attached now, yet the controller still knows its page, and the next view opens
  // there.
  EXPECT_EQ(controller.page(), 1);
  tester.pumpWidget(pages());
  EXPECT_EQ(tester.getRect(find::text("plain 0")).left, 0);

  auto view = [&] {
    return PageView({.controller = &forgetful, .children = {Text("a"), Text("b"), Text("c")}});
  };
  tester.pumpWidget(view());
  EXPECT_TRUE(tester.any(find::text("c")));
  forgetful.jumpToPage(0);
  tester.pump();
  tester.pumpWidget(Text("elsewhere"));
  tester.pumpWidget(view());
  EXPECT_TRUE(tester.any(find::text("c")));
}

TEST_F(PageViewTest, ADraggedPageSettlesOnAWholePage) {
  tester.pumpWidget(pages());
  ScrollPosition& position = *controller.position();
  position.beginDrag();
  position.updateDrag(300);  // less than half a page
  // 300 of 800 pixels is 0.375 of a page, so a release without velocity goes back to page 0.
  position.endDrag(0);
  tester.pumpAndSettle(milliseconds(16));
  EXPECT_EQ(controller.page(), 0);
  position.beginDrag();
  position.updateDrag(300);
  position.endDrag(800);  // a fling turns the page
  tester.pumpAndSettle(milliseconds(16));
  EXPECT_EQ(controller.page(), 1);
}

}  // namespace
}  // namespace ui
