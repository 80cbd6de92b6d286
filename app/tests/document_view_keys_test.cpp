/*
 * Sends keys and secondary clicks to a DocumentScrollView and checks where each one ends up:
 * scrolling the view, acting on the selected element, going to a focused form field as "/Input"
 * messages, or reaching the editor through the window's shortcuts. The engine and the host are
 * fakes: a test prepares their replies, delivers engine messages such as focus changes, runs the
 * loops and reads back what was sent. Sent messages pile up until cleared, so tests clear them
 * before the step they study.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/intents.h"
#include "base/src/undo_manager.h"
#include "pdf/src/element_type.h"
#include "pdf/src/page.h"
#include "pdf/src/widgets/document_scroll_view.h"
#include "tests/support/standard_key_table.h"
#include "tests/support/test_elements.h"
#include "tests/support/document_view_fixture.h"
#include "tests/support/element_fixture.h"
#include "tests/support/log_capture.h"
#include "ui/embedding/texture.h"
#include "ui/gestures/events.h"
#include "ui/services/clipboard.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/shortcuts.h"

namespace folivra::testing {
namespace {

using Key = ui::LogicalKeyboardKey;
using nlohmann::json;

class DocumentViewKeysTest : public DocumentViewFixture {
 protected:
  // A loaded three-page document in the view at y = 1000, wrapped in the
  // window's editing shortcuts.
  PDFViewport& show() {
    // The layout and a first frame come before the view is mounted. At y = 1000 there is room to
    // scroll both ways, and the final clearSent() drops the messages of the start-up.
    PDFViewport& viewport = openViewport(layout({kPortrait, kPortrait, kPortrait}));
    frame(1, 0, 0);
    tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
    tester->pumpWidget(ui::Shortcuts(
        {.shortcuts = windowShortcuts(), .child = DocumentScrollView({.editor = editor.get()})}));
    settle();
    viewport.setPosition({0, 1000});
    clearSent();
    return viewport;
  }
  // Stands in for the window's shortcut table, which lies above the view.
  static ui::ShortcutMap windowShortcuts() {
    const ui::SingleActivator::Modifiers control{.control = true};
    return {
        {{Key::keyZ, control}, std::make_shared<UndoIntent>()},
        {{Key::keyZ, {.control = true, .shift = true}}, std::make_shared<RedoIntent>()},
        {Key::deleteKey, std::make_shared<DeleteIntent>()},
        {{Key::keyX, control}, std::make_shared<CutIntent>()},
        {{Key::keyC, control}, std::make_shared<CopyIntent>()},
        {{Key::keyV, control}, std::make_shared<PasteIntent>()},
        {{Key::keyA, control}, std::make_shared<SelectAllIntent>()},
    };
  }
  // Runs the loop on both sides of the pump: first for work that leads to a rebuild, then for what
  // the rebuild queued.
  void settle() {
    loop.runUntilIdle();
    tester->pump();
    loop.runUntilIdle();
  }
  // The names of what was sent to the engine, apart from the viewport's reports.
  std::vector<std::string> sentNames() {
    runLoops();
    std::vector<std::string> names;
    for (const json& message : engine.received()) {
      if (message["_name"] != "/DidChangeView") names.push_back(message["_name"].get<std::string>());
    }
    return names;
  }
  // The engine gives a text form field the focus.
  void focusFormField() {
    deliver({{"_name", "formFocusChange"}, {"focused", true}});
    deliver({{"_name", "/Focus.OnChanged"}, {"focusType", 1}, {"focusedFormFieldType", 6}});
    clearSent();
  }
  // The "/Input" messages sent, as "7", "8" or the typed character.
  std::vector<std::string> keyInput() {
    std::vector<std::string> seen;
    for (const json& message : sentNamed("/Input")) {
      seen.push_back(message["inputType"] == 9 ? message["character"].get<std::string>()
                                               : std::to_string(message["inputType"].get<int>()));
    }
    return seen;
  }
  // Which "/PopupMenu" items were offered, as "label" or "label (disabled)".
  std::vector<std::string> menuShown() {
    runLoops();
    std::vector<std::string> items;
    for (const json& request : host.receivedNamed("/PopupMenu")) {
      for (const json& item : request["menu"]["items"]) {
        if (item.contains("isDivider"))
          items.push_back("--");
        else
          items.push_back(item["label"].get<std::string>() + (item.contains("enabled") ? " (disabled)" : ""));
      }
    }
    return items;
  }

  std::optional<std::string> clipboardText() {
    ui::Future<std::optional<std::string>> text = ui::Clipboard::getText();
    runLoops();
    return text.value();
  }
};

struct KeyCase {
  const char* name;
  Key key;
  ui::KeyModifiers modifiers;
  double dy;
};

TEST_F(DocumentViewKeysTest, NavigationKeysScrollTheDocument) {
  const KeyCase cases[] = {
      {"Down", Key::arrowDown, {}, 40},
      {"Up", Key::arrowUp, {}, -40},
      {"Space", Key::space, {}, 40},
      {"Enter", Key::enter, {}, 40},
      {"keypad Enter", Key::numpadEnter, {}, 40},
      {"Page Down", Key::pageDown, {}, 400},
      {"Page Up", Key::pageUp, {}, -400},
      {"Ctrl+Down", Key::arrowDown, {.control = true}, 40},
      {"Ctrl+Up", Key::arrowUp, {.control = true}, -40},
  };
  PDFViewport& viewport = show();
  for (const KeyCase& c : cases) {
    // Starting from the same place each time lets dy be checked on its own, without the scrolling
    // of earlier keys.
    viewport.setPosition({0, 1000});
    EXPECT_TRUE(tester->sendKey(c.key, c.modifiers)) << c.name;
    EXPECT_EQ(viewport.position().dy, 1000 + c.dy) << c.name;
  }
  EXPECT_TRUE(keyInput().empty()) << "no field has the focus";
}

TEST_F(DocumentViewKeysTest, TheViewInstallsTheStandardKeyMap) {
  show();
  // show() puts another Shortcuts widget above the view, so the view's own is picked out by its
  // debug label.
  const auto& shortcuts = tester->widget<ui::Shortcuts>(ui::find::byWidgetPredicate([](const ui::Widget& w) {
    auto* map = dynamic_cast<const ui::Shortcuts*>(&w);
    return map && map->args.debugLabel == "DocumentView";
  }));
  EXPECT_EQ(standardKeyMismatches(shortcuts.args.shortcuts), std::vector<std::string>{});
}

TEST_F(DocumentViewKeysTest, EscapeClearsTheActiveToolAndKeepsTheMode) {
  show();
  Mode& mode = editor->mode();
  mode.setActiveType(AnnotationTypes::highlight());
  tester->sendKey(Key::escape);
  // Comparing addresses shows that the editor keeps the same Mode object and that Escape just
  // clears the tool within it.
  EXPECT_EQ(&editor->mode(), &mode);
  EXPECT_EQ(mode.activeType(), nullptr);
}

// With nothing selected Delete sends nothing, Tab asks the engine to focus
// the first form field from the page in view, and Shift+Tab is left to the
// toolkit's focus move.
TEST_F(DocumentViewKeysTest, WithNothingSelectedDeleteSendsNothingAndTabEntersTheForm) {
  PDFViewport& viewport = show();
  EXPECT_TRUE(tester->sendKey(Key::deleteKey));
  EXPECT_TRUE(sentNames().empty());
  // Page 2 is put in view so that the expected pageIndex differs from that of the first page.
  viewport.goToPage(2);
  settle();
  const double shown = viewport.position().dy;
  clearSent();
  EXPECT_TRUE(tester->sendKey(Key::tab));
  tester->sendKey(Key::tab, {.shift = true});
  // One name for two key presses: Shift+Tab added nothing.
  EXPECT_EQ(sentNames(), (std::vector<std::string>{"/Form.FocusFirstField"}));
  EXPECT_EQ(sentNamed("/Form.FocusFirstField").at(0)["pageIndex"], 2);
  EXPECT_EQ(viewport.position().dy, shown);
}

TEST_F(DocumentViewKeysTest, ArrowsTabAndDeleteActOnTheSelectedElement) {
  PDFViewport& viewport = show();
  engine.serveElementStores();
  BucketBase& store = editor->document().pages().at(0)->annotations();
  auto first = makeTestElement(store, AnnotationTypes::square(), ui::Rect::fromLTRB(10, 10, 30, 30));
  auto second = makeTestElement(store, AnnotationTypes::square(), ui::Rect::fromLTRB(50, 10, 70, 30));
  ui::unawaited(store.insert(first));
  ui::unawaited(store.insert(second));
  runLoops();
  ui::unawaited(editor->select(first));
  runLoops();
  const ui::Offset position = viewport.position();
  clearSent();

  EXPECT_TRUE(tester->sendKey(Key::arrowRight));
  const std::vector<json> moved = sentNamed("/Update");
  ASSERT_EQ(moved.size(), 1u);
  // Arrow Right moves the whole element by 1: the left edge goes from 10 to 11 and the right from
  // 30 to 31.
  EXPECT_EQ(moved[0]["props"]["rect"], (json{11, 10, 31, 30}));
  EXPECT_EQ(viewport.position(), position) << "a nudge does not scroll";

  EXPECT_TRUE(tester->sendKey(Key::tab));
  runLoops();
  EXPECT_EQ(editor->selectedElement(), second);

  // Forgets the steps recorded so far. Otherwise canUndo() could stay true after one undo because
  // of them, and the test could not tell that Delete is a single step.
  undoManager->reset();
  clearSent();
  EXPECT_TRUE(tester->sendKey(Key::deleteKey));
  runLoops();
  EXPECT_EQ(sentNamed("/Delete").size(), 1u);
  EXPECT_TRUE(second->deleted());
  EXPECT_EQ(editor->selectedElement(), nullptr);
  ui::unawaited(undoManager->undo());
  runLoops();
  EXPECT_FALSE(undoManager->canUndo()) << "one step";
  EXPECT_EQ(sentNamed("/Undelete").size(), 1u);
}

// Tries Right, Tab and Delete on a selected element that must not be touched: it may be neither
// moved, deleted nor deselected, and the view may not scroll in its place.
TEST_F(DocumentViewKeysTest, TheElementKeysLeaveAnElementBeingEditedOrWhosePageIsGone) {
  PDFViewport& viewport = show();
  engine.serveElementStores();
  for (const std::string situation : {"being edited", "page gone"}) {
    // Two elements on page 0 or 1; the first is selected.
    BucketBase& store = editor->document().pages().at(situation == "page gone" ? 0 : 1)->annotations();
    auto first = makeTestElement(store, AnnotationTypes::square(), ui::Rect::fromLTRB(10, 10, 30, 30));
    auto second = makeTestElement(store, AnnotationTypes::square(), ui::Rect::fromLTRB(50, 10, 70, 30));
    ui::unawaited(store.insert(first));
    ui::unawaited(store.insert(second));
    runLoops();
    ui::unawaited(editor->select(first));
    runLoops();
    if (situation == "page gone") {
      json layoutWithNewPage = layout({kPortrait, kPortrait, kPortrait});
      layoutWithNewPage["pageDimensions"][0]["id"] = 9;  // a new page takes the first place
      deliver(layoutWithNewPage);
      // The test still owns the element, but its store went with the replaced page. ASSERT stops
      // here if the store lived on, since the checks below would then prove nothing about a
      // missing page.
      ASSERT_FALSE(first->storeAlive());
    } else {
      editor->startEditSelectedElement();
    }
    const ui::Offset position = viewport.position();
    clearSent();
    for (Key key : {Key::arrowRight, Key::tab, Key::deleteKey}) tester->sendKey(key);
    runLoops();
    EXPECT_TRUE(sentNamed("/Update").empty()) << situation;
    EXPECT_TRUE(sentNamed("/Delete").empty()) << situation;
    EXPECT_EQ(editor->selectedElement(), first) << situation;
    EXPECT_FALSE(first->deleted()) << situation;
    EXPECT_EQ(first->rect(), ui::Rect::fromLTRB(10, 10, 30, 30)) << situation;
    EXPECT_EQ(viewport.position(), position) << situation;
    // Closes the edit before the second round selects an element on another page.
    ui::unawaited(editor->endEditSelectedElement());
    runLoops();
  }
}

// Gives the focus to one field kind after another, presses a key and checks the input the engine
// got, how far the view scrolled and whether the field kept the key. The engine gets each key in
// the table, even those the view then acts on: with a check box, Down is sent to the engine and
// also scrolls the view by 40, while an unmodified Down stays with a combo box.
TEST_F(DocumentViewKeysTest, AFocusedFormFieldTakesTheKeysItActsOnAndLeavesTheOthersToTheView) {
  constexpr int kCheckBox = 2, kComboBox = 4, kListBox = 5, kText = 6;
  struct FieldCase {
    const char* name;
    int field;
    bool typing;  // the engine has the field take text: a text field or a combo box one may type into
    Key key;
    ui::KeyModifiers modifiers;
    std::vector<std::string> input;
    std::uint64_t keyCode;  // as the engine reads it
    double dy;
    bool handled;  // the key went no further than the field
  };
  // The boxes come first: their keys must reach the engine before any text
  // field had the focus.
  const FieldCase cases[] = {
      {"check box Space", kCheckBox, false, Key::space, {}, {"7", " ", "8"}, Key::space.keyId(), 0, true},
      {"check box Down", kCheckBox, false, Key::arrowDown, {}, {"7", "8"}, 40, 40, false},
      {"combo box Down", kComboBox, false, Key::arrowDown, {}, {"7", "8"}, 40, 0, true},
      {"combo box Control+Down", kComboBox, false, Key::arrowDown, {.control = true}, {"7", "8"}, 40, 40, false},
      {"combo box Enter", kComboBox, false, Key::enter, {}, {"7", "\r", "8"}, 13, 0, true},
      {"combo box Home", kComboBox, false, Key::home, {}, {"7", "8"}, 36, 0, false},
      {"list box Up", kListBox, false, Key::arrowUp, {}, {"7", "8"}, 38, 0, true},
      {"list box Shift+Tab", kListBox, false, Key::tab, {.shift = true}, {"7", "8"}, 9, 0, true},
      {"text Space", kText, true, Key::space, {}, {"7", " ", "8"}, Key::space.keyId(), 0, true},
      {"text Enter", kText, true, Key::enter, {}, {"7", "\r", "8"}, 13, 0, true},
      {"text Escape", kText, true, Key::escape, {}, {"7", "8"}, 27, 0, true},
      {"text Down", kText, true, Key::arrowDown, {}, {"7", "8"}, 40, 0, true},
      {"text Home", kText, true, Key::home, {}, {"7", "8"}, 36, 0, true},
      {"text Control+End", kText, true, Key::end, {.control = true}, {"7", "8"}, 35, 0, true},
      {"text Backspace", kText, true, Key::backspace, {}, {"7", "8"}, 8, 0, true},
      {"text Tab", kText, true, Key::tab, {}, {"7", "8"}, 9, 0, true},
      {"text Shift+Tab", kText, true, Key::tab, {.shift = true}, {"7", "8"}, 9, 0, true},
      {"text Page Down", kText, true, Key::pageDown, {}, {"7", "8"}, Key::pageDown.keyId(), 400, false},
      {"typed combo Left", kComboBox, true, Key::arrowLeft, {}, {"7", "8"}, 37, 0, true},
      {"typed combo End", kComboBox, true, Key::end, {}, {"7", "8"}, 35, 0, true},
      {"typed combo Delete", kComboBox, true, Key::deleteKey, {}, {"7", "8"}, 46, 0, true},
      {"typed combo Down", kComboBox, true, Key::arrowDown, {}, {"7", "8"}, 40, 0, true},
  };
  PDFViewport& viewport = show();
  // With a tool active, the Escape row can show that a text field keeps the key: were it passed
  // on, the view would clear the tool.
  editor->mode().setActiveType(AnnotationTypes::highlight());
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    deliver({{"_name", "formFocusChange"}, {"focused", c.typing}});
    deliver({{"_name", "/Focus.OnChanged"}, {"focusType", 1}, {"focusedFormFieldType", c.field}});
    viewport.setPosition({0, 1000});
    clearSent();
    const bool handled = tester->sendKey(c.key, c.modifiers);
    EXPECT_EQ(keyInput(), c.input);
    EXPECT_EQ(sentNamed("/Input").at(0)["keyCode"], c.keyCode);
    EXPECT_EQ(viewport.position().dy, 1000 + c.dy);
    // Where the view scrolls, the key counts as handled anyway, so the result says nothing of the
    // field and is checked only when dy is 0.
    if (c.dy == 0) EXPECT_EQ(handled, c.handled);
    EXPECT_TRUE(editor->focusNode().hasFocus()) << "the keyboard stays with the field";
  }
  EXPECT_EQ(editor->mode().activeType(), AnnotationTypes::highlight()) << "Escape stayed with the field";

  clearSent();
  tester->sendKey(Key::keyZ, {.control = true, .shift = true});
  // Shift and Control together arrive as 3, and the letter's keyCode is its key id.
  const json down = sentNamed("/Input").at(0);
  EXPECT_EQ(down["modifiers"], 3);
  EXPECT_EQ(down["keyCode"], Key::keyZ.keyId());
}

// The same keys have different receivers. Without a field, or with a check box, Control+Z runs the
// document's undo; with a text field, undo, redo, cut, copy and paste go to the engine as form
// messages. Control+A sends "selectAll" either way.
TEST_F(DocumentViewKeysTest, EditingShortcutsReachTheEditor) {
  show();
  int undone = 0;
  undoManager->push("Step", [&] {
    ++undone;
    return ui::Future<void>::fromValue();
  });
  tester->sendKey(Key::keyZ, {.control = true});
  runLoops();
  EXPECT_EQ(undone, 1);
  // A focused check box has no history of its own: the key goes on to the
  // document's.
  deliver({{"_name", "/Focus.OnChanged"}, {"focusType", 1}, {"focusedFormFieldType", 2}});
  undoManager->push("Step", [&] {
    ++undone;
    return ui::Future<void>::fromValue();
  });
  clearSent();
  tester->sendKey(Key::keyZ, {.control = true});
  runLoops();
  EXPECT_EQ(undone, 2) << "the check box kept the undo key";
  EXPECT_TRUE(sentNamed("/Form.Undo").empty());
  deliver({{"_name", "/Focus.OnChanged"}, {"focusType", 0}});
  clearSent();
  tester->sendKey(Key::keyA, {.control = true});
  EXPECT_EQ(sentNames(), std::vector<std::string>{"selectAll"});

  struct ShortcutCase {
    Key key;
    ui::KeyModifiers modifiers;
    const char* message;
  };
  const ShortcutCase cases[] = {
      {Key::keyZ, {.control = true}, "/Form.Undo"},
      {Key::keyZ, {.control = true, .shift = true}, "/Form.Redo"},
      {Key::keyX, {.control = true}, "/Form.Cut"},
      {Key::keyC, {.control = true}, "/Form.Copy"},
      {Key::keyA, {.control = true}, "selectAll"},
  };
  focusFormField();
  for (const ShortcutCase& c : cases) {
    clearSent();
    tester->sendKey(c.key, c.modifiers);
    EXPECT_EQ(sentNamed(c.message).size(), 1u) << c.message;
  }
  // Paste carries the clipboard's text in its message, so the clipboard is filled first.
  ui::Clipboard::setText("pasted");
  clearSent();
  tester->sendKey(Key::keyV, {.control = true});
  EXPECT_EQ(sentNamed("/Form.Paste").at(0)["text"], "pasted");
}

TEST_F(DocumentViewKeysTest, CopyPutsTheSelectedTextOnTheClipboard) {
  show();
  ui::Clipboard::setText("before");
  // Neither text nor rects means that nothing is selected. The reply is queued before the key is
  // pressed, since copying asks the engine for the selection.
  engine.replyLater("/Selection.GetDetails", json{{"details", {{"text", ""}, {"rects", json::object()}}}});
  tester->sendKey(Key::keyC, {.control = true});
  runLoops();
  EXPECT_EQ(clipboardText(), "before") << "nothing selected leaves the clipboard";

  engine.replyLater("/Selection.GetDetails",
                    json{{"details", {{"text", "selected"}, {"rects", json::object()}}}});
  tester->sendKey(Key::keyC, {.control = true});
  runLoops();
  EXPECT_EQ(clipboardText(), "selected");
}

const std::vector<std::string> kSelectedTextMenu{
    "Copy", "--", "Highlight", "Underline", "Strikeout", "Note", "--", "Add Outline Item", "--", "Search with Google"};

// Opens the menu twice, without and then with a focused field. The host's prepared reply plays the
// user's choice, so the first menu ends in a copy and the second in a select-all.
TEST_F(DocumentViewKeysTest, ASecondaryClickOpensTheContextMenu) {
  show();
  // This points to an element of the tester's tree, so each menu test sets it back to null before
  // the tree goes.
  window->setRootContext(&tester->element(ui::find::byType<ui::Texture>()));
  host.reply("/PopupMenu", json{{"intent", "CopyIntent"}});
  engine.replyLater("/Selection.GetDetails",
                    json{{"details", {{"text", "word"}, {"rects", json::object()}}}});

  tester->tapAt({400, 300}, ui::kSecondaryButton);
  EXPECT_TRUE(menuShown().empty()) << "the document menu waits 100 ms";
  // This is virtual time: the menu comes only once the loop has been moved on by 100 ms.
  tester->loop().advance(std::chrono::milliseconds(100));
  EXPECT_EQ(menuShown(), kSelectedTextMenu);
  // The menu opens 8 below the click: 300 + 8 = 308.
  EXPECT_EQ(host.receivedNamed("/PopupMenu").at(0)["position"], json({400.0, 308.0}));
  EXPECT_EQ(clipboardText(), "word");

  // A focused field's menu comes at once, enabled by its selection and the clipboard.
  focusFormField();
  host.clearReceived();
  // The field is asked for its selection with "/Form.Copy". Empty text turns off Cut and Copy,
  // while Paste stays on because the clipboard still holds "word" from the first menu.
  engine.replyLater("/Form.Copy", json{{"text", ""}});
  host.reply("/PopupMenu", json{{"intent", "SelectAllIntent"}});
  tester->tapAt({400, 300}, ui::kSecondaryButton);
  EXPECT_EQ(menuShown(),
            (std::vector<std::string>{"Cut (disabled)", "Copy (disabled)", "Paste", "--", "Select All"}));
  EXPECT_EQ(sentNames(), (std::vector<std::string>{"/Form.Copy", "selectAll"}));
  window->setRootContext(nullptr);
}

// Glyphs whose font tells no character are selected without text: they can
// still be marked up, and copying them leaves the clipboard as it was.
TEST_F(DocumentViewKeysTest, SelectedGlyphsWithoutTextGetTheSelectedTextMenu) {
  show();
  window->setRootContext(&tester->element(ui::find::byType<ui::Texture>()));
  ui::Clipboard::setText("before");
  host.reply("/PopupMenu", json{{"intent", "CopyIntent"}});
  // The text is empty, but there is a rectangle under "1". That is the difference from an empty
  // selection, and it is enough for the markup items to be offered.
  engine.replyLater("/Selection.GetDetails",
                    json{{"details", {{"text", ""}, {"rects", {{"1", json::array({{10, 10, 60, 22}})}}}}}});
  tester->tapAt({400, 300}, ui::kSecondaryButton);
  tester->loop().advance(std::chrono::milliseconds(100));
  EXPECT_EQ(menuShown(), kSelectedTextMenu);
  EXPECT_EQ(clipboardText(), "before");
  window->setRootContext(nullptr);
}

// Plays two clicks: the first menu comes up and its paste asks the host for the clipboard, and the
// second is called off by a selection made within the 100 ms.
TEST_F(DocumentViewKeysTest, TheDocumentMenuWithoutSelectedTextPastesAtItsPointUnlessAnElementWasSelected) {
  show();
  window->setRootContext(&tester->element(ui::find::byType<ui::Texture>()));
  engine.replyLater("/Selection.GetDetails", json{{"details", {{"text", ""}, {"rects", json::object()}}}});
  host.reply("/PopupMenu", json{{"intent", "PasteIntent"}});
  host.reply("/Clipboard.Read", json{{"data", json::array()}});

  tester->tapAt({400, 300}, ui::kSecondaryButton);
  tester->loop().advance(std::chrono::milliseconds(100));
  EXPECT_EQ(menuShown(), (std::vector<std::string>{"Paste", "--", "Find", "Print...", "Document Properties"}));
  // The editor's own paste, not the command's.
  ASSERT_EQ(host.receivedNamed("/Clipboard.Read").size(), 1u);
  EXPECT_EQ(host.receivedNamed("/Clipboard.Read").at(0)["formatsOnly"], false);

  // An element selected before the menu's time cancels it.
  LogCapture log;
  // Without this, menuShown() would count the first menu again.
  host.clearReceived();
  tester->tapAt({400, 300}, ui::kSecondaryButton);
  auto element = makeTestElement(editor->getPageAtIndex(1)->annotations(), AnnotationTypes::square(),
                                 ui::Rect::fromLTWH(10, 10, 20, 20));
  // Selected between the click and the end of the 100 ms; no menu request may follow, and the log
  // names the reason.
  ui::unawaited(editor->select(element));
  tester->loop().advance(std::chrono::milliseconds(100));
  EXPECT_TRUE(menuShown().empty());
  EXPECT_EQ(countLogged(log, "Cancel ContextMenu showing when an element is selected!"), 1);
  window->setRootContext(nullptr);
}

}  // namespace
}  // namespace folivra::testing
