/*
 * Drives an EditableText from both ends: input-method events and key presses go in through a
 * QtTextInputPlatform, while commands such as undo or moveSelection are called on its state. The
 * results are read from the controller, the render box and the platform's own copy of the value,
 * which have to agree. The usual order is show(), then focus() to open the input connection, then
 * edits, with a pump() before checks that depend on a new frame or on elapsed time. Offsets count
 * UTF-16 units.
 */
#include <gtest/gtest.h>

#include <QtGui/QInputMethodEvent>
#include <QtGui/QInputMethodQueryEvent>
#include <QtGui/QKeyEvent>

#include "ui/rendering/editable.h"
#include "ui/services/clipboard.h"
#include "ui/services/qt_input_method.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/scroll_controller.h"
#include "ui/widgets/scroll_view.h"

namespace ui {
namespace {

using std::chrono::milliseconds;

class EditableTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TextInput::setPlatform(&platform);
    // Tests run without a clipboard platform, yet can read back what they copied.
    // ObscuredTextNeverLeavesTheField relies on the clipboard being empty from here on.
    Clipboard::setPlatform(nullptr);
  }
  // TextInput was given the address of a fixture member, so it has to let go before the fixture is
  // destroyed.
  void TearDown() override { TextInput::setPlatform(nullptr); }

  // Uses the fixture's controller unless the test brings its own. A test may call this again to
  // replace the field within the same tester; the returned state belongs to the tree just pumped.
  EditableTextState& show(EditableText::Args args, double width = 300) {
    if (!args.controller) args.controller = controller;
    tester.pumpWidget(Align({.alignment = Alignment::topLeft(),
                             .child = SizedBox({.width = width, .child = EditableText(std::move(args))})}));
    return state();
  }
  // Looked up afresh on each call, so no reference has to survive a show() that changes the tree.
  EditableTextState& state() { return tester.state<EditableTextState>(find::byType<EditableText>()); }
  RenderEditable& box() { return *state().renderEditable(); }
  // The pump lets the effects of the focus change happen before the test goes on.
  void focus() {
    state().requestKeyboard();
    tester.pump();
  }
  void unfocus() {
    state().focusNode().unfocus();
    tester.pump();
  }
  // Each preedit replaces the one before it: "h" followed by "há" leaves two composing characters,
  // not three.
  void compose(const QString& preedit) { platform.handleInputMethodEvent(QInputMethodEvent(preedit, {})); }
  // The event carries no preedit, so the committed text takes the place of whatever was being
  // composed.
  void commit(const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    platform.handleInputMethodEvent(event);
  }
  // Takes the path of plain key presses, separate from the input-method events above.
  void typeKey(int key, const QString& text) {
    platform.handleKeyText(QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  }

  // Declared first and so destroyed last, after the tester and its widgets.
  QtTextInputPlatform platform;
  WidgetTester tester;
  std::shared_ptr<TextEditingController> controller = std::make_shared<TextEditingController>();
};

TEST_F(EditableTextTest, FocusOpensTheInputMethodAndTypingReachesTheController) {
  std::vector<std::string> changes;
  show({.onChanged = [&](const std::string& text) { changes.push_back(text); }});
  EXPECT_FALSE(platform.hasClient());
  focus();
  EXPECT_TRUE(state().hasInputConnection());
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(0));

  compose("h");
  compose(QString::fromUtf16(u"há"));
  // The accented letter is one UTF-16 unit, so the two letters span 0 to 2.
  EXPECT_EQ(controller->value().composing, (TextRange{0, 2}));
  commit(QString::fromUtf16(u"há"));
  typeKey(Qt::Key_Space, " ");
  commit(QString::fromUtf16(u"\U0001F600"));
  EXPECT_EQ(controller->text(), "h\u00e1 \U0001F600");
  // One unit each for h, á and the space, plus two for the emoji's surrogate pair, make 5; in
  // UTF-8 bytes it would be 8.
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(5));
  EXPECT_EQ(changes.back(), "h\u00e1 \U0001F600");

  // The input method hears of changes made by the owner.
  controller->setText("reset");
  EXPECT_EQ(platform.value().text, u"reset");

  // Losing focus ends composing and the connection.
  compose("x");
  // The unfinished "x" stays in the text as ordinary characters; only its composing range is
  // dropped.
  unfocus();
  EXPECT_FALSE(platform.hasClient());
  EXPECT_FALSE(controller->value().composing.isValid());
  EXPECT_EQ(controller->text(), "resetx");
}

