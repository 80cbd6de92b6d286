/*
 * Feeds pointer events, input-method text and wheel turns to the editor and checks the messages
 * that reach the fake engine, above all those named /Input. A test first opens a viewport on a
 * page layout, and the text tests then give a form field the focus, which opens the input
 * connection that typed text arrives by. The engine's record of sent messages is shared by all
 * steps of a test, so clearSent must run before a step whose messages are to be counted alone.
 * Polling and scroll ends follow a fake clock moved by advance, while click counting follows the
 * time stamps in the events themselves.
 */
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/src/dummy_text_box.h"
#include "pdf/src/page.h"
#include "pdf/src/widgets/document_scroll_view.h"
#include "tests/support/document_view_fixture.h"
#include "tests/support/log_capture.h"
#include "ui/gestures/events.h"
#include "ui/services/qt_input_method.h"
#include "ui/services/text_input.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/gesture_detector.h"

// Qt last: its keyword macros (slots) would break the headers above.
#include <QtGui/QInputMethodEvent>

namespace folivra::testing {
namespace {

using Key = ui::LogicalKeyboardKey;
using Type = ui::PointerEventType;
using nlohmann::json;
using std::chrono::milliseconds;

// The window position and the local position differ on purpose, so a test can tell which of the
// two was read: a window x of 40.9 gives a local x of 30.9.
ui::PointerEvent pointer(Type type, std::int64_t ms, ui::Offset at, int buttons = 0) {
  ui::PointerEvent event;
  event.type = type;
  event.timeStamp = milliseconds(ms);
  event.buttons = buttons;
  event.position = at;
  // The view that hands the event on lies 10 px right of the window's edge.
  event.localPosition = at - ui::Offset{10, 0};
  return event;
}

// Puts the text at the end of the old text. The caret lands one UTF-16 unit after that point
// however long the text is, so it suits single units best; for "e" plus an accent it stands
// between the two.
ui::TextEditingDeltaInsertion insertion(std::u16string old, std::u16string text, ui::TextRange composing = {}) {
  // Read before old is moved into the delta, since a moved-from string no longer has a size to
  // rely on.
  const int at = int(old.size());
  return {std::move(old), std::move(text), at, ui::TextSelection::collapsed(at + 1), composing};
}

// The caret goes one unit past the start of the replaced range, whatever the length of the new
// text. An empty composing range, the default, marks the text as committed.
ui::TextEditingDeltaReplacement replacement(std::u16string old, std::u16string text, ui::TextRange range,
                                            ui::TextRange composing = {}) {
  return {std::move(old), std::move(text), range, ui::TextSelection::collapsed(range.start + 1), composing};
}

ui::TextEditingDeltaNonTextUpdate nonTextUpdate(std::u16string old) {
  // Taken before the move, as in insertion; the caret ends up behind the last unit and nothing is
  // composing any more.
  const int end = int(old.size());
  return {std::move(old), ui::TextSelection::collapsed(end), {}};
}

// A loaded three-page document in a laid-out view, on the fake engine.
class EditorInputTest : public DocumentViewFixture {
 protected:
  // TextInput keeps the platform in static state while the object is a member of this fixture.
  // TearDown takes it out again, or the next test would find a pointer to a destroyed platform.
  void SetUp() override { ui::TextInput::setPlatform(&platform); }
  void TearDown() override { ui::TextInput::setPlatform(nullptr); }

  // Shows the document in a real widget tree of 800 by 600, for tests that need layout and hit
  // testing. The loops run both before and after the second pump, so that work posted by the first
  // build is done and its messages are dropped by clearSent before the test begins.
  PDFViewport& show(ui::Widgets layers = {}) {
    PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait, kPortrait}));
    frame(1, 0, 0);
    tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
    tester->pumpWidget(DocumentScrollView({.editor = editor.get(), .layers = std::move(layers)}));
    runLoops();
    tester->pump();
    runLoops();
    clearSent();
    return viewport;
  }
  // The widget tester has a loop of its own. Once show has made one, time must pass there; without
  // it the fixture's loop is the one to move.
  void advance(milliseconds time) {
    if (tester) {
      tester->loop().advance(time);
    } else {
      loop.advance(time);
    }
    runLoops();
  }
  // The engine gives a form field of `type` the focus.
  void focusField(int type = 6) {
    // Two messages are needed: the first names the kind of field, the second turns the form focus
    // on. What the editor sends in answer is cleared, so callers start from an empty record.
    deliver({{"_name", "/Focus.OnChanged"}, {"focusType", 1}, {"focusedFormFieldType", type}});
    deliver({{"_name", "formFocusChange"}, {"focused", true}});
    clearSent();
  }
  // The characters sent to the engine since the last clearSent.
  std::vector<std::string> typed() {
    std::vector<std::string> characters;
    for (const json& message : sentNamed("/Input")) {
      // Other /Input messages may lie in between; the ones that carry a character are told apart
      // by their inputType.
      if (message["inputType"] == 9) characters.push_back(message["character"].get<std::string>());
    }
    return characters;
  }

  ui::QtTextInputPlatform platform;
};

