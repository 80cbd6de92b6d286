/*
 * Exercises the navigator and its routes: pushing, popping, replacing and removing, then dialogs,
 * popups, keys and focus. NavigatorFixture joins a root navigator with an observer that logs route
 * changes in order, and with helpers that tell a text merely in the tree from one a pointer can
 * reach. A push returns a future that completes when its route ends, which can be before the exit
 * animation is over, so tests let the loop run to read results and pump frames to see pages come
 * and go. Keyboard tests put the navigator under the toolkit's default shortcuts and actions.
 */
#include <gtest/gtest.h>

#include "ui/testing/widget_tester.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/default_shortcuts.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/listenable_builder.h"
#include "ui/widgets/modal_barrier.h"
#include "ui/widgets/routes.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

// Null stands for no route, as under the first push, and is logged as "none".
std::string nameOf(const Route* route) { return route ? route->settings().name : "none"; }

// Turns each notification into one line of text, so that a whole sequence, with its order, can be
// compared with a vector.
struct RecordingObserver : NavigatorObserver {
  std::vector<std::string> log;
  void didPush(Route& route, Route* previous) override { log.push_back("push " + nameOf(&route) + " over " + nameOf(previous)); }
  void didPop(Route& route, Route* previous) override { log.push_back("pop " + nameOf(&route) + " to " + nameOf(previous)); }
  void didRemove(Route& route, Route*) override { log.push_back("remove " + nameOf(&route)); }
  void didReplace(Route* newRoute, Route* oldRoute) override {
    log.push_back("replace " + nameOf(oldRoute) + " by " + nameOf(newRoute));
  }
};

std::shared_ptr<Route> page(RouteSettings settings, std::string text) {
  // The text is captured by value because the builder runs after this function has returned. The
  // tests count on the 200 ms: pumping that long brings the page fully in.
  return std::make_shared<PageRouteBuilder>(PageRouteBuilder::Args{
      .settings = std::move(settings),
      .pageBuilder = [text](BuildContext&, Animation<double>&) { return Center({.child = Text(text)}); },
      .transitionDuration = 200ms,
  });
}

// A navigator of one page whose control, `pageNode`, asks for the focus.
WidgetRef navigatorOfAFocusedPage(FocusNode& pageNode, Key key = {}) {
  return Navigator({
      .key = std::move(key),
      .onGenerateRoute = [&pageNode](const RouteSettings& s) -> std::shared_ptr<Route> {
        // The node is captured by reference here and in the page builder, so the caller must keep
        // it alive as long as the tree.
        return std::make_shared<PageRouteBuilder>(PageRouteBuilder::Args{
            .settings = s,
            .pageBuilder = [&pageNode](BuildContext&, Animation<double>&) -> WidgetRef {
              return Focus({.focusNode = &pageNode, .autofocus = true, .child = Text("page")});
            },
        });
      },
  });
}

// `child` under the toolkit's keys and their actions, as at a window's root.
WidgetRef withDefaultKeys(WidgetRef child) {
  // Shortcuts turns a key into an intent and Actions finds its handler. Both lookups go upwards
  // from the focused widget, so both must stand above `child`.
  return Shortcuts({
      .shortcuts = defaultShortcuts(),
      .child = Actions({.actions = defaultActions(), .child = std::move(child)}),
  });
}

// A navigator whose routes are named pages showing their name; "/missing"
// is unknown.
struct NavigatorFixture {
  RecordingObserver observer;  // outlives the navigator
  WidgetTester tester;
  GlobalKey key;

  NavigatorFixture() {
    // Returning a null route is how the generator reports an unknown name.
    tester.pumpWidget(Navigator({
        .key = key,
        .onGenerateRoute = [](const RouteSettings& s) { return s.name == "/missing" ? nullptr : page(s, "page " + s.name); },
        .observers = {&observer},
    }));
  }
  // Dereferences without a check, so it is valid just while the navigator is mounted; the
  // constructor's pump sees to that.
  NavigatorState& navigator() { return *key.currentState<NavigatorState>(); }
  // Tells whether the text is in the tree, which stays true for a page kept off-screen under an
  // opaque one. Use `hits` to learn whether it can be reached.
  bool showsText(const std::string& text) { return tester.any(find::text(text)); }
  // Hit tests the middle of the text's box and looks for that very box, by address, in the path.
  // The result is false when something in front takes the hit. The text must be in the tree, since
  // its box is looked up first.
  bool hits(const std::string& text) {
    RenderBox& box = tester.renderBox(find::text(text));
    HitTestResult result = tester.hitTestAt(box.boundsInAncestor().center());
    for (const HitTestEntry& entry : result.path()) {
      if (entry.target == &box) return true;
    }
    return false;
  }
};

