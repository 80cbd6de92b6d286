/*
 * Drives a whole paragraph against a fake engine: loading, typing, caret styles, undo, resizing
 * and the end of editing. A change shows in the local text at once, while its request goes through
 * a queue and the engine's answer arrives on a virtual event loop, so nothing comes back until a
 * test runs that loop. Slow edits hold the engine's answers until the test releases them, which
 * exposes the order of queued work. Undo steps go to nested stacks during editing and to the outer
 * stack otherwise. Most checks compare both the local text and the service's copy.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pdf/src/channel.h"
#include "pdf/src/para/para.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_para_owner.h"
#include "tests/support/fake_para_service.h"
#include "tests/support/log_capture.h"
#include "ui/foundation/virtual_event_loop.h"

namespace folivra {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Source = TextEditingDeltaSource;

constexpr std::int64_t kBlock = 17;
constexpr ui::Rect kBlockRect = ui::Rect::fromLTRB(100, 200, 300, 245);

// A paragraph of block 17 on page 2, over a document connection to the fake
// paragraph service; editing records into the undo manager's nested stacks
// as the document editor does.
struct Rig {
  // Registered before the load, so both counts already include what loading causes. Tests
  // therefore compare with a value read earlier, not with zero.
  Rig() {
    para.setImeListener([this] { ++imeTakes; });
    para.addListener([this] { ++notifications; });
  }

  void addBlock(const std::u16string& text) { service.addBlock(kBlock, kBlockRect, text); }

  bool load() {
    ui::Future<bool> loaded = para.init();
    loop.runUntilIdle();
    // The result may be read only once the future has completed; a load still pending when the
    // loop is idle counts as failed.
    return loaded.isCompleted() && loaded.value();
  }

  // The block with `text`, loaded, with editing started.
  void edit(const std::u16string& text) {
    addBlock(text);
    ASSERT_TRUE(load());
    // Opened before editing starts, so that the steps of typing land in the nested stack and can
    // be dropped when editing ends.
    owner.undo.startNestedUndoStack();
    ui::unawaited(para.onStartEdit());
    loop.runUntilIdle();
  }

  // As the editor ends editing: the nested steps go, then the paragraph ends.
  ui::Future<void> endEdit() {
    nestedLabels.clear();
    // The nested steps go before the paragraph ends its edit, so the engine's single step for the
    // whole edit is recorded on the outer stack. The labels are kept for tests that check which
    // steps were dropped.
    for (const UndoAction& step : owner.undo.endNestedUndoStack()) nestedLabels.push_back(step.label());
    return para.onEndEdit();
  }

  // Inserts at the current caret and asks for a caret behind the new text: "cd" at 2 asks for 4.
  // With the action source the caret moves at once, so several calls without running the loop
  // append in order. With the input method as source it moves only after the engine's answer.
  void type(const std::u16string& text, Source source = Source::action) {
    const int caret = para.selection().baseOffset;
    para.updateWithTextEditingDelta(
        ui::TextEditingDeltaInsertion{para.value().text, text, caret,
                                      ui::TextSelection::collapsed(caret + static_cast<int>(text.size())), {}},
        source);
  }

  void remove(int start, int end) {
    para.updateWithTextEditingDelta(
        ui::TextEditingDeltaDeletion{para.value().text, {start, end}, ui::TextSelection::collapsed(start), {}},
        Source::action);
  }

  // The paragraph requests the engine received, in order; edits by command.
  std::vector<std::string> requests() const {
    std::vector<std::string> names;
    for (const json& message : engine.received()) {
      const std::string name = message.value("_name", "");
      // Style lookups are left out, so that expected lists hold only the requests that act on the
      // paragraph itself.
      if (name == "/Style.Load") continue;
      names.push_back(name == "/Edit" ? "/Edit " + message["command"].value("name", "") : name);
    }
    return names;
  }

  std::size_t sent(const std::string& name) const { return engine.receivedNamed(name).size(); }

  bool logged(std::string_view text) const {
    for (const std::string& line : log.lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // The order of the members matters, because each is built from those above it: the engine and
  // the channel from the messengers, the service from the engine, the owner from the channel and
  // the paragraph from the owner. Destruction runs in reverse, so the paragraph goes while its
  // owner and the loop still exist.
  ui::VirtualEventLoop loop;
  ui::MessengerPair messengers;
  testing::FakeEngine engine{messengers.host(), 3};
  PDFChannel channel{messengers.application(), 3, "Editor"};
  testing::FakeParaService service{engine};
  testing::FakeParaOwner owner{channel, kBlock, 2, kBlockRect};
  testing::LogCapture log;
  Para para{owner};
  int imeTakes = 0;
  int notifications = 0;
  std::vector<std::string> nestedLabels;
};

class ParaModelTest : public ::testing::Test {
 protected:
  // A fresh paragraph, for each case of a table.
  Rig& fresh() {
    // The old rig is gone before the new one is built, so two loops never exist side by side.
    // References from an earlier call are invalid afterwards.
    rig_.reset();
    return rig_.emplace();
  }

 private:
  std::optional<Rig> rig_;
};

// An edit that leaves the block empty ends in one of two ways. A block the user has just inserted
// is deleted through its owner, and the engine gets no further request. An older block is disabled
// and its edit is still ended in the engine.
TEST_F(ParaModelTest, EndingAnEditOfAnEmptiedBlock) {
  struct Case {
    const char* name;
    bool insertedByUser;
    bool deleted;
    bool disabled;
    std::vector<std::string> endRequests;
  };
  const Case cases[] = {
      {"new block", true, true, false, {}},
      {"older block", false, false, true, {"/EndEdit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig& r = fresh();
    r.owner.inserted = c.insertedByUser;
    r.edit(u"");
    r.type(u"hi");
    r.remove(0, 2);
    r.loop.runUntilIdle();
    // Marks where the requests of the ending begin, so that loading, typing and deleting are not
    // compared.
    const std::size_t before = r.requests().size();
    ui::Future<void> ended = r.endEdit();
    r.loop.runUntilIdle();
    ASSERT_TRUE(ended.isCompleted());
    EXPECT_EQ(r.owner.deleted, c.deleted);
    EXPECT_EQ(r.para.disabled(), c.disabled);
    EXPECT_EQ(r.logged("DISABLE: [Para][17]"), c.disabled);
    const std::vector<std::string> requests = r.requests();
    EXPECT_EQ(std::vector<std::string>(requests.begin() + before, requests.end()), c.endRequests);
    EXPECT_EQ(r.para.endEditCount(), 1);
    EXPECT_FALSE(r.para.focusNode().canRequestFocus());
    EXPECT_EQ(r.nestedLabels,
              (std::vector<std::string>{"Para/ParaLocalDeltaTextType.insert", "Para/ParaLocalDeltaTextType.delete"}));
  }
}

// With a collapsed selection there is no text to restyle, so the chosen font size and colour stay
// in a transient style. The next insertion carries the whole style, even the font name that was
// never set, and uses it up. The second insertion sends none, yet size 20 remains, now read from
// the engine's style.
TEST_F(ParaModelTest, ACaretStyleIsSentWithTheNextInsertionOnly) {
  Rig& r = fresh();
  r.edit(u"ab");
  r.para.setSelection(ui::TextSelection::collapsed(2));
  r.loop.runUntilIdle();
  // Counts every message, style lookups included, which the list of paragraph requests would hide.
  const std::size_t before = r.engine.received().size();
  const int notified = r.notifications;
  r.para.setFontSize(20);
  r.para.setColor(ui::Color(0xFF112233));
  r.loop.runUntilIdle();
  EXPECT_EQ(r.engine.received().size(), before);  // nothing sent, not even a style lookup
  EXPECT_EQ(r.notifications, notified + 2);
  ASSERT_NE(r.para.currentStyle(), nullptr);
  EXPECT_TRUE(r.para.currentStyle()->isTransient());
  EXPECT_EQ(r.para.fontSize(), 20);
  EXPECT_EQ(r.para.color(), ui::Color(0xFF112233));

  r.type(u"x");
  r.loop.runUntilIdle();
  r.type(u"y");
  r.loop.runUntilIdle();
  std::vector<json> edits = r.engine.receivedNamed("/Edit");
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0]["command"]["fontName"], "Helvetica");
  EXPECT_EQ(edits[0]["command"]["fontSize"], 20);
  EXPECT_EQ(edits[0]["command"]["fillColor"], 0xFF112233u);
  EXPECT_FALSE(edits[1]["command"].contains("fontSize"));
  // The style update after the insertion read the engine's style of the new text.
  EXPECT_FALSE(r.para.currentStyle()->isTransient());
  EXPECT_EQ(r.para.fontSize(), 20);
  EXPECT_EQ(r.service.text(kBlock), u"abxy");
}

// Two sources compete for the current style: an update queued behind the insertion of "c", and the
// size 30 chosen while it waits. The choice is newer and must survive the update, or the insertion
// of "d" would go out without it.
TEST_F(ParaModelTest, AStyleUpdateStartedBeforeACaretChoiceDoesNotReplaceIt) {
  Rig& r = fresh();
  r.edit(u"ab");
  r.service.setSlowEdits(true);
  r.type(u"c");
  r.loop.runUntilIdle();  // the style update now waits behind the insertion
  r.para.setFontSize(30);
  r.service.releaseEdit();
  r.loop.runUntilIdle();
  ASSERT_NE(r.para.currentStyle(), nullptr);
  EXPECT_TRUE(r.para.currentStyle()->isTransient());
  EXPECT_EQ(r.para.fontSize(), 30);
  r.type(u"d");
  r.service.releaseEdit();
  r.loop.runUntilIdle();
  EXPECT_EQ(r.engine.receivedNamed("/Edit").back()["command"]["fontSize"], 30);
}

TEST_F(ParaModelTest, ChangesThatStayLocal) {
  struct Case {
    const char* name;
    std::u16string text;
    std::function<void(Para&)> change;
    std::string alignment;
    bool notifies;
  };
  const Case cases[] = {
      {"alignment of an empty block", u"", [](Para& p) { p.setAlign(ui::TextAlign::center); }, "center", false},
      {"style of an empty block", u"", [](Para& p) { p.setFontSize(9); }, "left", false},
      {"selection", u"abc", [](Para& p) { p.setSelection({0, 2}); }, "left", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig& r = fresh();
    r.addBlock(c.text);
    ASSERT_TRUE(r.load());
    // The empty blocks are never put into editing; only the selection case needs it.
    if (!c.text.empty()) {
      r.owner.undo.startNestedUndoStack();
      ui::unawaited(r.para.onStartEdit());
      r.loop.runUntilIdle();
    }
    const std::size_t before = r.engine.received().size();
    const int notified = r.notifications;
    c.change(r.para);
    // Read before the loop runs, so a notification counts only if the change itself raised it.
    EXPECT_EQ(r.notifications > notified, c.notifies);
    r.loop.runUntilIdle();
    EXPECT_EQ(r.sent("/Edit"), 0u);
    EXPECT_EQ(r.engine.received().size(), before + (c.notifies ? 1 : 0));  // the style lookup of the selection
    EXPECT_FALSE(r.owner.undo.canUndo());
    EXPECT_EQ(r.para.alignment(), c.alignment);
  }
}

// The text takes the input method's insertion at once, but the caret stays at 2 until the engine
// has answered and then moves to 3. The input method is not asked to take the value again, because
// nothing in its own change was corrected.
TEST_F(ParaModelTest, TheCaretOfAnInputMethodInsertionWaitsForTheEngine) {
  Rig& r = fresh();
  r.edit(u"ab");
  r.para.setSelection(ui::TextSelection::collapsed(2));
  r.loop.runUntilIdle();
  r.service.setSlowEdits(true);
  const int takes = r.imeTakes;
  r.type(u"c", Source::ime);
  r.loop.runUntilIdle();
  EXPECT_EQ(r.para.value().text, u"abc");
  EXPECT_EQ(r.para.selection(), ui::TextSelection::collapsed(2));
  r.service.releaseEdit();
  r.loop.runUntilIdle();
  EXPECT_EQ(r.para.selection(), ui::TextSelection::collapsed(3));
  EXPECT_EQ(r.imeTakes, takes);  // the input method's own change, uncorrected
}

// Offsets from an input method may lie outside the text. A deletion of 4..12 in "secret" is cut to
// 4..6 and leaves "secr"; an insertion at -3 goes to 0. The selection is cut against the new text:
// 9..1 in the seven units of "Xsecret" becomes 7..1 and keeps its direction.
TEST_F(ParaModelTest, OutOfRangeDeltasAreClampedAndLoggedWithoutText) {
  struct Case {
    const char* name;
    ui::TextEditingDelta delta;
    std::u16string text;
    ui::TextSelection selection;
    const char* warning;
    bool imeTakes;
  };
  const std::u16string old = u"secret";
  const Case cases[] = {
      {"deletion past the end", ui::TextEditingDeltaDeletion{old, {4, 12}, ui::TextSelection::collapsed(4), {}},
       u"secr", ui::TextSelection::collapsed(4), "clamped: 4..12 -> 4..6 (text: 6, backend: 6", true},
      {"insertion before the start", ui::TextEditingDeltaInsertion{old, u"X", -3, ui::TextSelection{9, 1}, {}},
       u"Xsecret", ui::TextSelection{7, 1}, "clamped: -3..-3 -> 0..0", true},
      {"nothing changes", ui::TextEditingDeltaNonTextUpdate{old, ui::TextSelection::collapsed(0), {}}, old,
       ui::TextSelection::collapsed(0), "Not Changed, TEXT: select/ime/0-0/<0 units> SEL:0-0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig& r = fresh();
    r.edit(old);
    const int takes = r.imeTakes;
    r.para.updateWithTextEditingDelta(c.delta, Source::ime);
    r.loop.runUntilIdle();
    EXPECT_EQ(r.para.value().text, c.text);
    EXPECT_EQ(r.para.selection(), c.selection);
    // The engine must receive the corrected offsets too, or its text would drift from the local
    // one.
    EXPECT_EQ(r.service.text(kBlock), c.text);
    EXPECT_TRUE(r.logged(c.warning));
    // A corrected change leaves the input method with a different value, so it has to take the
    // paragraph's. An update that changes nothing must not cause this.
    EXPECT_EQ(r.imeTakes > takes, c.imeTakes);
    // "secr" begins the initial text and occurs in every result, so the search finds any log line
    // that repeats the text. Logs may hold offsets and lengths only.
    for (const std::string& line : r.log.lines()) EXPECT_EQ(line.find("secr"), std::string::npos) << line;
  }
}

// Undo and redo change the text in the engine, so the paragraph loads it again and then sets the
// selection. Undoing "cd" puts the caret back at 2, where it stood before typing; redoing selects
// the restored text, 2..4.
TEST_F(ParaModelTest, UndoDuringEditingReloadsAndRestoresTheSelection) {
  Rig& r = fresh();
  r.edit(u"ab");
  r.para.setSelection(ui::TextSelection::collapsed(2));
  r.type(u"cd");
  r.loop.runUntilIdle();
  ui::Future<void> undone = r.owner.undo.undo();
  r.loop.runUntilIdle();
  ASSERT_TRUE(undone.isCompleted());
  EXPECT_EQ(r.sent("/Undo"), 1u);
  EXPECT_EQ(r.sent("/LoadData"), 2u);
  EXPECT_EQ(r.para.resetCount(), 2);
  EXPECT_EQ(r.para.value().text, u"ab");
  EXPECT_EQ(r.para.selection(), (ui::TextSelection{2, 2}));
  EXPECT_TRUE(r.owner.undo.canRedo());

  ui::Future<void> redone = r.owner.undo.redo();
  r.loop.runUntilIdle();
  ASSERT_TRUE(redone.isCompleted());
  EXPECT_EQ(r.sent("/Redo"), 1u);
  EXPECT_EQ(r.para.value().text, u"abcd");
  EXPECT_EQ(r.para.selection(), (ui::TextSelection{2, 4}));
  EXPECT_TRUE(r.owner.undo.canUndo());
}

// Outside editing, the fresh mirror of an undo is loaded again only for a
// selected block, whose text bar needs it; another block waits for its next use.
TEST_F(ParaModelTest, UndoOutsideEditingReloadsOnlyASelectedBlock) {
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selected" : "not selected");
    Rig& r = fresh();
    r.addBlock(u"ab");
    ASSERT_TRUE(r.load());
    r.owner.selected = selected;
    // No nested stack is open here, so this step lands on the outer stack, where the undo below
    // finds it.
    r.para.setFontSize(20);
    r.loop.runUntilIdle();
    ui::Future<void> undone = r.owner.undo.undo();
    r.loop.runUntilIdle();
    ASSERT_TRUE(undone.isCompleted());
    EXPECT_EQ(r.sent("/Undo"), 1u);
    EXPECT_EQ(r.sent("/LoadData"), selected ? 2u : 1u);
    // An unselected block stays marked as not loaded, which makes its next use fetch the text
    // again.
    EXPECT_EQ(r.para.inited(), selected);
  }
}

// An undo asked for while edits wait must not overtake them, or the engine would take back the
// wrong step. With "abxyz" queued, one undo gives "abxy" and two give "abx". Two undos share one
// reload after the last of them. An undo already asked for still runs when the edit ends, and
// ending waits for its reload.
TEST_F(ParaModelTest, UndoWithEditsQueuedRunsBehindThem) {
  struct Case {
    const char* name;
    int undos;
    bool endEdit;
    std::vector<std::string> afterEdits;
    std::u16string text;
  };
  const Case cases[] = {
      {"one undo", 1, false, {"/Undo", "/LoadData"}, u"abxy"},
      {"two undos", 2, false, {"/Undo", "/Undo", "/LoadData"}, u"abx"},
      {"an undo, then the edit ends", 1, true, {"/Undo", "/LoadData", "/EndEdit"}, u"abxy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig& r = fresh();
    r.edit(u"ab");
    r.para.setSelection(ui::TextSelection::collapsed(2));
    r.service.setSlowEdits(true);
    // Typed without running the loop, so all three insertions are pending when the undo is asked
    // for.
    for (const char16_t* key : {u"x", u"y", u"z"}) r.type(key);
    std::vector<ui::Future<void>> waits;
    for (int i = 0; i < c.undos; ++i) waits.push_back(r.owner.undo.undo());
    if (c.endEdit) waits.push_back(r.endEdit());
    r.loop.runUntilIdle();
    EXPECT_EQ(r.sent("/Undo"), 0u);
    for (int i = 0; i < 3; ++i) {
      // Each release lets one held edit finish; the loop then has to run so that the next one
      // reaches the engine.
      r.service.releaseEdit();
      r.loop.runUntilIdle();
    }
    for (const ui::Future<void>& wait : waits) EXPECT_TRUE(wait.isCompleted());
    std::vector<std::string> expected = {"/LoadData", "/StartEdit", "/Edit INSERT", "/Edit INSERT", "/Edit INSERT"};
    expected.insert(expected.end(), c.afterEdits.begin(), c.afterEdits.end());
    EXPECT_EQ(r.requests(), expected);
    EXPECT_EQ(r.service.text(kBlock), c.text);
    EXPECT_EQ(r.para.value().text, c.text);
    // This message in the log would mean that queued work used the mirror between the undo and its
    // reload.
    EXPECT_FALSE(r.logged("should be inited"));
    EXPECT_EQ(r.para.focusNode().canRequestFocus(), !c.endEdit);
  }
}

// The end of an edit waits for all typing still on its way, however long the engine takes. Only
// then may it settle whether the new block is empty and has to be deleted; here it holds "new" and
// stays.
TEST_F(ParaModelTest, EndingAnEditWaitsForASlowEngine) {
  Rig& r = fresh();
  r.owner.inserted = true;
  r.edit(u"");
  r.service.setSlowEdits(true);
  for (const char16_t* key : {u"n", u"e", u"w"}) r.type(key);
  ui::Future<void> ended = r.endEdit();
  for (int i = 0; i < 3; ++i) {
    // Virtual time, six seconds in all, so a timeout within that span that ended the edit early
    // would show in the two checks below.
    r.loop.advance(2s);
    EXPECT_EQ(r.sent("/EndEdit"), 0u);
    EXPECT_FALSE(r.owner.deleted);
    r.service.releaseEdit();
  }
  r.loop.runUntilIdle();
  ASSERT_TRUE(ended.isCompleted());
  EXPECT_FALSE(r.owner.deleted);
  EXPECT_FALSE(r.para.disabled());
  EXPECT_EQ(r.requests().back(), "/EndEdit");
  EXPECT_EQ(r.service.text(kBlock), u"new");
  // The engine's one step for the whole edit, recorded outside the nested stacks.
  ASSERT_TRUE(r.owner.undo.canUndo());
  ui::Future<void> undone = r.owner.undo.undo();
  r.loop.runUntilIdle();
  ASSERT_TRUE(undone.isCompleted());
  // One undo removes all three letters at once, since the steps for single keys were dropped when
  // editing ended.
  EXPECT_EQ(r.service.text(kBlock), u"");
  EXPECT_FALSE(r.owner.undo.canUndo());
}

// With a range selected, a style change goes to the engine at once and carries only the attribute
// that was set. A selection over different styles has no current style, and the getters then
// answer with defaults such as size 14, which neither part of the text has to use.
TEST_F(ParaModelTest, MixedStylesReadAsTheDefaults) {
  Rig& r = fresh();
  r.edit(u"abcd");
  r.para.setSelection({0, 2});
  r.para.setFontSize(20);
  r.para.setSelection({0, 4});
  r.loop.runUntilIdle();
  EXPECT_EQ(r.engine.receivedNamed("/Edit").at(0)["command"],
            (json{{"name", "UPDATE"}, {"start", 0}, {"end", 2}, {"fontSize", 20}}));
  EXPECT_EQ(r.para.currentStyle(), nullptr);
  EXPECT_EQ(r.para.fontSize(), 14);
  EXPECT_EQ(r.para.color(), ui::Color(0xFF000000));
  EXPECT_EQ(r.para.fontFamily(), "Helvetica");
  // Selecting the uniform part again brings its real size back, so the defaults were never stored
  // as a style.
  r.para.setSelection({0, 2});
  r.loop.runUntilIdle();
  EXPECT_EQ(r.para.fontSize(), 20);
}

// Whether the request is dropped or answered with a failure, the load reports false and the
// paragraph stays marked as not loaded. That mark lets the second attempt send a new request
// instead of returning early.
TEST_F(ParaModelTest, AFailedLoadLeavesTheTextAloneAndIsTriedAgain) {
  for (bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "dropped" : "failed");
    Rig& r = fresh();
    r.addBlock(u"kept");
    if (dropped)
      r.owner.dropNext("/LoadData");
    else
      r.service.failNext("/LoadData");
    EXPECT_FALSE(r.load());
    EXPECT_FALSE(r.para.inited());
    EXPECT_EQ(r.para.value().text, u"");
    EXPECT_TRUE(r.load());
    EXPECT_EQ(r.para.value().text, u"kept");
  }
}

TEST_F(ParaModelTest, ResizeRecordsTheEnginesStepAndRect) {
  Rig& r = fresh();
  r.addBlock(u"ab");
  ui::unawaited(r.para.startResize());
  r.loop.runUntilIdle();
  const ui::Rect wider = ui::Rect::fromLTRB(100, 200, 400, 245);
  r.service.setRect(kBlock, wider);
  // The owner keeps the old rect while the service already has the wider one, so the equality
  // below holds only if the answer's rect was taken over.
  r.owner.setRect(kBlockRect);
  ui::Future<void> ended = r.para.endResize();
  r.loop.runUntilIdle();
  ASSERT_TRUE(ended.isCompleted());
  EXPECT_EQ(r.owner.elementRect(), r.service.rect(kBlock));
  EXPECT_TRUE(r.owner.undo.canUndo());

  ui::unawaited(r.para.startResize());
  // Without an answer there is no engine step to record, so the failure is logged instead.
  r.service.failNext("/EndResize");
  ui::unawaited(r.para.endResize());
  r.loop.runUntilIdle();
  EXPECT_TRUE(r.logged("/EndResize failed, no undo step: "));
}

TEST_F(ParaModelTest, SmallQueries) {
  Rig& r = fresh();
  r.edit(u"ab");
  // An offset before the start reads the first character, but the end of the text has none: -4
  // gives "a" and 2 gives nothing.
  EXPECT_EQ(r.para.codeUnitAt(-4), u'a');
  EXPECT_EQ(r.para.codeUnitAt(1), u'b');
  EXPECT_EQ(r.para.codeUnitAt(2), std::nullopt);
  EXPECT_EQ(r.para.getBackendSafeTextOffset(-1), 0);
  EXPECT_EQ(r.para.getBackendSafeTextOffset(9), 2);
  EXPECT_TRUE(r.para.isSelectionWithinTextBounds({0, 2}));
  EXPECT_FALSE(r.para.isSelectionWithinTextBounds({3, 1}));
  r.owner.setZoom(2);
  // Height is measured on screen, the element's own height times the zoom.
  EXPECT_EQ(r.para.height(), r.owner.elementRect().height() * 2);
  json request = {{"_name", "/StartResize"}};
  // The request names neither block nor page; the paragraph adds both before sending.
  ui::unawaited(r.para.postMessage(request));
  r.loop.runUntilIdle();
  json posted = r.engine.receivedNamed("/StartResize").back();
  EXPECT_EQ(posted["id"], kBlock);
  EXPECT_EQ(posted["pageId"], 2);
  // The order of the rows matters. Justify is not accepted, so the value read after it is the end
  // alignment set by the row before.
  const std::pair<ui::TextAlign, ui::TextAlign> aligns[] = {
      {ui::TextAlign::center, ui::TextAlign::center},
      {ui::TextAlign::end, ui::TextAlign::end},
      {ui::TextAlign::justify, ui::TextAlign::end},  // ignored
      {ui::TextAlign::start, ui::TextAlign::start},
  };
  for (const auto& [set, read] : aligns) {
    r.para.setAlign(set);
    EXPECT_EQ(r.para.align(), read);
  }
  r.loop.runUntilIdle();
}

// One insertion is held in the engine while an undo and the end of the edit wait behind it. When
// the paragraph is destroyed, both futures must still complete, and neither may send its request
// any more.
TEST_F(ParaModelTest, AParagraphThatGoesWhileWorkWaitsBehindItsQueueLetsItEnd) {
  Rig& r = fresh();
  r.addBlock(u"ab");
  // Owned by the test instead of the rig, so that it can be destroyed while the owner, the engine
  // and the loop live on.
  auto para = std::make_unique<Para>(r.owner);
  ui::unawaited(para->init());
  r.loop.runUntilIdle();
  r.owner.undo.startNestedUndoStack();
  ui::unawaited(para->onStartEdit());
  r.loop.runUntilIdle();
  r.service.setSlowEdits(true);
  para->updateWithTextEditingDelta(
      ui::TextEditingDeltaInsertion{u"ab", u"x", 0, ui::TextSelection::collapsed(1), {}}, Source::ime);
  ui::Future<void> undone = r.owner.undo.undo();
  ui::Future<void> ended = para->onEndEdit();
  r.loop.runUntilIdle();
  para.reset();
  // The answer arrives after the paragraph is gone, so its handler must not touch the destroyed
  // object.
  r.service.releaseEdit();
  r.loop.runUntilIdle();
  // Under the leak checker: neither waits for ever.
  EXPECT_TRUE(undone.isCompleted());
  EXPECT_TRUE(ended.isCompleted());
  EXPECT_EQ(r.sent("/Undo"), 0u);
  EXPECT_EQ(r.sent("/EndEdit"), 0u);
}


// Disabling the emptied block notifies the listener, which destroys the paragraph in the middle of
// its own notification. After that call the ending may not use the paragraph again, yet its future
// must complete. No end request goes out, because the notification comes before that step.
TEST_F(ParaModelTest, AListenerMayRemoveTheBlockWhenItIsDisabled) {
  Rig& r = fresh();
  r.addBlock(u"");
  auto para = std::make_unique<Para>(r.owner);
  ui::unawaited(para->init());
  r.loop.runUntilIdle();
  ui::unawaited(para->onStartEdit());
  r.loop.runUntilIdle();
  para->addListener([&] {
    if (para->disabled()) para.reset();
  });
  ui::Future<void> ended = para->onEndEdit();
  r.loop.runUntilIdle();
  // Proves that the listener ran and saw the disabled state; without it the other checks would say
  // nothing about removal.
  EXPECT_EQ(para, nullptr);
  EXPECT_TRUE(ended.isCompleted());
  EXPECT_EQ(r.sent("/EndEdit"), 0u);
}

}  // namespace
}  // namespace folivra
