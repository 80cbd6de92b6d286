#include <gtest/gtest.h>

#include <set>

#include <Qt>
#include <QtGui/QFocusEvent>

#include "ui/embedding/qt_input.h"
#include "ui/embedding/qt_keys.h"
#include "ui/embedding/window_cursor.h"
#include "ui/services/hardware_keyboard.h"
#include "ui/services/held_modifiers.h"
#include "ui/services/qt_input_method.h"
#include "ui/testing/qt_mouse_input.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/gesture_detector.h"

namespace ui {
namespace {

TEST(QtKeys, NamesKeysLogicallyWithTheSideOfModifiers) {
  using K = LogicalKeyboardKey;
  struct Case {
    int qtKey;
    std::uint32_t scanCode;
    std::optional<K> expected;
  };
  const Case cases[] = {
      {Qt::Key_A, 38, K::keyA},           {Qt::Key_Z, 52, K::keyZ},
      {Qt::Key_5, 14, K::digit5},         {Qt::Key_Return, 36, K::enter},
      {Qt::Key_Enter, 104, K::numpadEnter}, {Qt::Key_Backtab, 23, K::tab},
      {Qt::Key_Control, 37, K::controlLeft}, {Qt::Key_Control, 105, K::controlRight},
      {Qt::Key_Shift, 62, K::shiftRight}, {Qt::Key_AltGr, 108, K::altRight},
      {Qt::Key_F12, 96, K::f12},          {Qt::Key_Launch0, 0, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(logicalKeyFromQt(c.qtKey, c.scanCode), c.expected) << std::hex << c.qtKey;
}

TEST(WindowCursor, TheHostsCursorShowsOnlyWhereTheToolkitLeavesTheCursor) {
  std::vector<MouseCursor> shown;
  MouseCursor toolkit = MouseCursor::basic;
  WindowCursor cursor([&](MouseCursor c) { shown.push_back(c); }, [&] { return toolkit; });

  cursor.setHostCursor(MouseCursor::click);  // over a button: the toolkit decides
  toolkit = MouseCursor::text;
  cursor.setToolkitCursor(MouseCursor::text);
  toolkit = MouseCursor::uncontrolled;        // over the document: the host decides
  cursor.setToolkitCursor(MouseCursor::uncontrolled);
  cursor.setHostCursor(MouseCursor::resizeLeftRight);
  EXPECT_EQ(shown, (std::vector<MouseCursor>{MouseCursor::text, MouseCursor::click, MouseCursor::resizeLeftRight}));
  EXPECT_EQ(cursor.hostCursor(), MouseCursor::resizeLeftRight);
}

// Qt reports a double click after the press that made it, and a widget
// may see the report in place of that press: either way the toolkit gets
// two presses and two releases, each press with a contact of its own.
TEST(QtWindowInput, ADoubleClickIsTwoPresses) {
  enum Step { press, release, doubleClick };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"as a window gets it", {press, release, press, doubleClick, release}},
      {"with the report in place of the press", {press, release, doubleClick, release}},
  };
  for (const Case& c : cases) {
    WidgetTester tester;
    QtMouseInput mouse(tester);
    std::vector<std::string> seen;
    std::set<int> contacts;
    tester.pumpWidget(Listener({
        .onPointerDown = [&](const PointerEvent& e) {
          seen.push_back("down");
          contacts.insert(e.pointer);
        },
        .onPointerUp = [&](const PointerEvent&) { seen.push_back("up"); },
        .behavior = HitTestBehavior::opaque,
        .child = SizedBox::expand(),
    }));
    for (Step step : c.steps) {
      const QEvent::Type type = step == press         ? QEvent::MouseButtonPress
                                : step == doubleClick ? QEvent::MouseButtonDblClick
                                                      : QEvent::MouseButtonRelease;
      mouse.send(type, {40, 40}, step == release ? Qt::NoButton : Qt::LeftButton);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "down", "up"})) << c.name;
    EXPECT_EQ(contacts.size(), 2u) << c.name;
  }
}

// A modifier released while another window has the focus never reaches
// this one: its keys must not stay held for the next click.
TEST(QtWindowInput, HeldModifiersEndWhenTheWindowLosesTheFocus) {
  WidgetTester tester;
  QtTextInputPlatform textInput;
  PlatformInputHandlers handlers;
  QtInputState state;
  FocusManager& keyboard = tester.binding().focusManager();
  keyboard.handleKeyEvent({.type = KeyEventType::down, .logicalKey = LogicalKeyboardKey::shiftLeft});
  keyboard.handleKeyEvent({.type = KeyEventType::down,
                           .logicalKey = LogicalKeyboardKey::controlLeft,
                           .modifiers = {.shift = true}});
  ASSERT_TRUE(heldModifiers().shift && heldModifiers().control);
  QFocusEvent focusOut(QEvent::FocusOut);
  dispatchQtInput(focusOut, state, {tester.binding(), textInput, handlers}, {});
  EXPECT_EQ(heldModifiers(), KeyModifiers{});
  EXPECT_TRUE(HardwareKeyboard::instance().logicalKeysPressed().empty());
}

// The keys held are known by name, not only as modifier flags: Shift held
// with a letter is not Shift alone.
TEST(QtWindowInput, HeldKeysFollowPressesAndReleases) {
  using Key = LogicalKeyboardKey;
  using Keys = std::set<LogicalKeyboardKey>;
  WidgetTester tester;
  HardwareKeyboard& keyboard = HardwareKeyboard::instance();
  keyboard.clearState();
  tester.sendKeyDownEvent(Key::shiftLeft);
  EXPECT_EQ(keyboard.logicalKeysPressed(), Keys{Key::shiftLeft});
  EXPECT_TRUE(keyboard.isShiftPressed());
  tester.sendKeyDownEvent(Key::keyA, {.shift = true});
  tester.sendKeyRepeatEvent(Key::keyA, {.shift = true});
  EXPECT_EQ(keyboard.logicalKeysPressed(), (Keys{Key::shiftLeft, Key::keyA}));
  tester.sendKeyUpEvent(Key::shiftLeft);
  EXPECT_EQ(keyboard.logicalKeysPressed(), Keys{Key::keyA});
  EXPECT_FALSE(keyboard.isShiftPressed());
  tester.sendKeyUpEvent(Key::keyA);
  EXPECT_TRUE(keyboard.logicalKeysPressed().empty());
}

}  // namespace
}  // namespace ui