TEST(NavigatorTest, NamedRoutesArePushedAndPoppedWithObserversTold) {
  NavigatorFixture f;
  EXPECT_TRUE(f.showsText("page /"));
  Future<std::optional<std::string>> result = f.navigator().pushNamed<std::string>("/settings");
  f.tester.pump();
  EXPECT_TRUE(f.showsText("page /settings"));
  EXPECT_TRUE(f.showsText("page /"));  // still visible while the new page comes in
  // This brings the transition to its end; the frame after it lets the tree follow, with the
  // covered page taken off-screen.
  f.tester.pump(200ms);
  f.tester.pump();
  // Covered by an opaque page: kept, but off-screen.
  EXPECT_TRUE(f.showsText("page /"));
  EXPECT_FALSE(f.hits("page /"));
  EXPECT_TRUE(f.navigator().canPop());

  EXPECT_TRUE(f.navigator().pop(std::string("saved")));
  // The result arrives through the loop and needs no frame: it is read while the page has yet to
  // animate out.
  f.tester.loop().runUntilIdle();
  ASSERT_TRUE(result.isCompleted());
  EXPECT_EQ(result.value(), "saved");
  f.tester.pump();
  EXPECT_TRUE(f.showsText("page /settings"));  // animating out
  f.tester.pumpAndSettle();
  EXPECT_FALSE(f.showsText("page /settings"));
  EXPECT_TRUE(f.showsText("page /"));

  // The first route stays; an unknown name completes empty.
  EXPECT_FALSE(f.navigator().pop());
  // No route is pushed for this name, so the log compared below has no line for it.
  auto missing = f.navigator().pushNamed<int>("/missing");
  f.tester.loop().runUntilIdle();
  EXPECT_EQ(missing.value(), std::nullopt);

  EXPECT_EQ(f.observer.log, (std::vector<std::string>{"push / over none", "push /settings over /", "pop /settings to /"}));
}

TEST(NavigatorTest, NestedNavigatorsAreFoundNearestOrOutermost) {
  NavigatorFixture outer;
  GlobalKey inner;
  outer.navigator().push<int>(std::make_shared<PageRouteBuilder>(PageRouteBuilder::Args{
      .pageBuilder = [&](BuildContext&, Animation<double>&) -> WidgetRef {
        return Navigator({.key = inner, .onGenerateRoute = [](const RouteSettings& s) { return page(s, "inner"); }});
      },
  }));
  outer.tester.pumpAndSettle();
  // Starts the lookups from inside the inner navigator. Without the flag they stop at the nearest
  // one, with true they go on to the outermost. Overlays follow the same rule, as each navigator
  // has its own.
  Element& deep = *outer.tester.elements(find::text("inner")).front();
  EXPECT_EQ(Navigator::of(deep), inner.currentState<NavigatorState>());
  EXPECT_EQ(Navigator::of(deep, true), &outer.navigator());
  EXPECT_EQ(Overlay::of(deep), inner.currentState<NavigatorState>()->overlay());
  EXPECT_EQ(Overlay::of(deep, true), outer.navigator().overlay());
}