TEST_F(EditableTextTest, EnterSubmitsOneLineAndBreaksMultiLine) {
  std::vector<std::string> submitted;
  show({.onSubmitted = [&](const std::string& text) { submitted.push_back(text); }});
  focus();
  commit("go");
  // On a single line Return submits and adds no break, and the field gives up focus by the next
  // frame.
  typeKey(Qt::Key_Return, "\r");
  EXPECT_EQ(submitted, std::vector<std::string>{"go"});
  EXPECT_EQ(controller->text(), "go");
  tester.pump();
  EXPECT_FALSE(state().hasFocus());

  auto notes = std::make_shared<TextEditingController>();
  show({.controller = notes, .maxLines = std::nullopt, .onSubmitted = [&](const std::string& t) {
          submitted.push_back(t);
        }});
  // Submitting took the focus away, so the second field has to ask for it again.
  focus();
  commit("a");
  typeKey(Qt::Key_Return, "\r");
  commit("b");
  EXPECT_EQ(notes->text(), "a\nb");
  // Still the one entry from the first field: Return here became the line break between a and b.
  EXPECT_EQ(submitted.size(), 1u);
}

// An input method that lets go of the field as soon as it hears of its
// text or where it stands, as one handing the focus to another window does.
class LettingGoPlatform : public TextInputPlatform {
 public:
  // Chooses the call that closes the connection: true for the one bringing the text, false for the
  // one bringing the size and transform.
  explicit LettingGoPlatform(bool onState) : onState(onState) {}
  void setClient(const TextInputConfiguration&) override { hasClient = true; }
  void clearClient() override { hasClient = false; }
  void show() override { EXPECT_TRUE(hasClient) << "shown after letting go"; }
  void hide() override {}
  // Closes the connection from within the field's own call, so the caller must check that it is
  // still connected before sending more.
  void setEditingState(const TextEditingValue&) override {
    if (onState) TextInput::closeConnection();
  }
  void setEditableSizeAndTransform(Size, const Matrix4&) override {
    if (!onState) TextInput::closeConnection();
  }
  void setComposingRect(const Rect&) override { ++rectsAfterLettingGo; }
  void setCaretRect(const Rect&) override { ++rectsAfterLettingGo; }
  const bool onState;
  bool hasClient = false;
  // Counts each rectangle call whether or not a client is set, so 0 means that none came at all.
  int rectsAfterLettingGo = 0;
};

TEST_F(EditableTextTest, AnInputMethodMayLetGoWhileTheFieldSaysWhereItStands) {
  for (const bool onState : {false, true}) {
    SCOPED_TRACE(onState ? "lets go when told the text" : "lets go when told where the field stands");
    LettingGoPlatform lettingGo(onState);
    TextInput::setPlatform(&lettingGo);
    show({});
    focus();
    tester.pump();
    EXPECT_FALSE(state().hasInputConnection());
    EXPECT_FALSE(lettingGo.hasClient);
    EXPECT_EQ(lettingGo.rectsAfterLettingGo, 0);
    // Dropping the focus lets the next round's focus() open a connection anew.
    unfocus();
    // lettingGo ends with this round of the loop, so TextInput must not keep its address.
    TextInput::setPlatform(nullptr);
  }
}

