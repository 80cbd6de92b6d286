/*
 * These tests drive the undo history and the caret blink on a virtual clock, so pauses pass at
 * once and exactly. Each test creates its VirtualEventLoop before the object under test and then
 * moves time with advance(). What the history merges into one step depends on the time between
 * calls to record(), and the blink depends on the time since start().
 */
#include <gtest/gtest.h>

#include "ui/foundation/virtual_event_loop.h"
#include "ui/widgets/caret_blink.h"
#include "ui/widgets/text_editing_history.h"

namespace ui {
namespace {

using std::chrono::milliseconds;

TextEditingValue typed(std::u16string text) { return TextEditingValue::fromText(std::move(text)); }

TEST(TextEditingHistory, ABurstOfTypingIsOneStep) {
  VirtualEventLoop loop;
  TextEditingHistory history(typed(u""));
  EXPECT_FALSE(history.canUndo());
  for (std::u16string text : {u"h", u"he", u"hel", u"hell", u"hello"}) {
    history.record(typed(text));
    // Gaps of 50 ms keep the step open, so five records become one. The 600 ms that follow close
    // it, which is why undo goes from "hello!" to "hello" and then straight to "".
    loop.advance(milliseconds(50));
  }
  loop.advance(milliseconds(600));
  history.record(typed(u"hello!"));
  loop.advance(milliseconds(600));
  EXPECT_EQ(history.undo()->text, u"hello");
  EXPECT_EQ(history.undo()->text, u"");
  EXPECT_FALSE(history.undo());
  EXPECT_EQ(history.redo()->text, u"hello");
  // A new change after an undo drops what redo would have restored.
  history.record(typed(u"help"));
  EXPECT_EQ(history.undo()->text, u"hello");
  EXPECT_EQ(history.redo()->text, u"help");
  EXPECT_FALSE(history.canRedo());
}

TEST(TextEditingHistory, ComposingIsNotRecordedAndTheCommitIs) {
  VirtualEventLoop loop;
  TextEditingHistory history(typed(u"a"));
  history.record({u"an", TextSelection::collapsed(2), {1, 2}});
  history.record({u"a你", TextSelection::collapsed(2), {1, 2}});
  // Even a long pause must not turn the pre-edit, marked by the composing range 1-2, into a step.
  loop.advance(milliseconds(600));
  EXPECT_FALSE(history.canUndo());
  history.record(typed(u"a你"));
  // Undo right away still counts the committed text as a step.
  EXPECT_TRUE(history.canUndo());
  EXPECT_EQ(history.undo()->text, u"a");
}

TEST(TextEditingHistory, ACaretMoveUpdatesTheCurrentStep) {
  VirtualEventLoop loop;
  TextEditingHistory history(typed(u"one"));
  history.record(typed(u"one two"));
  loop.advance(milliseconds(600));
  // The text is unchanged, so no step is added, but redo must bring back caret 2 and not the 7 at
  // which the text was typed.
  history.record({u"one two", TextSelection::collapsed(2), {}});
  EXPECT_FALSE(history.canRedo());
  history.undo();
  EXPECT_EQ(history.redo()->selection, TextSelection::collapsed(2));
}

TEST(CaretBlink, TogglesEveryHalfSecondAndRestartsShown) {
  VirtualEventLoop loop;
  CaretBlink blink;
  EXPECT_FALSE(blink.visible().value());
  blink.start();
  std::vector<bool> seen;
  for (int i = 0; i < 4; ++i) {
    loop.advance(milliseconds(500));
    seen.push_back(blink.visible().value());
  }
  // start() shows the caret at once, so the first toggle, at 500 ms, hides it.
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true}));
  loop.advance(milliseconds(500));
  blink.start();  // typing shows the caret for a full half period
  EXPECT_TRUE(blink.visible().value());
  loop.advance(milliseconds(499));
  EXPECT_TRUE(blink.visible().value());
  blink.stop();
  loop.advance(milliseconds(2000));
  EXPECT_FALSE(blink.visible().value());
  EXPECT_FALSE(blink.isBlinking());
}

}  // namespace
}  // namespace ui
