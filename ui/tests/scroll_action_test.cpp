// Keyboard scrolling: ScrollAction moves the scrollable that holds the focus.

#include <gtest/gtest.h>

#include "ui/testing/widget_tester.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/page_view.h"
#include "ui/widgets/scroll_action.h"
#include "ui/widgets/scroll_view.h"
#include "ui/widgets/shortcuts.h"

namespace ui {
namespace {

using K = LogicalKeyboardKey;

// The arrow intents leave out the increment type and so get the default, a line, which the steps
// below show to be 40. The right arrow is bound on purpose although no list here scrolls sideways:
// it reaches the action and must come back unhandled.
ShortcutMap scrollKeys() {
  return {
      {K::pageDown, makeIntent<ScrollIntent>(AxisDirection::down, ScrollIncrementType::page)},
      {K::pageUp, makeIntent<ScrollIntent>(AxisDirection::up, ScrollIncrementType::page)},
      {{K::arrowDown, {.control = true}}, makeIntent<ScrollIntent>(AxisDirection::down)},
      {{K::arrowUp, {.control = true}}, makeIntent<ScrollIntent>(AxisDirection::up)},
      {{K::arrowRight, {.control = true}}, makeIntent<ScrollIntent>(AxisDirection::right)},
  };
}

// 30 rows of 20 in a view of 200: offsets 0 to 400. `focusInside` puts the
// focus on a row; otherwise a focus node wraps the whole list.
void showList(WidgetTester& tester, ScrollController& controller, bool focusInside) {
  // Captures by value, because the list keeps the builder and may call it for new rows long after
  // showList has returned.
  IndexedWidgetBuilder rowBuilder = [focusInside](BuildContext&, int index) -> WidgetRef {
    WidgetRef row = SizedBox({.height = 20});
    // Only the first row takes the focus. It leaves the view after the first page down, so the
    // later steps also check that the keys go on working while the focused row is scrolled away.
    if (focusInside && index == 0) return Focus({.autofocus = true, .child = row});
    return row;
  };
  WidgetRef list = ListView({.controller = &controller, .itemCount = 30, .itemBuilder = rowBuilder});
  // Here the focus sits above the scrollable, so the action can't find the list by looking at the
  // focus node's ancestors alone.
  if (!focusInside) list = Focus({.autofocus = true, .child = list});
  tester.pumpWidget(Actions({
      .actions = {bindAction<ScrollIntent>(std::make_shared<ScrollAction>())},
      .child = Shortcuts({.shortcuts = scrollKeys(),
                          .child = Align({.alignment = Alignment::topLeft(),
                                          .child = SizedBox({.width = 300, .height = 200, .child = list})})}),
  }));
  tester.pump();
}

TEST(ScrollActionTest, ScrollsTheFocusedListByALineOrAPageWithinItsExtents) {
  // The offset is the absolute position expected after the key, not the distance moved, so each
  // step builds on the one before and their order matters.
  struct Step {
    K key;
    KeyModifiers modifiers;
    double offset;
  };
  // The content is 30 × 20 = 600 in a view of 200, which makes 400 the largest offset. A page is
  // 0.8 × 200 = 160 and a line is 40: 0, 160, 200, 360, then 520 cut to 400. On the way back 40 -
  // 160 is cut to 0.
  const Step steps[] = {
      {K::pageDown, {}, 160},          // 0.8 of the view
      {K::arrowDown, {.control = true}, 200},
      {K::pageDown, {}, 360},
      {K::pageDown, {}, 400},          // clamped at the end
      {K::arrowUp, {.control = true}, 360},
      {K::pageUp, {}, 200},
      {K::pageUp, {}, 40},
      {K::pageUp, {}, 0},              // clamped at the start
  };
  for (bool focusInside : {true, false}) {
    WidgetTester tester({300, 400});
    ScrollController controller;
    showList(tester, controller, focusInside);
    for (const Step& step : steps) {
      // sendKey returns whether something handled the key. A step cut short at an end still counts
      // as handled here, since it moves the list a little.
      EXPECT_TRUE(tester.sendKey(step.key, step.modifiers)) << step.key.keyLabel();
      EXPECT_DOUBLE_EQ(controller.offset(), step.offset) << step.key.keyLabel() << (focusInside ? " inside" : " around");
    }
    EXPECT_FALSE(tester.sendKey(K::arrowRight, {.control = true})) << "no horizontal scrollable: the key goes on";
  }
}

// The action is bound and the key is mapped, but the focused box has no scrollable around or
// inside it. The key must be reported as unhandled so that others can still use it.
TEST(ScrollActionTest, WithoutAScrollableNearTheFocusTheKeyGoesOn) {
  WidgetTester tester;
  tester.pumpWidget(Actions({
      .actions = {bindAction<ScrollIntent>(std::make_shared<ScrollAction>())},
      .child = Shortcuts({.shortcuts = scrollKeys(),
                          .child = Focus({.autofocus = true, .child = SizedBox({.height = 20})})}),
  }));
  tester.pump();
  EXPECT_FALSE(tester.sendKey(K::pageDown));
}

// A pager only the program turns holds a list on its first page and a box
// on its second: the keys scroll the list, and never turn the pager.
TEST(ScrollActionTest, APagerTheUserCannotScrollIsPassedOver) {
  // The first round puts the focus on the list's page, the second on the page with the plain box,
  // where the pager itself is the nearest scrollable.
  for (bool onList : {true, false}) {
    WidgetTester tester({300, 400});
    PageController pager;
    ScrollController list;
    WidgetRef rows =
        ListView({.controller = &list, .itemCount = 60, .itemBuilder = [](BuildContext&, int) -> WidgetRef {
                    return SizedBox({.height = 20});
                  }});
    tester.pumpWidget(Actions({
        .actions = {bindAction<ScrollIntent>(std::make_shared<ScrollAction>())},
        .child = Shortcuts({.shortcuts = scrollKeys(),
                            .child = PageView({.scrollDirection = Axis::vertical,
                                               .controller = &pager,
                                               .userScrollable = false,
                                               .children = {Focus({.autofocus = onList, .child = rows}),
                                                            Focus({.autofocus = !onList,
                                                                   .child = SizedBox({.height = 20})})}})}),
    }));
    tester.pump();
    if (!onList) {
      // The second page has to be brought into view before the keys are sent, as that is where
      // this round's focus belongs. The program may turn the pager even though the user may not.
      pager.jumpToPage(1);
      tester.pump();
    }
    // Read after the jump, so the final check tells a pager turned by the keys from one turned by
    // the test.
    const double pagerAt = pager.offset();
    EXPECT_EQ(tester.sendKey(K::pageDown), onList)
        << (onList ? "the list" : "nothing to scroll: the key goes on");
    // The list fills the surface's height of 400, so a page is 0.8 × 400 = 320.
    if (onList) EXPECT_DOUBLE_EQ(list.offset(), 320);
    EXPECT_EQ(tester.sendKey(K::pageUp), onList);
    EXPECT_DOUBLE_EQ(pager.offset(), pagerAt);
  }
}

}  // namespace
}  // namespace ui
