/*
 * Shows a SelectableText in a test window, drives it with mouse and keys, and reads the result
 * from the selection, the clipboard or the size of the render box. Pointer positions are computed
 * from caret rectangles, so text must have been shown before a test points at it. The fixture
 * installs a Qt text input platform, which lets a test send typed text and see that it is ignored.
 */
#include "ui/widgets/selectable_text.h"

#include <gtest/gtest.h>

#include <QtGui/QInputMethodEvent>

#include "ui/rendering/editable.h"
#include "ui/services/clipboard.h"
#include "ui/services/qt_input_method.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"

namespace ui {
namespace {

class SelectableTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TextInput::setPlatform(&platform);
    Clipboard::setPlatform(nullptr);
  }
  // The platform is a member of the fixture, so it is uninstalled before it is destroyed.
  void TearDown() override { TextInput::setPlatform(nullptr); }

  // Center loosens the fixed width, so the text can be narrower than the space it is given.
  void show(const std::string& text, double width = 400) {
    tester.pumpWidget(
        Align({.alignment = Alignment::topLeft(),
               .child = SizedBox({.width = width, .child = Center({.child = SelectableText(text)})})}));
  }
  const TextEditingController& controller() {
    return tester.state<SelectableTextState>(find::byType<SelectableText>()).controller();
  }
  RenderEditable& box() {
    return *tester.state<EditableTextState>(find::byType<EditableText>()).renderEditable();
  }
  // The point in the window over the caret position before `offset`.
  Offset at(int offset) {
    Rect caret = box().caretRectFor(offset);
    return box().localToGlobal({caret.left, caret.center().dy});
  }
  void press(const LogicalKeyboardKey& key, KeyModifiers modifiers = {}) {
    tester.sendKey(key, modifiers);
    tester.pump();
  }
  std::optional<std::string> clipboard() { return Clipboard::getText().value(); }

  QtTextInputPlatform platform;
  WidgetTester tester;
};

TEST_F(SelectableTextTest, MouseSelectsByDragAndDoubleClick) {
  show("hello brave new world");
  // The selection must start at 2, where the button went down, although the pointer first moves a
  // mere 3 pixels.
  TestGesture gesture = tester.startGesture(at(2));
  gesture.moveTo(at(2) + Offset{3, 0});
  gesture.moveTo(at(9));
  gesture.up();
  tester.pump();
  EXPECT_EQ(controller().selection(), (TextSelection{2, 9}));

  // The long pause keeps the drag's click from counting towards the double click. The two taps are
  // then only 100 ms apart and select "new", offsets 12 to 15.
  tester.pump(std::chrono::milliseconds(400));
  tester.tapAt(at(13));
  tester.pump(std::chrono::milliseconds(100));
  tester.tapAt(at(13));
  tester.pump();
  EXPECT_EQ(controller().selection(), (TextSelection{12, 15}));
}

TEST_F(SelectableTextTest, KeysSelectAndCopy) {
  show("hello brave new world");
  tester.tapAt(at(6));
  tester.pump();
  press(LogicalKeyboardKey::arrowRight, {.shift = true});
  // The first key extends the selection from 6 to 7, this one on to the end of the word at 11.
  press(LogicalKeyboardKey::arrowRight, {.control = true, .shift = true});
  EXPECT_EQ(controller().selection(), (TextSelection{6, 11}));
  press(LogicalKeyboardKey::keyC, {.control = true});
  EXPECT_EQ(clipboard(), "brave");

  press(LogicalKeyboardKey::keyA, {.control = true});
  press(LogicalKeyboardKey::keyC, {.control = true});
  EXPECT_EQ(clipboard(), "hello brave new world");
}

TEST_F(SelectableTextTest, NothingChangesTheText) {
  show("fixed");
  tester.tapAt(at(5));
  tester.pump();
  // The tap does not open a text input connection, so the commit sent below has no client to
  // reach.
  EXPECT_FALSE(platform.hasClient());
  QInputMethodEvent typing;
  typing.setCommitString("typed");
  platform.handleInputMethodEvent(typing);
  press(LogicalKeyboardKey::backspace);
  press(LogicalKeyboardKey::deleteKey);
  // Serves two checks: pasting would put this into the text, and cutting would replace it on the
  // clipboard.
  Clipboard::setText("pasted");
  press(LogicalKeyboardKey::keyV, {.control = true});
  press(LogicalKeyboardKey::keyA, {.control = true});
  press(LogicalKeyboardKey::keyX, {.control = true});
  press(LogicalKeyboardKey::keyZ, {.control = true});
  EXPECT_EQ(controller().text(), "fixed");
  EXPECT_EQ(clipboard(), "pasted");  // cutting does not copy either
}

TEST_F(SelectableTextTest, SizedLikeItsTextAndWrapsWhenNarrow) {
  show("short", 400);
  double oneLine = box().size().height;
  EXPECT_LT(box().size().width, 200);

  show("a longer text that cannot fit on one line of this narrow width", 100);
  EXPECT_LE(box().size().width, 100);
  // Taller than two lines, so the text wrapped at least twice instead of being cut off.
  EXPECT_GT(box().size().height, 2 * oneLine);
}

}  // namespace
}  // namespace ui
