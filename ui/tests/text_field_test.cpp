/*
 * These tests run a whole TextField in a WidgetTester and read the outcome from its controller.
 * Keys go through the tester to shortcuts and actions, while typed text arrives as Qt input method
 * events sent to the platform object, which passes them to the field that has the focus. Pointer
 * positions are worked out from the laid-out text, so they don't depend on font metrics. Focus and
 * layout settle in frames, which is why most steps are followed by pump(); where a pump is left
 * out, the test is about what happens before the next frame.
 */
#include <gtest/gtest.h>

#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>

#include "ui/embedding/qt_input.h"
#include "ui/rendering/editable.h"
#include "ui/services/clipboard.h"
#include "ui/services/hardware_keyboard.h"
#include "ui/services/qt_input_method.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/shortcuts.h"
#include "ui/widgets/text_editing_intents.h"
#include "ui/widgets/text_field.h"

namespace ui {
namespace {

using std::chrono::milliseconds;

// TextInput is given the address of a member here, and TearDown takes it back before the members
// are destroyed. The platform is declared before the tester, so it also outlives the widgets.
class TextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TextInput::setPlatform(&platform);
    // No system clipboard takes part, so the cut and paste tests neither read nor change what the
    // user has copied.
    Clipboard::setPlatform(nullptr);
  }
  void TearDown() override { TextInput::setPlatform(nullptr); }

  void show(TextField::Args args) {
    showIn(std::move(args), [](WidgetRef field) { return field; });
  }
  // The field inside whatever `wrap` puts around it.
  void showIn(TextField::Args args, const std::function<WidgetRef(WidgetRef)>& wrap) {
    // A test that passes its own controller must read the result from that one, since the
    // fixture's controller is then not connected to the field.
    if (!args.controller) args.controller = controller;
    tester.pumpWidget(Align({.alignment = Alignment::topLeft(),
                             .child = SizedBox({.width = 400, .child = wrap(TextField(std::move(args)))})}));
  }
  // This skips key handling and goes straight to the platform, as text from an input method does.
  // The result is dropped, so a commit that reaches no field shows only in an unchanged text.
  void commit(const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    platform.handleInputMethodEvent(event);
  }
  // Returns whether the key was consumed, and runs a frame afterwards so that the effect can be
  // read at once.
  bool ctrl(const LogicalKeyboardKey& key, bool shift = false) {
    bool handled = tester.sendKey(key, {.control = true, .shift = shift});
    tester.pump();
    return handled;
  }
  // The state is looked up on each call because a test may pump a different tree in between. Don't
  // keep the reference across showIn().
  EditableTextState& editable() { return tester.state<EditableTextState>(find::byType<EditableText>()); }
  RenderEditable& box() { return *editable().renderEditable(); }
  // The point in the window over the caret position before `offset`.
  Offset at(int offset) {
    // The left edge and the vertical centre of the caret rectangle give a point that hits this
    // offset. The result holds only for the current layout and scroll position, so take it again
    // after either changes.
    Rect caret = box().caretRectFor(offset);
    return box().localToGlobal({caret.left, caret.center().dy});
  }

  QtTextInputPlatform platform;
  WidgetTester tester;
  std::shared_ptr<TextEditingController> controller =
      std::make_shared<TextEditingController>("hello brave new world");
};

TEST_F(TextFieldTest, ClickFocusesAndPlacesTheCaret) {
  int taps = 0;
  show({.onTap = [&] { ++taps; }});
  EXPECT_FALSE(editable().hasFocus());
  tester.tapAt(at(6));
  tester.pump();
  EXPECT_TRUE(editable().hasFocus());
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(6));
  EXPECT_EQ(taps, 1);
}

// A field that selects all on focus keeps that selection when a click
// gave it the focus, so that what is typed replaces the text; a click in
// the focused field places the caret.
TEST_F(TextFieldTest, AClickThatFocusesAFieldThatSelectsAllOnFocusKeepsItAllSelected) {
  controller->setText("12");
  show({.selectAllOnFocus = true});
  tester.tapAt(at(1));
  // The wait also keeps the later tap from counting as the second half of a double click, whose
  // limit is 300 ms.
  tester.pump(milliseconds(400));
  ASSERT_TRUE(editable().hasFocus());
  EXPECT_EQ(controller->selection(), (TextSelection{0, 2}));
  commit("7");
  EXPECT_EQ(controller->text(), "7");

  // The field now has the focus, so this click must place the caret and not select all again.
  tester.tapAt(at(0));
  tester.pump();
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(0));
}

