/*
 * Checks undo and redo from the bare stack up to key presses in a text field. In the widget tests
 * a controller change is noticed by the history widget, which waits half a second before it puts a
 * step of text and attributes on its stack; undo and redo go from the controller to that history
 * and come back as new values on the same controller. The wait passes only through pumps, so a
 * test has to pause before it can expect a new step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/advanced_text_editing_controller.h"
#include "controls/text_editing_history.h"
#include "tests/support/log_capture.h"
#include "ui/foundation/utf.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/text_editing_intents.h"
#include "ui/widgets/text_field.h"

namespace folivra {
namespace {

using std::chrono::milliseconds;

// The box is the same in every step made here, so two steps differ only by what the caller passes.
EditingState step(std::u16string text, double fontSize = 14) {
  return {{.rect = ui::Rect::fromLTWH(0, 0, 100, 20), .fontSize = fontSize}, {std::move(text)}};
}

TEST(UndoStackTest, PushesUndoesAndRedoes) {
  UndoStack stack;
  std::vector<int> pushed;
  // The hook receives the index of the step just pushed. The first step has index 0 and is not
  // announced, so the record begins with 1.
  stack.onDidPush = [&](int index) { pushed.push_back(index); };
  EXPECT_EQ(stack.undo(), std::nullopt);
  EXPECT_EQ(stack.redo(), std::nullopt);

  stack.push(step(u"a"));
  EXPECT_TRUE(pushed.empty()) << "the first step calls no hook";
  stack.push(step(u"a"));
  EXPECT_EQ(stack.size(), 1) << "equal to the current step";
  stack.push(step(u"ab"));
  stack.push(step(u"ab", 20));  // only the size differs: a step of its own
  EXPECT_EQ(pushed, (std::vector<int>{1, 2}));

  // Undo returns the step it arrives at, not the one it leaves: from "ab" at size 20 it gives "ab"
  // at size 14, then "a".
  EXPECT_EQ(stack.undo()->value.text, u"ab");
  EXPECT_EQ(stack.undo()->value.text, u"a");
  EXPECT_EQ(stack.undo()->value.text, u"a") << "the first step stays";
  EXPECT_EQ(stack.redo()->value.text, u"ab");
  // The stack holds "a", "ab" at 14 and "ab" at 20, with the middle one current. The push drops
  // the third and puts "abc" in its place, so the size stays 3 and the hook hears index 2 a second
  // time.
  stack.push(step(u"abc"));
  EXPECT_EQ(stack.size(), 3) << "the redo tail is dropped";
  EXPECT_EQ(pushed, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(stack.redo()->value.text, u"abc") << "the last step stays";
  EXPECT_EQ(stack.toString().rfind("UndoStack [", 0), 0u);

  stack.clear();
  EXPECT_EQ(stack.currentValue(), nullptr);
  // A cleared stack behaves like a new one: this is a first step again, so the hook stays silent
  // and the count remains 3.
  stack.push(step(u"x"));
  EXPECT_EQ(pushed.size(), 3u);
}

TEST(AdditionalTextEditingValueTest, EqualityAndTextForm) {
  AdditionalTextEditingValue a{.rect = ui::Rect::fromLTWH(1, 2, 3, 4), .fontFamily = "Helvetica", .fontSize = 12,
                               .color = ui::Color(0xFFF44336)};
  EXPECT_EQ(a, a);
  AdditionalTextEditingValue b = a;
  b.align = ui::TextAlign::center;
  EXPECT_NE(a, b);
  AdditionalTextEditingValue nan = a;
  nan.fontSize = std::nan("");
  EXPECT_NE(nan, nan) << "a size that is not a number is never equal";
  // The text form gives edges, not sizes: left 1 plus width 3 is right 4, and top 2 plus height 4
  // is bottom 6.
  EXPECT_EQ(a.toString(),
            "Rect.fromLTRB(1, 2, 4, 6), TextAlign.start, Helvetica, 12, Color(0xfff44336)");
}

class TextEditingHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { show(); }

  // Without an argument the present controller stays. A new one is pumped into a tree of the same
  // shape, so the history has to switch controllers while it is in use. The callback is how an
  // undone or redone text gets back into the controller.
  void show(std::shared_ptr<AdvancedTextEditingController> c = nullptr) {
    if (c) controller = std::move(c);
    tester.pumpWidget(ui::Center({.child = ui::SizedBox({
                                      .width = 200,
                                      .child = buildAdvancedTextEditingHitoryWidget(
                                          ui::TextField({.controller = controller, .maxLines = std::nullopt}),
                                          controller, [this](const ui::TextEditingValue& v) { controller->setValue(v); }),
                                  })}));
  }
  std::shared_ptr<AdvancedTextEditingController> make(std::string_view text = "") {
    return std::make_shared<AdvancedTextEditingController>(
        AdditionalTextEditingValue{.rect = ui::Rect::fromLTWH(10, 10, 100, 20), .fontFamily = "Helvetica",
                                   .fontSize = 14, .color = ui::Color(0xFFF44336)},
        [this] { ++ownerCalls; }, text);
  }
  // Looked up anew on each call, since the state goes away once the history is no longer in the
  // tree.
  TextEditingHistoryState& history() {
    return tester.state<TextEditingHistoryState>(ui::find::byType<TextEditingHistory>());
  }
  // Types `text` at the caret, one character every 80 ms.
  void type(std::u16string_view text) {
    for (char16_t c : text) {
      ui::TextEditingValue v = controller->value();
      // With no caret placed yet the character goes to the end. A selected range is not replaced:
      // the insertion happens at its extent.
      int at = v.selection.isValid() ? v.selection.extentOffset : int(v.text.size());
      v.text.insert(std::size_t(at), 1, c);
      controller->setValue({v.text, ui::TextSelection::collapsed(at + 1)});
      // Five characters take 5 × 80 = 400 ms, less than the half second. Longer runs could outlast
      // it, so the tests type short pieces and then pause.
      tester.pump(milliseconds(80));
    }
  }
  void caretTo(int offset) { controller->setSelection(ui::TextSelection::collapsed(offset)); }
  // Longer than the half second, so a step that is waiting gets pushed.
  void pause() { tester.pump(milliseconds(600)); }
  std::u16string text() const { return controller->value().text; }

  // Declared before the tester, so it is destroyed after it and is still there while the widgets
  // are torn down.
  testing::LogCapture log;
  ui::WidgetTester tester;
  int ownerCalls = 0;
  std::shared_ptr<AdvancedTextEditingController> controller = make();
};

TEST_F(TextEditingHistoryTest, OneStepPerPauseAndNoneWhileComposing) {
  EXPECT_FALSE(controller->canUndo()) << "right after set-up";
  // The first pause records the starting state. That single step has nothing before it, so undo is
  // still not offered.
  pause();
  EXPECT_EQ(history().stack().size(), 1);
  EXPECT_FALSE(controller->canUndo()) << "one step";

  type(u"hello");  // five characters within half a second
  EXPECT_EQ(history().stack().size(), 1);
  pause();
  ASSERT_EQ(history().stack().size(), 2);
  EXPECT_EQ(history().stack().currentValue()->value.text, u"hello");
  EXPECT_TRUE(controller->canUndo());

  // An input method composes " wor" and commits " world".
  controller->setValue({u"hello wor", ui::TextSelection::collapsed(9), {5, 9}});
  pause();
  EXPECT_EQ(history().stack().size(), 2) << "nothing while composing";
  // The value before this one marked characters 5 to 8, " wor", as being composed. This one has no
  // such range and counts as finished, so the stack goes from "hello" straight to "hello world".
  controller->setValue({u"hello world", ui::TextSelection::collapsed(11)});
  pause();
  EXPECT_EQ(history().stack().size(), 3);
  EXPECT_EQ(history().stack().currentValue()->value.text, u"hello world");
}

TEST_F(TextEditingHistoryTest, CaretMovesUpdateTheStepAndAPushAfterUndoDropsTheRedoTail) {
  pause();
  type(u"abc");
  pause();
  // Moving the caret adds no step but is remembered in the current one, so "abc" comes back with
  // its caret at 1. After "X" the stack holds "", "abc" and "aXbc".
  caretTo(1);
  type(u"X");
  pause();
  caretTo(4);
  ASSERT_EQ(history().stack().size(), 3);

  // Each text comes back with the caret where it was last placed in it.
  controller->undo();
  EXPECT_EQ(text(), u"abc");
  EXPECT_EQ(controller->selection(), ui::TextSelection::collapsed(1));
  controller->redo();
  EXPECT_EQ(text(), u"aXbc");
  EXPECT_EQ(controller->selection(), ui::TextSelection::collapsed(4));

  controller->undo();
  // The undo put the caret back at 1, so "Z" lands after "a". The new step replaces "aXbc", which
  // leaves the redo below with nowhere to go.
  type(u"Z");
  pause();
  controller->redo();
  EXPECT_EQ(text(), u"aZbc") << "the undone step is gone";
  EXPECT_EQ(history().stack().size(), 3);
}

TEST_F(TextEditingHistoryTest, UndoWithinTheHalfSecondTakesBackJustTheLastTyping) {
  pause();
  type(u"ab");
  pause();
  type(u"cd");  // still within its half second
  // The text "cd" has waited only 160 ms and has no step of its own yet. Undo must still stop at
  // "ab" and not fall back to the empty text.
  controller->undo();
  EXPECT_EQ(text(), u"ab");
  // Lets the half second run out after the undo. If the restored "ab" were pushed now as a new
  // step, "abcd" could no longer be redone.
  pause();
  controller->redo();
  EXPECT_EQ(text(), u"abcd") << "the typing stays one step to redo";
}

TEST_F(TextEditingHistoryTest, AttributesAreStepsButDragsAndLayoutHeightsAreNot) {
  pause();
  type(u"abc");
  pause();
  caretTo(2);
  const int before = history().stack().size();

  controller->setFontSize(20);
  pause();
  ASSERT_EQ(history().stack().size(), before + 1);
  EXPECT_EQ(history().stack().currentValue()->value.text, u"abc");
  // The size goes back to 14 while the text and the caret at 2 stay, so a step carries the
  // attributes and the text together.
  controller->undo();
  EXPECT_EQ(controller->fontSize(), 14);
  EXPECT_EQ(text(), u"abc");
  EXPECT_EQ(controller->selection(), ui::TextSelection::collapsed(2));
  controller->redo();
  EXPECT_EQ(controller->fontSize(), 20);

  // A drag of the box: one step for where it ends.
  controller->setDragging(true);
  for (double left : {20.0, 30.0, 40.0}) {
    controller->setRect(ui::Rect::fromLTWH(left, 10, 100, 20));
    pause();
  }
  EXPECT_EQ(history().stack().size(), before + 1);
  controller->setDragging(false);  // the last move set the final box already
  pause();
  EXPECT_EQ(history().stack().size(), before + 2);

  const int calls = ownerCalls;
  // The height enters the controller's box, whose left edge of 40 comes from the last drag move,
  // yet it makes no step and does not reach the owner.
  controller->setLayoutHeight(55);
  pause();
  EXPECT_EQ(controller->rect(), ui::Rect::fromLTWH(40, 10, 100, 55));
  EXPECT_EQ(ownerCalls, calls) << "the field's own measurement is not reported";
  EXPECT_EQ(history().stack().size(), before + 2);
}

TEST_F(TextEditingHistoryTest, TheOwnerHearsTextAndAttributeChangesButNotCaretMoves) {
  struct Case {
    const char* what;
    std::function<void(AdvancedTextEditingController&)> change;
    int calls;
  };
  // The cases run in order on one controller, and each starts from what the one before left. "The
  // same text again" relies on "abcd" from the case above it, so reordering changes the expected
  // calls.
  const Case cases[] = {
      // The owner knows the text it was made with: a field taking the focus
      // places its caret, and that alone must not look like an edit.
      {"the first caret placed", [](auto& c) { c.setSelection(ui::TextSelection::collapsed(0)); }, 0},
      {"the initial text set again",
       [](auto& c) {
         c.setValue({u"abc", ui::TextSelection::collapsed(3)});
       },
       0},
      {"a caret move", [](auto& c) { c.setSelection(ui::TextSelection::collapsed(2)); }, 0},
      {"a new text", [](auto& c) { c.setText("abcd"); }, 1},
      {"the same text again",
       [](auto& c) {
         c.setValue({u"abcd", ui::TextSelection::collapsed(1)});
       },
       0},
      {"a colour", [](auto& c) { c.setColor(ui::Color(0xFF000000)); }, 1},
      {"the same colour", [](auto& c) { c.setColor(ui::Color(0xFF000000)); }, 0},
      {"the alignment", [](auto& c) { c.setAlign(ui::TextAlign::center); }, 1},
      {"the layout height", [](auto& c) { c.setLayoutHeight(80); }, 0},
  };
  // This controller is never given to a history widget, which is why undo has nothing to act on at
  // the end.
  AdvancedTextEditingController own(AdditionalTextEditingValue{}, [this] { ++ownerCalls; }, "abc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ownerCalls = 0;
    c.change(own);
    EXPECT_EQ(ownerCalls, c.calls);
  }
  EXPECT_FALSE(own.canUndo()) << "no history";
  own.undo();  // without a history: nothing
  EXPECT_EQ(own.text(), "abcd");
}

TEST_F(TextEditingHistoryTest, CtrlZInTheFieldUndoesThroughThisHistory) {
  pause();
  tester.tap(ui::find::byType<ui::TextField>());
  tester.pump();
  type(u"abc");
  pause();
  controller->setFontSize(20);
  pause();
  // The field's own history knows no sizes: it would take back the text.
  EXPECT_TRUE(tester.sendKey(ui::LogicalKeyboardKey::keyZ, {.control = true}));
  EXPECT_EQ(controller->fontSize(), 14);
  EXPECT_EQ(text(), u"abc");
  EXPECT_TRUE(tester.sendKey(ui::LogicalKeyboardKey::keyZ, {.control = true, .shift = true}));
  EXPECT_EQ(controller->fontSize(), 20);

  // A screen that binds undo itself takes it.
  int outerUndos = 0;
  // The tree now has a different shape, with undo bound above the history. Autofocus replaces the
  // tap, and the pump after it lets the focus settle before the key is sent. The size stays at 20
  // because this history leaves the intent to the outer binding.
  tester.pumpWidget(ui::Actions({
      .actions = {ui::onIntent<ui::UndoTextIntent>([&](const ui::UndoTextIntent&) { ++outerUndos; })},
      .child = buildAdvancedTextEditingHitoryWidget(ui::TextField({.controller = controller, .autofocus = true}),
                                                     controller,
                                                     [this](const ui::TextEditingValue& v) { controller->setValue(v); }),
  }));
  tester.pump();
  tester.sendKey(ui::LogicalKeyboardKey::keyZ, {.control = true});
  EXPECT_EQ(outerUndos, 1);
  EXPECT_EQ(controller->fontSize(), 20);
}

TEST_F(TextEditingHistoryTest, AnotherControllerStartsAfreshAndADisposedHistoryLetsGo) {
  pause();
  type(u"abc");
  auto second = make("second");
  // The wait begun for "abc" must not put a step of the old controller on the new stack. Unlike at
  // set-up, a pause alone records nothing, so "second!" becomes the first step and "second" is
  // never one.
  show(second);  // the typing's half second is still running
  pause();
  EXPECT_EQ(history().stack().size(), 0) << "nothing until the new controller changes";
  type(u"!");
  pause();
  EXPECT_EQ(history().stack().size(), 1);
  EXPECT_EQ(history().stack().currentValue()->value.text, u"second!");

  type(u"?");
  // Removes the history while "?" is still waiting, then lets the half second pass. The controller
  // must end up detached, so that undo does nothing and the text stays.
  tester.pumpWidget(ui::SizedBox::expand());  // within the half second
  tester.pump(milliseconds(600));
  EXPECT_EQ(second->history(), nullptr);
  EXPECT_FALSE(second->canUndo());
  second->undo();
  EXPECT_EQ(second->text(), "second!?");
}

TEST_F(TextEditingHistoryTest, TypingTakenBackWithinTheHalfSecondLeavesNoStep) {
  pause();
  type(u"ab");
  pause();
  type(u"c");
  // The text is back at "ab" after only 80 ms, equal to the current step. A second "ab" on the
  // stack would make the first undo appear to do nothing.
  controller->setValue({u"ab", ui::TextSelection::collapsed(2)});
  pause();
  EXPECT_EQ(history().stack().currentValue()->value.text, u"ab") << history().stack().toString();
  controller->undo();
  EXPECT_EQ(text(), u"") << "one undo takes back the typing shown";
}

}  // namespace
}  // namespace folivra
