/*
 * Runs the paragraph's editing widget against a fake engine and checks text input, keys, focus,
 * caret blinking and the clipboard. The rig loads a block, starts editing and mounts the widget;
 * tests then send input method events or keys and let the event loop and frames settle. An edit
 * changes the paragraph's own text and goes to the engine as a command, so many tests compare both
 * copies of the text. Keys pass through the paragraph's shortcut and action tables first, and what
 * these leave alone reaches the recording tables around them. The input method platform is global,
 * so only one rig may exist at a time.
 */
#include <gtest/gtest.h>

#include <QtGui/QInputMethodEvent>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "actions/standard_key_map.h"
#include "pdf/src/channel.h"
#include "pdf/src/para/para.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_para_owner.h"
#include "tests/support/fake_para_service.h"
#include "ui/foundation/utf.h"
#include "ui/services/clipboard.h"
#include "ui/services/qt_input_method.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/scroll_action.h"
#include "workspace/arena/para/para_editable_text.h"

namespace folivra {
namespace {

using Cause = ui::SelectionChangedCause;
using Key = ui::LogicalKeyboardKey;
using ui::TextSelection;
using nlohmann::json;

constexpr std::int64_t kBlock = 17;
constexpr ui::Rect kBlockRect = ui::Rect::fromLTRB(100, 200, 400, 260);

// A block being edited inside the paragraph's key and action tables, below
// stand-ins for the document view's tables: its standard key map, with the
// scroll and activate commands recorded, and a handler that records every
// key reaching beyond them (where the application's table lies).
struct Rig {
  // The platform must be installed before the widget is mounted, because the widget opens its
  // input connection as soon as it takes the focus.
  Rig() { ui::TextInput::setPlatform(&platform); }
  // The widget is unmounted first, so that it closes its connection while the platform is still
  // installed. The global pointer is then cleared, because the platform is a member that is
  // destroyed right after this body.
  ~Rig() {
    tester.pumpWidget(ui::SizedBox({}));
    ui::TextInput::setPlatform(nullptr);
  }

  // Loads the block and starts editing before the widget is mounted. A failed assertion in here
  // returns from this method only, and the calling test goes on.
  void show(const std::u16string& text, std::optional<TextSelection> selection = std::nullopt) {
    service.addBlock(kBlock, kBlockRect, text);
    ui::Future<bool> loaded = para.init();
    settle();
    ASSERT_TRUE(loaded.isCompleted() && loaded.value());
    ui::unawaited(para.onStartEdit());
    settle();
    // The selection is set while no widget is listening, so it isn't recorded in the lists of
    // selections and causes.
    if (selection) para.setSelection(*selection);
    tester.pumpWidget(ui::Focus({
        .onKeyEvent = [this](ui::FocusNode&, const ui::KeyEvent& e) {
          // Only the press is recorded, so a key that is pressed and released counts once. The
          // handler reports the key as ignored, which lets a test still see from the result of
          // sendKey that nobody consumed it.
          if (e.type == ui::KeyEventType::down) beyond.push_back(e.logicalKey);
          return ui::KeyEventResult::ignored;
        },
        .child = ui::Actions({
            .actions =
                {
                    ui::onIntent<ui::ScrollIntent>([this](const ui::ScrollIntent& i) { scrolls.push_back(i); }),
                    ui::onIntent<ui::ActivateIntent>([this](const ui::ActivateIntent&) { ++activations; }),
                },
            .child = ui::Shortcuts({
                .shortcuts = standardKeyMap(),
                .child = ParaDefaultTextEditingShortcuts({
                    .child = ParaTextEditingActions({
                        .child = ParaEditableText({
                            .para = &para,
                            .onSelectionChanged =
                                [this](TextSelection s, std::optional<Cause> cause) {
                                  selections.push_back(s);
                                  causes.push_back(cause);
                                },
                            .onDismiss =
                                [this] {
                                  ++dismissals;
                                  // Dismissing only reports to the owner of the widget, so the rig
                                  // gives up the focus itself, and that is what ends the editing.
                                  para.focusNode().unfocus();
                                },
                        }),
                    }),
                }),
            }),
        }),
    }));
    settle();
  }
  // Can only be used while the editing widget is mounted, that is after show and before a test
  // replaces the tree.
  ParaEditableTextState& state() {
    return tester.state<ParaEditableTextState>(ui::find::byType<ParaEditableText>());
  }
  // One round isn't enough: a task may ask for a frame, and the frame may start further tasks,
  // such as a message to the engine whose reply changes the paragraph again.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      tester.loop().runUntilIdle();
      tester.pump();
    }
  }
  // The "/Edit" commands the engine received, by name.
  std::vector<std::string> edits() const {
    std::vector<std::string> names;
    for (const json& message : engine.receivedNamed("/Edit")) names.push_back(message["command"].value("name", ""));
    return names;
  }
  std::string text() const { return ui::utf16ToUtf8(para.value().text); }
  // Sends text that is still being composed. The event has no commit string, so the text stays
  // replaceable by the next event.
  void preedit(const QString& text) {
    QList<QInputMethodEvent::Attribute> attributes;
    platform.handleInputMethodEvent(QInputMethodEvent(text, attributes));
    settle();
  }
  // Sends final text. The event's pre-edit text is empty, which ends a composition that was going
  // on.
  void commit(const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    platform.handleInputMethodEvent(event);
    settle();
  }