TEST_F(EditableTextTest, CaretBlinksOnlyWhileFocusedWithACaret) {
  controller->setText("abc");
  show({});
  EXPECT_FALSE(box().isCaretShown());
  focus();
  // The caret shows as soon as focus arrives, then changes every 500 ms: hidden at 500, shown
  // again at 1000.
  EXPECT_TRUE(box().isCaretShown());
  tester.pump(milliseconds(500));
  EXPECT_FALSE(box().isCaretShown());
  tester.pump(milliseconds(500));
  EXPECT_TRUE(box().isCaretShown());
  state().selectAll();
  tester.pump();
  // A selected range has no caret, so blinking stops although the field still has focus.
  EXPECT_FALSE(state().caretBlink().isBlinking());
  unfocus();
  tester.pump(milliseconds(500));
  EXPECT_FALSE(box().isCaretShown());
}

TEST_F(EditableTextTest, UndoStepsSkipComposition) {
  show({});
  focus();
  commit("one");
  tester.pump(milliseconds(600));
  compose("t");
  compose("tw");
  // As long as the pause after "one", yet "onetw" does not become an undo step because it is still
  // being composed.
  tester.pump(milliseconds(600));
  commit("two");
  tester.pump(milliseconds(600));
  EXPECT_EQ(controller->text(), "onetwo");
  // Goes from "onetwo" straight to "one", past the composed states, and the platform's copy
  // follows.
  state().undo();
  EXPECT_EQ(controller->text(), "one");
  EXPECT_EQ(platform.value().text, u"one");
  state().undo();
  EXPECT_EQ(controller->text(), "");
  // One redo for each undo: first back to "one", then to "onetwo".
  state().redo();
  state().redo();
  EXPECT_EQ(controller->text(), "onetwo");
}

TEST_F(EditableTextTest, EditingCommandsAndClipboard) {
  controller->setText("alpha beta\ngamma");
  show({.maxLines = std::nullopt});
  focus();
  // The arguments after the unit are forward and extend. The caret starts at the end of "gamma";
  // the second line begins at offset 11, so anything below that is on the first line.
  state().moveSelection(TextEditingUnit::verticalLine, false, false);  // to the first line
  EXPECT_LT(controller->selection().extentOffset, 11);
  state().moveSelection(TextEditingUnit::verticalLine, false, false);  // from the first line to 0
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(0));
  // Extending keeps the base at 0 and moves the extent to the end of "alpha", offset 5.
  state().moveSelection(TextEditingUnit::word, true, true);
  EXPECT_EQ(controller->selection(), (TextSelection{0, 5}));
  state().copySelection();
  // Drops the selection and goes to the end, so that the paste adds to the text instead of
  // replacing "alpha".
  state().moveSelection(TextEditingUnit::document, true, false);
  state().pasteText();
  tester.pump();
  EXPECT_EQ(controller->text(), "alpha beta\ngammaalpha");
  state().selectAll();
  state().cutSelection();
  EXPECT_EQ(controller->text(), "");
  // The cut replaced the "alpha" copied earlier with the whole text.
  EXPECT_EQ(Clipboard::getText().value(), "alpha beta\ngammaalpha");
}

TEST_F(EditableTextTest, SelectionGesturesAtPoints) {
  controller->setText("hello brave world");
  show({});
  focus();
  double line = box().preferredLineHeight();
  Rect caretAtBrave = box().caretRectFor(6);
  // Three pixels right of the caret position before "brave", which puts the point within its first
  // letter.
  Offset inBrave{caretAtBrave.left + 3, line / 2};
  state().selectWordAt(inBrave);
  EXPECT_EQ(controller->selection(), (TextSelection{6, 11}));
  state().selectPositionAt({0, line / 2});
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(0));
  // Extending keeps the base at 0 from the tap before and moves only the extent.
  state().selectPositionAt({box().caretRectFor(5).left, line / 2}, /*extend=*/true);
  EXPECT_EQ(controller->selection(), (TextSelection{0, 5}));
  // Dragging from right to left keeps its direction: the base is 11 and the extent 6, not the
  // sorted pair.
  state().selectRange({box().caretRectFor(11).left, line / 2}, {box().caretRectFor(6).left, line / 2});
  EXPECT_EQ(controller->selection(), (TextSelection{11, 6}));
}

