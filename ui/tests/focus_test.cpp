// The focus tree: key handlers, traversal, scopes and their memory.

#include <gtest/gtest.h>

#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/scroll_view.h"
#include "ui/widgets/text.h"

namespace ui {
namespace {

using K = LogicalKeyboardKey;

// A 40x40 focusable cell at (x, y).
WidgetRef cell(FocusNode& node, double x, double y, std::optional<bool> canRequestFocus = std::nullopt,
               std::optional<bool> skipTraversal = std::nullopt) {
  return Positioned({
      .left = x,
      .top = y,
      .width = 40,
      .height = 40,
      .child = Focus({.focusNode = &node,
                      .canRequestFocus = canRequestFocus,
                      .skipTraversal = skipTraversal,
                      .child = ColoredBox({.color = Colors::white})}),
  });
}

TEST(FocusTest, KeyEventsBubbleFromThePrimaryFocusUntilHandled) {
  std::vector<std::string> log;
  KeyEventResult innerResult = KeyEventResult::ignored;
  auto logger = [&](std::string name, KeyEventResult* result) {
    return [&log, name, result](FocusNode&, const KeyEvent&) {
      log.push_back(name);
      return result ? *result : KeyEventResult::ignored;
    };
  };
  FocusNode inner({.debugLabel = "inner"});
  WidgetTester tester;
  tester.pumpWidget(Focus({
      .onKeyEvent = logger("outer", nullptr),
      .child = Focus({
          .onKeyEvent = logger("middle", nullptr),
          .child = Focus({.focusNode = &inner, .onKeyEvent = logger("inner", &innerResult), .child = SizedBox::shrink()}),
      }),
  }));
  // Nothing focused yet: only the root scope, which has no handler.
  EXPECT_FALSE(tester.sendKey(K::keyA));
  EXPECT_TRUE(log.empty());

  inner.requestFocus();
  EXPECT_FALSE(tester.sendKeyDownEvent(K::keyA));
  EXPECT_EQ(log, (std::vector<std::string>{"inner", "middle", "outer"}));

  log.clear();
  innerResult = KeyEventResult::handled;
  EXPECT_TRUE(tester.sendKeyDownEvent(K::keyA));
  EXPECT_EQ(log, std::vector<std::string>{"inner"});

  log.clear();
  innerResult = KeyEventResult::skipRemainingHandlers;
  EXPECT_FALSE(tester.sendKeyDownEvent(K::keyA));
  EXPECT_EQ(log, std::vector<std::string>{"inner"});
}

TEST(FocusTest, TraversalFollowsReadingOrderAndSkipsWhatCannotTakeFocus) {
  FocusNode a({.debugLabel = "a"}), b({.debugLabel = "b"}), c({.debugLabel = "c"}), d({.debugLabel = "d"});
  FocusNode skipped({.debugLabel = "skipped"}), disabled({.debugLabel = "disabled"}), excluded({.debugLabel = "excluded"});
  FocusNode untraversed({.debugLabel = "untraversed"});
  WidgetTester tester;
  tester.pumpWidget(Stack(
      {.children = {
           cell(d, 100, 100),  // second row, right
           cell(c, 0, 100),    // second row, left
           cell(b, 100, 0),
           cell(a, 0, 0),
           cell(skipped, 200, 0, std::nullopt, true),
           cell(disabled, 300, 0, false),
           Positioned({.left = 400,
                       .top = 0,
                       .child = ExcludeFocus(
                           {.child = SizedBox({
                                .width = 40,
                                .height = 40,
                                .child = Focus({.focusNode = &excluded, .child = SizedBox::shrink()}),
                            })})}),
           Positioned(
               {.left = 500,
                .top = 0,
                .width = 40,
                .height = 40,
                .child = Focus({.skipTraversal = true,
                                .descendantsAreTraversable = false,
                                .child = Focus({.focusNode = &untraversed, .child = SizedBox::shrink()})})}),
       }}));
  a.requestFocus();
  std::vector<std::string> order;
  FocusManager& manager = tester.binding().focusManager();
  for (int i = 0; i < 5; ++i) {
    manager.primaryFocus()->nextFocus();
    order.push_back(manager.primaryFocus()->debugLabel());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "d", "a", "b"}));
  manager.primaryFocus()->previousFocus();
  EXPECT_TRUE(a.hasPrimaryFocus());

  EXPECT_TRUE(a.focusInDirection(TraversalDirection::down));
  EXPECT_TRUE(c.hasPrimaryFocus());
  EXPECT_TRUE(c.focusInDirection(TraversalDirection::right));
  EXPECT_TRUE(d.hasPrimaryFocus());
  EXPECT_FALSE(d.focusInDirection(TraversalDirection::down));

