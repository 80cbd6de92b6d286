/*
 * These tests feed Qt input method events, queries and key presses to QtTextInputPlatform and
 * watch what reaches an attached client. The platform keeps its own copy of the value, edits it
 * for each event and sends the client either deltas or the whole new value. Client and platform
 * must agree after each event, so many tests compare both. A test sets client.value first and then
 * calls attach(), which hands that value over. Offsets count UTF-16 units, and the ones in events
 * are relative to the caret or may lie outside the text.
 */
#include <gtest/gtest.h>

#include <QtGui/QInputDevice>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QInputMethodQueryEvent>
#include <QtGui/QKeyEvent>

#include <limits>

#include "ui/services/qt_input_method.h"

namespace ui {
namespace {

// A client that keeps the value the way a field does: by applying deltas.
class RecordingClient : public TextInputClient {
 public:
  TextEditingValue currentTextEditingValue() const override { return value; }
  void updateEditingValue(const TextEditingValue& v) override {
    // Without the delta model the new value simply replaces the old one. It is also logged, so a
    // test can tell which of the two ways was used.
    values.push_back(v);
    value = v;
  }
  void updateEditingValueWithDeltas(const std::vector<TextEditingDelta>& ds) override {
    for (const auto& d : ds) {
      deltas.push_back(d);
      // Deltas are applied in order, because each one is made for the text that the one before it
      // left.
      value = applyDelta(value, d);
    }
  }
  void performAction(TextInputAction action) override { actions.push_back(action); }
  void connectionClosed() override { closed = true; }

  // The caret is at 0 from the start. A default value would have no valid selection to type at.
  TextEditingValue value = TextEditingValue::fromText(u"");
  std::vector<TextEditingDelta> deltas;
  std::vector<TextEditingValue> values;
  std::vector<TextInputAction> actions;
  bool closed = false;
};

class InputMethodTest : public ::testing::Test {
 protected:
  void SetUp() override { TextInput::setPlatform(&platform); }
  void TearDown() override {
    // The connection goes while its platform is still set; only then is the platform taken away.
    connection.reset();
    TextInput::setPlatform(nullptr);
  }
  void attach(TextInputConfiguration configuration) {
    // Deltas are on unless a test clears the member before it attaches.
    configuration.enableDeltaModel = configuration.enableDeltaModel || delta;
    connection = TextInput::attach(client, configuration);
    // The platform learns the client's value only here. A test that changes client.value later
    // must send it again.
    connection->setEditingState(client.value);
  }
  // A negative cursor adds no cursor attribute, and the caret then goes to the end of the
  // pre-edit.
  bool preedit(const QString& text, int cursor = -1) {
    QList<QInputMethodEvent::Attribute> attributes;
    if (cursor >= 0) attributes.append({QInputMethodEvent::Cursor, cursor, 1, QVariant()});
    return platform.handleInputMethodEvent(QInputMethodEvent(text, attributes));
  }
  // replaceFrom counts from the caret, or from where the pre-edit starts if there is one, and is
  // negative for text before it. The defaults replace nothing beyond the pre-edit or the
  // selection.
  bool commit(const QString& text, int replaceFrom = 0, int replaceLength = 0) {
    QInputMethodEvent event;
    event.setCommitString(text, replaceFrom, replaceLength);
    return platform.handleInputMethodEvent(event);
  }
  // The longer constructor, with its native codes left at 0, is used because it is the one that
  // takes a device.
  bool key(int qtKey, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return platform.handleKeyText(
        QKeyEvent(QEvent::KeyPress, qtKey, modifiers, 0, 0, 0, text, false, 1, &keyboard));
  }