TEST(NavigatorTest, ReplaceAndRemoveEndRoutesWithoutResult) {
  NavigatorFixture f;
  auto a = f.navigator().pushNamed<int>("/a");
  f.tester.pumpAndSettle();
  // The top route is at the back of the history and the bottom one at the front.
  Route& routeA = *f.navigator().history().back();
  // The swap happens without a transition, so one frame is enough for /b to show and /a to be
  // gone. The future of /a completes empty, since the route ended without a pop.
  f.navigator().replace(routeA, page({.name = "/b"}, "page /b"));
  f.tester.pump();
  EXPECT_TRUE(f.showsText("page /b"));
  EXPECT_FALSE(f.showsText("page /a"));
  EXPECT_TRUE(a.isCompleted());
  EXPECT_EQ(a.value(), std::nullopt);

  auto c = f.navigator().pushReplacement<int>(page({.name = "/c"}, "page /c"), std::any(7));
  f.tester.pump();
  EXPECT_TRUE(f.showsText("page /b"));  // until /c is fully shown
  f.tester.pumpAndSettle();
  EXPECT_FALSE(f.showsText("page /b"));
  EXPECT_TRUE(f.showsText("page /c"));

  // Takes out the bottom route from under /c. This is logged as "remove /" rather than as a pop,
  // and /c stays as the single entry.
  f.navigator().removeRoute(*f.navigator().history().front());
  f.tester.pumpAndSettle();
  EXPECT_FALSE(f.showsText("page /"));
  EXPECT_EQ(f.navigator().history().size(), 1u);
  EXPECT_EQ(f.observer.log, (std::vector<std::string>{"push / over none", "push /a over /", "replace /a by /b",
                                                      "replace /b by /c", "remove /"}));
}

// A dialog whose button pops it with 42.
Future<std::optional<int>> openDialog(WidgetTester& tester, bool dismissible) {
  // The dialog is opened from the element of the text "page /", so that page must be in the tree
  // when this is called.
  return showDialog<int>(*tester.elements(find::text("page /")).front(), {
      .builder = [](BuildContext&) -> WidgetRef {
        // The inner Builder supplies a context from within the dialog, which Navigator::pop needs
        // to find the navigator.
        return Center({.child = Builder({.builder = [](BuildContext& context) -> WidgetRef {
          // An empty SizedBox takes no hits of its own; the opaque behaviour makes its whole area
          // answer the tap.
          return GestureDetector({
              .onTap = [&context] { Navigator::pop(context, 42); },
              .behavior = HitTestBehavior::opaque,
              .child = SizedBox({.key = ValueKey("ok"), .width = 100, .height = 40}),
          });
        }})});
      },
      .name = "dialog/answer",
      .barrierDismissible = dismissible,
  });
}

TEST(DialogRouteTest, ReturnsTheValueItIsPoppedWith) {
  NavigatorFixture f;
  auto answer = openDialog(f.tester, true);
  f.tester.pumpAndSettle();
  f.tester.tap(find::byKey(ValueKey("ok")));
  f.tester.pumpAndSettle();
  ASSERT_TRUE(answer.isCompleted());
  EXPECT_EQ(answer.value(), 42);
  EXPECT_FALSE(f.tester.any(find::byKey(ValueKey("ok"))));
  // The observer knows the dialog by the name that was given to showDialog.
  EXPECT_EQ(f.observer.log.back(), "pop dialog/answer to /");
}

TEST(DialogRouteTest, ABarrierClickDismissesWithNoValueOnlyWhenAllowed) {
  NavigatorFixture f;
  auto dismissed = openDialog(f.tester, true);
  f.tester.pumpAndSettle();
  // The button is 100 by 40 in the centre, so a click near the window's corner misses it and lands
  // on the barrier.
  f.tester.tapAt({10, 10});
  f.tester.pumpAndSettle();
  ASSERT_TRUE(dismissed.isCompleted());
  EXPECT_EQ(dismissed.value(), std::nullopt);

  auto kept = openDialog(f.tester, false);
  f.tester.pumpAndSettle();
  f.tester.tapAt({10, 10});
  f.tester.pumpAndSettle();
  EXPECT_FALSE(kept.isCompleted());
  EXPECT_TRUE(f.tester.any(find::byKey(ValueKey("ok"))));
}

