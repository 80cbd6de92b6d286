/*
 * Tests the render object of an edited paragraph and its editing core: key operations, gestures,
 * painting, handle geometry, clipboard and accessibility. EditingRig loads a paragraph from a fake
 * service, starts editing and records the selections and values handed to the callbacks. Since
 * nothing recorded is applied, select sets the starting state, and two operations in a row without
 * it both start from the same selection. Expected offsets are UTF-16 code units in kText, and
 * expected points follow from its fixed advances and line heights.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "pdf/src/channel.h"
#include "pdf/src/para/para.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_para_owner.h"
#include "tests/support/fake_para_service.h"
#include "tests/support/log_capture.h"
#include "ui/foundation/utf.h"
#include "ui/foundation/virtual_event_loop.h"
#include "ui/painting/canvas.h"
#include "ui/painting/image.h"
#include "ui/services/clipboard.h"
#include "ui/services/hardware_keyboard.h"
#include "workspace/arena/para/para_render_editable.h"

namespace folivra {
namespace {

using Cause = ui::SelectionChangedCause;
using ui::TextAffinity;
using ui::TextSelection;

constexpr std::int64_t kBlock = 17;

// A paragraph being edited over the fake paragraph service, with its render
// object. What the operations hand on is recorded, not applied: each case
// starts from the value it names.
struct EditingRig {
  // The block has to exist in the service before init asks for it, and editing starts once the
  // load has completed, so the loop is run after each step. The final layout gives the box the
  // size and line positions that gestures and painting work from.
  explicit EditingRig(const std::u16string& text, ui::Rect rect) : owner{channel, kBlock, 2, rect} {
    service.addBlock(kBlock, rect, text);
    ui::Future<bool> loaded = para.init();
    loop.runUntilIdle();
    EXPECT_TRUE(loaded.isCompleted() && loaded.value());
    ui::unawaited(para.onStartEdit());
    loop.runUntilIdle();
    box.setOnSelectionChanged([this](TextSelection s, ParaRenderEditable&, std::optional<Cause> cause) {
      selections.push_back(s);
      causes.push_back(cause);
    });
    box.setOnValueChanged([this](const ui::TextEditingValue& v, Cause cause) {
      values.push_back(v);
      causes.push_back(cause);
    });
    box.layout(ui::BoxConstraints::loose({1000, 1000}));
  }

  // Puts the paragraph's selection where a case starts and forgets what was
  // handed on before.
  void select(TextSelection selection) {
    para.setSelection(selection);
    box.setSelection(selection);
    // The loop is run before the lists are cleared, so that anything the new selection sets off
    // late is forgotten too and later checks see only the operation under test.
    loop.runUntilIdle();
    selections.clear();
    values.clear();
    causes.clear();
  }

  // Members are built in this order and destroyed in reverse. The engine and channel need the
  // messengers, owner needs the channel, para the owner and box the para, so reordering them would
  // hand out objects not yet built.
  ui::VirtualEventLoop loop;
  ui::MessengerPair messengers;
  testing::FakeEngine engine{messengers.host(), 3};
  PDFChannel channel{messengers.application(), 3, "Editor"};
  testing::FakeParaService service{engine};
  testing::FakeParaOwner owner;
  testing::LogCapture log;
  Para para{owner};
  ParaRenderEditable box{para};
  std::vector<TextSelection> selections;
  std::vector<ui::TextEditingValue> values;
  std::vector<std::optional<Cause>> causes;
};

// Advances of 6 and lines 12 high with a leading of 3 in a block 60 wide:
// "Hello  " [0, 7) wraps, "big world\n" [7, 17) ends in a line feed,
// "ab 😀 cd  " [17, 27) wraps (the emoji is [20, 22)), "  ef"... is [27, 30).
// Lines stand at y 0, 15, 30 and 45 in view space at zoom 1.
constexpr std::u16string_view kText = u"Hello  big world\nab \U0001F600 cd   ef";
constexpr ui::Rect kBlockRect = ui::Rect::fromLTRB(100, 200, 160, 260);

std::u16string textWithout(int start, int end) {
  std::u16string text(kText);
  text.erase(std::size_t(start), std::size_t(end - start));
  return text;
}

using Operation = void (ParaEditingCore::*)(Cause);

struct KeyCase {
  const char* what;
  TextSelection before;
  Operation operation;
  TextSelection after;
  std::u16string text = std::u16string(kText);
};

// Runs each case on a fresh paragraph: the value handed on, else the
// selection, else nothing changed.
void runKeyCases(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    EditingRig rig(std::u16string(kText), kBlockRect);
    rig.select(c.before);
    (rig.box.core().*c.operation)(Cause::keyboard);
    std::u16string text(kText);
    TextSelection selection = c.before;
    // A value carries text and selection together, so it wins over a bare selection. If neither
    // was handed on, the starting state stands and is compared as the result.
    if (!rig.values.empty()) {
      text = rig.values.back().text;
      selection = rig.values.back().selection;
    } else if (!rig.selections.empty()) {
      selection = rig.selections.back();
    }
    EXPECT_EQ(selection, c.after);
    EXPECT_EQ(ui::utf16ToUtf8(text), ui::utf16ToUtf8(c.text));
    for (const std::optional<Cause>& cause : rig.causes) EXPECT_EQ(cause, Cause::keyboard);
  }
}

TEST(ParaEditingKeys, MovesByCharacterWordAndDocument) {
  using C = ParaEditingCore;
  // The emoji takes two code units, so moves step from 22 to 20 without stopping at 21. A plain
  // move on a range goes to its lower or upper end, whichever way the range runs: right on {8, 3}
  // gives 8. Extending keeps the base, but expanding keeps the whole old range: {9, 12} expanded
  // to the start gets base 12 and extent 0, so 9 to 12 stays selected.
  runKeyCases({
      {"left at the start", {0, 0}, &C::moveSelectionLeft, {0, 0}},
      {"left over an emoji", {22, 22}, &C::moveSelectionLeft, {20, 20}},
      {"left collapses a range to its start", {3, 8}, &C::moveSelectionLeft, {3, 3}},
      {"right at the end", {30, 30}, &C::moveSelectionRight, {30, 30}},
      {"right over an emoji", {20, 20}, &C::moveSelectionRight, {22, 22}},
      {"right collapses a range to its end", {8, 3}, &C::moveSelectionRight, {8, 8}},
      {"extend left over an emoji", {5, 22}, &C::extendSelectionLeft, {5, 20}},
      {"extend right at the end", {4, 30}, &C::extendSelectionRight, {4, 30}},
      {"extend right", {5, 5}, &C::extendSelectionRight, {5, 6}},
      {"word left from a word's end", {10, 10}, &C::moveSelectionLeftByWord, {7, 7}},
      {"word left into a run of blanks", {7, 7}, &C::moveSelectionLeftByWord, {5, 5}},
      {"word right from the start", {0, 0}, &C::moveSelectionRightByWord, {5, 5}},
      {"word right over an emoji", {20, 20}, &C::moveSelectionRightByWord, {22, 22}},
      {"word right one before the end", {29, 29}, &C::moveSelectionRightByWord, {30, 30}},
      {"extend word left", {12, 12}, &C::extendSelectionLeftByWord, {12, 11}},
      {"extend word right", {0, 0}, &C::extendSelectionRightByWord, {0, 5}},
      {"to the start", {5, 9}, &C::moveSelectionToStart, {0, 0}},
      {"to the start from there", {0, 0}, &C::moveSelectionToStart, {0, 0}},
      {"to the end", {3, 3}, &C::moveSelectionToEnd, {30, 30}},
      {"expand to the start", {9, 12}, &C::expandSelectionToStart, {12, 0}},
      {"expand to the end", {12, 9}, &C::expandSelectionToEnd, {9, 30}},
  });
}

TEST(ParaEditingKeys, MovesByLineAndVertically) {
  using C = ParaEditingCore;
  // A wrap and a line feed differ at the line start. Offset 7 follows a wrap, and moving to the
  // line start goes on to 0; offset 17 follows a line feed and stays. The line end stops at 16,
  // before the line feed. Vertical moves keep x: 9 stands at (9 - 7) * 6 = 12, which is offset 2
  // above and 17 + 2 = 19 below. On the first or last line they go to the start or end of the
  // text.
  runKeyCases({
      {"line start", {9, 9}, &C::moveSelectionLeftByLine, {7, 7}},
      {"line start just after a line feed", {17, 17}, &C::moveSelectionLeftByLine, {17, 17}},
      {"line start over the blanks of a wrapped line", {7, 7}, &C::moveSelectionLeftByLine, {0, 0}},
      {"line end", {8, 8}, &C::moveSelectionRightByLine, {16, 16}},
      {"line end before the line feed", {16, 16}, &C::moveSelectionRightByLine, {16, 16}},
      {"line end of the last line", {29, 29}, &C::moveSelectionRightByLine, {30, 30}},
      {"expand to the line start", {9, 12}, &C::expandSelectionLeftByLine, {7, 12}},
      {"expand to the line end", {9, 12}, &C::expandSelectionRightByLine, {9, 16}},
      {"up from the first line", {3, 3}, &C::moveSelectionUp, {0, 0}},
      {"up at the start", {0, 0}, &C::moveSelectionUp, {0, 0}},
      {"up a line", {9, 9}, &C::moveSelectionUp, {2, 2}},
      {"down a line", {2, 2}, &C::moveSelectionDown, {9, 9}},
      {"down lands beside the emoji, never inside it", {12, 12}, &C::moveSelectionDown, {22, 22}},
      {"down from the last line", {28, 28}, &C::moveSelectionDown, {30, 30}},
      {"down at the end", {30, 30}, &C::moveSelectionDown, {30, 30}},
      {"extend down", {9, 9}, &C::extendSelectionDown, {9, 19}},
  });
}

TEST(ParaEditingKeys, Deletions) {
  using C = ParaEditingCore;
  // Word deletion reaches further than the word move: from 7 the move stops at 5, before the
  // blanks, while the deletion takes blanks and word down to 0. Line deletions stop at line feeds
  // on both sides, so nothing goes at 17 backwards or at 16 forwards. A selected range is deleted
  // as a whole and the caret lands on its lower end.
  runKeyCases({
      {"the emoji before the caret", {22, 22}, &C::deleteBackward, {20, 20}, textWithout(20, 22)},
      {"nothing before the start", {0, 0}, &C::deleteBackward, {0, 0}},
      {"a range", {8, 3}, &C::deleteBackward, {3, 3}, textWithout(3, 8)},
      // The paragraph keeps its caret inside the text: one put beyond it
      // stands at the end, and the last character goes.
      {"beyond the text", {35, 35}, &C::deleteBackward, {29, 29}, textWithout(29, 30)},
      {"the emoji after the caret", {20, 20}, &C::deleteForward, {20, 20}, textWithout(20, 22)},
      {"nothing after the end", {30, 30}, &C::deleteForward, {30, 30}},
      {"a word and the blanks after it", {7, 7}, &C::deleteByWord, {0, 0}, textWithout(0, 7)},
      {"the word before the caret", {16, 16}, &C::deleteByWord, {11, 11}, textWithout(11, 16)},
      {"the word after the caret", {11, 11}, &C::deleteForwardByWord, {11, 11}, textWithout(11, 16)},
      {"nothing to the line start after a line feed", {17, 17}, &C::deleteByLine, {17, 17}},
      {"to the line start", {12, 12}, &C::deleteByLine, {7, 7}, textWithout(7, 12)},
      {"nothing to the line end before a line feed", {16, 16}, &C::deleteForwardByLine, {16, 16}},
      {"to the line end", {9, 9}, &C::deleteForwardByLine, {9, 9}, textWithout(9, 16)},
  });
}

// Shift with Down at the last line goes to the end and remembers that it
// did: the next Shift with Up comes back to where the caret was last put.
TEST(ParaEditingKeys, VerticalSelectionReturnsToTheCursorResetLocation) {
  EditingRig rig(std::u16string(kText), kBlockRect);
  rig.select({9, 9});
  // From x 12 of the second line this lands on 19 and records it as the place to come back to. The
  // select calls below do not go through the core, so that record survives them.
  rig.box.core().extendSelectionDown();
  ASSERT_EQ(rig.selections.back(), (TextSelection{9, 19}));
  rig.select({9, 30});
  rig.box.core().extendSelectionDown();
  EXPECT_EQ(rig.selections.back(), (TextSelection{9, 30}));
  EXPECT_TRUE(rig.box.core().wasSelectingVertically());
  rig.select({9, 30});
  // The flag set by Down at the end of the text sends Up to the recorded 19 instead of one line
  // up, and is cleared by doing so.
  rig.box.core().extendSelectionUp();
  EXPECT_EQ(rig.selections.back(), (TextSelection{9, 19}));
  EXPECT_FALSE(rig.box.core().wasSelectingVertically());

  // Down from the end before any vertical move recorded a place: Up has
  // none to return to and goes a line up.
  EditingRig fresh(std::u16string(kText), kBlockRect);
  fresh.select({28, 30});
  fresh.box.core().extendSelectionDown();
  ASSERT_TRUE(fresh.box.core().wasSelectingVertically());
  // The extent is still 30, at x (30 - 27) * 6 = 18 of the last line; the same x one line up is
  // offset 17 + 3 = 20.
  fresh.box.core().extendSelectionUp();
  ASSERT_FALSE(fresh.selections.empty());
  EXPECT_EQ(fresh.selections.back(), (TextSelection{28, 20}));
}

// Points in the box (which stands at the window's origin) over the left
// half of a character of the second line, and of the first.
ui::Offset onSecondLine(int index) { return {(index - 7) * 6.0 + 1, 20}; }
// The extra 1 keeps the point in the left half of a character 6 wide, so it resolves to index and
// not index + 1. The heights 5 and 20 fall inside the lines at 0 to 12 and 15 to 27.
ui::Offset onFirstLine(int index) { return {index * 6.0 + 1, 5}; }

ui::KeyEvent keyDown(const ui::LogicalKeyboardKey& key) {
  ui::KeyEvent event;
  event.logicalKey = key;
  return event;
}

// Paints the box alone into an image of its size.
ui::Image paintBox(ParaRenderEditable& box, ui::Offset at = {}) {
  ui::Canvas canvas;
  ui::PaintingContext context(canvas);
  context.paintChild(box, at);
  return canvas.endRecording()->toImage(int(box.size().width + at.dx) + 1, int(box.size().height + at.dy) + 1);
}

TEST(ParaRenderEditableSelection, ShiftAloneExtendsFromTheCaretAnyOtherKeyPlacesACaret) {
  using Key = ui::LogicalKeyboardKey;
  struct Case {
    const char* what;
    std::vector<Key> held;
    TextSelection selection;
  } cases[] = {
      {"nothing held", {}, {12, 12}},
      {"Shift alone", {Key::shiftLeft}, {2, 12}},
      {"Shift and A", {Key::shiftLeft, Key::keyA}, {12, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditingRig rig(std::u16string(kText), kBlockRect);
    auto blink = std::make_shared<ui::ValueNotifier<bool>>(true);
    rig.box.setShowCursor(blink);
    rig.select({2, 2});
    paintBox(rig.box);  // the caret the range starts from
    ui::HardwareKeyboard& keyboard = ui::HardwareKeyboard::instance();
    // The keyboard is one instance for the whole process, so held keys are cleared before and
    // after the gesture; otherwise a Shift from one case would extend the selection in the next.
    keyboard.clearState();
    for (const Key& key : c.held) keyboard.handleKeyEvent(keyDown(key));
    // The tap supplies the point that selectPosition, which takes no argument, turns into offset
    // 12. With Shift alone the base stays at the caret painted at 2, giving {2, 12}.
    rig.box.handleTapDown(onSecondLine(12));
    rig.box.selectPosition();
    keyboard.clearState();
    ASSERT_EQ(rig.selections.size(), 1u);
    EXPECT_EQ(rig.selections.back(), c.selection);
    EXPECT_EQ(rig.causes.back(), Cause::tap);
  }
}

TEST(ParaRenderEditableSelection, WordEdgeWordsAndPositions) {
  EditingRig rig(std::u16string(kText), kBlockRect);
  rig.box.setHasFocus(true);
  struct Case {
    const char* what;
    int index;
    TextSelection selection;
  } edges[] = {
      {"first code unit of a word", 11, {11, 11}},
      {"second code unit", 12, {11, 11}},
      {"third code unit", 13, {16, 16, TextAffinity::upstream}},
  };
  for (const Case& c : edges) {
    SCOPED_TRACE(c.what);
    rig.select({0, 0});
    rig.box.handleTapDown(onSecondLine(c.index));
    rig.box.selectWordEdge();
    ASSERT_FALSE(rig.selections.empty());
    EXPECT_EQ(rig.selections.back(), c.selection);
  }

  rig.select({0, 0});
  rig.box.handleTapDown(onSecondLine(8));
  rig.box.handleLongPress();
  EXPECT_EQ(rig.selections.back(), (TextSelection{7, 10}));
  EXPECT_EQ(rig.causes.back(), Cause::longPress);
  // From a later point to an earlier one: the range still runs forward.
  rig.box.selectPositionAt(onSecondLine(12), onFirstLine(2), Cause::drag);
  EXPECT_EQ(rig.selections.back(), (TextSelection{2, 12}));
  // Both ends grow to whole words: 1 lies in "Hello" [0, 5) and 12 in "world" [11, 16), so the
  // range runs from 0 to 16.
  rig.box.selectWordsInRange(onFirstLine(1), onSecondLine(12), Cause::drag);
  EXPECT_EQ(rig.selections.back(), (TextSelection{0, 16}));
}

// A local deletion the engine has not answered yet leaves the mirror with
// the old, longer text: what a gesture finds there stops at the text's end.
TEST(ParaRenderEditableSelection, GesturesOverALaggingMirrorStayInsideTheText) {
  struct Case {
    const char* what;
    void (*gesture)(ParaRenderEditable&);
  } cases[] = {
      {"tap", [](ParaRenderEditable& box) { box.selectPosition(); }},
      {"long press", [](ParaRenderEditable& box) { box.handleLongPress(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditingRig rig(std::u16string(kText), kBlockRect);
    rig.box.setHasFocus(true);
    rig.select({30, 30});
    // The loop is not run after this, so the paragraph's value is cut to 20 units at once while
    // the mirror still lays out all 30.
    rig.para.updateWithTextEditingDelta(
        ui::TextEditingDeltaDeletion{std::u16string(kText), {20, 30}, TextSelection::collapsed(20), {}},
        TextEditingDeltaSource::action);
    ASSERT_EQ(rig.para.value().text.size(), 20u);
    // The deletion leaves the caret at 20, the offset the gestures are expected to give. A tap
    // that repeats the current selection is not handed on while focused, so the caret is moved
    // away first.
    rig.para.setSelection(TextSelection::collapsed(3));
    rig.selections.clear();
    // On "ef" of the last line, which the mirror still has.
    rig.box.handleTapDown({13, 50});
    c.gesture(rig.box);
    ASSERT_FALSE(rig.selections.empty());
    // The point is at x 13 of the line that starts at 27, which is offset 29 in the mirror; it is
    // cut back to the text's length, 20. The long press gives a bare caret too, as the word it hit
    // lies wholly beyond the text.
    EXPECT_EQ(rig.selections.back(), (TextSelection{20, 20}));
    rig.loop.runUntilIdle();
  }
}

TEST(ParaRenderEditableSelection, SameSelectionIsPassedOnOnlyForTheKeyboardOrAnUnfocusedCaretAtZero) {
  EditingRig rig(std::u16string(kText), kBlockRect);
  struct Case {
    const char* what;
    bool focused;
    TextSelection selection;
    Cause cause;
    bool passedOn;
  } cases[] = {
      {"same by tap", true, {3, 3}, Cause::tap, false},
      {"same by keyboard", true, {3, 3}, Cause::keyboard, true},
      {"unfocused caret at 0", false, {0, 0}, Cause::tap, true},
      {"focused caret at 0", true, {0, 0}, Cause::tap, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.box.setHasFocus(c.focused);
    // After this the paragraph and the box already hold the selection, so the setSelection below
    // is a repeat.
    rig.select(c.selection);
    rig.box.core().setSelection(c.selection, c.cause);
    EXPECT_EQ(!rig.selections.empty(), c.passedOn);
  }
}

TEST(ParaRenderEditablePaint, CaretFollowsTheBlinkARangeDoesNot) {
  constexpr ui::Color kCursor{0xFFFF0000};
  constexpr ui::Color kHighlight{0xFF0000FF};
  EditingRig rig(std::u16string(kText), kBlockRect);
  auto blink = std::make_shared<ui::ValueNotifier<bool>>(true);
  rig.box.setShowCursor(blink);
  rig.box.setCursorColor(kCursor);
  rig.box.setSelectionColor(kHighlight);
  struct Case {
    const char* what;
    TextSelection selection;
    bool shown;
    ui::Color caretPixel;
    ui::Color rangePixel;
  } cases[] = {
      {"caret while shown", {2, 2}, true, kCursor, {}},
      {"caret while hidden", {2, 2}, false, {}, {}},
      {"range while shown", {2, 12}, true, kHighlight, kHighlight},
      {"range while hidden", {2, 12}, false, kHighlight, kHighlight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.select(c.selection);
    // Changing the shared notifier is how the blink reaches the box. It hides only the caret: the
    // highlight is expected in both phases.
    blink->setValue(c.shown);
    rig.box.layout(ui::BoxConstraints::loose({1000, 1000}));
    ui::Image image = paintBox(rig.box);
    // The caret stands at x 12 of the first line; the range covers the
    // rest of that line and the second line up to x 30.
    EXPECT_EQ(image.pixelAt(12, 6), c.caretPixel);
    EXPECT_EQ(image.pixelAt(20, 20), c.rangePixel);
  }
}

// What the editor shows over the page at zoom 1.5: written as PNG files
// for a look, and checked where the caret and the two-line range fall.
TEST(ParaRenderEditablePaint, CaretAndTwoLineSelectionAtZoomOneAndAHalf) {
  constexpr ui::Color kCursor{0xFF1A73E8};
  constexpr ui::Color kHighlight{0x663069FE};
  EditingRig rig(std::u16string(kText), kBlockRect);
  rig.owner.setZoom(1.5);
  rig.box.setShowCursor(std::make_shared<ui::ValueNotifier<bool>>(true));
  rig.box.setCursorColor(kCursor);
  rig.box.setSelectionColor(kHighlight);
  rig.box.setCursorRadius(ui::Radius::circular(1));
  struct Case {
    const char* file;
    TextSelection selection;
    ui::Offset inside;  // in the box, at zoom 1.5
  } cases[] = {
      {"para_caret.png", {9, 9}, {18.5, 30}},
      {"para_two_line_selection.png", {2, 12}, {40, 30}},
  };
  const ui::Offset page{20, 20};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    rig.select(c.selection);
    rig.box.layout(ui::BoxConstraints::loose({1000, 1000}));
    ui::Canvas canvas;
    canvas.drawRect(ui::Rect::fromLTWH(0, 0, 140, 140), ui::Paint{.color = ui::Colors::white});
    ui::PaintingContext context(canvas);
    context.paintChild(rig.box, page);
    ui::Image image = canvas.endRecording()->toImage(140, 140);
    EXPECT_NE(image.pixelAt(int(page.dx + c.inside.dx), int(page.dy + c.inside.dy)), ui::Colors::white);
    // Here x 85 is still within the block, 60 * 1.5 = 90 wide, but past the first line's
    // highlight, which ends at 42 * 1.5 = 63.
    EXPECT_EQ(image.pixelAt(int(page.dx + 85), int(page.dy + 5)), ui::Colors::white);
    EXPECT_TRUE(image.savePng(::testing::TempDir() + c.file));
  }
}

TEST(ParaRenderEditablePaint, CaretTopLeftLiesOnTheDevicePixelGrid) {
  for (double ratio : {1.25, 2.0}) {
    SCOPED_TRACE(ratio);
    EditingRig rig(std::u16string(kText), kBlockRect);
    // At zoom 1.3 the caret after "b" of "big" stands at (7.8, 19.5).
    rig.owner.setZoom(1.3);
    rig.box.setShowCursor(std::make_shared<ui::ValueNotifier<bool>>(true));
    rig.box.setDevicePixelRatio(ratio);
    rig.select({8, 8});
    // The box stands off the pixel grid in the window.
    const ui::Offset place{10.3, 7.1};
    ui::RenderProxyBox window;
    window.setChild(&rig.box);
    window.layout(ui::BoxConstraints::loose({1000, 1000}));
    // The snapping concerns window positions, so the box needs its offset there. With ratio 1.25
    // the caret's left edge is at 10.3 + 7.8 = 18.1, or 22.625 pixels; the nearest whole pixel,
    // 23, is 18.4, so the caret is drawn at 8.1 in the box.
    rig.box.parentDataAs<ui::BoxParentData>().offset = place;
    std::optional<ui::Rect> caret;
    rig.box.setOnCaretChanged([&](const ui::Rect& rect) { caret = rect; });
    paintBox(rig.box);
    // The window only borrows the box, which belongs to the rig. It lets go before the ASSERT
    // below, since a failed ASSERT returns from the test at once.
    window.setChild(nullptr);
    ASSERT_TRUE(caret);
    const ui::Offset global = caret->topLeft() + place;
    for (double coordinate : {global.dx, global.dy}) {
      const double pixels = coordinate * ratio;
      EXPECT_NEAR(pixels, std::round(pixels), 1e-9) << coordinate;
    }
    // Rounding to the nearest pixel moves an edge by at most half a pixel, which is 0.4 logical
    // units at ratio 1.25.
    EXPECT_NEAR(caret->left, 7.8, 0.5 / ratio);
    EXPECT_NEAR(caret->top, 19.5, 0.5 / ratio);
  }
}

TEST(ParaRenderEditableFloatingCursor, StaysInBoundsAndMovesAtOnceWhenComingBack) {
  EditingRig rig(std::u16string(kText), kBlockRect);
  rig.select({2, 2});
  ParaRenderEditable& box = rig.box;
  // The text is 60 by 60 with lines 12 high: x runs from -4 to 64 and y
  // from -4 to 53.
  struct Step {
    ui::Offset raw;
    ui::Offset bounded;
  } steps[] = {
      {{10, 10}, {10, 10}},
      {{-20, 10}, {-4, 10}},
      {{-30, 100}, {-4, 53}},
      {{-25, 100}, {-4, 53}},  // coming back sideways: the origin moves here
      {{-20, 95}, {1, 53}},    // and coming back up
      {{-20, 90}, {1, 48}},
  };
  box.setFloatingCursor(FloatingCursorDragState::start, {}, {2});
  // The steps build on each other, so their order matters. Beyond the left edge, the move from -30
  // to -25 heads back, so the origin shifts until -25 gives -4; the next raw -20 then gives -20 +
  // 21 = 1. The same happens vertically: 95 gives 53 and 90 then gives 48. The cursor thus moves
  // at once instead of first making up the overshoot.
  for (const Step& step : steps) EXPECT_EQ(box.calculateBoundedFloatingCursorOffset(step.raw), step.bounded);
  // A new drag starts from an untouched origin.
  box.setFloatingCursor(FloatingCursorDragState::start, {}, {2});
  EXPECT_EQ(box.calculateBoundedFloatingCursorOffset({10, 10}), (ui::Offset{10, 10}));
  EXPECT_TRUE(box.floatingCursorOn());
  box.setFloatingCursor(FloatingCursorDragState::end, {}, {2});
  EXPECT_FALSE(box.floatingCursorOn());
}

TEST(ParaRenderEditableGeometry, EndpointsComposingRectAndHandleAnchors) {
  EditingRig rig(std::u16string(kText), kBlockRect);
  auto startLink = std::make_shared<ui::LayerLink>();
  auto endLink = std::make_shared<ui::LayerLink>();
  rig.box.setStartHandleLayerLink(startLink);
  rig.box.setEndHandleLayerLink(endLink);
  ParaRenderEditable& box = rig.box;
  // Endpoints lie at the bottom of their lines: offset 2 at x 12 under the first line, offset 12
  // at x 5 * 6 = 30 and y 15 + 12 = 27. A caret gives one point without a direction.
  EXPECT_EQ(box.getEndpointsForSelection({2, 12}),
            (std::vector<TextSelectionPoint>{{{12, 12}, ui::TextDirection::ltr}, {{30, 27}, ui::TextDirection::ltr}}));
  EXPECT_EQ(box.getEndpointsForSelection({2, 2}), (std::vector<TextSelectionPoint>{{{12, 12}, std::nullopt}}));
  // One rectangle bounds both lines: the left edge 0 comes from the second line, the right edge 7
  // * 6 = 42 from the first, whose trailing blanks count.
  EXPECT_EQ(box.getRectForComposingRange({2, 12}), ui::Rect::fromLTRB(0, 0, 42, 27));
  EXPECT_EQ(box.getRectForComposingRange({4, 4}), std::nullopt);
  EXPECT_EQ(box.getLocalRectForCaret({2}), ui::Rect::fromLTWH(12, 0, 2, 12));

  rig.select({2, 12});
  box.layout(ui::BoxConstraints::loose({1000, 1000}));
  ASSERT_TRUE(startLink->leader() && endLink->leader());
  EXPECT_EQ(startLink->leader()->localToGlobal({}), (ui::Offset{12, 12}));
  EXPECT_EQ(endLink->leader()->localToGlobal({}), (ui::Offset{30, 27}));
  rig.select({2, 2});
  box.layout(ui::BoxConstraints::loose({1000, 1000}));
  // A caret needs only one anchor, so the end link has lost the leader it had for the range.
  EXPECT_TRUE(startLink->leader());
  EXPECT_FALSE(endLink->leader());
}

TEST(ParaEditingClipboard, CopyCutAndPasteRoundTrip) {
  ui::Clipboard::setPlatform(nullptr);
  ui::Clipboard::setText("");
  EditingRig rig(std::u16string(kText), kBlockRect);
  ParaEditingCore& core = rig.box.core();
  rig.select({11, 16});
  core.copy();
  EXPECT_EQ(ui::Clipboard::getText().value(), "world");
  EXPECT_TRUE(rig.values.empty());

  // The copy changed nothing, so {11, 16} is still selected. The cut value is only recorded and
  // the paragraph keeps its full text, which is why the paste below starts from kText again.
  core.cut();
  ASSERT_EQ(rig.values.size(), 1u);
  EXPECT_EQ(rig.values.back().text, textWithout(11, 16));
  EXPECT_EQ(rig.values.back().selection, TextSelection::collapsed(11));
  EXPECT_EQ(rig.causes.back(), Cause::toolbar);

  rig.select({0, 5});
  ui::Future<void> pasted = core.paste();
  rig.loop.runUntilIdle();
  ASSERT_TRUE(pasted.isCompleted());
  ASSERT_EQ(rig.values.size(), 1u);
  EXPECT_EQ(rig.values.back().text, u"world" + std::u16string(kText.substr(5)));
  EXPECT_EQ(rig.values.back().selection, TextSelection::collapsed(5));
  EXPECT_EQ(rig.causes.back(), Cause::toolbar);
  // The document's text is never written to the log.
  for (const std::string& line : rig.log.lines()) EXPECT_EQ(line.find("Hello"), std::string::npos) << line;

  // A collapsed selection copies nothing.
  rig.select({3, 3});
  core.copy();
  EXPECT_EQ(ui::Clipboard::getText().value(), "world");
}

TEST(ParaEditingSemantics, ValueSelectionAndActions) {
  using A = ParaSemanticsAction;
  EditingRig rig(std::u16string(kText), kBlockRect);
  ParaRenderEditable& box = rig.box;
  box.setHasFocus(true);
  rig.select({0, 0});
  ParaSemantics node = box.semantics();
  EXPECT_EQ(node.value, std::u16string(kText));
  EXPECT_TRUE(node.isMultiline && node.isFocused && !node.isObscured && !node.isReadOnly);
  EXPECT_EQ(node.selection, TextSelection::collapsed(0));
  // At offset 0 there is nothing before the caret, so the backward actions are left out; at 30
  // further down the forward ones are. Without focus, setSelection is missing as well.
  EXPECT_EQ(node.actions, (std::vector<A>{A::setSelection, A::moveCursorForwardByCharacter, A::moveCursorForwardByWord}));

  struct Case {
    const char* what;
    TextSelection before;
    A action;
    bool extend;
    TextSelection after;
  } cases[] = {
      {"forward by word skips the blanks", {0, 0}, A::moveCursorForwardByWord, false, {7, 7}},
      {"backward by word skips the blank", {12, 12}, A::moveCursorBackwardByWord, true, {12, 7}},
      {"backward by character over an emoji", {22, 22}, A::moveCursorBackwardByCharacter, false, {20, 20}},
      {"forward by character extending", {3, 3}, A::moveCursorForwardByCharacter, true, {3, 4}},
  };
  // Word moves here go further than the keyboard's: forward from 0 reaches 7, the start of the
  // next word, where the key stops at 5; backward from 12 reaches 7, the start of "big", where the
  // key stops at 11. With extend the base stays.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.select(c.before);
    box.performSemanticsAction(c.action, c.extend);
    ASSERT_FALSE(rig.selections.empty());
    EXPECT_EQ(rig.selections.back(), c.after);
    EXPECT_EQ(rig.causes.back(), Cause::keyboard);
  }

  rig.select({30, 30});
  box.setHasFocus(false);
  node = box.semantics();
  EXPECT_EQ(node.actions, (std::vector<A>{A::moveCursorBackwardByCharacter, A::moveCursorBackwardByWord}));
  box.performSemanticsAction(A::setSelection, false, {1, 2});
  EXPECT_TRUE(rig.selections.empty());

  // What the accessibility service asks for is kept inside the text.
  box.setHasFocus(true);
  box.performSemanticsAction(A::setSelection, false, {5, 500});
  ASSERT_EQ(rig.selections.size(), 1u);
  EXPECT_EQ(rig.selections.back(), (TextSelection{5, 30}));
  // A negative base is not moved up to 0; the whole request is ignored, so the count stays at 1.
  box.performSemanticsAction(A::setSelection, false, {-7, 2});
  EXPECT_EQ(rig.selections.size(), 1u);
}

}  // namespace
}  // namespace folivra