TEST_F(EditableTextTest, ObscuredTextNeverLeavesTheField) {
  controller->setText("hunter2");
  show({.obscureText = true});
  focus();
  // One bullet for each of the seven characters, so offsets in the shown text match those in the
  // real one.
  EXPECT_EQ(box().displayedText(), "\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
  EXPECT_EQ(tester.renderTreeDump().find("hunter"), std::string::npos);
  EXPECT_EQ(describe(controller->value()).find("hunter"), std::string::npos);
  // Asks for everything the platform can tell an input method, as the surrounding text is another
  // way out for the secret.
  QInputMethodQueryEvent query(Qt::ImQueryAll);
  platform.answerQuery(query);
  EXPECT_FALSE(query.value(Qt::ImSurroundingText).toString().contains("hunter"));
  state().selectAll();
  // Neither copy nor cut touches the clipboard, and cut also leaves the text as it was.
  state().copySelection();
  state().cutSelection();
  EXPECT_FALSE(Clipboard::getText().value().has_value());
  EXPECT_EQ(controller->text(), "hunter2");
  // A double click takes the whole secret rather than showing its words.
  state().selectWordAt({1, 1});
  EXPECT_EQ(controller->selection(), (TextSelection{0, 7}));
}

TEST_F(EditableTextTest, LayoutOfLinesHintAndAlignment) {
  show({.hintText = "Search", .maxLines = 3, .minLines = 2});
  double line = box().preferredLineHeight();
  // Empty text still takes minLines, two lines; the five lines set next are held to maxLines,
  // three.
  EXPECT_DOUBLE_EQ(box().size().height, 2 * line);
  controller->setText("1\n2\n3\n4\n5");
  tester.pump();
  EXPECT_DOUBLE_EQ(box().size().height, 3 * line);

  auto centred = std::make_shared<TextEditingController>();
  show({.controller = centred, .textAlign = TextAlign::center});
  focus();
  // With no text, the centred caret stands near the middle of the box.
  Rect caret = box().caretRectFor(0);
  EXPECT_NEAR(caret.left, box().size().width / 2, 3);
  // The caret and composing rectangles reach the input method after the frame.
  QInputMethodQueryEvent query(Qt::ImCursorRectangle);
  platform.answerQuery(query);
  EXPECT_NEAR(query.value(Qt::ImCursorRectangle).toRectF().left(), caret.left, 0.01);
}

TEST_F(EditableTextTest, TheTextScrollsToKeepTheCaretInView) {
  controller->setText("1\n2\n3\n4\n5");
  show({.maxLines = 2});
  focus();
  double line = box().preferredLineHeight();
  // The caret starts at offset 9, after the fifth line, so a box of two lines has to scroll at
  // once.
  EXPECT_GT(box().scrollOffset().dy, 0);
  // Caret rectangles are measured in the box after scrolling, so they can be compared with its
  // size.
  EXPECT_LE(box().caretRectFor(9).bottom, box().size().height + 0.01);
  state().moveSelection(TextEditingUnit::document, false, false);
  tester.pump();
  EXPECT_EQ(box().scrollOffset(), Offset{});
  EXPECT_NEAR(box().caretRectFor(0).top, 0, 0.01);
  (void)line;

  // One unbroken line much wider than the 100 pixel field, so the scrolling is sideways.
  auto wide = std::make_shared<TextEditingController>(std::string(200, 'w'));
  show({.controller = wide}, 100);
  focus();
  EXPECT_GT(box().scrollOffset().dx, 0);
  EXPECT_LE(box().caretRectFor(200).right, box().size().width + 0.01);
  // A point at the right edge finds the end of the text, because hit testing takes the scroll
  // offset into account.
  EXPECT_EQ(box().positionForPoint({box().size().width - 1, 1}), 200);
}

// A field of three lines in a taller scrollable: the wheel moves the field's
// text until it reaches an end, then the page around it.
TEST_F(EditableTextTest, TheWheelScrollsAMultiLineFieldWithinItsText) {
  ScrollController page;
  // Puts the caret at the start so that keeping it in view does not scroll the field beforehand.
  // The tall box below the field gives the page something to scroll.
  auto showInPage = [&](const std::string& text) {
    controller->setText(text);
    controller->setSelection(TextSelection::collapsed(0));
    tester.pumpWidget(SingleChildScrollView({
        .controller = &page,
        .child = Column({.children = {SizedBox({.width = 300, .child = EditableText({.controller = controller, .maxLines = 3})}),
                                      SizedBox({.height = 2000})}}),
    }));
  };
  showInPage("1\n2\n3\n4\n5\n6\n7\n8");
  const double line = box().preferredLineHeight();
  const double end = 5 * line;  // eight lines in a box of three
  // Still inside the field after the page moves by a line: the field then spans -1 to 2 lines, and
  // this point is at 1.5.
  const Offset inField = tester.getCenter(find::byType<EditableText>());
  struct Step {
    const char* what;
    double wheel, fieldAfter, pageAfter;
  };
  // Each step starts where the one before it ended. In line heights, the field goes to 2, then 10
  // more stops it at 5; the excess is not passed on, so the page stays at 0. The next step finds
  // the field at its end and moves the page to 1.
  const Step steps[] = {
      {"down within the text", 2 * line, 2 * line, 0},
      {"down, stopping at the last line", 10 * line, end, 0},
      {"down at the end: the page", line, end, line},
      {"up within the text", -line, end - line, line},
      {"up, stopping at the first line", -10 * line, 0, line},
      {"up at the start: the page", -line, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    tester.scrollAt(inField, {0, step.wheel});
    tester.pump();
    EXPECT_NEAR(box().scrollOffset().dy, step.fieldAfter, 0.01);
    EXPECT_NEAR(page.offset(), step.pageAfter, 0.01);
  }

  // Typing brings the caret back into view wherever the wheel left the text.
  focus();
  // Takes the text back to its start, so that the caret set next lies out of view.
  tester.scrollAt(inField, {0, -10 * line});
  tester.pump();
  EXPECT_EQ(box().scrollOffset().dy, 0);
  // Nine digits and eight breaks make offset 17 the end. Showing the ninth line at the bottom of a
  // three-line box takes a scroll of 6 lines.
  controller->setValue({u"1\n2\n3\n4\n5\n6\n7\n8\n9", TextSelection::collapsed(17)});
  tester.pump();
  EXPECT_NEAR(box().scrollOffset().dy, 6 * line, 0.01);
  EXPECT_LE(box().caretRectFor(17).bottom, box().size().height + 0.01);

  // A text that fits does not scroll: the wheel moves the page.
  showInPage("short");
  tester.scroll(find::byType<EditableText>(), {0, line});
  tester.pump();
  EXPECT_EQ(box().scrollOffset().dy, 0);
  EXPECT_NEAR(page.offset(), line, 0.01);

  // Touch-pad fingers moving up show the lines below.
  showInPage("1\n2\n3\n4\n5\n6\n7\n8");
  // Measured again, since the page has moved in the meantime.
  const Offset onField = tester.getCenter(find::byType<EditableText>());
  tester.dispatchPointerEvent({.type = PointerEventType::panZoomStart, .pointer = 90,
                               .kind = PointerDeviceKind::trackpad, .position = onField});
  // A pan has the opposite sign to the wheel: -line here scrolls the text forward by one line. As
  // this is the only update, the total and the delta are equal.
  tester.dispatchPointerEvent({.type = PointerEventType::panZoomUpdate, .pointer = 90,
                               .kind = PointerDeviceKind::trackpad, .position = onField,
                               .pan = {0, -line}, .panDelta = {0, -line}});
  tester.dispatchPointerEvent({.type = PointerEventType::panZoomEnd, .pointer = 90,
                               .kind = PointerDeviceKind::trackpad, .position = onField});
  tester.pump();
  EXPECT_NEAR(box().scrollOffset().dy, line, 0.01);
}

TEST_F(EditableTextTest, SelectAllWhenFocusArrives) {
  controller->setText("42");
  show({.selectAllOnFocus = true});
  focus();
  EXPECT_EQ(controller->selection(), (TextSelection{0, 2}));
  // The whole text is selected on focus, so there is no caret to blink.
  EXPECT_FALSE(state().caretBlink().isBlinking());
}

TEST_F(EditableTextTest, AnOwnersFilterInOnChangedReachesTheInputMethod) {
  show({.onChanged = [&](const std::string& text) {
    std::string digits;
    for (char c : text)
      if (c >= '0' && c <= '9') digits += c;
    // Writes back only when the filter removed something, from within the field's own change
    // callback.
    if (digits != text) controller->setText(digits);
  }});
  focus();
  for (const char* typed : {"1", "x", "2", "3", "y"}) commit(typed);
  // The rejected "x" and "y" must be gone from the platform's copy too, so that the next commit
  // lands after "123".
  EXPECT_EQ(platform.value(), controller->value());
  commit("45");
  EXPECT_EQ(controller->text(), "12345");
  EXPECT_EQ(platform.value(), controller->value());
}

TEST_F(EditableTextTest, ThePreeditShowsUnderlinedUntilCommitted) {
  controller->setText("ab");
  show({});
  focus();
  compose("ni");
  tester.pump();
  EXPECT_EQ(box().displayedText(), "abni");
  const TextSpan& shown = box().displayedSpan();
  // A span that sets no decoration counts as not underlined.
  auto underlined = [](const TextSpan& span) {
    return hasDecoration(span.style.decoration.value_or(TextDecoration::none), TextDecoration::underline);
  };
  std::string marked;
  for (const TextSpan& child : shown.children)
    if (underlined(child)) marked += child.text;
  EXPECT_EQ(marked, "ni");
  // The root must stay plain, as the underline belongs only to the child holding the preedit.
  EXPECT_FALSE(underlined(shown));
  commit("ni");
  tester.pump();
  EXPECT_EQ(box().displayedText(), "abni");
  // With nothing being composed, the text is one span again, without children.
  EXPECT_TRUE(box().displayedSpan().children.empty());
  EXPECT_FALSE(underlined(box().displayedSpan()));
}

// A wrapped field whose Enter is an action (an address) takes no line break
// either, however the text arrives.
TEST_F(EditableTextTest, FieldsWhoseEnterIsAnActionTakeLineBreaksAsBlanks) {
  struct Case {
    std::optional<int> maxLines;
    std::optional<TextInputAction> action;
    std::string clipboard;
    std::string expected;
  } cases[] = {{1, std::nullopt, "a\r\nb", "a b c d"},
               {std::nullopt, TextInputAction::done, "a\r\nb", "a b c d"},
               {std::nullopt, std::nullopt, "a\nb", "a\nb\nc\nd"}};
  // The clipboard and the input method each bring breaks. In the first two cases "\r\n" becomes a
  // single blank, giving "a b", and the commit adds " c d"; the third keeps its breaks.
  for (const Case& c : cases) {
    std::vector<std::string> submitted;
    auto field = std::make_shared<TextEditingController>();
    show({.controller = field,
          .maxLines = c.maxLines,
          .textInputAction = c.action,
          .onSubmitted = [&](const std::string& text) { submitted.push_back(text); }});
    focus();
    Clipboard::setText(c.clipboard);
    state().pasteText();
    tester.pump();
    commit("\nc\nd");
    EXPECT_EQ(field->text(), c.expected);
    typeKey(Qt::Key_Return, "\r");
    // A single line submits without any action set; a field without a line limit submits only when
    // it names an action.
    const bool submits = c.maxLines == 1 || c.action;
    EXPECT_EQ(field->text(), submits ? c.expected : c.expected + "\n");
    EXPECT_EQ(submitted, submits ? std::vector<std::string>{c.expected} : std::vector<std::string>{});
  }
}

TEST_F(EditableTextTest, EndOfAWrappedLineStaysOnThatLine) {
  controller->setText("alpha beta gamma delta epsilon zeta eta theta");
  show({.maxLines = std::nullopt}, 120);
  focus();
  state().moveSelection(TextEditingUnit::document, false, false);
  tester.pump();
  // The end of the first wrapped line is also the start of the second, so this one offset has two
  // places on screen.
  TextRange first = box().lineAt(0);
  ASSERT_LT(first.end, int(controller->value().text.size())) << "the text must wrap";
  const double firstTop = box().caretRectFor(0).top;

  state().moveSelection(TextEditingUnit::line, true, false);  // End
  tester.pump();
  EXPECT_EQ(controller->selection().extentOffset, first.end);
  // The upstream affinity is what ties the caret to the end of the first line; the offset alone
  // would not tell.
  EXPECT_EQ(controller->selection().affinity, TextAffinity::upstream);
  Rect caret = box().caretRectFor(first.end, controller->selection().affinity);
  EXPECT_DOUBLE_EQ(caret.top, firstTop);
  EXPECT_GT(caret.left, box().caretRectFor(0).left);
  // Without the affinity, a second End would count from the next line and run to that line's end.
  state().moveSelection(TextEditingUnit::line, true, false);  // End again stays
  EXPECT_EQ(controller->selection().extentOffset, first.end);
  state().moveSelection(TextEditingUnit::line, false, false);  // Home: this line's start
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(0));

  // A caret placed at the same offset downstream is on the next line: Home stays there.
  controller->setSelection(TextSelection::collapsed(first.end));
  tester.pump();
  EXPECT_GT(box().caretRectFor(first.end).top, firstTop);
  state().moveSelection(TextEditingUnit::line, false, false);
  // Here the offset is the start of the second line, so Home has nowhere to go.
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(first.end));
}