  // Skipped by traversal but focusable on request; the others not at all.
  untraversed.requestFocus();
  EXPECT_TRUE(untraversed.hasPrimaryFocus());
  skipped.requestFocus();
  EXPECT_TRUE(skipped.hasPrimaryFocus());
  disabled.requestFocus();
  excluded.requestFocus();
  EXPECT_TRUE(skipped.hasPrimaryFocus());
  EXPECT_FALSE(excluded.canRequestFocus());
}

TEST(FocusTest, ScopesRememberTheirFocusAndUnfocusByDisposition) {
  FocusScopeNode left({.debugLabel = "left"}), right({.debugLabel = "right"});
  FocusNode l1({.debugLabel = "l1"}), l2({.debugLabel = "l2"}), r1({.debugLabel = "r1"});
  std::vector<std::string> changes;
  WidgetTester tester;
  tester.pumpWidget(Row({.children = {
                             FocusScope({.node = &left,
                                         .onFocusChange = [&](bool has) { changes.push_back(has ? "left in" : "left out"); },
                                         .child = Column({.children = {
                                                              Focus({.focusNode = &l1, .child = SizedBox::square(20)}),
                                                              Focus({.focusNode = &l2, .child = SizedBox::square(20)}),
                                                          }})}),
                             FocusScope({.node = &right,
                                         .child = Focus({.focusNode = &r1, .child = SizedBox::square(20)})}),
                         }}));
  l1.requestFocus();
  l2.requestFocus();
  r1.requestFocus();
  EXPECT_EQ(changes, (std::vector<std::string>{"left in", "left out"}));
  EXPECT_TRUE(right.hasFocus());
  EXPECT_FALSE(right.hasPrimaryFocus());

  // The scope gives the focus back to the node that had it last.
  left.requestFocus();
  EXPECT_TRUE(l2.hasPrimaryFocus());
  EXPECT_EQ(left.focusedChild(), &l2);

  // Back to the node focused before l2 ...
  l2.unfocus(UnfocusDisposition::previouslyFocusedChild);
  EXPECT_TRUE(l1.hasPrimaryFocus());
  // ... or to the scope itself, which forgets its history.
  l1.unfocus(UnfocusDisposition::scope);
  EXPECT_TRUE(left.hasPrimaryFocus());
  EXPECT_EQ(left.focusedChild(), nullptr);
}

TEST(FocusTest, AutofocusAndRemovalOfTheFocusedWidget) {
  FocusNode first({.debugLabel = "first"}), second({.debugLabel = "second"});
  FocusScopeNode scope({.debugLabel = "scope"});
  WidgetTester tester;
  auto build = [&](bool showFirst) {
    return FocusScope({.node = &scope,
                       .child = Column({.children = {
                                            showFirst ? WidgetRef(Focus({.focusNode = &first,
                                                                         .autofocus = true,
                                                                         .child = SizedBox::square(10)}))
                                                      : nullptr,
                                            // Asks too, but the scope already has a focused child by then.
                                            Focus({.focusNode = &second, .autofocus = true, .child = SizedBox::square(10)}),
                                        }})});
  };
  tester.pumpWidget(build(true));
  EXPECT_TRUE(first.hasPrimaryFocus());

  // Removing the focused widget leaves the focus with its scope.
  tester.pumpWidget(build(false));
  EXPECT_FALSE(first.hasFocus());
  EXPECT_EQ(first.parent(), nullptr);
  EXPECT_TRUE(scope.hasPrimaryFocus());
}