// A down adds to the count only if it is both soon enough and near enough to the previous down.
// The row at 6300 ms has the same place but comes 1000 ms later, so time alone resets it; the row
// at 6400 ms is only 100 ms later but 2 px off, so distance alone does. The next is 1.5 px off and
// counts 2, which puts the distance limit between 1.5 and 2 px. The first row lies at {0, 0} after
// 100 ms, so a "previous down" that started out as zeros would wrongly make it 2.
TEST_F(EditorInputTest, DownsCountMultiClicksByTimeAndWindowDistance) {
  struct Down {
    std::int64_t ms;
    ui::Offset at;
    int clickCount;
  };
  const Down downs[] = {
      {100, {0, 0}, 1},          // the first down counts 1 however early it comes
      {5000, {100, 100}, 1},     //
      {5300, {101, 100}, 2},     // 300 ms later within 1 px
      {6300, {101, 100}, 1},     // 1000 ms after the previous
      {6400, {103, 100}, 1},     // 2 px off
      {6500, {103, 101.5}, 2},   //
      {6600, {103, 101.5}, 3},   //
  };
  openViewport(layout({kPortrait}));
  for (const Down& down : downs) {
    clearSent();
    editor->handlePointerEvent(pointer(Type::down, down.ms, down.at, ui::kPrimaryButton));
    editor->handlePointerEvent(pointer(Type::up, down.ms + 10, down.at));
    const std::vector<json> sent = sentNamed("/Input");
    // Must stop the test on failure, because both entries are read by index below.
    ASSERT_EQ(sent.size(), 2u) << down.ms;
    EXPECT_EQ(sent[0]["clickCount"], down.clickCount) << down.ms;
    EXPECT_EQ(sent[1]["clickCount"], 1) << "an up counts 1";
  }
}

// The cases run in order on one editor and depend on it. An up carries no buttons, so it has to
// report what its down reported: 2 after the secondary button, 255 after two at once. A hover
// gives 255 even with the primary button set.
TEST_F(EditorInputTest, PointerMessagesCarryTheEngineButtonsAndKinds) {
  struct Case {
    const char* name;
    ui::PointerEvent event;
    std::optional<int> inputType;  // none: nothing sent
    int button;
  };
  ui::PointerEvent moved = pointer(Type::move, 1230, {40.9, 21.7}, ui::kPrimaryButton);
  // Has fractions on both axes and a negative x, so truncation towards zero shows: -3.7 must
  // become -3, where rounding down would give -4.
  moved.localDelta = {-3.7, 2.2};
  const Case cases[] = {
      {"secondary down", pointer(Type::down, 1200, {40, 20}, ui::kSecondaryButton), 0, 2},
      {"up after it", pointer(Type::up, 1210, {40, 20}), 1, 2},
      {"hover", pointer(Type::hover, 1220, {40, 20}, ui::kPrimaryButton), 2, 255},
      {"primary move", moved, 2, 0},
      {"two buttons", pointer(Type::down, 1240, {40, 20}, ui::kPrimaryButton | ui::kSecondaryButton), 0, 255},
      {"up after two", pointer(Type::up, 1250, {40, 20}), 1, 255},
      {"middle down", pointer(Type::down, 1260, {40, 20}, ui::kMiddleButton), 0, 1},
      {"exit", pointer(Type::exit, 1270, {40, 20}), 4, 255},
      {"enter", pointer(Type::enter, 1280, {40, 20}), 3, 255},
      {"cancel", pointer(Type::cancel, 1290, {40, 20}), std::nullopt, 0},
  };
  openViewport(layout({kPortrait}));
  for (const Case& c : cases) {
    clearSent();
    editor->handlePointerEvent(c.event);
    const std::vector<json> sent = sentNamed("/Input");
    // A cancel sends nothing at all, so its button value in the table is not looked at.
    if (!c.inputType) {
      EXPECT_TRUE(sent.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0]["inputClass"], 1) << c.name;
    EXPECT_EQ(sent[0]["inputType"], *c.inputType) << c.name;
    EXPECT_EQ(sent[0]["button"], c.button) << c.name;
  }
  clearSent();
  editor->handlePointerEvent(moved);
  const json message = sentNamed("/Input").at(0);
  // The engine gets seconds: 1230 ms becomes 1.23.
  EXPECT_EQ(message["timeStamp"], 1.23);
  // Local x is 40.9 - 10 = 30.9, sent as 30. The window position would give 40, and rounding would
  // give 31.
  EXPECT_EQ(message["positionX"], 30) << "in the receiving view, truncated";
  EXPECT_EQ(message["positionY"], 21);
  EXPECT_EQ(message["movementX"], -3);
  EXPECT_EQ(message["movementY"], 2);
}

