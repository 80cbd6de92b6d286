// Shortcut matching, intent lookup and key dispatch through Shortcuts and
// Actions.

#include <gtest/gtest.h>

#include "ui/testing/widget_tester.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/shortcuts.h"

namespace ui {
namespace {

using K = LogicalKeyboardKey;

// Builds an event without a widget tree, for asking an activator or a map directly. Modifiers
// default to none held and the type to a key going down.
KeyEvent press(const K& key, KeyModifiers modifiers = {}, KeyEventType type = KeyEventType::down) {
  return {.type = type, .logicalKey = key, .modifiers = modifiers};
}

// Control, shift, alt and meta have to agree with the activator both ways: a missing one and an
// extra one each refuse the event. The lock keys are left out of the comparison. An activator for
// the general control key also takes the right-hand one.
TEST(ShortcutTest, SingleActivatorMatchesExactModifiers) {
  const SingleActivator ctrlS(K::keyS, {.control = true});
  const SingleActivator ctrlShiftT(K::keyT, {.control = true, .shift = true});
  const SingleActivator escape(K::escape);
  const SingleActivator noRepeat(K::keyZ, {.control = true, .includeRepeats = false});
  struct Case {
    const char* what;
    SingleActivator activator;
    KeyEvent event;
    bool matches;
  };
  const Case cases[] = {
      {"ctrl+S", ctrlS, press(K::keyS, {.control = true}), true},
      {"S alone", ctrlS, press(K::keyS), false},
      {"ctrl+shift+S is not ctrl+S", ctrlS, press(K::keyS, {.control = true, .shift = true}), false},
      {"meta held never matches", ctrlS, press(K::keyS, {.control = true, .meta = true}), false},
      {"num lock is ignored", ctrlS, press(K::keyS, {.control = true, .numLock = true}), true},
      {"caps lock is ignored", ctrlS, press(K::keyS, {.control = true, .capsLock = true}), true},
      {"repeats trigger again", ctrlS, press(K::keyS, {.control = true}, KeyEventType::repeat), true},
      {"unless asked not to", noRepeat, press(K::keyZ, {.control = true}, KeyEventType::repeat), false},
      {"releases never match", ctrlS, press(K::keyS, {.control = true}, KeyEventType::up), false},
      {"ctrl+alt+shift+T is not ctrl+shift+T", ctrlShiftT,
       press(K::keyT, {.control = true, .shift = true, .alt = true}), false},
      {"ctrl+shift+T", ctrlShiftT, press(K::keyT, {.control = true, .shift = true}), true},
      {"escape", escape, press(K::escape), true},
      {"another key", escape, press(K::enter), false},
      {"either control key", SingleActivator{K::control}, press(K::controlRight), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.activator.accepts(c.event), c.matches) << c.what;
}

// The intents carry no data. Their class alone selects the action, so each test picks them as
// labels.
class SaveIntent : public Intent {};
class SplitIntent : public Intent {};
class ZoomInIntent : public Intent {};

TEST(ShortcutTest, LaterBindingReplacesEarlierInPlace) {
  // The first and third entries have equal activators. The third takes over slot 0 and leaves the
  // zoom entry in slot 1, which gives a size of 2.
  ShortcutMap map{
      {{K::keyS, {.control = true, .shift = true}}, makeIntent<SaveIntent>()},
      {{K::equal, {.control = true}}, makeIntent<ZoomInIntent>()},
      {{K::keyS, {.control = true, .shift = true}}, makeIntent<SplitIntent>()},
  };
  ASSERT_EQ(map.size(), 2u);
  EXPECT_TRUE(dynamic_cast<const SplitIntent*>(map.entries()[0].second.get()));
  EXPECT_TRUE(dynamic_cast<const SplitIntent*>(map.find(press(K::keyS, {.control = true, .shift = true}))));
  // The lookup is as strict about modifiers as a single activator: without shift the entry is not
  // found, and the result is null.
  EXPECT_EQ(map.find(press(K::keyS, {.control = true})), nullptr);
}

class CopyIntent : public Intent {};
// Derives from CopyIntent to show that an action bound to the base class is not used for it.
class DerivedCopyIntent : public CopyIntent {};

// An action whose enabled answer a test sets.
class FlagAction : public Action {
 public:
  // The log is held by reference and shared by several actions, so it has to outlive them. The
  // name tells which one ran.
  FlagAction(bool enabled, std::vector<std::string>& log, std::string name)
      : enabled(enabled), log(log), name(std::move(name)) {}
  bool isEnabled(const Intent&) const override { return enabled; }
  // Records the call and the context it came with. A disabled action must never get here, which
  // the tests see from an unchanged log.
  void invoke(const Intent&, BuildContext* context) override {
    log.push_back(name);
    lastContext = context;
  }
  bool enabled;
  std::vector<std::string>& log;
  std::string name;
  // Stays null until the first invoke. It is a plain pointer, good only while the element it
  // points to is in the tree.
  BuildContext* lastContext = nullptr;
};

// Three maps are nested: the outer has copy and derived copy, the middle one only the base class
// Intent, the inner one a disabled copy.
TEST(ActionsTest, NearestMapWithTheExactIntentClassDecides) {
  WidgetTester tester;
  std::vector<std::string> log;
  auto outerCopy = std::make_shared<FlagAction>(true, log, "outer copy");
  auto innerCopy = std::make_shared<FlagAction>(false, log, "inner copy");
  auto innerBase = std::make_shared<FlagAction>(true, log, "inner base");
  auto outerDerived = std::make_shared<FlagAction>(true, log, "outer derived");
  // Global keys give the test the contexts from which a search starts: one below all the maps, one
  // at the middle map.
  GlobalKey leaf, middle;
  tester.pumpWidget(Actions({
      .actions = {bindAction<CopyIntent>(outerCopy), bindAction<DerivedCopyIntent>(outerDerived)},
      .child = Actions({
          .key = middle,
          .actions = {bindAction<Intent>(innerBase)},
          .child = Actions({
              .actions = {bindAction<CopyIntent>(innerCopy)},
              .child = SizedBox({.key = leaf}),
          }),
      }),
  }));
  // These references hold because the tree is not pumped again before the end of the test.
  BuildContext& leafContext = *leaf.currentElement();
  BuildContext& middleContext = *middle.currentElement();

  struct Case {
    const char* what;
    BuildContext& start;
    std::shared_ptr<const Intent> intent;
    // The action the search should end at, or null. It is set even for a disabled action, which is
    // found but not invoked.
    Action* found;
    bool invoked;
  };
  const Case cases[] = {
      // The nearest map names CopyIntent with a disabled action: the search
      // ends there, the enabled outer action is not used.
      {"disabled nearest wins", leafContext, makeIntent<CopyIntent>(), innerCopy.get(), false},
      // Entries for base classes do not count.
      {"exact class only", leafContext, makeIntent<DerivedCopyIntent>(), outerDerived.get(), true},
      // Starting above the inner map reaches the outer one.
      {"start decides", middleContext, makeIntent<CopyIntent>(), outerCopy.get(), true},
      {"unknown intent", leafContext, makeIntent<SaveIntent>(), nullptr, false},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so the size below counts only what this case invoked.
    log.clear();
    EXPECT_EQ(Actions::maybeFind(c.start, *c.intent), c.found) << c.what;
    // Returns whether an action ran. For the disabled inner copy it is false although the search
    // found that action.
    EXPECT_EQ(Actions::invoke(c.start, *c.intent), c.invoked) << c.what;
    EXPECT_EQ(log.size(), c.invoked ? 1u : 0u) << c.what;
  }
  // Only the case starting at the middle map ran this action, and it received the context the
  // search started from, not that of the map holding it.
  EXPECT_EQ(outerCopy->lastContext, &middleContext);
}

// Keys reach the maps above the focused element, nearest first.
TEST(ShortcutsTest, KeysGoToTheNearestMapWithAnEnabledAction) {
  FocusNode field({.debugLabel = "field"});  // outlives the tree that shows it
  WidgetTester tester;
  std::vector<std::string> log;
  auto rootCopy = std::make_shared<FlagAction>(false, log, "root copy");
  auto viewCopy = std::make_shared<FlagAction>(true, log, "view copy");
  auto viewDelete = std::make_shared<FlagAction>(false, log, "view delete");
  auto rootDelete = std::make_shared<FlagAction>(true, log, "root delete");
  // Read by reference in the build lambda. When false the view's map is empty, which removes its
  // delete action as well as its copy.
  bool viewHandlesCopy = true;
  auto build = [&] {
    return Shortcuts({
        .shortcuts =
            {
                {{K::keyC, {.control = true}}, makeIntent<CopyIntent>()},
                {{K::deleteKey}, makeIntent<SaveIntent>()},
                {{K::escape}, makeIntent<DismissIntent>()},
            },
        .child = Actions({
            .actions = {bindAction<CopyIntent>(rootCopy), bindAction<SaveIntent>(rootDelete),
                        onIntent<DismissIntent>([&](const DismissIntent&) { log.push_back("dismiss"); })},
            .child = Shortcuts({
                .shortcuts = {{{K::escape}, makeIntent<DoNothingAndStopPropagationIntent>()},
                              {{K::keyZ, {.control = true}}, makeIntent<DoNothingIntent>()}},
                .child = Actions({
                    .actions = viewHandlesCopy ? ActionMap{bindAction<CopyIntent>(viewCopy), bindAction<SaveIntent>(viewDelete)}
                                               : ActionMap{},
                    .child = Focus({.focusNode = &field, .autofocus = true, .child = SizedBox::shrink()}),
                }),
            }),
        }),
    });
  };
  // Autofocus has to take effect within this pump, since the keys below are sent to the focused
  // element.
  tester.pumpWidget(build());
  ASSERT_TRUE(field.hasPrimaryFocus());

  // Only the outer Shortcuts binds this key, yet the view's action runs: the search for an action
  // starts at the focused element, not at the map that matched the key.
  EXPECT_TRUE(tester.sendKey(K::keyC, {.control = true}));
  EXPECT_EQ(log, std::vector<std::string>{"view copy"});
  // The view's delete action is disabled: the press is not consumed.
  log.clear();
  // The key becomes a SaveIntent, whose nearest action is the disabled one in the view. The
  // enabled root action is not tried in its place.
  EXPECT_FALSE(tester.sendKey(K::deleteKey));
  EXPECT_TRUE(log.empty());
  // The inner map stops Escape without consuming it; the outer map never sees it.
  EXPECT_FALSE(tester.sendKey(K::escape));
  // An entry "dismiss" here would mean that the outer binding for Escape had been reached.
  EXPECT_TRUE(log.empty());
  // No action for DoNothingIntent anywhere: not consumed.
  EXPECT_FALSE(tester.sendKey(K::keyZ, {.control = true}));

  // Without the view's map, copy finds the root's disabled action.
  viewHandlesCopy = false;
  // The same focus node is used again, so the keys that follow still start from the field.
  tester.pumpWidget(build());
  EXPECT_FALSE(tester.sendKey(K::keyC, {.control = true}));
  // The view's map is now empty and is passed over, so the same key that did nothing before
  // reaches the root's enabled action.
  EXPECT_TRUE(tester.sendKey(K::deleteKey));
  // The copy attempt before it left no entry, since the root's copy action is disabled.
  EXPECT_EQ(log, std::vector<std::string>{"root delete"});
  // Held keys repeat.
  EXPECT_TRUE(tester.sendKeyRepeatEvent(K::deleteKey));
  // The log was not cleared after the first press, so the repeat adds a second "root delete".
  EXPECT_EQ(log.size(), 2u);
}

}  // namespace
}  // namespace ui