TEST(DialogRouteTest, TheBarrierColourFadesInWithTheTransition) {
  NavigatorFixture f;
  // More than one barrier can be in the tree, so those without a visible colour are passed over.
  // If none is visible the default colour is returned, and the first check below relies on its
  // alpha being 0.
  auto barrierColor = [&] {
    Color color;
    for (Element* e : f.tester.elements(find::byType<ModalBarrier>())) {
      auto& barrier = static_cast<const ModalBarrier&>(e->widget());
      if (barrier.args.color && barrier.args.color->alpha() > 0) color = *barrier.args.color;
    }
    return color;
  };
  openDialog(f.tester, true);
  // The first frame starts the transition at zero: the dialog is built but its barrier is still
  // transparent. Time counts from here.
  f.tester.pump();
  EXPECT_EQ(barrierColor().alpha(), 0);
  f.tester.pump(75ms);
  // Half of 0x8A is 0x45 (138 / 2 = 69), so 75 ms is the halfway point of a transition of 150 ms.
  EXPECT_EQ(barrierColor(), Color(0x45000000));
  f.tester.pump(75ms);
  EXPECT_EQ(barrierColor(), Color(0x8A000000));
  // The page below stays visible under the dialog.
  EXPECT_TRUE(f.showsText("page /"));
}

// A card placed under an anchor rectangle, faded in over the first third
// of its transition.
class AnchoredPopupRoute : public PopupRoute {
 public:
  explicit AnchoredPopupRoute(Rect anchor) : PopupRoute({.name = "popup/test"}), anchor_(anchor) {}
  Duration transitionDuration() const override { return 300ms; }
  WidgetRef buildPage(BuildContext&, Animation<double>&) override {
    // A copy is captured, so the layout delegate does not reach back into the route.
    Rect anchor = anchor_;
    return CustomSingleChildLayout({
        .delegate = {.positionForChild = [anchor](Size, Size child) {
          // Centres the card below the anchor with a gap of 1. For an anchor at (100, 50) of 20 by
          // 10 and a card of 60 by 30, left is 100 - (60 - 20) / 2 = 80 and top is 60 + 1 = 61.
          return Offset{anchor.left - (child.width - anchor.width()) / 2, anchor.bottom + 1};
        }},
        .child = Builder({.builder = [](BuildContext& context) -> WidgetRef {
          // The route is looked up from inside its own page and its name becomes the key. Were it
          // not found, the key would be "none" and the test's search for "popup/test" would fail.
          ModalRoute* route = ModalRoute::of(context);
          return SizedBox({.key = ValueKey(route ? route->settings().name : "none"), .width = 60, .height = 30});
        }}),
    });
  }
  WidgetRef buildTransitions(BuildContext&, Animation<double>& animation, WidgetRef child) override {
    // Created on the first call and then kept, so that rebuilds go on with the same curve instead
    // of making a new one each time.
    if (!fade_) fade_ = std::make_unique<CurvedAnimation>(CurvedAnimation::Args{.parent = &animation, .curve = Interval(0, 1.0 / 3)});
    CurvedAnimation* fade = fade_.get();
    // The child is handed through ready-made, so a tick of the fade rebuilds the Opacity and not
    // the card.
    return ListenableBuilder({
        .listenables = {fade},
        .builder = [fade](BuildContext&, const WidgetRef& child) -> WidgetRef {
          return Opacity({.opacity = fade->value(), .child = child});
        },
        .child = std::move(child),
    });
  }

 private:
  Rect anchor_;
  // The transition's builder holds a raw pointer to this, so the route must live as long as that
  // builder is in use.
  std::unique_ptr<CurvedAnimation> fade_;
};

TEST(PopupRouteTest, FloatsOverThePageWhichKeepsItsAnimations) {
  NavigatorFixture f;
  auto closed = f.navigator().push<int>(std::make_shared<AnchoredPopupRoute>(Rect::fromLTWH(100, 50, 20, 10)));
  f.tester.pump();
  f.tester.pump(50ms);
  // The fade fills the first third of 300 ms, which is 100 ms, so after 50 ms it is half done.
  EXPECT_DOUBLE_EQ(f.tester.widget<Opacity>(find::byType<Opacity>()).opacity, 0.5);
  f.tester.pumpAndSettle();
  // Found its route from inside the page, and placed under the anchor.
  EXPECT_EQ(f.tester.getRect(find::byKey(ValueKey("popup/test"))), Rect::fromLTWH(80, 61, 60, 30));
  // The page below is not hidden: its tickers still run.
  EXPECT_TRUE(TickerMode::of(*f.tester.elements(find::text("page /")).front()));

  // The card spans 80 to 140 across and 61 to 91 down, so this click lands on the barrier; the
  // dismissal is logged as a pop.
  f.tester.tapAt({700, 500});
  f.tester.pumpAndSettle();
  EXPECT_TRUE(closed.isCompleted());
  EXPECT_FALSE(f.tester.any(find::byKey(ValueKey("popup/test"))));
  EXPECT_EQ(f.observer.log.back(), "pop popup/test to /");
}