// A key event's own modifiers lag behind the key: the shift down says nothing is held, and the
// shift up still says shift is. The pointer message must show the state after the key, so shift
// alone gives 1, shift with control gives 3, and after both ups it is 0.
TEST_F(EditorInputTest, PointerMessagesCarryEveryHeldModifier) {
  openViewport(layout({kPortrait}));
  // It is not handed to the editor, so the held keys have to reach the pointer messages through
  // state that both share.
  ui::FocusManager keyboard;
  auto modifiersOfADown = [&] {
    clearSent();
    editor->handlePointerEvent(pointer(Type::down, 2000, {5, 5}, ui::kPrimaryButton));
    editor->handlePointerEvent(pointer(Type::up, 2010, {5, 5}));
    // The down is the first of the two messages; the up is there only to end the press before the
    // next round.
    return sentNamed("/Input").at(0)["modifiers"].get<int>();
  };
  // The key's own event may not show it held yet.
  keyboard.handleKeyEvent({.type = ui::KeyEventType::down, .logicalKey = Key::shiftLeft});
  EXPECT_EQ(modifiersOfADown(), 1);
  keyboard.handleKeyEvent(
      {.type = ui::KeyEventType::down, .logicalKey = Key::controlRight, .modifiers = {.shift = true}});
  EXPECT_EQ(modifiersOfADown(), 3);
  keyboard.handleKeyEvent({.type = ui::KeyEventType::up,
                           .logicalKey = Key::controlRight,
                           .modifiers = {.control = true, .shift = true}});
  keyboard.handleKeyEvent({.type = ui::KeyEventType::up, .logicalKey = Key::shiftLeft, .modifiers = {.shift = true}});
  EXPECT_EQ(modifiersOfADown(), 0);
}

// Type 16 maps to UNKNOWN, and such a field must stay inert on both ways in: the key handler
// declines the key, leaving it to others, and an input-method delta sends nothing.
TEST_F(EditorInputTest, AFieldTypeOutsideTheTableTakesNoKeysAndNoText) {
  openViewport(layout({kPortrait}));
  focusField(16);
  EXPECT_EQ(editor->focusedFormFieldType(), ServerFormFieldType::UNKNOWN);
  ui::FocusScopeNode& scope = editor->focusNode();
  // The handler is called directly in the next check, so it has to be set.
  ASSERT_TRUE(scope.onKeyEvent);
  EXPECT_EQ(scope.onKeyEvent(scope, {.type = ui::KeyEventType::down, .logicalKey = Key::space}),
            ui::KeyEventResult::ignored);
  ui::TextInput::updateEditingValueWithDeltas({insertion(u"", u"a")});
  EXPECT_TRUE(sentNamed("/Input").empty());
}

// Text inside a composing range is held back until it is committed. The steps e, é, ê send one ê
// when the non-text update ends the composition. A replacement without a composing range commits
// by itself, and the caret move after it must not send the same text again. Committed text is
// split by what a reader sees as one character, so 日本 makes two messages but e with its combining
// accent makes one.
TEST_F(EditorInputTest, InputMethodDeltasTypeTheirTextOnceByCharacter) {
  struct Case {
    const char* name;
    std::vector<ui::TextEditingDelta> deltas;
    std::vector<std::string> typed;
  };
  // Covers the single unit being composed; deltas built without it count as committed text.
  const ui::TextRange composingOne{0, 1};
  const Case cases[] = {
      {"typed", {insertion(u"", u"a"), insertion(u"a", u"b")}, {"a", "b"}},
      {"composed, ended by a non-text update",
       {insertion(u"", u"e", composingOne), replacement(u"e", u"é", {0, 1}, composingOne),
        replacement(u"é", u"ê", {0, 1}, composingOne), nonTextUpdate(u"ê")},
       {"ê"}},
      {"composed, committed by a replacement, then a caret move",
       {insertion(u"", u"k", composingOne), replacement(u"k", u"か", {0, 1}, composingOne),
        replacement(u"か", u"日本", {0, 1}), nonTextUpdate(u"日本")},
       {"日", "本"}},
      {"a deletion", {insertion(u"", u"x", composingOne), ui::TextEditingDeltaDeletion{u"x", {0, 1}, {}, {}}}, {}},
      {"e and a combining accent", {insertion(u"", u"e\u0301")}, {"e\u0301"}},
  };
  openViewport(layout({kPortrait}));
  focusField();
  // All cases share one focused field, so composing state left over from one would show up in the
  // next. The deletion case ends with its composed x removed, and it must not be sent later
  // either.
  for (const Case& c : cases) {
    clearSent();
    ui::TextInput::updateEditingValueWithDeltas(c.deltas);
    EXPECT_EQ(typed(), c.typed) << c.name;
    for (const json& message : sentNamed("/Input")) {
      EXPECT_EQ(message["inputClass"], 2);
      EXPECT_EQ(message["keyCode"], 0);
    }
  }
}