TEST_F(EditableTextTest, ADoubleClickTakesTheWordOfTheCharacterUnderThePointer) {
  controller->setText("hello brave world");
  show({});
  double middle = box().preferredLineHeight() / 2;
  // A fraction of the way across the character that starts at `offset`.
  auto across = [&](int offset, double fraction) {
    // The caret positions on either side of a character give its left and right edges.
    double left = box().caretRectFor(offset).left, right = box().caretRectFor(offset + 1).left;
    return Offset{left + fraction * (right - left), middle};
  };
  struct Case {
    int character;
    double fraction;
    TextSelection word;
  } cases[] = {
      {4, 0.8, {0, 5}},                       // the right half of the last letter of "hello"
      {4, 0.2, {0, 5}},   {6, 0.2, {6, 11}},  // the left half of the first letter of "brave"
      {10, 0.9, {6, 11}}, {5, 0.8, {5, 6}},   // the space itself
  };
  for (const Case& c : cases) {
    state().selectWordAt(across(c.character, c.fraction));
    EXPECT_EQ(controller->selection(), c.word) << c.character << " at " << c.fraction;
  }
}

TEST_F(EditableTextTest, ReadOnlyTakesNoInput) {
  controller->setText("fixed");
  show({.readOnly = true});
  focus();
  // The field has been given focus, but being read-only it opens no connection to the input
  // method.
  EXPECT_FALSE(platform.hasClient());
  // Deleting by command is refused as well, while selecting still works.
  state().deleteText(TextEditingUnit::character, false);
  EXPECT_EQ(controller->text(), "fixed");
  state().selectAll();
  EXPECT_EQ(controller->selection(), (TextSelection{0, 5}));
}

}  // namespace
}  // namespace ui