TEST(DialogRouteTest, FocusMovesIntoTheDialogAndBackToThePage) {
  FocusNode pageNode, dialogNode;  // outlive the widgets that use them
  WidgetTester tester;
  GlobalKey key;
  tester.pumpWidget(navigatorOfAFocusedPage(pageNode, key));
  tester.pump();
  EXPECT_TRUE(pageNode.hasPrimaryFocus());

  auto closed = showDialog<int>(*tester.elements(find::text("page")).front(), {
      .builder = [&](BuildContext&) -> WidgetRef {
        return Focus({.focusNode = &dialogNode, .autofocus = true, .child = Text("dialog")});
      },
  });
  tester.pumpAndSettle();
  EXPECT_TRUE(dialogNode.hasPrimaryFocus());

  key.currentState<NavigatorState>()->pop();
  // One frame after the pop is enough for the page to have the focus again; the wait for the
  // dialog to leave the tree comes afterwards.
  tester.pump();
  EXPECT_TRUE(pageNode.hasPrimaryFocus());
  tester.pumpAndSettle();
  EXPECT_FALSE(tester.any(find::text("dialog")));
}

// The toolkit's keys at the root: Escape dismisses the top dialog when a
// click outside it may, Tab and Shift+Tab move the focus, Enter and Space
// activate the focused control.
TEST(DialogRouteTest, TheDefaultKeysAnswerADialog) {
  FocusNode first, second;  // outlive the tree
  WidgetTester tester;
  tester.pumpWidget(withDefaultKeys(
      Navigator({.onGenerateRoute = [](const RouteSettings& s) { return page(s, "page /"); }})));
  // A dialog of two controls that close it with 1 and 2.
  const auto open = [&](bool dismissible) {
    // Each control answers ActivateIntent by closing the dialog with its own number, so the result
    // tells which one had the focus when the key was pressed.
    const auto control = [](FocusNode& node, int value, bool autofocus) -> WidgetRef {
      return Builder({.builder = [&node, value, autofocus](BuildContext& context) -> WidgetRef {
        // The handler sits above the Focus, so an intent sent from the focused node meets it
        // before the default actions at the root.
        return Actions({
            .actions = {onIntent<ActivateIntent>([&context, value](const ActivateIntent&) { Navigator::pop(context, value); })},
            .child = Focus({.focusNode = &node, .autofocus = autofocus, .child = SizedBox({.width = 40, .height = 40})}),
        });
      }});
    };
    auto answer = showDialog<int>(*tester.elements(find::text("page /")).front(), {
        .builder = [&, control](BuildContext&) -> WidgetRef {
          return Center({.child = Column({.mainAxisSize = MainAxisSize::min,
                                          .children = {control(first, 1, true), control(second, 2, false)}})});
        },
        .barrierDismissible = dismissible,
    });
    tester.pumpAndSettle();
    // Checked on every opening, because the Tab steps below count from the first control.
    EXPECT_TRUE(first.hasPrimaryFocus());
    return answer;
  };
  const auto press = [&](const LogicalKeyboardKey& key, KeyModifiers modifiers = {}) {
    tester.sendKey(key, modifiers);
    tester.pumpAndSettle();
  };

  auto dismissed = open(true);
  press(LogicalKeyboardKey::escape);
  ASSERT_TRUE(dismissed.isCompleted());
  EXPECT_EQ(dismissed.value(), std::nullopt);

  // Escape must leave this dialog open, since its barrier may not dismiss it. Tab then moves from
  // the first control to the second, and Enter on the number pad activates it, giving 2.
  auto answered = open(false);
  press(LogicalKeyboardKey::escape);
  EXPECT_FALSE(answered.isCompleted());
  press(LogicalKeyboardKey::tab);
  EXPECT_TRUE(second.hasPrimaryFocus());
  press(LogicalKeyboardKey::numpadEnter);
  ASSERT_TRUE(answered.isCompleted());
  EXPECT_EQ(answered.value(), 2);

  // Tab and Shift+Tab cancel out, so Space activates the first control and the answer is 1.
  auto again = open(false);
  press(LogicalKeyboardKey::tab);
  press(LogicalKeyboardKey::tab, {.shift = true});
  EXPECT_TRUE(first.hasPrimaryFocus());
  press(LogicalKeyboardKey::space);
  ASSERT_TRUE(again.isCompleted());
  EXPECT_EQ(again.value(), 1);
  // The page is no dialog: Escape leaves it.
  press(LogicalKeyboardKey::escape);
  EXPECT_TRUE(tester.any(find::text("page /")));
}

