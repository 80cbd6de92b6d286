#include <gtest/gtest.h>

#include <optional>
#include <set>

#include <Qt>
#include <QtGui/QFocusEvent>
#include <QtGui/QInputDevice>
#include <QtGui/QKeyEvent>

#include "ui/embedding/qt_input.h"
#include "ui/embedding/qt_keys.h"
#include "ui/embedding/window_cursor.h"
#include "ui/services/hardware_keyboard.h"
#include "ui/services/held_modifiers.h"
#include "ui/services/qt_input_method.h"
#include "ui/testing/qt_window_input.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/flex_widgets.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/gesture_detector.h"

namespace ui {
namespace {

TEST(QtKeys, NamesKeysLogicallyWithTheSideOfModifiers) {
  using K = LogicalKeyboardKey;
  struct Case {
    QtKeyPress press;
    std::optional<K> expected;
  };
  // Key codes and symbols are X11's: Cyrillic, Greek and Hebrew letters
  // carry their own layout's symbols.
  const Case cases[] = {
      {{Qt::Key_A, 38}, K::keyA},
      {{Qt::Key_Z, 52}, K::keyZ},
      {{Qt::Key_5, 14}, K::digit5},
      {{Qt::Key_Return, 36}, K::enter},
      {{Qt::Key_Enter, 104, 0, true}, K::numpadEnter},
      {{Qt::Key_Backtab, 23}, K::tab},
      {{Qt::Key_Control, 37}, K::controlLeft},
      {{Qt::Key_Control, 105}, K::controlRight},
      {{Qt::Key_Shift, 62}, K::shiftRight},
      {{Qt::Key_AltGr, 108}, K::altRight},
      {{Qt::Key_F12, 96}, K::f12},
      {{Qt::Key_Launch0, 0}, std::nullopt},
      // "+" of the main keyboard (unshifted on German and Nordic layouts),
      // and the keypad's keys, which Qt names as the main keyboard's.
      {{Qt::Key_Plus, 35}, K::add},
      {{Qt::Key_Plus, 86, 0xffab, true}, K::numpadAdd},
      {{Qt::Key_Minus, 82, 0xffad, true}, K::numpadSubtract},
      {{Qt::Key_Minus, 20}, K::minus},
      {{Qt::Key_7, 79, 0xffb7, true}, K::numpad7},
      {{Qt::Key_Home, 79, 0xff95, true}, K::home},
      {{Qt::Key_Asterisk, 63, 0xffaa, true}, K::numpadMultiply},
      // Letters of other scripts go by the key's Latin letter: the one the
      // event carries, else the US key at that place.
      {{0x415, 28, 0x74}, K::keyT},
      {{0x415, 28, 0x6c5}, K::keyT},
      {{0x3a4, 28, 0x7f4}, K::keyT},
      {{0x5d8, 29, 0xcf4}, K::keyY},
      {{0x411, 59, 0x6c2}, K::comma},
      {{0x416, 0, 0x6d6}, std::nullopt},
      // A Latin letter beyond A to Z is no other script's letter.
      {{Qt::Key_Odiaeresis, 47}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logicalKeyFromQt(c.press), c.expected) << std::hex << c.press.key << " at " << std::dec << c.press.nativeScanCode;
  }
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
    QtWindowInput mouse(tester);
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

// A tap on a touch screen or a pen, or a click after the pointer was warped
// or came back from a popup, presses with no move before it, often far from
// the last position the window heard of: the press belongs to what is drawn
// where it lands, and hovering and dragging are unchanged by it.
TEST(QtWindowInput, APressWithoutAMoveBeforeItHitsTheControlUnderIt) {
  struct Case {
    const char* name;
    std::optional<Offset> lastMove;
  };
  const Case cases[] = {
      {"no move ever", std::nullopt},
      {"last move over the other control", Offset{20, 20}},
      {"last move outside both controls", Offset{300, 20}},
  };
  for (const Case& c : cases) {
    WidgetTester tester;
    QtWindowInput mouse(tester);
    std::vector<std::string> taps;
    auto button = [&](std::string name) {
      return GestureDetector({.onTap = [&taps, name] { taps.push_back(name); },
                              .behavior = HitTestBehavior::opaque,
                              .child = SizedBox({.width = 100, .height = 100})});
    };
    tester.pumpWidget(Align(
        {.alignment = Alignment::topLeft(), .child = Row({.children = {button("left"), button("right")}})}));
    if (c.lastMove) mouse.move(*c.lastMove);
    mouse.send(QEvent::MouseButtonPress, {150, 50}, Qt::LeftButton);
    mouse.send(QEvent::MouseButtonRelease, {150, 50}, Qt::NoButton);
    // The next press, again without a move, finds the first one ended.
    mouse.send(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
    mouse.send(QEvent::MouseButtonRelease, {50, 50}, Qt::NoButton);
    EXPECT_EQ(taps, (std::vector<std::string>{"right", "left"})) << c.name;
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

// What Qt's key events carry reaches the keyboard: the keypad flag names
// the keypad's keys, and a Cyrillic letter typed with Control is known by its
// key's Latin letter.
TEST(QtWindowInput, KeyEventsAreKnownByTheirKeypadAndLatinKeys) {
  using Key = LogicalKeyboardKey;
  WidgetTester tester;
  QtTextInputPlatform textInput;
  PlatformInputHandlers handlers;
  QtInputState state;
  HardwareKeyboard& keyboard = HardwareKeyboard::instance();
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode, symbol;
    QString text;
    Key expected;
  } cases[] = {
      {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 86, 0xffab, "+", Key::numpadAdd},
      {Qt::Key_Plus, Qt::ControlModifier, 35, 0x2b, "+", Key::add},
      {0x415, Qt::ControlModifier, 28, 0x6c5, QString::fromUtf8("е"), Key::keyT},
  };
  const QInputDevice device("keyboard", 1, QInputDevice::DeviceType::Keyboard);
  for (const auto& c : cases) {
    keyboard.clearState();
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, c.symbol, 0, c.text, false, 1, &device);
    dispatchQtInput(press, state, {tester.binding(), textInput, handlers}, {});
    EXPECT_EQ(keyboard.logicalKeysPressed(), std::set<Key>{c.expected}) << std::hex << c.key;
  }
  keyboard.clearState();
}

}  // namespace
}  // namespace ui
