/*
 * Drives a list that scrolls to rows by index inside a simulated view and checks which rows come
 * to rest where. A fixture joins the widget tester, the controller that orders scrolls and the
 * notifier through which the list publishes its visible rows. Time moves only when a test pumps
 * frames, so animations can be examined at chosen moments. A near target is reached by rolling one
 * inner list; a far one brings in a second list and fades between the two, which is why many tests
 * count inner lists. Published edges are fractions of the view height, 0 at the top and 1 at the
 * bottom.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "positioned_list/positioned_list.h"
#include "positioned_list/scrollable_positioned_list.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/page_storage.h"

namespace folivra {
namespace {

using namespace std::chrono_literals;
using ui::WidgetRef;

// Three rows of 100 px fill the view, so a row resting at the top has the edges 0 and 1/3.
constexpr double kViewHeight = 300;

// Shared by the row builder and the finders, so that a test can ask for the rectangle of one row.
ui::Key itemKey(int index) { return ui::ValueKey<std::string>("item " + std::to_string(index)); }

// A list of `count` rows of `rowHeight` in a 200 × 300 view.
struct ListFixture {
  explicit ListFixture(int count, double rowHeight = 100) : count(count), rowHeight(rowHeight) {}

  WidgetRef list(int initialIndex = 0) {
    return ScrollablePositionedList({
        .itemCount = count,
        .itemBuilder = [h = rowHeight](ui::BuildContext&, int index) -> WidgetRef {
          return ui::SizedBox({.key = itemKey(index), .height = h});
        },
        .itemScrollController = &controller,
        .itemPositionsNotifier = positions.get(),
        .initialScrollIndex = initialIndex,
    });
  }
  void show(int initialIndex = 0) {
    tester.pumpWidget(list(initialIndex));
    tester.pump();
  }

  // Sorts a copy by index, so that front() is the topmost row and two snapshots can be compared
  // whole, whatever order the list published them in.
  std::vector<ItemPosition> published() const {
    auto shown = positions->itemPositions().value();
    std::sort(shown.begin(), shown.end(), [](auto& a, auto& b) { return a.index < b.index; });
    return shown;
  }
  // Empty when the row is not published. Comparing the result with a plain ItemPosition then
  // simply fails, without dereferencing anything.
  std::optional<ItemPosition> positionOf(int index) const {
    for (const ItemPosition& p : published()) {
      if (p.index == index) return p;
    }
    return std::nullopt;
  }
  // 1 at rest and 2 during a cross-fade, which tells the two ways of scrolling apart.
  int innerLists() const { return tester.count(ui::find::byType<PositionedList>()); }
  // The two lists sit under opacities keyed "Ping" and "Pong", which take turns as the incoming
  // one.
  double opacityOf(const char* name) const {
    return tester.widget<ui::Opacity>(ui::find::byKey(ui::ValueKey<std::string>(name))).opacity;
  }

  int count;
  double rowHeight;
  ui::WidgetTester tester{{200, kViewHeight}};
  ItemScrollController controller;
  std::unique_ptr<ItemPositionsNotifier> positions = ItemPositionsListener::create();
};

TEST(ItemPositionTest, ComparesHashesAndPrints) {
  const ItemPosition a{3, 0.25, 0.5};
  EXPECT_EQ(a, (ItemPosition{3, 0.25, 0.5}));
  for (const ItemPosition& other : {ItemPosition{4, 0.25, 0.5}, ItemPosition{3, 0.5, 0.5}, ItemPosition{3, 0.25, 1}}) {
    EXPECT_NE(a, other) << other.toString();
  }
  // The third element is a with its edges swapped, and it must stay a separate entry.
  EXPECT_EQ(std::unordered_set<ItemPosition>({a, a, {3, 0.5, 0.25}}).size(), 2u);
  // The expected value is folded by hand from 7, multiplying by 31 between fields in the order
  // index, leading edge, trailing edge. Changing the order or the constants breaks this line.
  const std::size_t h = std::hash<int>()(3), l = std::hash<double>()(0.25), t = std::hash<double>()(0.5);
  EXPECT_EQ(a.hash(), 31 * (31 * (7 + h) + l) + t);
  EXPECT_EQ(a.toString(), "ItemPosition(index: 3, itemLeadingEdge: 0.25, itemTrailingEdge: 0.5)");
}

TEST(ScrollablePositionedListTest, PublishesOnlyVisibleItemsWithEdgesOnWholePixels) {
  ListFixture f(100, 33.3);
  f.show();
  auto shown = f.published();
  // Row 9 starts 0.3 px above the bottom: rounded, it starts at the bottom.
  ASSERT_EQ(shown.size(), 9u);
  // Each edge is rounded from its exact offset, not summed from rounded heights: row 3 starts at
  // 99.9 px, so at 100, where three rows of 33 would give 99.
  for (const ItemPosition& p : shown) {
    EXPECT_EQ(p.itemLeadingEdge, std::round(p.index * 33.3) / kViewHeight) << p.toString();
    EXPECT_EQ(p.itemTrailingEdge, std::round((p.index + 1) * 33.3) / kViewHeight) << p.toString();
  }
  // Touch drags scroll; the rows above the view leave the positions.
  f.tester.dragFrom({100, 200}, {0, -120}, ui::PointerDeviceKind::touch);
  f.tester.pumpAndSettle();
  // Multiplying the fraction back by 300 may miss the whole number by a floating-point error,
  // hence the tolerance.
  for (const ItemPosition& p : f.published()) {
    EXPECT_TRUE(p.itemLeadingEdge < 1 && p.itemTrailingEdge > 0) << p.toString();
    EXPECT_NEAR(p.itemLeadingEdge * kViewHeight, std::round(p.itemLeadingEdge * kViewHeight), 1e-9) << p.toString();
  }
  // Row 0 ends at 33 px, well inside the 120 px drag, while row 4 starts at 133 px and so is still
  // in view.
  EXPECT_FALSE(f.positionOf(0));
  EXPECT_TRUE(f.positionOf(4));
}

TEST(ScrollablePositionedListTest, ScrollsToABuiltItemSmoothly) {
  ListFixture f(100);
  f.show();
  auto done = f.controller.scrollTo(5, 400ms);  // 500 px down: within the cache
  f.tester.pump();  // the animation's first frame
  f.tester.pump(200ms);
  EXPECT_EQ(f.innerLists(), 1);
  // Row 5 starts 500 px down and ends at 0, so strictly between them shows that it is rolling, not
  // jumping.
  double halfway = f.tester.getRect(ui::find::byKey(itemKey(5))).top;
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, 500);
  f.tester.pump(200ms);
  f.tester.pump();
  EXPECT_TRUE(done.isCompleted());
  EXPECT_EQ(f.tester.getRect(ui::find::byKey(itemKey(5))).top, 0);
  EXPECT_EQ(f.positionOf(5), (ItemPosition{5, 0, 1.0 / 3}));
}

TEST(ScrollablePositionedListTest, CrossFadesToAFarItem) {
  ListFixture f(1000);
  f.show();
  // Row 500 lies 50,000 px down, too far to roll to, so a second list opens there and is faded in.
  auto done = f.controller.scrollTo(500, 1000ms);
  f.tester.pump();
  f.tester.pump();
  ASSERT_EQ(f.innerLists(), 2);
  struct Step {
    std::chrono::milliseconds at;
    double incoming;  // < 0: strictly between 0 and 1
  };
  // The fade takes up only the middle of the transition: the incoming list is still invisible at
  // 390 ms and fully opaque by 610 ms.
  const Step steps[] = {{100ms, 0}, {390ms, 0}, {500ms, -1}, {610ms, 1}, {900ms, 1}};
  std::chrono::milliseconds elapsed{0};
  for (const Step& step : steps) {
    // pump takes the time since the last frame, so the absolute times are turned into differences:
    // 390 ms after 100 ms pumps 290.
    f.tester.pump(step.at - elapsed);
    elapsed = step.at;
    double incoming = f.opacityOf("Pong");
    if (step.incoming < 0) {
      EXPECT_GT(incoming, 0) << step.at.count();
      EXPECT_LT(incoming, 1) << step.at.count();
    } else {
      EXPECT_EQ(incoming, step.incoming) << step.at.count();
    }
    EXPECT_EQ(f.opacityOf("Ping"), 1 - incoming) << step.at.count();
  }
  f.tester.pumpAndSettle();
  EXPECT_TRUE(done.isCompleted());
  EXPECT_EQ(f.innerLists(), 1);
  EXPECT_EQ(f.opacityOf("Pong"), 1);  // the incoming list became the main one
  EXPECT_EQ(f.tester.getRect(ui::find::byKey(itemKey(500))).top, 0);
  EXPECT_EQ(f.positionOf(500), (ItemPosition{500, 0, 1.0 / 3}));
  // And back up, through the other list again.
  f.controller.scrollTo(2, 300ms);
  f.tester.pumpAndSettle();
  EXPECT_EQ(f.opacityOf("Ping"), 1);
  EXPECT_EQ(f.positionOf(2), (ItemPosition{2, 0, 1.0 / 3}));
}

TEST(ScrollablePositionedListTest, PointerDownKeepsTheMoreVisibleList) {
  struct Case {
    std::chrono::milliseconds pressAt;
    bool keepsNew;
  };
  // The presses at 450 and 550 ms fall on either side of the middle of the fade; those at 300 and
  // 800 ms fall where one list is fully opaque.
  for (const Case& c : {Case{300ms, false}, Case{450ms, false}, Case{550ms, true}, Case{800ms, true}}) {
    ListFixture f(1000);
    f.show();
    auto done = f.controller.scrollTo(500, 1000ms);
    f.tester.pump();
    f.tester.pump();
    f.tester.pump(c.pressAt);
    // Pressed and released without moving, so it is the touch itself that ends the transition and
    // no drag shifts the rows. The scroll's future must still complete, or a caller waiting for it
    // would hang.
    auto gesture = f.tester.startGesture({100, 150}, ui::PointerDeviceKind::touch);
    gesture.up();
    f.tester.pumpAndSettle();
    EXPECT_TRUE(done.isCompleted()) << c.pressAt.count();
    EXPECT_EQ(f.innerLists(), 1) << c.pressAt.count();
    auto shown = f.published();
    // 250 is merely a line between the two places, so the exact row at which each list stopped
    // does not matter.
    ASSERT_FALSE(shown.empty()) << c.pressAt.count();
    // The old list stayed near row 0, the new one near row 500; neither moves on.
    EXPECT_EQ(shown.front().index > 250, c.keepsNew) << c.pressAt.count() << ": " << shown.front().toString();
    auto before = shown;
    f.tester.pump(1000ms);
    EXPECT_EQ(f.published(), before) << c.pressAt.count();
  }
}

TEST(ScrollablePositionedListTest, FirstItemStaysAtTopAndLastRestsAtBottom) {
  struct Case {
    int initialIndex;
    int scrollTo;  // -1: none
    int index;
    double leadingEdge;
  };
  // Twenty rows make 2000 px, so the list scrolls by at most 1700. Row 19 then starts at 200 px,
  // an edge of 2/3, and row 18 at 100 px, an edge of 1/3, even when it was asked to open at the
  // top.
  const Case cases[] = {
      {19, -1, 19, 2.0 / 3},  // opening at the last row
      {18, -1, 18, 1.0 / 3},
      {0, 19, 19, 2.0 / 3},   // far scroll to the last row
      {0, 25, 19, 2.0 / 3},   // past the end means the last row
      {19, 0, 0, 0},          // and back to the first
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ListFixture f(20);
    f.show(c.initialIndex);
    if (c.scrollTo >= 0) {
      f.controller.scrollTo(c.scrollTo, 300ms);
      f.tester.pumpAndSettle();
    }
    auto p = f.positionOf(c.index);
    ASSERT_TRUE(p) << c.initialIndex << " → " << c.scrollTo;
    EXPECT_DOUBLE_EQ(p->itemLeadingEdge, c.leadingEdge) << c.initialIndex << " → " << c.scrollTo;
    // Nothing more to scroll beyond the ends.
    f.tester.dragFrom({100, 150}, {0, c.leadingEdge > 0 ? -200 : 200}, ui::PointerDeviceKind::touch);
    f.tester.pumpAndSettle();
    EXPECT_DOUBLE_EQ(f.positionOf(c.index)->itemLeadingEdge, c.leadingEdge) << c.initialIndex << " → " << c.scrollTo;
  }
}

TEST(ScrollablePositionedListTest, ComesBackToTheSameTopItemInTheSamePageStorage) {
  ListFixture f(100);
  auto inStorage = [&](WidgetRef child) { return ui::PageStorage({.child = std::move(child)}); };
  f.tester.pumpWidget(inStorage(f.list()));
  f.tester.pump();
  f.tester.dragFrom({100, 250}, {0, -150}, ui::PointerDeviceKind::touch);  // row 1 half above the view
  f.tester.pumpAndSettle();
  f.controller.scrollTo(40, 200ms);
  f.tester.pumpAndSettle();
  // Dragging after the far scroll leaves a place that neither the initial index nor the last
  // scrollTo would give, so only a stored position can bring it back.
  f.tester.dragFrom({100, 250}, {0, -150}, ui::PointerDeviceKind::touch);
  f.tester.pumpAndSettle();
  auto before = f.published();
  ASSERT_FALSE(before.empty());
  // The top row must be cut by the view's edge; otherwise the test would not show that the offset
  // within the row is restored as well as its index.
  ASSERT_LT(before.front().itemLeadingEdge, 0);

  // The box takes the list's place under the same storage: the list is unmounted and its
  // controller detached, while the storage lives on.
  f.tester.pumpWidget(inStorage(ui::SizedBox({})));
  EXPECT_FALSE(f.controller.isAttached());
  // Built with initial index 0 again, so the stored place has to win over it.
  f.tester.pumpWidget(inStorage(f.list()));
  f.tester.pump();
  EXPECT_TRUE(f.controller.isAttached());
  EXPECT_EQ(f.published(), before);

  // A list outside any storage opens at its initial index.
  f.tester.pumpWidget(f.list(7));
  f.tester.pump();
  EXPECT_EQ(f.published().front(), (ItemPosition{7, 0, 1.0 / 3}));
}

TEST(ScrollablePositionedListTest, ScrollDeferredPastATransitionStillRunsWhenAnotherStarted) {
  ListFixture f(1000);
  f.show();
  f.controller.scrollTo(500, 1000ms);
  f.tester.pump();
  f.tester.pump();
  f.tester.pump(200ms);
  f.controller.scrollTo(800, 300ms);  // cancels, starts after the next frame
  auto started = f.controller.scrollTo(100, 300ms);  // idle now: starts at once, is cancelled by 800
  f.tester.pumpAndSettle();
  // A cancelled scroll completes normally, without an error, so its future does not tell whether
  // the row was reached.
  EXPECT_TRUE(started.isCompleted());
  EXPECT_FALSE(started.hasError());
  EXPECT_EQ(f.innerLists(), 1);
  ASSERT_FALSE(f.published().empty());
  // The deferred scroll wins although 100 was asked for last.
  EXPECT_EQ(f.published().front().index, 800) << f.published().front().toString();
}

TEST(ScrollablePositionedListTest, UnattachedControllerAndEmptyListDoNothing) {
  ItemScrollController loose;
  EXPECT_TRUE(loose.scrollTo(3, 100ms).isCompleted());

  ListFixture f(0);
  f.show();
  // With no rows there is no last row to fall back to, so the scroll is complete at once, before
  // another frame is pumped.
  auto done = f.controller.scrollTo(3, 100ms);
  EXPECT_TRUE(done.isCompleted());
  f.tester.pumpAndSettle();
  EXPECT_EQ(f.innerLists(), 1);
  EXPECT_TRUE(f.published().empty());
}

}  // namespace
}  // namespace folivra