// Takes the longer way round: Qt events enter the platform, which passes their text on through the
// input connection, and the engine must see the same result as for hand-made deltas.
TEST_F(EditorInputTest, TextTypedAndComposedThroughTheInputMethodReachesTheField) {
  openViewport(layout({kPortrait}));
  focusField();
  ASSERT_TRUE(editor->dummyTextBox().hasInputConnection());
  EXPECT_EQ(ui::TextInput::currentConfiguration()->inputType, ui::TextInputType::multiline);
  for (const char* letter : {"a", "b"}) {
    // A commit string with no preedit before it is how plain typing arrives.
    QInputMethodEvent key;
    key.setCommitString(QString::fromUtf8(letter));
    platform.handleInputMethodEvent(key);
  }
  EXPECT_EQ(typed(), (std::vector<std::string>{"a", "b"}));

  clearSent();
  // Each preedit replaces the one before it, so the composed text at the end is にほん and not the
  // three joined.
  for (const char* preedit : {"n", "に", "にほん"}) {
    QInputMethodEvent composing(QString::fromUtf8(preedit), {});
    platform.handleInputMethodEvent(composing);
  }
  EXPECT_TRUE(typed().empty()) << "nothing while composing";
  // Its preedit is empty, which ends the composition as the commit string goes in.
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("日本"));
  platform.handleInputMethodEvent(commit);
  EXPECT_EQ(typed(), (std::vector<std::string>{"日", "本"}));
}

// Losing the focus and closing the editor must both drop the input connection and stop asking for
// the field's rectangle. Every round opens a new viewport, because the one before has lost its
// focus or its editor.
TEST_F(EditorInputTest, FocusLossAndClosingEndTheTextInputAndThePoll) {
  struct Case {
    const char* name;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"the field loses the focus", [&] { deliver({{"_name", "formFocusChange"}, {"focused", false}}); }},
      {"the editor closes", [&] { ui::unawaited(editor->close()); }},
  };
  for (const Case& c : cases) {
    openViewport(layout({kPortrait}));
    engine.replyLater("/Form.GetFocusedAnnotationRect", json{{"rect", {0, 0, 10, 10}}, {"pageIndex", 0}});
    focusField();
    // Two intervals must give exactly two requests. That proves the poll was running, without
    // which its silence after the end would mean nothing.
    advance(Editor::kInputRectInterval * 2);
    EXPECT_EQ(sentNamed("/Form.GetFocusedAnnotationRect").size(), 2u) << c.name;

    c.end();
    // Closing is asynchronous and not awaited, so its work has to run before the checks.
    runLoops();
    EXPECT_FALSE(editor->dummyTextBox().hasInputConnection()) << c.name;
    EXPECT_EQ(ui::TextInput::currentConnection(), nullptr) << c.name;
    clearSent();
    // What the user types afterwards goes nowhere, and no log shows it.
    LogCapture log;
    QInputMethodEvent typed;
    // A character that log lines would hardly contain by chance; a plain letter would match
    // ordinary words.
    typed.setCommitString(QString::fromUtf8("\u00df"));
    platform.handleInputMethodEvent(typed);
    advance(Editor::kInputRectInterval * 3);
    EXPECT_TRUE(sentNamed("/Form.GetFocusedAnnotationRect").empty()) << c.name;
    for (const std::string& line : log.lines()) {
      EXPECT_EQ(line.find("\u00df"), std::string::npos) << c.name << ": " << line;
    }
  }
}