TEST_F(TextFieldTest, ShiftClickExtendsTheSelectionAndAPlainClickCollapsesIt) {
  // The keyboard state is shared by the whole process, so a key left down by an earlier test would
  // change what the clicks do.
  HardwareKeyboard::instance().clearState();
  show({});
  tester.tapAt(at(6));
  tester.pump(milliseconds(400));
  // Shift goes down without coming up, because the taps carry no modifiers themselves and the
  // field has to know that the key is held.
  tester.sendKeyDownEvent(LogicalKeyboardKey::shiftLeft, {.shift = true});
  tester.tapAt(at(15));
  tester.pump(milliseconds(400));
  EXPECT_EQ(controller->selection(), (TextSelection{6, 15}));
  // Extending again keeps the base, also backwards past it.
  tester.tapAt(at(2));
  tester.pump(milliseconds(400));
  // The extent 2 lies before the base 6, so the selection now runs backwards.
  EXPECT_EQ(controller->selection(), (TextSelection{6, 2}));
  tester.sendKeyUpEvent(LogicalKeyboardKey::shiftLeft);
  tester.tapAt(at(9));
  tester.pump();
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(9));
}

TEST_F(TextFieldTest, DoubleClickSelectsAWordUnlessTheClicksAreFarApart) {
  show({});
  // Offset 7 is between "b" and "r", inside the word at 6-11. Both clicks use the same point, so
  // only time can keep them apart.
  Offset inBrave = at(7);
  tester.tapAt(inBrave);
  tester.pump(milliseconds(100));
  tester.tapAt(inBrave);
  tester.pump();
  EXPECT_EQ(controller->selection(), (TextSelection{6, 11}));

  // This pause separates the next pair of clicks from the double click before it.
  tester.pump(milliseconds(400));
  tester.tapAt(at(1));
  tester.pump(milliseconds(100));
  // The second click comes soon enough but 101 pixels away, so the distance alone must rule out a
  // double click.
  tester.tapAt(at(1) + Offset{101, 0});
  tester.pump();
  EXPECT_TRUE(controller->selection().isCollapsed());

  // A double click is not taken from two clicks more than 300 ms apart.
  tester.pump(milliseconds(400));
  tester.tapAt(inBrave);
  // The place is the same and the time is 1 ms over the limit, so the second click just puts the
  // caret at 7.
  tester.pump(milliseconds(301));
  tester.tapAt(inBrave);
  tester.pump();
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(7));
}

TEST_F(TextFieldTest, MouseDragSelectsFromWhereItStarted) {
  show({});
  Offset start = at(2), end = at(9);
  TestGesture gesture = tester.startGesture(start);
  // A short first move comes before the long one. The base must still be the offset under the
  // press, 2, and not the place where the drag was recognised.
  gesture.moveTo(start + Offset{3, 0});
  gesture.moveTo(end);
  // The drag ends between two throttle ticks; its last position still counts.
  gesture.up();
  tester.pump();
  EXPECT_EQ(controller->selection(), (TextSelection{2, 9}));
  EXPECT_TRUE(editable().hasFocus());
}

TEST_F(TextFieldTest, DragPastTheEdgeKeepsItsStartWhileTheTextScrolls) {
  std::string digits;
  // A hundred digits are wider than the field, so the drag has something to scroll.
  for (int i = 0; i < 10; ++i) digits += "0123456789";
  controller->setText(digits);
  controller->setSelection(TextSelection::collapsed(0));
  showIn({}, [](WidgetRef field) { return SizedBox({.width = 150, .child = field}); });
  ASSERT_EQ(box().scrollOffset(), Offset{});
  Offset start = at(3);
  // This point is 30 pixels beyond the right edge at half height, so only the horizontal position
  // is outside.
  Offset beyond = box().localToGlobal({box().size().width + 30, box().size().height / 2});
  TestGesture gesture = tester.startGesture(start);
  gesture.moveTo(start + Offset{3, 0});
  int extent = 3;
  for (int i = 0; i < 8; ++i) {
    // Each move is one pixel further, so it is a new position, and the 60 ms give a throttled
    // update time to run.
    gesture.moveTo(beyond + Offset{double(i), 0});
    tester.pump(milliseconds(60));
    // Scrolling moves other digits under the point where the drag began. The base must stay at
    // offset 3 of the text and not be looked up from that point again.
    EXPECT_EQ(controller->selection().baseOffset, 3) << "update " << i;
    // While the pointer stays beyond the right edge the extent may stand still or grow, but not
    // jump back.
    EXPECT_GE(controller->selection().extentOffset, extent) << "update " << i;
    extent = controller->selection().extentOffset;
  }
  gesture.up();
  tester.pump();
  EXPECT_GT(box().scrollOffset().dx, 0);
  // Letting go must not change the selection seen after the last update.
  EXPECT_EQ(controller->selection(), (TextSelection{3, extent}));
}