// Rows of controls of different heights, centred on their line, are one
// row each: traversal goes along a row before the next, in the text direction.
TEST(FocusTest, TraversalTakesOverlappingControlsAsOneRowInTheTextDirection) {
  struct Placed {
    const char* label;
    double x, y, height;
  };
  struct Case {
    const char* name;
    TextDirection direction;
    std::vector<Placed> controls;
    std::vector<std::string> expected;
  } cases[] = {
      {"one centred row", TextDirection::ltr, {{"a", 0, 0, 40}, {"b", 50, 10, 20}, {"c", 100, 0, 40}}, {"a", "b", "c"}},
      {"two rows, bottoms aligned",
       TextDirection::ltr,
       {{"d", 50, 60, 40}, {"c", 0, 80, 20}, {"b", 50, 20, 20}, {"a", 0, 0, 40}},
       {"a", "b", "c", "d"}},
      {"right to left", TextDirection::rtl, {{"c", 0, 0, 40}, {"b", 50, 10, 20}, {"a", 100, 5, 30}}, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<FocusNode>> nodes;
    Widgets children;
    for (const Placed& p : c.controls) {
      nodes.push_back(std::make_unique<FocusNode>(FocusNode::Args{.debugLabel = p.label}));
      children.push_back(Positioned({.left = p.x,
                                     .top = p.y,
                                     .width = 40,
                                     .height = p.height,
                                     .child = Focus({.focusNode = nodes.back().get(), .child = SizedBox::expand()})}));
    }
    WidgetTester tester;
    tester.pumpWidget(
        Directionality({.textDirection = c.direction, .child = FocusScope({.child = Stack({.children = children})})}));
    nodes.front()->requestFocus();
    nodes.front()->unfocus();  // the scope holds the focus, so traversal starts from the first control
    std::vector<std::string> order;
    FocusManager& manager = tester.binding().focusManager();
    for (size_t i = 0; i < c.controls.size(); ++i) {
      manager.primaryFocus()->nextFocus();
      order.push_back(manager.primaryFocus()->debugLabel());
    }
    EXPECT_EQ(order, c.expected) << c.name;
  }
}

// A focusable box around rows of controls (a dialog's own node) spans all
// their rows; it must not run them together into one.
TEST(FocusTest, TraversalKeepsTheRowsInsideAFocusableBoxApart) {
  FocusNode box({.debugLabel = "box"}), a({.debugLabel = "a"}), b({.debugLabel = "b"}), c({.debugLabel = "c"}),
      d({.debugLabel = "d"});
  auto place = [](FocusNode& node, double x, double y) {
    return Positioned(
        {.left = x, .top = y, .width = 40, .height = 40, .child = Focus({.focusNode = &node, .child = SizedBox::expand()})});
  };
  WidgetTester tester;
  tester.pumpWidget(FocusScope({.child = Focus({.focusNode = &box,
                                                .child = Stack({.children = {place(a, 100, 0), place(b, 200, 0),
                                                                             place(c, 0, 100), place(d, 100, 100)}})})}));
  box.requestFocus();
  std::vector<std::string> order;
  FocusManager& manager = tester.binding().focusManager();
  for (int i = 0; i < 5; ++i) {
    manager.primaryFocus()->nextFocus();
    order.push_back(manager.primaryFocus()->debugLabel());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d", "box"}));
}

// A screen may ask for the focus of a node its next build makes (a tab
// focuses the page it shows): the request holds until the node is attached.
TEST(FocusTest, AFocusRequestMadeBeforeTheNodeIsBuiltTakesEffectWhenItIs) {
  FocusNode tab({.debugLabel = "tab"}), page({.debugLabel = "page"}), withdrawn({.debugLabel = "withdrawn"});
  std::vector<std::string> changes;
  WidgetTester tester;
  auto build = [&](bool showPage) {
    return Column({.children = {
                       Focus({.focusNode = &tab, .child = SizedBox::square(10)}),
                       showPage ? WidgetRef(Focus({.focusNode = &page,
                                                   .onFocusChange = [&](bool has) { changes.push_back(has ? "in" : "out"); },
                                                   .child = SizedBox::square(10)}))
                                : nullptr,
                       showPage ? WidgetRef(Focus({.focusNode = &withdrawn, .child = SizedBox::square(10)})) : nullptr,
                   }});
  };
  tester.pumpWidget(build(false));
  tab.requestFocus();
  withdrawn.requestFocus();
  withdrawn.unfocus();  // asked and taken back before it was built
  page.requestFocus();
  EXPECT_TRUE(tab.hasPrimaryFocus());
  tester.pumpWidget(build(true));
  EXPECT_TRUE(page.hasPrimaryFocus());
  EXPECT_EQ(changes, std::vector<std::string>{"in"});
}

// Focus widgets around a focused widget that goes away lose the focus with
// it, and so hear of the next gain too; whether the removed widget's node is
// kept by its owner or goes with the widget.
TEST(FocusTest, WidgetsAboveARemovedFocusedWidgetHearTheyLostTheFocus) {
  for (bool ownNode : {false, true}) {
    FocusNode field({.debugLabel = "field"});
    std::vector<std::string> changes;
    WidgetTester tester;
    auto build = [&](bool showField) {
      WidgetRef shown = ownNode ? WidgetRef(Focus({.autofocus = true, .child = SizedBox::square(10)}))
                                : WidgetRef(Focus({.focusNode = &field, .child = SizedBox::square(10)}));
      return Focus({.onFocusChange = [&](bool has) { changes.push_back(has ? "in" : "out"); },
                    .child = Focus({.child = Column({.children = {showField ? shown : nullptr}})})});
    };
    tester.pumpWidget(build(true));
    if (!ownNode) field.requestFocus();
    tester.pump();
    tester.pumpWidget(build(false));
    tester.pumpWidget(build(true));
    if (!ownNode) field.requestFocus();
    tester.pump();
    EXPECT_EQ(changes, (std::vector<std::string>{"in", "out", "in"})) << (ownNode ? "own node" : "node kept by its owner");
  }
}

// Traversal into a control that lies outside a scroll view scrolls it as
// little as shows the control whole.
TEST(FocusTest, TraversalScrollsTheFocusedControlIntoView) {
  std::vector<std::unique_ptr<FocusNode>> fields;
  Widgets rows;
  for (int i = 0; i < 10; ++i) {
    fields.push_back(std::make_unique<FocusNode>(FocusNode::Args{.debugLabel = std::to_string(i)}));
    rows.push_back(Focus({.focusNode = fields.back().get(), .child = SizedBox({.height = 100})}));
  }
  ScrollController controller;
  WidgetTester tester;  // 600 high
  tester.pumpWidget(SingleChildScrollView({.controller = &controller, .child = Column({.children = rows})}));
  fields[5]->requestFocus();
  fields[5]->nextFocus();
  EXPECT_EQ(controller.offset(), 100);  // 6 ends at 700
  tester.pump();
  fields[6]->nextFocus();
  EXPECT_EQ(controller.offset(), 200);
  tester.pump();
  fields[7]->focusInDirection(TraversalDirection::down);
  EXPECT_EQ(controller.offset(), 300);
  tester.pump();
  fields[8]->focusInDirection(TraversalDirection::up);  // 7 is in view already
  EXPECT_EQ(controller.offset(), 300);
  tester.pump();
  fields[7]->nextFocus();
  fields[8]->nextFocus();
  fields[9]->nextFocus();  // wraps around to the top
  EXPECT_TRUE(fields[0]->hasPrimaryFocus());
  EXPECT_EQ(controller.offset(), 0);
}

// A row that scrolls sideways, some of its controls out of sight under a
// control beside it: Tab takes the row's controls in their order, then the
// one beside it, each once, however far the row has scrolled meanwhile.
TEST(FocusTest, TraversalTakesAScrolledRowInOrderBeforeWhatLiesBesideIt) {
  std::vector<std::unique_ptr<FocusNode>> nodes;
  Widgets row;
  for (int i = 0; i < 6; ++i) {
    nodes.push_back(std::make_unique<FocusNode>(FocusNode::Args{.debugLabel = std::to_string(i)}));
    row.push_back(Focus({.focusNode = nodes.back().get(), .child = SizedBox({.width = 100, .height = 40})}));
    row.push_back(SizedBox({.width = 20}));
  }
  FocusNode beside({.debugLabel = "beside"});
  ScrollController controller;
  WidgetTester tester;  // 800 wide: the row shows 300 of its 720, its controls 20 apart
  tester.pumpWidget(FocusScope(
      {.child = Row({.children = {
                         Expanded({.child = SingleChildScrollView({
                                       .scrollDirection = Axis::horizontal,
                                       .controller = &controller,
                                       .child = Row({.mainAxisSize = MainAxisSize::min, .children = row}),
                                   })}),
                         Focus({.focusNode = &beside, .child = SizedBox({.width = 500, .height = 40})}),
                     }})}));
  nodes[0]->requestFocus();
  tester.pump();
  std::vector<std::string> order;
  FocusManager& manager = tester.binding().focusManager();
  for (int i = 0; i < 7; ++i) {
    manager.primaryFocus()->nextFocus();
    tester.pump();
    order.push_back(manager.primaryFocus()->debugLabel());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3", "4", "5", "beside", "0"}));
  EXPECT_EQ(controller.offset(), 0) << "back at the start for the first control";
}

// A lazy list builds rows again as they come back within reach, and their
// nodes rejoin the focus tree after the rows that stayed: out of sight, the
// rows keep their order down the list all the same.
TEST(FocusTest, TraversalKeepsTheOrderOfALazyListsRowsBuiltAgain) {
  std::vector<std::unique_ptr<FocusNode>> nodes;
  for (int i = 0; i < 30; ++i)
    nodes.push_back(std::make_unique<FocusNode>(FocusNode::Args{.debugLabel = std::to_string(i)}));
  ScrollController controller;
  WidgetTester tester({800, 200});
  tester.pumpWidget(ListView({
      .controller = &controller,
      .itemExtent = 40,
      .itemCount = 30,
      .itemBuilder =
          [&](BuildContext&, int i) {
            return Focus({.focusNode = nodes[size_t(i)].get(), .child = SizedBox({})});
          },
  }));
  // Down far enough that rows 4 to 7 are dropped, then back so that they
  // are built again above the view, which now starts inside row 10.
  controller.jumpTo(600);
  tester.pump();
  controller.jumpTo(410);
  tester.pump();
  FocusManager& manager = tester.binding().focusManager();
  nodes[11]->requestFocus();
  tester.pump();
  std::vector<std::string> order;
  for (int i = 0; i < 3; ++i) {
    manager.primaryFocus()->previousFocus();
    tester.pump();
    order.push_back(manager.primaryFocus()->debugLabel());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"10", "9", "8"}));
}

}  // namespace
}  // namespace ui