// Uses a scrolled view and the second page, so that both the scroll position and the page's own
// offset have to go into the result. The engine reports the rectangle in page coordinates, and the
// text box must hold it in window coordinates.
TEST_F(EditorInputTest, TheInputMethodWindowFollowsTheFocusedField) {
  PDFViewport& viewport = show();
  viewport.setPosition({0, 300});
  frame(1, 0, 300);
  focusField();
  const ui::Rect field = ui::Rect::fromLTRB(50, 400, 250, 420);
  engine.replyLater("/Form.GetFocusedAnnotationRect", json{{"rect", {50, 400, 250, 420}}, {"pageIndex", 1}});
  advance(Editor::kInputRectInterval);
  const PDFPage& page = *editor->document().pages().at(1);
  const ui::Rect expected = ui::Rect::fromOffsetSize(viewport.pageToGlobal(field.topLeft(), page),
                                                     viewport.pageToViewportRect(field, page).size());
  EXPECT_EQ(editor->dummyTextBox().inputRect(), expected);
  // At zoom 1 the size must stay 200 by 20. This checks the expected value itself, which is built
  // with the viewport's own conversions.
  EXPECT_EQ(expected.size(), field.size()) << "zoom 1";

  // Replies that must leave the last good rectangle in place: the page index is absent, a string,
  // a fraction or one past the last of the pages 0 to 2, the reply reports failure, or the
  // rectangle is absent. The rectangles given differ from the field's, so taking one over would
  // show.
  const json unusable[] = {
      {{"rect", {0, 0, 5, 5}}},
      {{"rect", {0, 0, 5, 5}}, {"pageIndex", "1"}},
      {{"rect", {0, 0, 5, 5}}, {"pageIndex", 1.5}},
      {{"rect", {0, 0, 5, 5}}, {"pageIndex", 3}},
      {{"rect", {0, 0, 5, 5}}, {"pageIndex", 1}, {"_success", false}},
      {{"pageIndex", 1}},
  };
  for (const json& reply : unusable) {
    engine.replyLater("/Form.GetFocusedAnnotationRect", reply);
    advance(Editor::kInputRectInterval);
    EXPECT_EQ(editor->dummyTextBox().inputRect(), expected) << reply.dump();
  }
}

// In the second case the same wheel event can reach the editor from the layer and from the view.
// Two turns of 30 from 1000 must end at 1060; handling each twice would give 1120.
TEST_F(EditorInputTest, WheelEventsScrollOnceEachWhicheverHandlerPassesThemOn) {
  struct Case {
    const char* name;
    ui::Widgets layers;
  };
  const Case cases[] = {
      {"the view alone", {}},
      {"a layer that hands the wheel to the editor",
       {ui::Listener({.onPointerSignal = [this](const ui::PointerEvent& e) { editor->handlePointerEvent(e); },
                      .behavior = ui::HitTestBehavior::opaque})}},
  };
  for (const Case& c : cases) {
    PDFViewport& viewport = show(c.layers);
    viewport.setPosition({0, 1000});
    clearSent();
    EXPECT_FALSE(editor->isScrolling().value());
    tester->scrollAt({400, 300}, {0, 30});
    EXPECT_TRUE(editor->isScrolling().value()) << c.name;
    advance(milliseconds(50));
    tester->scrollAt({400, 300}, {0, 30});
    EXPECT_EQ(viewport.position().dy, 1060) << c.name;
    // The second turn came 50 ms after the first, so this is 149 ms after the first and 99 after
    // the second. Still scrolling here means that each turn restarts the 100 ms wait.
    advance(milliseconds(99));
    EXPECT_TRUE(editor->isScrolling().value()) << c.name << ": 100 ms after the last";
    advance(milliseconds(1));
    EXPECT_FALSE(editor->isScrolling().value()) << c.name;
    EXPECT_TRUE(sentNamed("/Input").empty()) << c.name;
    // Drops the old view before the next round, since show opens its new viewport before it
    // replaces the tester.
    tester.reset();
  }
}

// Only the last name sent is compared, so going back to Move after Pointer sends it again: five
// calls make three messages.
TEST_F(EditorInputTest, TheCursorIsSentOnlyWhenItChanges) {
  openViewport(layout({kPortrait}));
  for (const char* name : {"Move", "Move", "Pointer", "Pointer", "Move"}) editor->setCursor(name);
  std::vector<std::string> sent;
  for (const json& message : sentNamed("/Cursor.Update")) sent.push_back(message["cursor"].get<std::string>());
  EXPECT_EQ(sent, (std::vector<std::string>{"Move", "Pointer", "Move"}));
}

}  // namespace
}  // namespace folivra::testing