  // Without an application Qt would make a default keyboard that it never frees.
  QInputDevice keyboard{"test keyboard", 1, QInputDevice::DeviceType::Keyboard};
  QtTextInputPlatform platform;
  RecordingClient client;
  std::shared_ptr<TextInputConnection> connection;
  bool delta = true;
};

TEST_F(InputMethodTest, ComposingAndCommittingBecomeDeltas) {
  attach({});
  preedit("n");
  preedit("ni");
  commit(QString::fromUtf16(u"你"));
  // The indexing below needs all three deltas, so the test stops here if one is absent.
  ASSERT_EQ(client.deltas.size(), 3u);
  EXPECT_EQ(client.deltas[0],
            TextEditingDelta(TextEditingDeltaInsertion{u"", u"n", 0, TextSelection::collapsed(1), {0, 1}}));
  // Each pre-edit event carries the whole pre-edit. "ni" therefore replaces the "n" at 0-1 and is
  // not added after it.
  EXPECT_EQ(client.deltas[1], TextEditingDelta(TextEditingDeltaReplacement{
                                  u"n", u"ni", {0, 1}, TextSelection::collapsed(2), {0, 2}}));
  // The commit replaces both composed units with a single one, and the empty range ends composing.
  EXPECT_EQ(client.deltas[2], TextEditingDelta(TextEditingDeltaReplacement{
                                  u"ni", u"你", {0, 2}, TextSelection::collapsed(1), {}}));
  EXPECT_EQ(client.value, (TextEditingValue{u"你", TextSelection::collapsed(1), {}}));
}

TEST_F(InputMethodTest, SurrogatePairAndArabicCountUtf16Units) {
  client.value = TextEditingValue::fromText(u"ab");
  attach({});
  commit(QString::fromUtf16(u"\U0001F600"));
  EXPECT_EQ(client.deltas.back(), TextEditingDelta(TextEditingDeltaInsertion{
                                      u"ab", u"\U0001F600", 2, TextSelection::collapsed(4), {}}));
  // An Arabic word composed with the caret inside it, then committed.
  preedit(QString::fromUtf16(u"سلام"), 2);
  // The pre-edit begins after "ab" and the two units of the emoji, so its four units cover 4-8.
  // Cursor 2 inside it is offset 6 of the text.
  EXPECT_EQ(client.value.composing, (TextRange{4, 8}));
  EXPECT_EQ(client.value.selection, TextSelection::collapsed(6));
  commit(QString::fromUtf16(u"سلام"));
  EXPECT_EQ(client.value, (TextEditingValue{u"ab\U0001F600سلام", TextSelection::collapsed(8), {}}));
}

TEST_F(InputMethodTest, ReplacingSurroundingTextAndSelections) {
  client.value = TextEditingValue::fromText(u"teh cat");
  client.value.selection = TextSelection::collapsed(3);
  attach({});
  // The input method corrects the word before the caret.
  commit("the", -3, 3);
  EXPECT_EQ(client.deltas.back(), TextEditingDelta(TextEditingDeltaReplacement{
                                      u"teh cat", u"the", {0, 3}, TextSelection::collapsed(3), {}}));
  // Typing over a selection replaces it.
  client.value.selection = {4, 7};
  // Changing client.value alone would leave the platform with the old caret, and "dog" would not
  // replace "cat".
  connection->setEditingState(client.value);
  commit("dog");
  EXPECT_EQ(client.value.text, u"the dog");
  // A selection attribute alone is a non-text update.
  QInputMethodEvent select(QString(), {{QInputMethodEvent::Selection, 0, 3, QVariant()}});
  platform.handleInputMethodEvent(select);
  EXPECT_TRUE(std::holds_alternative<TextEditingDeltaNonTextUpdate>(client.deltas.back()));
  EXPECT_EQ(client.value.selection, (TextSelection{0, 3}));
  // Ranges beyond the text are clamped, never trusted.
  commit("!", -50, 100);
  // The range starts 50 units before the text and ends well past it, so it shrinks to the whole
  // text.
  EXPECT_EQ(client.value.text, u"!");
  QInputMethodEvent wild(QString(), {{QInputMethodEvent::Selection, 40, 9, QVariant()}});
  platform.handleInputMethodEvent(wild);
  // Both ends of the wild selection lie beyond the single unit of "!", so they meet at 1.
  EXPECT_EQ(client.value.selection, TextSelection::collapsed(1));
}

TEST_F(InputMethodTest, EnterAndSpaceAreTypedInMultiLineOnly) {
  attach({.inputType = TextInputType::multiline, .inputAction = TextInputAction::newline});
  EXPECT_TRUE(key(Qt::Key_A, "a"));
  EXPECT_TRUE(key(Qt::Key_Space, " "));
  EXPECT_TRUE(key(Qt::Key_Return, "\r"));
  // Backspace and Control+C carry text as well, but they are commands. The platform reports them
  // as not handled and leaves the value alone.
  EXPECT_FALSE(key(Qt::Key_Backspace, "\b"));
  EXPECT_FALSE(key(Qt::Key_C, "c", Qt::ControlModifier));
  EXPECT_EQ(client.value.text, u"a \n");
  EXPECT_TRUE(client.actions.empty());

  connection->close();
  client.value = TextEditingValue::fromText(u"");
  attach({.inputAction = TextInputAction::done});
  // Enter counts as handled here too, but it reaches the client as an action and adds nothing to
  // the text.
  EXPECT_TRUE(key(Qt::Key_Return, "\r"));
  EXPECT_EQ(client.value.text, u"");
  EXPECT_EQ(client.actions, std::vector<TextInputAction>{TextInputAction::done});
}

TEST_F(InputMethodTest, WholeValuesWithoutTheDeltaModel) {
  delta = false;
  attach({});
  preedit("k");
  // The whole value is sent once for the event, with its selection and composing range, and no
  // delta goes with it.
  ASSERT_EQ(client.values.size(), 1u);
  EXPECT_EQ(client.values[0], (TextEditingValue{u"k", TextSelection::collapsed(1), {0, 1}}));
  EXPECT_TRUE(client.deltas.empty());
}

TEST_F(InputMethodTest, QueriesGetGeometryInWindowCoordinatesAndNoSecrets) {
  client.value = TextEditingValue::fromText(u"hunter2");
  attach({.obscureText = true});
  // The box sits at 10, 20 in the window. The caret rectangle at 50, 2 inside the box must
  // therefore be reported at 60, 22 with its size unchanged.
  connection->setEditableSizeAndTransform({200, 30}, Matrix4::translation(10, 20));
  connection->setCaretRect(Rect::fromLTWH(50, 2, 2, 16));
  QInputMethodQueryEvent query(Qt::ImQueryAll);
  platform.answerQuery(query);
  EXPECT_EQ(query.value(Qt::ImCursorRectangle).toRectF(), QRectF(60, 22, 2, 16));
  EXPECT_EQ(query.value(Qt::ImInputItemClipRectangle).toRectF(), QRectF(10, 20, 200, 30));
  // The position is still answered for a hidden text; only the text itself is held back.
  EXPECT_EQ(query.value(Qt::ImCursorPosition).toInt(), 7);
  EXPECT_TRUE(query.value(Qt::ImSurroundingText).toString().isEmpty());
  EXPECT_TRUE(query.value(Qt::ImTextBeforeCursor).toString().isEmpty());
  EXPECT_TRUE(query.value(Qt::ImHints).toInt() & Qt::ImhHiddenText);

  connection->close();
  // The same value without obscureText is answered in full, so the empty answers above come from
  // that setting.
  attach({});
  QInputMethodQueryEvent plain(Qt::ImSurroundingText | Qt::ImEnabled);
  platform.answerQuery(plain);
  EXPECT_EQ(plain.value(Qt::ImSurroundingText).toString(), "hunter2");
  EXPECT_TRUE(plain.value(Qt::ImEnabled).toBool());
}

TEST_F(InputMethodTest, EventsWithoutTextLeaveTheSelectedText) {
  using Attributes = QList<QInputMethodEvent::Attribute>;
  struct Case {
    const char* name;
    TextEditingValue before;
    Attributes attributes;
    TextEditingValue after;
  } cases[] = {
      // Input methods send an empty event whenever they hide their pre-edit.
      {"empty event over a selection", {u"42", {0, 2}, {}}, {}, {u"42", {0, 2}, {}}},
      {"selection change only",
       {u"hello", {0, 5}, {}},
       {{QInputMethodEvent::Selection, 1, 3, QVariant()}},
       {u"hello", {1, 4}, {}}},
      // With a pre-edit showing, the empty event takes the pre-edit away.
      {"empty event while composing",
       {u"abxy", TextSelection::collapsed(4), {2, 4}},
       {},
       {u"ab", TextSelection::collapsed(2), {}}},
  };
  for (const Case& c : cases) {
    client.value = c.before;
    attach({});
    // The event has neither pre-edit nor commit text. Handled as a commit of "" it would delete
    // the selected "42", which is why an empty event must be told apart from a real replacement.
    platform.handleInputMethodEvent(QInputMethodEvent(QString(), c.attributes));
    EXPECT_EQ(client.value, c.after) << c.name;
    // The platform's copy is compared as well, since the next event is worked out from that copy.
    EXPECT_EQ(platform.value(), c.after) << c.name;
    connection->close();
  }
}

TEST_F(InputMethodTest, ReplacementsKeepTheFieldAndTheInputMethodInStep) {
  struct Case {
    // The start is the caret plus from: caret 2 and from 1 with length 2 cover units 3 to 5, so
    // "de" becomes "X" and "abcXf" remains. With length 0 nothing is removed and "X" goes in at
    // that place.
    TextSelection selection;
    int from, length;
    std::u16string text;
  } cases[] = {
      {TextSelection::collapsed(2), 2, 0, u"abcdXef"},  // an empty range after the caret
      {TextSelection::collapsed(2), -1, 0, u"aXbcdef"},
      {TextSelection::collapsed(2), 1, 2, u"abcXf"},
      {TextSelection::collapsed(4), -4, 2, u"Xcdef"},
  };
  for (const Case& c : cases) {
    client.value = {u"abcdef", c.selection, {}};
    attach({});
    commit("X", c.from, c.length);
    EXPECT_EQ(client.value.text, c.text) << c.from << "+" << c.length;
    // This compares the selection too, so both sides must put the caret in the same place.
    EXPECT_EQ(platform.value(), client.value) << c.from << "+" << c.length;
    connection->close();
  }
}

TEST_F(InputMethodTest, OffsetsFromTheInputMethodAreWidenedAndSnapped) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  const std::u16string text = u"a\U0001F600b";  // the emoji is units 1 and 2
  struct Case {
    // The text has four units, with the pair at 1-2. One unit back from caret 3 is 2-3, which
    // would cut the pair in half, so the range widens to 1-3 and "ab" remains. An insertion at 2
    // has no range to widen and moves to 1.
    const char* name;
    int caret;
    QString commitText;
    int from, length;
    std::u16string result;
  } cases[] = {
      {"one unit before the caret takes the whole pair", 3, "", -1, 1, u"ab"},
      {"one unit after the caret takes the whole pair", 1, "", 1, 1, u"ab"},
      {"an insertion inside the pair goes before it", 3, "x", -1, 0, u"ax\U0001F600b"},
      {"a huge start stays at the end", 4, "x", kMax, 10, u"a\U0001F600bx"},
      {"a huge length stops at the end", 0, "x", 1, kMax, u"ax"},
      {"the lowest start stays at the start", 4, "x", kMin, kMax, u"x"},
  };
  for (const Case& c : cases) {
    client.value = {text, TextSelection::collapsed(c.caret), {}};
    attach({});
    // In the last case caret 4 plus the lowest start plus the largest length comes to 3, which
    // would leave the "b". The expected "x" shows that the length counts from the start after it
    // was limited to 0.
    commit(c.commitText, c.from, c.length);
    EXPECT_EQ(client.value.text, c.result) << c.name;
    EXPECT_EQ(platform.value(), client.value) << c.name;
    connection->close();
  }
  // Selections: inside a pair a caret moves before it and a range widens; no overflow.
  struct Selection {
    int start, length;
    TextSelection expected;
  } selections[] = {
      {2, 0, TextSelection::collapsed(1)},
      {2, 2, {1, 4}},
      {3, -1, {3, 1}},
      {kMax, kMax, TextSelection::collapsed(4)},
      {kMin, kMin, TextSelection::collapsed(0)},
  };
  client.value = TextEditingValue::fromText(text);
  attach({});
  // All these selections go through one connection, since they leave the text as it is. A negative
  // length runs backwards: 3 and -1 reach 2, which is inside the pair, so the extent moves on to
  // 1.
  for (const Selection& s : selections) {
    platform.handleInputMethodEvent(
        QInputMethodEvent(QString(), {{QInputMethodEvent::Selection, s.start, s.length, QVariant()}}));
    EXPECT_EQ(client.value.selection, s.expected) << s.start << "+" << s.length;
  }
}

TEST_F(InputMethodTest, QueriesLeaveThePreeditOut) {
  client.value = {u"abcd", TextSelection::collapsed(2), {}};
  attach({});
  preedit("xy", 1);
  // The client's text does contain the pre-edit, at 2-4 with the caret at 3. The answers below
  // must leave it out.
  ASSERT_EQ(client.value.text, u"abxycd");
  QInputMethodQueryEvent query(Qt::ImQueryAll);
  platform.answerQuery(query);
  EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), "abcd");
  // The cursor is reported as 2, where the pre-edit starts, because offset 3 would not fit the
  // text without it.
  EXPECT_EQ(query.value(Qt::ImCursorPosition).toInt(), 2);
  EXPECT_EQ(query.value(Qt::ImAnchorPosition).toInt(), 2);
  EXPECT_EQ(query.value(Qt::ImTextBeforeCursor).toString(), "ab");
  EXPECT_EQ(query.value(Qt::ImTextAfterCursor).toString(), "cd");
  EXPECT_EQ(query.value(Qt::ImCurrentSelection).toString(), "");
  // The events count in the same text: one unit back from the cursor is "b".
  commit("Z", -1, 1);
  // The pre-edit "xy" goes as well, and "Z" takes the place of "b", which leaves the caret at 2.
  EXPECT_EQ(client.value, (TextEditingValue{u"aZcd", TextSelection::collapsed(2), {}}));
}