// A dialog's control that is built again while an alert stands over the
// dialog (a busy indicator giving way to the fields once more) leaves the
// focus in the alert: Escape dismisses the alert, and no key reaches the
// control nobody sees; once the alert is gone, the control has the focus.
TEST(DialogRouteTest, AControlBuiltUnderTheTopDialogTakesNoFocusFromIt) {
  FocusNode pageNode, field;  // outlive the tree
  int fieldKeys = 0;
  // Counts the key events that reach the field and reports them as handled, which stops them
  // there. Were the field focused too early, it would thus also keep Escape from the shortcuts
  // above.
  field.onKeyEvent = [&](FocusNode&, const KeyEvent&) {
    ++fieldKeys;
    return KeyEventResult::handled;
  };
  // Starts as true so that the dialog opens without a focusable control; turning it false builds
  // the field later.
  ValueNotifier<bool> busy(true);
  WidgetTester tester;
  tester.pumpWidget(withDefaultKeys(navigatorOfAFocusedPage(pageNode)));
  tester.pump();
  ASSERT_TRUE(pageNode.hasPrimaryFocus());
  auto dialog = showDialog<int>(
      *tester.elements(find::text("page")).front(),
      {
          .builder = [&](BuildContext&) -> WidgetRef {
            return ValueListenableBuilder<bool>(
                {.valueListenable = &busy,
                 .builder = [&](BuildContext&, const bool& isBusy, const WidgetRef&) -> WidgetRef {
                   if (isBusy) return Text("busy");
                   return Focus({.focusNode = &field, .autofocus = true, .child = Text("field")});
                 }});
          },
      });
  tester.pumpAndSettle();
  // Opened from the text inside the dialog, so the alert comes to stand on top of it.
  auto alert = showDialog<int>(*tester.elements(find::text("busy")).front(),
                               {.builder = [](BuildContext&) -> WidgetRef { return Text("alert"); }});
  // The alert has already been pushed when the field is first built, which is the order this test
  // is about: the field's autofocus has to wait.
  busy.setValue(false);
  tester.pumpAndSettle();
  ASSERT_TRUE(tester.any(find::text("field")));
  // hasFocus is the wider question: it also rules out focus on a node below the field.
  EXPECT_FALSE(field.hasFocus());
  tester.sendKey(LogicalKeyboardKey::keyA);
  EXPECT_EQ(fieldKeys, 0);
  tester.sendKey(LogicalKeyboardKey::escape);
  tester.pumpAndSettle();
  ASSERT_TRUE(alert.isCompleted());
  EXPECT_FALSE(dialog.isCompleted());
  EXPECT_TRUE(tester.any(find::text("field")));
  // On top again, the dialog focuses the control that asked for it.
  EXPECT_TRUE(field.hasPrimaryFocus());
  // Counts from here and asks just for an increase, since one sendKey may deliver more than one
  // event.
  const int keysBefore = fieldKeys;
  tester.sendKey(LogicalKeyboardKey::keyA);
  EXPECT_GT(fieldKeys, keysBefore);
}