  // The order of these members matters, since each is built from earlier ones: the engine and the
  // channel from the two ends of the messenger pair, the service from the engine, the owner from
  // the channel and the paragraph from the owner. Destruction runs the other way, so the paragraph
  // goes before what it uses.
  ui::QtTextInputPlatform platform;
  ui::WidgetTester tester;
  ui::MessengerPair messengers;
  testing::FakeEngine engine{messengers.host(), 3};
  PDFChannel channel{messengers.application(), 3, "Editor"};
  testing::FakeParaService service{engine};
  testing::FakeParaOwner owner{channel, kBlock, 2, kBlockRect};
  Para para{owner};

  std::vector<Key> beyond;
  std::vector<ui::ScrollIntent> scrolls;
  int activations = 0;
  int dismissals = 0;
  std::vector<TextSelection> selections;
  std::vector<std::optional<Cause>> causes;
};

}  // namespace

// --- The input method ---

TEST(ParaEditableText, InputMethodEventsReachTheParagraphAsDeltasAndTheCaretFollowsTheReplies) {
  struct Step {
    bool commit;
    QString text;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string text;
    int caret;
    std::vector<std::string> edits;
  };
  // In the first case "n" is inserted at 2, "ni" replaces it, and the committed character replaces
  // "ni", which gives one insertion, two replacements and the caret at 3. Offsets count UTF-16
  // units: the emoji takes two and moves the caret from 2 to 4, while the four Arabic letters move
  // it to 6.
  const Case cases[] = {
      {"pre-edit then commit", {{false, "n"}, {false, "ni"}, {true, "\u4f60"}}, "ab\u4f60", 3,
       {"INSERT", "REPLACE", "REPLACE"}},
      {"a surrogate pair", {{true, "\U0001F600"}}, "ab\U0001F600", 4, {"INSERT"}},
      {"an Arabic word", {{true, "\u0633\u0644\u0627\u0645"}}, "ab\u0633\u0644\u0627\u0645", 6, {"INSERT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.show(u"ab", TextSelection::collapsed(2));
    for (const Step& step : c.steps) step.commit ? r.commit(step.text) : r.preedit(step.text);
    EXPECT_EQ(r.text(), c.text);
    EXPECT_EQ(r.para.selection(), TextSelection::collapsed(c.caret));
    EXPECT_FALSE(r.para.value().composing.isValid());
    EXPECT_EQ(r.edits(), c.edits);
    // The engine's copy must end up equal to the paragraph's, which shows that the commands
    // carried the right ranges and not just the right names.
    EXPECT_EQ(ui::utf16ToUtf8(r.service.text(kBlock)), c.text);
  }
}

// The text changes at once, but the caret stays at 1 while the engine's reply is held back.
// Releasing the reply moves it to 2, behind the new letter.
TEST(ParaEditableText, ACommittedInsertionMovesTheCaretOnlyOnceTheEngineAnswered) {
  Rig r;
  r.show(u"ab", TextSelection::collapsed(1));
  r.service.setSlowEdits(true);
  r.commit("x");
  EXPECT_EQ(r.text(), "axb");
  EXPECT_EQ(r.para.selection(), TextSelection::collapsed(1));
  r.service.releaseEdit();
  r.settle();
  EXPECT_EQ(r.para.selection(), TextSelection::collapsed(2));
  // The input method is told nothing back for its own change.
  EXPECT_EQ(r.platform.value().selection, TextSelection::collapsed(2));
}

// The input method may send a whole value instead of deltas. If its text equals the paragraph's,
// only the selection is taken over, with the keyboard as the cause and no command to the engine.
TEST(ParaEditableText, TheWholeValueFormWithTheSameTextIsAKeyboardSelectionChange) {
  Rig r;
  r.show(u"hello", TextSelection::collapsed(5));
  r.selections.clear();
  r.causes.clear();
  ui::TextInput::updateEditingValue({u"hello", TextSelection{1, 3}, ui::TextRange::empty()});
  r.settle();
  EXPECT_EQ(r.para.selection(), (TextSelection{1, 3}));
  EXPECT_EQ(r.selections, std::vector<TextSelection>{TextSelection(1, 3)});
  EXPECT_EQ(r.causes, std::vector<std::optional<Cause>>{Cause::keyboard});
  EXPECT_TRUE(r.edits().empty());

  // Another text is a change from the input method, sent to the engine.
  r.state().showAutocorrectionPromptRect(0, 2);
  ui::TextInput::updateEditingValue({u"help", TextSelection::collapsed(4), ui::TextRange::empty()});
  r.settle();
  EXPECT_EQ(r.text(), "help");
  EXPECT_EQ(ui::utf16ToUtf8(r.service.text(kBlock)), "help");
  // The range marked for autocorrection belonged to the old text, so the change of text has to
  // clear it.
  EXPECT_EQ(r.state().promptRectRange(), ui::TextRange::empty());
}

// The log line gives the number of deltas but describes only the first, so two updates with carets
// at 1 and 2 end in 1-1. An empty list has no first delta and needs the separate wording.
TEST(ParaEditableText, AnEmptyDeltaListChangesNothingAndLogsNone) {
  EXPECT_EQ(imeDeltasLogLine({}), "[para] =======> IME: 0, (none)");
  EXPECT_EQ(imeDeltasLogLine({ui::TextEditingDeltaNonTextUpdate{u"ab", TextSelection::collapsed(1), {}},
                              ui::TextEditingDeltaNonTextUpdate{u"ab", TextSelection::collapsed(2), {}}}),
            "[para] =======> IME: 2, NON 1-1");
  Rig r;
  r.show(u"ab", TextSelection::collapsed(1));
  ui::TextInput::updateEditingValueWithDeltas({});
  r.settle();
  EXPECT_EQ(r.text(), "ab");
  EXPECT_EQ(r.para.selection(), TextSelection::collapsed(1));
  EXPECT_TRUE(r.edits().empty());
}

// The text has two units, so a selection that ends at 3 is out of range. It is dropped as a whole,
// not cut down to 0 to 2, and no selection change is reported.
TEST(ParaEditableText, SelectionsBeyondTheTextAreIgnored) {
  Rig r;
  r.show(u"ab", TextSelection::collapsed(1));
  r.selections.clear();
  ui::TextInput::updateEditingValue({u"ab", TextSelection{0, 3}, ui::TextRange::empty()});
  r.settle();
  EXPECT_EQ(r.para.selection(), TextSelection::collapsed(1));
  EXPECT_TRUE(r.selections.empty());
}

// --- Keys ---

std::string flags(const ui::Intent& intent) {
  // Builds a readable name from the intent's own name and its flags, which can then be compared as
  // one string. Direction comes before the caret's behaviour, as in
  // "ExtendSelectionByCharacterIntent backward collapse". The casts go to base types, so one check
  // covers a whole family of intents.
  std::string out = intent.toString();
  if (auto* d = dynamic_cast<const ui::DirectionalTextEditingIntent*>(&intent))
    out += d->forward ? " forward" : " backward";
  if (auto* m = dynamic_cast<const ui::DirectionalCaretMovementIntent*>(&intent))
    out += m->collapseSelection ? " collapse" : " extend";
  if (auto* c = dynamic_cast<const ui::CopySelectionTextIntent*>(&intent)) out += c->collapseSelection ? " cut" : " copy";
  return out;
}

TEST(ParaKeyTable, BindsEachKeyWithExactModifiers) {
  const ui::ShortcutMap& map = ParaDefaultTextEditingShortcuts::shortcuts();
  // The rows below are a sample of the table. The total makes an added or removed binding fail
  // here even if no row mentions its key.
  EXPECT_EQ(map.size(), 52u);
  struct Row {
    Key key;
    ui::KeyModifiers modifiers;
    const char* bound;  // null: not bound
    ui::KeyEventType type = ui::KeyEventType::down;
  };
  const ui::KeyModifiers none, shift{.shift = true}, ctrl{.control = true}, alt{.alt = true};
  const ui::KeyModifiers ctrlShift{.control = true, .shift = true}, shiftAlt{.shift = true, .alt = true};
  const Row rows[] = {
      {Key::backspace, none, "DeleteCharacterIntent backward"},
      {Key::backspace, shift, "DeleteCharacterIntent backward"},
      {Key::backspace, ctrlShift, "DeleteToNextWordBoundaryIntent backward"},
      {Key::deleteKey, alt, "DeleteToLineBreakIntent forward"},
      {Key::arrowLeft, none, "ExtendSelectionByCharacterIntent backward collapse"},
      {Key::arrowRight, shift, "ExtendSelectionByCharacterIntent forward extend"},
      {Key::arrowDown, none, "ExtendSelectionVerticallyToAdjacentLineIntent forward collapse"},
      {Key::arrowRight, alt, "ExtendSelectionToLineBreakIntent forward collapse"},
      {Key::arrowUp, alt, "ExtendSelectionToDocumentBoundaryIntent backward collapse"},
      {Key::arrowUp, shiftAlt, "ExtendSelectionToDocumentBoundaryIntent backward extend"},
      {Key::arrowLeft, ctrlShift, "ExtendSelectionToNextWordBoundaryIntent backward extend"},
      {Key::pageDown, none, "ExtendSelectionVerticallyToAdjacentPageIntent forward collapse"},
      {Key::pageUp, shift, "ExtendSelectionVerticallyToAdjacentPageIntent backward extend"},
      {Key::keyX, ctrl, "CopySelectionTextIntent cut"},
      {Key::keyC, ctrl, "CopySelectionTextIntent copy"},
      {Key::keyV, ctrl, "PasteTextIntent"},
      {Key::keyA, ctrl, "SelectAllTextIntent"},
      {Key::keyZ, ctrl, "UndoTextIntent"},
      {Key::keyZ, ctrlShift, "RedoTextIntent"},
      {Key::space, none, "DoNothingAndStopPropagationTextIntent"},
      {Key::enter, none, "DoNothingAndStopPropagationTextIntent"},
      {Key::home, shift, "ExtendSelectionToLineBreakIntent backward extend"},
      {Key::end, none, "ExtendSelectionToLineBreakIntent forward collapse"},
      {Key::end, ctrlShift, "ExtendSelectionToDocumentBoundaryIntent forward extend"},
      {Key::home, ctrl, "ExtendSelectionToDocumentBoundaryIntent backward collapse"},
      // Num Lock is ignored; a repeat triggers again.
      {Key::arrowLeft, {.numLock = true}, "ExtendSelectionByCharacterIntent backward collapse"},
      {Key::backspace, none, "DeleteCharacterIntent backward", ui::KeyEventType::repeat},
      // Meta is never part of a binding, and other modifiers do not match.
      {Key::arrowLeft, {.meta = true}, nullptr},
      {Key::keyZ, {.control = true, .meta = true}, nullptr},
      {Key::keyY, ctrl, nullptr},
      {Key::keyC, ctrlShift, nullptr},
      {Key::escape, none, nullptr},
      {Key::tab, none, nullptr},
      {Key::pageDown, ctrl, nullptr},
      {Key::enter, shift, nullptr},
  };
  for (const Row& row : rows) {
    ui::KeyEvent event{.type = row.type, .logicalKey = row.key, .modifiers = row.modifiers};
    const ui::Intent* intent = map.find(event);
    SCOPED_TRACE(row.bound ? row.bound : "unbound");
    if (!row.bound) {
      // The message is only evaluated when the expectation fails, and then the intent isn't null,
      // so it may be dereferenced here.
      EXPECT_EQ(intent, nullptr) << flags(*intent);
      continue;
    }
    ASSERT_NE(intent, nullptr);
    EXPECT_EQ(flags(*intent), row.bound);
  }
}

// Actions are looked up by the exact type of the intent. The page move is bound but deliberately
// has no action among the paragraph's, which lets Page Down go on to the document view's table.
TEST(ParaKeyTable, EveryBoundCommandButThePageMoveHasAnAction) {
  const ui::ActionMap& actions = ParaTextEditingActions::actions();
  // Differs from the number of bindings because several keys share an intent type, and because an
  // action may serve an intent bound elsewhere, such as the dismiss that Escape brings.
  EXPECT_EQ(actions.size(), 27u);
  for (const auto& [activator, intent] : ParaDefaultTextEditingShortcuts::shortcuts().entries()) {
    bool page = dynamic_cast<const ExtendSelectionVerticallyToAdjacentPageIntent*>(intent.get()) != nullptr;
    EXPECT_EQ(actions.count(std::type_index(typeid(*intent))), page ? 0u : 1u) << intent->toString();
  }
}

// Covers the ways a key can go: on to the outer table, stopped without being consumed, through to
// the application, or bound outside and handled by the paragraph. The steps share one rig, and
// Escape comes last because it ends the editing.
TEST(ParaEditableText, KeysGoThroughTheParagraphBeforeTheOuterTables) {
  Rig r;
  r.show(u"hello world", TextSelection::collapsed(5));

  // Page Down is no paragraph command: the document view scrolls a page and
  // editing goes on. With Shift, no table binds it.
  EXPECT_TRUE(r.tester.sendKey(Key::pageDown));
  ASSERT_EQ(r.scrolls.size(), 1u);
  EXPECT_EQ(r.scrolls[0].direction, ui::AxisDirection::down);
  EXPECT_EQ(r.scrolls[0].type, ui::ScrollIncrementType::page);
  EXPECT_TRUE(r.para.focusNode().hasPrimaryFocus());
  EXPECT_FALSE(r.tester.sendKey(Key::pageDown, {.shift = true}));
  EXPECT_EQ(r.scrolls.size(), 1u);
  EXPECT_EQ(r.para.selection(), TextSelection::collapsed(5));

  // Space and Enter stop unconsumed, for the input method to type: never
  // the document view's activate, nor anything beyond.
  r.beyond.clear();
  EXPECT_FALSE(r.tester.sendKey(Key::space));
  EXPECT_FALSE(r.tester.sendKey(Key::enter));
  EXPECT_EQ(r.activations, 0);
  EXPECT_TRUE(r.beyond.empty());

  // Ctrl+Y is the application's.
  r.tester.sendKey(Key::keyY, {.control = true});
  // The list was emptied before Space and Enter, so a single entry also shows that neither of them
  // got this far.
  EXPECT_EQ(r.beyond, std::vector<Key>{Key::keyY});
  EXPECT_EQ(r.text(), "hello world");

  // Escape is bound outside; its dismiss comes back to the paragraph's action.
  EXPECT_TRUE(r.tester.sendKey(Key::escape));
  EXPECT_EQ(r.dismissals, 1);
  EXPECT_FALSE(r.para.focusNode().hasFocus());
}

// A selection is written as its fixed end and then its moving end, so selecting from 8 back to the
// start gives 8 to 0. Extending a range keeps the fixed end: 2 to 4 becomes 2 to 11, the length of
// the text. Cutting 0 to 6 takes "hello " with its space and leaves "world".
TEST(ParaEditableText, EditingKeysRunTheBoxOperations) {
  struct Case {
    const char* what;
    TextSelection before;
    Key key;
    ui::KeyModifiers modifiers;
    std::string text;
    TextSelection after;
  };
  const Case cases[] = {
      {"Ctrl+X with a caret does nothing", TextSelection::collapsed(3), Key::keyX, {.control = true}, "hello world",
       TextSelection::collapsed(3)},
      {"Ctrl+X cuts the selection", {0, 6}, Key::keyX, {.control = true}, "world", TextSelection::collapsed(0)},
      {"Shift+Backspace deletes one character", TextSelection::collapsed(5), Key::backspace, {.shift = true},
       "hell world", TextSelection::collapsed(4)},
      {"Alt+Up goes to the start", TextSelection::collapsed(8), Key::arrowUp, {.alt = true}, "hello world",
       TextSelection::collapsed(0)},
      {"Alt+Shift+Up selects to the start", TextSelection::collapsed(8), Key::arrowUp, {.shift = true, .alt = true},
       "hello world", {8, 0}},
      {"Shift+Home selects to the line's start", TextSelection::collapsed(8), Key::home, {.shift = true},
       "hello world", {8, 0}},
      {"Ctrl+Shift+End selects to the end", {2, 4}, Key::end, {.control = true, .shift = true}, "hello world",
       {2, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.show(u"hello world", c.before);
    // Each key counts as handled, even the cut that has nothing selected, so it doesn't travel on
    // to the outer tables.
    EXPECT_TRUE(r.tester.sendKey(c.key, c.modifiers));
    r.settle();
    EXPECT_EQ(r.text(), c.text);
    EXPECT_EQ(ui::utf16ToUtf8(r.service.text(kBlock)), c.text);
    EXPECT_EQ(r.para.selection(), c.after);
  }
}

// --- Focus, input actions and the blink ---

TEST(ParaEditableText, TheShownParagraphTakesTheFocusAndOpensTheInputMethodWithItsValue) {
  Rig r;
  r.show(u"hello", TextSelection{1, 3});
  EXPECT_TRUE(r.para.focusNode().hasPrimaryFocus());
  EXPECT_EQ(r.para.selection(), (TextSelection{1, 3}));
  EXPECT_TRUE(r.selections.empty());  // a valid selection is kept as it is
  EXPECT_TRUE(r.state().hasInputConnection());
  ASSERT_TRUE(r.platform.hasClient());
  EXPECT_EQ(r.platform.value().text, u"hello");
  EXPECT_EQ(r.platform.value().selection, (TextSelection{1, 3}));
  // A paragraph's own selection change is handed to the input method.
  r.tester.sendKey(Key::arrowRight);
  r.settle();
  // An arrow key without Shift collapses a range to its edge instead of moving on from there, so
  // the caret lands on 3 and not on 4.
  EXPECT_EQ(r.platform.value().selection, TextSelection::collapsed(3));
}

// Losing the focus ends the composition, clears the autocorrection mark and hides the caret, but
// leaves the selection for when editing goes on.
TEST(ParaEditableText, FocusLostClosesTheConnectionAndKeepsTheSelection) {
  Rig r;
  r.show(u"hello", TextSelection::collapsed(5));
  r.preedit("x");
  r.state().showAutocorrectionPromptRect(0, 2);
  ASSERT_TRUE(r.para.value().composing.isValid());
  // Taken after the pre-edit, which has already moved the caret, so the comparison below is with
  // the selection at the moment the focus is lost.
  TextSelection selection = r.para.selection();
  r.para.focusNode().unfocus();
  r.settle();
  EXPECT_FALSE(r.state().hasInputConnection());
  EXPECT_FALSE(r.platform.hasClient());
  EXPECT_FALSE(r.para.value().composing.isValid());
  EXPECT_EQ(r.state().promptRectRange(), ui::TextRange::empty());
  EXPECT_EQ(r.para.selection(), selection);
  EXPECT_FALSE(r.state().caretBlink().isBlinking());
  EXPECT_FALSE(r.state().caretBlink().visible().value());
}

// Composing and focus end separately: a new line ends neither, the action "none" ends only the
// composition, and "done" or a connection closed by the platform ends both.
TEST(ParaEditableText, InputActionsAndAClosedConnection) {
  struct Case {
    const char* what;
    std::function<void()> act;
    bool focused;
    bool stillComposing;
  };
  const Case cases[] = {
      {"new line keeps editing", [] { ui::TextInput::performAction(ui::TextInputAction::newline); }, true, true},
      {"none keeps the focus", [] { ui::TextInput::performAction(ui::TextInputAction::none); }, true, false},
      {"done ends editing", [] { ui::TextInput::performAction(ui::TextInputAction::done); }, false, false},
      {"the platform closes the connection", [] { ui::TextInput::closeConnection(); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One rig at a time: each installs the process's input method, clock
    // and binding, and gives them back when it goes.
    Rig r;
    r.show(u"hello", TextSelection::collapsed(5));
    r.preedit("x");
    // Without a composition under way, the cases that expect none afterwards would pass without
    // showing anything.
    ASSERT_TRUE(r.para.value().composing.isValid());
    c.act();
    r.settle();
    EXPECT_EQ(r.para.focusNode().hasFocus(), c.focused);
    EXPECT_EQ(r.para.value().composing.isValid(), c.stillComposing);
  }
}

// The caret is sampled at 0, 500, 1000 and 1500 milliseconds, each time before the clock moves on,
// which gives shown, hidden, shown, hidden.
TEST(ParaEditableText, TheCaretBlinksEveryHalfSecondStopsForARangeAndRestartsAfterInput) {
  Rig r;
  r.show(u"hello", TextSelection::collapsed(5));
  const ui::CaretBlink& blink = r.state().caretBlink();
  std::vector<bool> shown;
  for (int i = 0; i < 4; ++i) {
    shown.push_back(blink.visible().value());
    r.tester.pump(std::chrono::milliseconds(500));
  }
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));

  // Shift with the left arrow turns the caret into the range 5 to 4, and a range has no blinking
  // caret.
  r.tester.sendKey(Key::arrowLeft, {.shift = true});
  r.settle();
  EXPECT_FALSE(blink.isBlinking());
  EXPECT_FALSE(blink.visible().value());

  // Collapses the range to a caret again, which starts a new blink period with the caret shown.
  r.tester.sendKey(Key::arrowRight);
  r.settle();
  ASSERT_TRUE(blink.isBlinking());
  r.tester.pump(std::chrono::milliseconds(400));
  ASSERT_TRUE(blink.visible().value());
  r.tester.pump(std::chrono::milliseconds(200));  // hidden 100 ms ago
  ASSERT_FALSE(blink.visible().value());
  // This input arrives 600 milliseconds into the blink, while the caret is hidden. It has to show
  // the caret and also restart the period: the old rhythm would switch again at 1000, which is
  // just the 400 milliseconds waited next, whereas the new one hides the caret only after 500.
  r.commit("!");
  EXPECT_TRUE(blink.visible().value());
  r.tester.pump(std::chrono::milliseconds(400));
  EXPECT_TRUE(blink.visible().value());
  r.tester.pump(std::chrono::milliseconds(100));
  EXPECT_FALSE(blink.visible().value());
}

TEST(ParaEditableText, AccessibilityClipboardOperationsUseTheBoxOnes) {
  // Without a platform the clipboard keeps its text itself, and emptying it removes what an
  // earlier test may have left, so the check for an empty clipboard below holds.
  ui::Clipboard::setPlatform(nullptr);
  ui::Clipboard::setText("");
  Rig r;
  r.show(u"hello world", TextSelection::collapsed(5));
  EXPECT_FALSE(r.state().canCopy());
  r.state().semanticsCut();  // nothing selected: nothing copied or removed
  r.settle();
  EXPECT_EQ(ui::Clipboard::getText().value(), "");
  EXPECT_EQ(r.text(), "hello world");

  // Selects "hello" backwards from 5 to 0. The cut leaves the caret at 0, so the paste puts the
  // word back where it was.
  r.tester.sendKey(Key::home, {.shift = true});
  r.settle();
  ASSERT_TRUE(r.state().canCopy());
  r.state().semanticsCut();
  r.settle();
  EXPECT_EQ(ui::Clipboard::getText().value(), "hello");
  EXPECT_EQ(r.text(), " world");
  r.state().semanticsPaste();
  r.settle();
  EXPECT_EQ(r.text(), "hello world");
  EXPECT_EQ(ui::utf16ToUtf8(r.service.text(kBlock)), "hello world");
}

// Unmounting must close the input connection, stop listening to the paragraph and stop the blink
// timer, as the paragraph and the clock both live on.
TEST(ParaEditableText, CallbacksAfterTheViewIsGoneDoNothing) {
  Rig r;
  r.show(u"hello", TextSelection::collapsed(5));
  r.tester.pumpWidget(ui::SizedBox({}));
  EXPECT_FALSE(r.platform.hasClient());
  // The paragraph outlives the view: its changes and the clock reach nobody.
  r.para.setSelection(TextSelection::collapsed(2));
  // With no client connected the delta has no receiver. Had it arrived, the selection would be 0
  // to 1 and not the caret at 2.
  ui::TextInput::updateEditingValueWithDeltas({ui::TextEditingDeltaNonTextUpdate{u"hello", {0, 1}, {}}});
  // Two seconds cover four blink periods, so a timer left running would fire into the widget that
  // is gone.
  r.tester.pump(std::chrono::seconds(2));
  EXPECT_EQ(r.para.selection(), TextSelection::collapsed(2));
  EXPECT_TRUE(r.edits().empty());
}

// The insertion first gives the owner's undo manager something to undo. Each key must then send
// exactly one message to the engine, and the redo relies on the undo before it.
TEST(ParaEditableText, UndoAndRedoKeysGoToTheDocumentsUndoManager) {
  Rig r;
  r.show(u"ab", TextSelection::collapsed(2));
  r.commit("x");
  ASSERT_TRUE(r.owner.undo.canUndo());
  EXPECT_TRUE(r.tester.sendKey(Key::keyZ, {.control = true}));
  r.settle();
  EXPECT_EQ(r.engine.receivedNamed("/Undo").size(), 1u);
  EXPECT_TRUE(r.tester.sendKey(Key::keyZ, {.control = true, .shift = true}));
  r.settle();
  EXPECT_EQ(r.engine.receivedNamed("/Redo").size(), 1u);
}

}  // namespace folivra