// The action decides, not the input type: the last case is multi-line but still gets a blank, as
// its action is done. A "\r\n" pair becomes one blank, so the first text shrinks from 8 units to
// 7, and ranges have to count the converted text.
TEST_F(InputMethodTest, ConnectionsWhoseEnterIsAnActionTakeLineBreaksAsBlanks) {
  struct Case {
    TextInputType type;
    TextInputAction action;
    QString text;
    std::u16string result;
  } cases[] = {
      {TextInputType::text, TextInputAction::done, "a\nb\r\nc\rd", u"a b c d"},
      {TextInputType::text, TextInputAction::done, QString::fromUtf16(u"e\u2028f\u2029g"), u"e f g"},
      {TextInputType::multiline, TextInputAction::newline, "a\nb", u"a\nb"},
      {TextInputType::multiline, TextInputAction::done, "a\nb", u"a b"},
  };
  for (const Case& c : cases) {
    client.value = TextEditingValue::fromText(u"");
    attach({.inputType = c.type, .inputAction = c.action});
    preedit(c.text);
    EXPECT_EQ(client.value.text, c.result);
    // The commit must replace the converted pre-edit exactly. Counting the units of the original
    // text would remove too much or leave a rest behind.
    commit(c.text);
    EXPECT_EQ(client.value.text, c.result);
    EXPECT_EQ(platform.value(), client.value);
    connection->close();
  }
}

TEST_F(InputMethodTest, EventsWithoutAClientAreLeftAlone) {
  // Nothing is attached yet, so the event is reported as not handled.
  EXPECT_FALSE(commit("x"));
  attach({});
  connection->close();
  // The client object still exists, but after close() no event may reach it.
  EXPECT_FALSE(commit("x"));
  EXPECT_TRUE(client.deltas.empty());
  // A closing input method tells the attached client.
  attach({});
  // Here the closing comes from the platform's side, so the client has to be told and the
  // connection it still holds must report itself as detached.
  TextInput::closeConnection();
  EXPECT_TRUE(client.closed);
  EXPECT_FALSE(connection->attached());
}

}  // namespace
}  // namespace ui