// A popup without a focusable control (a menu) holds the focus on its own
// scope: the page under it gets no keys, and Escape dismisses it.
TEST(PopupRouteTest, EscapeDismissesAPopupWithoutAFocusableControl) {
  FocusNode pageNode;  // outlives the tree
  int pageKeys = 0;
  // Reports each key as handled, so a key that did reach the page would show in the count and go
  // no further.
  pageNode.onKeyEvent = [&](FocusNode&, const KeyEvent&) {
    ++pageKeys;
    return KeyEventResult::handled;
  };
  WidgetTester tester;
  GlobalKey key;
  tester.pumpWidget(withDefaultKeys(navigatorOfAFocusedPage(pageNode, key)));
  tester.pump();
  ASSERT_TRUE(pageNode.hasPrimaryFocus());
  auto closed = key.currentState<NavigatorState>()->push<int>(
      std::make_shared<AnchoredPopupRoute>(Rect::fromLTWH(100, 50, 20, 10)));
  tester.pumpAndSettle();
  tester.sendKey(LogicalKeyboardKey::arrowDown);
  EXPECT_EQ(pageKeys, 0);
  tester.sendKey(LogicalKeyboardKey::escape);
  tester.pumpAndSettle();
  ASSERT_TRUE(closed.isCompleted());
  EXPECT_EQ(closed.value(), std::nullopt);
  // The popup took the focus without any control of its own, and closing it gives the focus back
  // to the page's control.
  EXPECT_TRUE(pageNode.hasPrimaryFocus());
}

// A floating card whose barrier may let clicks through while it leaves.
class CardRoute : public PopupRoute {
 public:
  explicit CardRoute(bool passesClicks) : PopupRoute({.name = "card"}), passesClicks_(passesClicks) {}
  Duration transitionDuration() const override { return 200ms; }
  bool barrierPassesClicksWhileLeaving() const override { return passesClicks_; }
  WidgetRef buildPage(BuildContext&, Animation<double>&) override {
    return Center({.child = Builder({.builder = [](BuildContext& context) -> WidgetRef {
      // Has the same key and result as the button of openDialog, so one test can run against
      // either route.
      return GestureDetector({.onTap = [&context] { Navigator::pop(context, 42); },
                              .behavior = HitTestBehavior::opaque,
                              .child = SizedBox({.key = ValueKey("ok"), .width = 100, .height = 40})});
    }})});
  }

 private:
  bool passesClicks_;
};

// The second click of a double-click on a closing route's button lands
// under it only where the route lets it.
TEST(ModalRouteTest, ALeavingRoutesBarrierTakesClicksUnlessItLetsThemThrough) {
  // Each pass builds its own tester and navigator, so no taps or leaving routes carry over from
  // the one before.
  for (bool passesClicks : {false, true}) {
    int pageTaps = 0;
    WidgetTester tester;
    GlobalKey key;
    tester.pumpWidget(Navigator({
        .key = key,
        .onGenerateRoute = [&pageTaps](const RouteSettings& s) -> std::shared_ptr<Route> {
          return std::make_shared<PageRouteBuilder>(PageRouteBuilder::Args{
              .settings = s,
              .pageBuilder = [&pageTaps](BuildContext&, Animation<double>&) -> WidgetRef {
                // The opaque detector covers the page, so a click that gets past the leaving route
                // is counted even where the page shows nothing.
                return GestureDetector({.onTap = [&pageTaps] { ++pageTaps; },
                                        .behavior = HitTestBehavior::opaque,
                                        .child = Center({.child = Text("page /")})});
              },
          });
        },
    }));
    // The dialog does not let clicks through as it leaves, and so serves as the counterpart to the
    // card.
    auto answer = passesClicks ? key.currentState<NavigatorState>()->push<int>(std::make_shared<CardRoute>(true))
                               : openDialog(tester, true);
    tester.pumpAndSettle();
    const Offset ok = tester.getCenter(find::byKey(ValueKey("ok")));
    tester.tapAt(ok);
    // The first tap pops the route. 20 ms is well within the card's 200 ms exit, so the second tap
    // comes at the same spot while the route is still leaving.
    tester.pump(20ms);
    tester.tapAt(ok);
    tester.pumpAndSettle();
    // The first tap settled the answer; the second must neither change it nor pop anything more.
    EXPECT_EQ(answer.value(), 42) << passesClicks;
    EXPECT_EQ(pageTaps, passesClicks ? 1 : 0) << passesClicks;
  }
}
}  // namespace
}  // namespace ui