TEST_F(TextFieldTest, ArrowsMoveTheCaretTheWayTheyPointInRightToLeftFields) {
  controller->setText("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd");  // two Hebrew words, 9 units
  showIn({.autofocus = true}, [](WidgetRef field) {
    return Directionality({.textDirection = TextDirection::rtl, .child = field});
  });
  tester.pump();
  using K = LogicalKeyboardKey;
  // In this text offset 0 is at the right edge and 9 at the left, so the right arrow lowers the
  // offset, for example from 2 to 1. With control it goes from 9 to 5, the start of the second
  // word, and the left arrow goes from 0 to 4, the end of the first.
  struct Case {
    K key;
    KeyModifiers modifiers;
    TextSelection from;
    TextSelection to;
  } cases[] = {
      {K::arrowRight, {}, TextSelection::collapsed(2), TextSelection::collapsed(1)},
      {K::arrowLeft, {}, TextSelection::collapsed(2), TextSelection::collapsed(3)},
      {K::arrowRight, {}, TextSelection::collapsed(0), TextSelection::collapsed(0)},  // the right edge
      {K::arrowLeft, {}, TextSelection::collapsed(9), TextSelection::collapsed(9)},
      {K::arrowRight, {.shift = true}, TextSelection::collapsed(6), {6, 5}},
      {K::arrowRight, {}, {2, 7}, TextSelection::collapsed(2)},  // a range collapses to its right end
      {K::arrowRight, {.control = true}, TextSelection::collapsed(9), TextSelection::collapsed(5)},
      {K::arrowLeft, {.control = true}, TextSelection::collapsed(0), TextSelection::collapsed(4)},
  };
  for (const Case& c : cases) {
    controller->setSelection(c.from);
    tester.pump();
    // The field consumes the arrow even at an edge where the caret cannot move.
    EXPECT_TRUE(tester.sendKey(c.key, c.modifiers));
    tester.pump();
    EXPECT_EQ(controller->selection(), c.to) << c.key.keyLabel() << " from " << c.from.extentOffset;
    // Offsets alone would not show a direction on screen, so the caret rectangles are compared
    // too. Ranges and cases that stay in place have no single movement to compare and are skipped.
    if (c.from.isCollapsed() && c.to.extentOffset != c.from.extentOffset) {
      double before = box().caretRectFor(c.from.extentOffset).left,
             after = box().caretRectFor(c.to.extentOffset).left;
      EXPECT_EQ(after > before, c.key == K::arrowRight)
          << c.key.keyLabel() << " from " << c.from.extentOffset;
    }
  }
}

TEST_F(TextFieldTest, AMoveBeforeTheNextFrameKeepsTheCaretInTheText) {
  // The box lays out the new text only in the next frame; a second key may come first.
  struct Case {
    TextDirection direction;
    std::optional<int> maxLines;
    LogicalKeyboardKey key;
  } cases[] = {
      {TextDirection::rtl, 1, LogicalKeyboardKey::arrowLeft},
      {TextDirection::ltr, std::nullopt, LogicalKeyboardKey::arrowDown},
  };
  for (const Case& c : cases) {
    auto field =
        std::make_shared<TextEditingController>("\u05e9\u05dc\u05d5\u05dd\n\u05e2\u05d5\u05dc\u05dd");
    showIn({.controller = field, .maxLines = c.maxLines, .autofocus = true},
           [&](WidgetRef child) { return Directionality({.textDirection = c.direction, .child = child}); });
    tester.pump();
    // With all nine units selected, backspace empties the text while the box still holds the
    // layout of two lines.
    field->setSelection({0, int(field->value().text.size())});
    tester.pump();
    tester.sendKey(LogicalKeyboardKey::backspace);
    // There is no pump between the two keys, so the move works with the old layout. An offset
    // taken from it could be as high as 9, but the only one valid in an empty text is 0.
    tester.sendKey(c.key);
    EXPECT_EQ(field->selection(), TextSelection::collapsed(0)) << c.key.keyLabel();
    // Typing proves that the selection is still usable, as the text has to land in the empty
    // field.
    commit("x");
    EXPECT_EQ(field->text(), "x") << c.key.keyLabel();
  }
}

