#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ui/widgets/scroll_controller.h"

namespace ui {
namespace {

using std::chrono::milliseconds;

// A scrollable stand-in: records reports and owns the frame clock.
class FakeScrollContext : public ScrollContext {
 public:
  void dispatchScrollNotification(const ScrollNotification& n) override {
    if (dynamic_cast<const ScrollStartNotification*>(&n))
      reports.push_back("start");
    else if (auto* u = dynamic_cast<const ScrollUpdateNotification*>(&n))
      reports.push_back("update " + std::to_string(int(u->scrollDelta)));
    else if (dynamic_cast<const OverscrollNotification*>(&n))
      reports.push_back("overscroll");
    else if (dynamic_cast<const ScrollEndNotification*>(&n))
      reports.push_back("end");
  }
  FrameScheduler* frameScheduler() override { return &scheduler; }

  // Runs 60 frames a second until no motion asks for another, or `limit`.
  int runFrames(int limit = 600) {
    int frames = 0;
    while (scheduler.transientCallbackCount() > 0 && frames < limit) {
      now += milliseconds(16);
      scheduler.handleFrame(now);
      ++frames;
    }
    return frames;
  }

  FrameScheduler scheduler;
  Duration now{0};
  std::vector<std::string> reports;
};

class ScrollPositionTest : public ::testing::Test {
 protected:
  ScrollPositionTest() {
    position.applyViewportDimension(100);
    position.applyContentDimensions(0, 1000);
  }
  FakeScrollContext context;
  ScrollPosition position{nullptr, &context, 0};
};

TEST_F(ScrollPositionTest, JumpReportsOneScrollAndNotifiesWhileCorrectingDoesNeither) {
  int heard = 0;
  position.addListener([&] { ++heard; });
  position.jumpTo(250);
  EXPECT_EQ(position.pixels(), 250);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(context.reports, (std::vector<std::string>{"start", "update 250", "end"}));

  context.reports.clear();
  position.correctPixels(400);
  position.correctBy(10);
  EXPECT_EQ(position.pixels(), 410);
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(context.reports.empty());
}

TEST_F(ScrollPositionTest, ControllerForwardsMovesAndCanBeSetWithoutNotifying) {
  ScrollController controller({.initialScrollOffset = 30});
  EXPECT_EQ(controller.offset(), 30);
  EXPECT_EQ(controller.position(), nullptr);
  auto attached = controller.createScrollPosition(nullptr, &context, Axis::vertical);
  EXPECT_EQ(attached->pixels(), 30);
  controller.attach(*attached);
  int heard = 0;
  controller.addListener([&] { ++heard; });
  controller.jumpTo(80);
  EXPECT_EQ(heard, 1);
  for (ScrollPosition* p : controller.positions()) p->correctPixels(5);
  EXPECT_EQ(controller.offset(), 5);
  EXPECT_EQ(heard, 1);
  controller.detach(*attached);
  EXPECT_FALSE(controller.hasClients());
}

TEST(ScrollPhysicsTest, BoundaryConditionsRefuseOnlyWhatPassesAnEnd) {
  struct Case {
    double pixels, value, expected;
  } cases[] = {
      {50, 80, 0},   {50, -20, -20},  // from inside across the start
      {50, 130, 30},                  // across the end (max 100)
      {0, -5, -5},   {100, 104, 4},   // at an end, moving out
      {100, 90, 0},  {0, 10, 0},      // at an end, moving in
  };
  ScrollPhysics physics;
  for (const Case& c : cases) {
    ScrollMetrics m{
        .minScrollExtent = 0, .maxScrollExtent = 100, .pixels = c.pixels, .viewportDimension = 50};
    EXPECT_EQ(physics.applyBoundaryConditions(m, c.value), c.expected) << c.pixels << " -> " << c.value;
  }
  ScrollMetrics unknown{.pixels = 10};
  EXPECT_EQ(physics.applyBoundaryConditions(unknown, -500), 0);
  EXPECT_EQ(unknown.clampToExtents(-500), -500);
  EXPECT_EQ(unknown.extentAfter(), 0);
}

TEST_F(ScrollPositionTest, FlingRunsOutWithinTheExtentsAndStopsAtAnEnd) {
  position.jumpTo(500);
  context.reports.clear();
  std::vector<double> seen;
  position.addListener([&] { seen.push_back(position.pixels()); });

  position.goBallistic(300);  // a gentle fling runs out by friction
  EXPECT_TRUE(position.isScrolling());
  EXPECT_GT(context.runFrames(), 5);
  EXPECT_FALSE(position.isScrolling());
  EXPECT_GT(position.pixels(), 550);
  EXPECT_LT(position.pixels(), 1000);
  EXPECT_EQ(context.reports.front(), "start");
  EXPECT_EQ(context.reports.back(), "end");

  position.goBallistic(20000);  // a hard one meets the end and stops there
  context.runFrames();
  EXPECT_EQ(position.pixels(), 1000);
  for (double p : seen) EXPECT_LE(p, 1000);
  EXPECT_FALSE(position.isScrolling());
  EXPECT_EQ(context.scheduler.transientCallbackCount(), 0);

  position.goBallistic(20);  // too slow to fling
  EXPECT_FALSE(position.isScrolling());
}

TEST_F(ScrollPositionTest, DragMovesUnderThePhysicsAndFlingsOnRelease) {
  position.beginDrag();
  position.updateDrag(40);
  position.updateDrag(-100);  // refused past the start
  EXPECT_EQ(position.pixels(), 0);
  position.updateDrag(60);
  position.endDrag(1000);
  context.runFrames();
  EXPECT_GT(position.pixels(), 60);
  ASSERT_GT(context.reports.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(context.reports.begin(), context.reports.begin() + 5),
            (std::vector<std::string>{"start", "update 40", "update -40", "overscroll", "update 60"}));
  EXPECT_EQ(context.reports.back(), "end");  // after the fling, one end for the whole scroll

  position.setPhysics(std::make_shared<NeverScrollableScrollPhysics>());
  double before = position.pixels();
  position.beginDrag();
  position.updateDrag(50);
  position.pointerScroll(50);
  EXPECT_EQ(position.pixels(), before);
  position.jumpTo(10);  // the program still may
  EXPECT_EQ(position.pixels(), 10);
}

TEST_F(ScrollPositionTest, AnimationFollowsItsCurveAndCompletesWhenInterrupted) {
  Future<void> done = position.animateTo(5000, milliseconds(160));  // kept within the extents
  context.now += milliseconds(16);
  context.scheduler.handleFrame(context.now);  // the first frame starts the clock
  context.now += milliseconds(80);
  context.scheduler.handleFrame(context.now);
  EXPECT_NEAR(position.pixels(), 500, 1);
  context.runFrames();
  EXPECT_EQ(position.pixels(), 1000);
  EXPECT_TRUE(done.isCompleted());

  Future<void> interrupted = position.animateTo(0, milliseconds(500), Curves::easeInOutCubic);
  context.runFrames(3);
  position.jumpTo(700);
  EXPECT_TRUE(interrupted.isCompleted());
  EXPECT_EQ(context.scheduler.transientCallbackCount(), 0);
  EXPECT_EQ(position.pixels(), 700);
}

// A drag may hold the position past an end that moved in under it; a scroll
// that then ends without a settling motion still leaves the position inside,
// and its listeners hear of it (the viewport lays out again).
TEST_F(ScrollPositionTest, AScrollThatEndsPastAShrunkenEndMovesBackInside) {
  position.jumpTo(700);
  context.reports.clear();
  position.beginDrag();
  EXPECT_TRUE(position.applyContentDimensions(0, 200));  // the user holds it
  EXPECT_EQ(position.pixels(), 700);
  std::vector<double> heard;
  position.addListener([&] { heard.push_back(position.pixels()); });
  position.goIdle();
  EXPECT_EQ(position.pixels(), 200);
  EXPECT_EQ(heard, std::vector<double>{200});
  EXPECT_EQ(context.reports, (std::vector<std::string>{"start", "update -500", "end"}));
}

// Whoever hears of that move back inside may move the position itself (a
// view kept in step with another): the ending scroll then reports nothing
// more, so every start still has one end.
TEST_F(ScrollPositionTest, AListenerThatMovesAnEndingScrollKeepsTheReportsPaired) {
  position.jumpTo(700);
  position.beginDrag();
  position.applyContentDimensions(0, 200);
  context.reports.clear();
  bool moved = false;
  position.addListener([&] {
    if (!std::exchange(moved, true)) position.jumpTo(100);
  });
  position.goIdle();
  EXPECT_EQ(position.pixels(), 100);
  EXPECT_EQ(context.reports, (std::vector<std::string>{"update -500", "end", "start", "update -100", "end"}));
}

TEST_F(ScrollPositionTest, UnknownMetricsAreToleratedEverywhere) {
  double nan = std::nan("");
  position.applyViewportDimension(nan);
  EXPECT_TRUE(position.applyContentDimensions(nan, nan));
  position.jumpTo(300);
  position.pointerScroll(50);
  position.goBallistic(4000);
  context.runFrames(100);
  position.animateTo(100, milliseconds(100));
  context.runFrames();
  position.jumpTo(nan);
  position.correctPixels(nan);
  EXPECT_TRUE(std::isfinite(position.pixels()));
  EXPECT_EQ(position.pixels(), 100);
  // Known again: a position outside is brought back in by the next layout.
  EXPECT_FALSE(position.applyContentDimensions(0, 50));
  EXPECT_EQ(position.pixels(), 50);
}

}  // namespace
}  // namespace ui
