// The focus tree: key handlers, traversal, scopes and their memory.

#include <gtest/gtest.h>

#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"

namespace ui {
namespace {

using Key = LogicalKeyboardKey;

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
  EXPECT_FALSE(tester.sendKey(Key::keyA));
  EXPECT_TRUE(log.empty());

  inner.requestFocus();
  EXPECT_FALSE(tester.sendKeyDownEvent(Key::keyA));
  EXPECT_EQ(log, (std::vector<std::string>{"inner", "middle", "outer"}));

  log.clear();
  innerResult = KeyEventResult::handled;
  EXPECT_TRUE(tester.sendKeyDownEvent(Key::keyA));
  EXPECT_EQ(log, std::vector<std::string>{"inner"});

  log.clear();
  innerResult = KeyEventResult::skipRemainingHandlers;
  EXPECT_FALSE(tester.sendKeyDownEvent(Key::keyA));
  EXPECT_EQ(log, std::vector<std::string>{"inner"});
}

TEST(FocusTest, TraversalFollowsReadingOrderAndSkipsWhatCannotTakeFocus) {
  FocusNode a({.debugLabel = "a"}), b({.debugLabel = "b"}), c({.debugLabel = "c"}), d({.debugLabel = "d"});
  FocusNode skipped({.debugLabel = "skipped"}), disabled({.debugLabel = "disabled"}), excluded({.debugLabel = "excluded"});
  WidgetTester tester;
  tester.pumpWidget(Stack({.children = {
                               cell(d, 100, 100),  // second row, right
                               cell(c, 0, 100),    // second row, left
                               cell(b, 100, 0),
                               cell(a, 0, 0),
                               cell(skipped, 200, 0, std::nullopt, true),
                               cell(disabled, 300, 0, false),
                               Positioned({.left = 400,
                                           .top = 0,
                                           .child = ExcludeFocus({.child = SizedBox({
                                                                      .width = 40,
                                                                      .height = 40,
                                                                      .child = Focus({.focusNode = &excluded,
                                                                                      .child = SizedBox::shrink()}),
                                                                  })})}),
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

}  // namespace
}  // namespace ui