TEST_F(TextFieldTest, NumpadEnterSubmitsLikeEnter) {
  struct Case {
    // Qt reports the main key as Key_Return and the one on the number pad as Key_Enter with the
    // keypad modifier, so the two take different shortcut bindings.
    int qtKey;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
  for (const Case& c : cases) {
    std::vector<std::string> submitted;
    int activations = 0;
    controller->setText("12");
    // An enclosing binding of both keys, as a document's key map has.
    showIn(
        {.onSubmitted = [&](const std::string& text) { submitted.push_back(text); }},
        [&](WidgetRef field) -> WidgetRef {
          return Shortcuts({
              .shortcuts = {{SingleActivator(LogicalKeyboardKey::enter), makeIntent<ActivateIntent>()},
                            {SingleActivator(LogicalKeyboardKey::numpadEnter), makeIntent<ActivateIntent>()}},
              .child = Actions({
                  .actions = {onIntent<ActivateIntent>([&](const ActivateIntent&) { ++activations; })},
                  .child = field,
              }),
          });
        });
    editable().requestKeyboard();
    tester.pump();
    ASSERT_TRUE(editable().hasFocus());
    // The window's own path: shortcuts first, then, if no one took the key, typed text.
    QKeyEvent press(QEvent::KeyPress, c.qtKey, c.modifiers, "\r");
    QtInputState input;
    PlatformInputHandlers handlers;
    // Nothing may consume the key as a shortcut, neither the field nor the binding around it. Only
    // then does it reach the platform as typed text, which turns it into the submit action.
    dispatchQtInput(press, input, {tester.binding(), platform, handlers}, Duration{});
    tester.pump();
    // Comparing the whole list also catches a key that submits twice.
    EXPECT_EQ(submitted, std::vector<std::string>{"12"}) << c.qtKey;
    EXPECT_EQ(activations, 0) << c.qtKey;
  }
}

TEST_F(TextFieldTest, DisabledFieldTakesNoInputAndOwnControllerWorks) {
  show({.enabled = false});
  tester.tapAt(at(3));
  // A tap and a direct request are two separate ways to the focus, and a disabled field must
  // refuse both.
  editable().requestKeyboard();
  tester.pump();
  EXPECT_FALSE(editable().hasFocus());

  // The field is pumped without show(), which would have supplied a controller, so it has to make
  // its own.
  tester.pumpWidget(TextField({.hintText = "Name", .dense = true}));
  auto& field = tester.state<TextFieldState>(find::byType<TextField>());
  field.controller().setText("abc");
  tester.pump();
  EXPECT_EQ(box().displayedText(), "abc");
}

// A hint wider than its one line ends in an ellipsis within the field,
// rather than being cut off mid-letter; one that fits, and one that may
// wrap onto more lines, stays whole.
TEST_F(TextFieldTest, AHintTooWideForItsLineEndsInAnEllipsis) {
  // The hint is painted only while the field is empty.
  controller->setText("");
  const std::string hint = "Search the whole document";
  struct Case {
    double width;
    std::optional<int> maxLines;
    bool cut;
  };
  for (const Case& c : {Case{400, 1, false}, Case{60, 1, true}, Case{60, 4, false}}) {
    showIn({.hintText = hint, .maxLines = c.maxLines}, [&](WidgetRef field) -> WidgetRef {
      // The inner Align lets the box take the width of the case although the outer box is 400
      // wide.
      return Align(
          {.alignment = Alignment::topLeft(), .child = SizedBox({.width = c.width, .child = field})});
    });
    tester.pump();
    const TextPainter& shown = box().hintPainter();
    const std::string what =
        std::to_string(c.width) + " wide, " + std::to_string(c.maxLines.value_or(0)) + " lines";
    // This checks both directions: a hint that fits must be shown unchanged, and one that does not
    // must differ.
    EXPECT_EQ(shown.visibleText() != hint, c.cut) << what;
    if (c.cut) EXPECT_TRUE(shown.visibleText().ends_with("\u2026")) << shown.visibleText();
    // The limit covers the ellipsis too, so room for it has to come out of the text.
    EXPECT_LE(shown.width(), box().size().width) << what;
  }
}

// This is one editing session in which each step starts from the text, selection and clipboard
// left by the one before, so steps can't be moved or removed on their own.
TEST_F(TextFieldTest, EditingKeys) {
  controller->setText("");
  show({.autofocus = true});
  tester.pump();
  ASSERT_TRUE(editable().hasFocus());
  commit("one two three");
  // Of the 13 units the word "three" goes, and the blank before it stays, which leaves 8.
  EXPECT_TRUE(ctrl(LogicalKeyboardKey::backspace));
  EXPECT_EQ(controller->text(), "one two ");
  EXPECT_TRUE(tester.sendKey(LogicalKeyboardKey::home, {.shift = true}));
  EXPECT_EQ(controller->selection(), (TextSelection{8, 0}));
  // With 8-0 selected the arrow only collapses the range to its right end.
  EXPECT_TRUE(tester.sendKey(LogicalKeyboardKey::arrowRight));
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(8));
  // From 8 the word move passes the blank and "two" and stops at 4, so the cut takes "two " with
  // its blank.
  EXPECT_TRUE(tester.sendKey(LogicalKeyboardKey::arrowLeft, {.control = true, .shift = true}));
  EXPECT_EQ(controller->selection(), (TextSelection{8, 4}));
  EXPECT_TRUE(ctrl(LogicalKeyboardKey::keyX));
  EXPECT_EQ(controller->text(), "one ");
  tester.pump(milliseconds(600));  // a pause ends the undo step
  EXPECT_TRUE(ctrl(LogicalKeyboardKey::keyA));
  EXPECT_TRUE(ctrl(LogicalKeyboardKey::keyV));
  EXPECT_EQ(controller->text(), "two ");
  // The second pause makes the paste a step of its own, so undo returns to "one " and not to an
  // earlier text.
  tester.pump(milliseconds(600));
  EXPECT_TRUE(ctrl(LogicalKeyboardKey::keyZ));
  EXPECT_EQ(controller->text(), "one ");
  EXPECT_TRUE(ctrl(LogicalKeyboardKey::keyZ, /*shift=*/true));
  EXPECT_EQ(controller->text(), "two ");
  // Space and Enter are left unconsumed for the input method to type.
  EXPECT_FALSE(tester.sendKey(LogicalKeyboardKey::space));
  EXPECT_FALSE(tester.sendKey(LogicalKeyboardKey::enter));
}

TEST_F(TextFieldTest, EnclosingActionsOverrideTheFieldsOwn) {
  int undos = 0, activations = 0;
  controller->setText("");
  showIn({.autofocus = true}, [&](WidgetRef field) -> WidgetRef {
    return Shortcuts({
        .shortcuts = {{SingleActivator(LogicalKeyboardKey::enter), makeIntent<ActivateIntent>()},
                      {SingleActivator(LogicalKeyboardKey::numpadEnter), makeIntent<ActivateIntent>()}},
        .child = Actions({
            .actions = {onIntent<UndoTextIntent>([&](const UndoTextIntent&) { ++undos; }),
                        onIntent<ActivateIntent>([&](const ActivateIntent&) { ++activations; })},
            .child = field,
        }),
    });
  });
  tester.pump();
  commit("abc");
  // The pause gives the field's own history a finished step. If its own undo ran instead of the
  // enclosing one, the text would change.
  tester.pump(milliseconds(600));
  ctrl(LogicalKeyboardKey::keyZ);
  EXPECT_EQ(undos, 1);
  EXPECT_EQ(controller->text(), "abc");
  // Neither Enter reaches the enclosing binding while the field has the focus.
  EXPECT_FALSE(tester.sendKey(LogicalKeyboardKey::enter));
  EXPECT_FALSE(tester.sendKey(LogicalKeyboardKey::numpadEnter));
  EXPECT_EQ(activations, 0);
}

}  // namespace
}  // namespace ui
