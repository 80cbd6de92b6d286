// The editing view of a paragraph: pointer gestures with a mouse and with
// touch, the selection handles and toolbar, and the context menu through
// the window's host.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/src/channel.h"
#include "pdf/src/para/para.h"
#include "tests/support/app_fixture.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_para_owner.h"
#include "tests/support/fake_para_service.h"
#include "tests/support/log_capture.h"
#include "tests/support/window_fakes.h"
#include "ui/foundation/utf.h"
#include "ui/gestures/events.h"
#include "ui/services/clipboard.h"
#include "ui/services/hardware_keyboard.h"
#include "ui/services/qt_input_method.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/overlay.h"
#include "ui/widgets/stack_widgets.h"
#include "window.h"
#include "window_actions/intent_dispatch.h"
#include "window_actions/widget_action_lookup.h"
#include "workspace/arena/para/para_editable_text.h"
#include "workspace/arena/para/para_editing_view.h"

namespace folivra {
namespace {

using Cause = ui::SelectionChangedCause;
using Kind = ui::PointerDeviceKind;
using ui::Offset;
using ui::TextSelection;
using nlohmann::json;
using namespace std::chrono_literals;

// The owner inside Rig and the block that show() adds to the service both use this id and
// kBlockRect, so the two must be changed together.
constexpr std::int64_t kBlock = 17;
constexpr ui::Rect kBlockRect = ui::Rect::fromLTRB(100, 200, 400, 260);
// Six pixels a character (half the font size), on one line.
const std::u16string kText = u"hello world foo bar baz qux quux corge";
// The 38 characters of kText take 38 * 6 = 228 of the block's 300 px, so the text stays on one
// line. A longer text or a narrower block could wrap and make at() and in() point at other
// characters.
constexpr double kAdvance = 6;
constexpr double kLineY = 206;

// The window point of the boundary before character `index`.
Offset at(int index) { return {kBlockRect.left + kAdvance * index, kLineY}; }
// Inside character `index`, nearer its start.
Offset in(int index) { return at(index) + Offset{1, 0}; }

// A block being edited in its view, placed in the window's overlay at the
// block's rectangle, with a started window whose host answers menus and
// whose commands are the application's dispatcher.
struct Rig {
  // The order matters: the text input platform and the host's answer to "/Window.FlutterInit" are
  // in place before init() starts. Nothing waits for the future of init(); running the loop until
  // it is idle carries the start-up through.
  Rig() {
    ui::TextInput::setPlatform(&platform);
    host.reply("/Window.FlutterInit", json::object());
    WindowParts parts;
    parts.makeTabModel = [](TabModelCallbacks callbacks, const json& savedTabs) {
      return std::make_unique<testing::FakeTabModel>(std::move(callbacks), savedTabs);
    };
    parts.commands = std::make_shared<IntentDispatcher>(std::make_shared<WidgetActionLookup>());
    window = std::make_unique<ApplicationWindow>(windowMessengers.application(), std::move(parts));
    ui::unawaited(window->init());
    tester.loop().runUntilIdle();
  }
  // The root context points at an element of the tree, so it is cleared before the empty box
  // replaces that tree. The swap also takes the editing view down while para, a member, is still
  // alive. Keyboard state and the input platform are global: a Shift left down or a pointer to
  // this rig's platform would otherwise reach the next Rig, and several tests build one per case.
  ~Rig() {
    window->setRootContext(nullptr);
    tester.pumpWidget(ui::SizedBox({}));
    ui::HardwareKeyboard::instance().clearState();
    ui::TextInput::setPlatform(nullptr);
    testing::dropWindowForTesting(window);
  }

  // Loads the block, starts the edit, sets the selection and only then builds the view. The block
  // has to be in the service before init() asks for it. A failed ASSERT_TRUE leaves only this
  // function, so the calling test goes on without a view.
  void show(const std::u16string& text, TextSelection selection) {
    service.addBlock(kBlock, kBlockRect, text);
    ui::Future<bool> loaded = para.init();
    settle();
    ASSERT_TRUE(loaded.isCompleted() && loaded.value());
    ui::unawaited(para.onStartEdit());
    settle();
    para.setSelection(selection);
    // Positioned puts the view at the block's own rectangle, so the window points from at() and
    // in() fall on the text. The builder captures this, so the Rig must stay where it was built.
    entry = ui::OverlayEntry::create({.builder = [this](ui::BuildContext&) -> ui::WidgetRef {
      return ui::Positioned({
          .left = kBlockRect.left,
          .top = kBlockRect.top,
          .width = kBlockRect.width(),
          .height = kBlockRect.height(),
          .child = ParaEditingView({.para = &para}),
      });
    }});
    tester.pumpWidget(testing::withAppTexts(ui::Overlay({.initialEntries = {entry}})));
    settle();
    // The element can be looked up only after the view has been pumped into the tree, which is why
    // this comes last.
    window->setRootContext(&tester.element(ui::find::byType<ParaEditingView>()));
  }
  // Running the loop can ask for a new frame and a frame can queue more work, so the two
  // alternate. The number of rounds is fixed; it does not wait for a stable state.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      tester.loop().runUntilIdle();
      tester.pump();
    }
  }
  // Past the double-tap time, so the next tap starts afresh.
  void pause() {
    tester.pump(400ms);
    settle();
  }
  ParaEditableTextState& editable() {
    return tester.state<ParaEditableTextState>(ui::find::byType<ParaEditableText>());
  }
  ParaEditingViewState& view() { return tester.state<ParaEditingViewState>(ui::find::byType<ParaEditingView>()); }
  // Null when the editable has no selection overlay, so callers check it first, as toolbarShown()
  // does.
  ParaTextSelectionOverlay* overlay() { return editable().selectionOverlay(); }
  bool toolbarShown() { return overlay() && overlay()->toolbarIsVisible(); }
  // Counts the handle widgets in the tree, so it gives 0 without an overlay as well.
  int handlesShown() { return tester.count(ui::find::byType<TextSelectionHandleOverlay>()); }
  std::string text() const { return ui::utf16ToUtf8(para.value().text); }
  // Names of the commands in the "/Edit" messages the engine received, in order. A command without
  // a name gives an empty string, so the message still counts and the list is not empty.
  std::vector<std::string> edits() const {
    std::vector<std::string> names;
    for (const json& message : engine.receivedNamed("/Edit")) names.push_back(message["command"].value("name", ""));
    return names;
  }
  // A tap that ends the moment it starts, with `kind`.
  void tap(Offset position, Kind kind = Kind::mouse, int buttons = ui::kPrimaryButton) {
    tester.tapAt(position, buttons, kind);
    settle();
  }

  ui::QtTextInputPlatform platform;
  ui::WidgetTester tester{ui::Size{800, 600}};
  testing::LogCapture log;
  ui::MessengerPair windowMessengers;
  testing::FakeHost host{windowMessengers.host()};
  std::unique_ptr<ApplicationWindow> window;
  ui::MessengerPair messengers;
  testing::FakeEngine engine{messengers.host(), 3};
  PDFChannel channel{messengers.application(), 3, "Editor"};
  testing::FakeParaService service{engine};
  testing::FakeParaOwner owner{channel, kBlock, 2, kBlockRect};
  Para para{owner};
  std::shared_ptr<ui::OverlayEntry> entry;
};

// --- Gestures ---

TEST(ParaEditingView, PointerGesturesSelectAndShowTheToolbarAndHandlesOnlyForTouch) {
  // One gesture and the state expected after it. Each case gets a fresh Rig with the caret at 0,
  // so no selection, handle or tap time carries over.
  struct Case {
    const char* what;
    std::function<void(Rig&)> act;
    TextSelection selection;
    bool toolbar;
    int handles;
  };
  const Case cases[] = {
      {"a click places the caret", [](Rig& r) { r.tap(in(8)); }, TextSelection::collapsed(8), false, 0},
      {"a Shift-click extends from the caret",
       [](Rig& r) {
         r.tap(in(2));
         // The two clicks are only 36 px apart, so without the pause the second would count as a
         // double click.
         r.pause();
         r.tester.sendKeyDownEvent(ui::LogicalKeyboardKey::shiftLeft);
         r.tap(in(8));
         r.tester.sendKeyUpEvent(ui::LogicalKeyboardKey::shiftLeft);
       },
       {2, 8}, false, 0},
      {"a double click selects the word, with no toolbar",
       [](Rig& r) {
         // Characters 7 and 8 both lie in "world", which covers 6 to 10, hence the selection {6,
         // 11} with its end exclusive.
         r.tap(in(7));
         r.tap(in(8));
       },
       {6, 11}, false, 0},
      {"two clicks 100 px apart are a double click on the word of the second",
       [](Rig& r) {
         // The second click is at x = 119 + 100 = 219, which is 119 px into the line: 119 / 6 =
         // 19.8, nearest to boundary 20, where "baz" starts. So the word is {20, 23}, and nothing
         // around the first click is selected.
         r.tap(in(3));
         r.tap(in(3) + Offset{100, 0});
       },
       {20, 23}, false, 0},
      {"two clicks 101 px apart are two single clicks",
       [](Rig& r) {
         // One pixel further, at x = 220, the point is exactly boundary 20, and the pair no longer
         // counts as a double click, so only a caret is left there.
         r.tap(in(3));
         r.tap(in(3) + Offset{101, 0});
       },
       TextSelection::collapsed(20), false, 0},
      {"a touch tap places the caret with its handle", [](Rig& r) { r.tap(in(8), Kind::touch); },
       TextSelection::collapsed(8), false, 1},
      {"a touch double tap selects the word with toolbar and both handles",
       [](Rig& r) {
         // Away from the first tap's caret handle, which takes presses on it.
         r.tap(in(2), Kind::touch);
         r.tap(in(8), Kind::touch);
       },
       {6, 11}, true, 2},
      {"a long press selects the word, moving extends by words, lifting shows the toolbar",
       [](Rig& r) {
         // The press on character 7 takes "world", {6, 11}, once the long-press time has passed.
         // Moving to character 13, inside "foo" (12 to 14), pulls the end to 15, the end of that
         // word. The toolbar is checked while the finger is still down, as it may appear only on
         // lifting.
         ui::TestGesture finger = r.tester.startGesture(in(7), Kind::touch);
         r.tester.pump(ui::kLongPressTimeout + 10ms);
         r.settle();
         EXPECT_EQ(r.para.selection(), (TextSelection{6, 11}));
         EXPECT_FALSE(r.toolbarShown());
         finger.moveTo(in(13));
         r.settle();
         finger.up();
         r.settle();
       },
       {6, 15}, true, 2},
      {"a long press moving back extends by words over both words",
       [](Rig& r) {
         // The press selects "foo", {12, 15}. Going back into "world" must keep all of "foo" and
         // add the whole earlier word, giving {6, 15}.
         ui::TestGesture finger = r.tester.startGesture(in(13), Kind::touch);
         r.tester.pump(ui::kLongPressTimeout + 10ms);
         r.settle();
         finger.moveTo(in(7));
         r.settle();
         finger.up();
         r.settle();
       },
       {6, 15}, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.show(kText, TextSelection::collapsed(0));
    c.act(r);
    EXPECT_EQ(r.para.selection(), c.selection);
    EXPECT_EQ(r.toolbarShown(), c.toolbar);
    EXPECT_EQ(r.handlesShown(), c.handles);
    EXPECT_EQ(r.view().showSelectionHandles(), c.handles > 0);
    EXPECT_TRUE(r.edits().empty()) << "selections stay local";
  }
}

TEST(ParaEditingView, AMouseDragReachesTheParagraphAtMostEvery50MsAndEndsAtItsLastPosition) {
  Rig r;
  r.show(kText, TextSelection::collapsed(0));
  int changes = 0;
  TextSelection last = r.para.selection();
  // Counts only notifications that bring a different selection, as the paragraph may notify for
  // other reasons.
  ui::ListenerId listener = r.para.addListener([&] {
    if (r.para.selection() != last) ++changes;
    last = r.para.selection();
  });
  ui::TestGesture mouse = r.tester.startGesture(in(2));
  // Ten moves 10 ms apart: the throttle lets through one update per 50 ms.
  for (int i = 3; i <= 12; ++i) {
    mouse.moveTo(in(i));
    r.tester.pump(10ms);
  }
  // Taken before the last move, so the update at release is not counted. The ten moves span 100
  // ms, which allows the caret and two ticks, three changes at most; at least two show that the
  // drag reports while it runs.
  const int duringDrag = changes;
  // This point is 125 px into the line: 125 / 6 = 20.8, so the nearest boundary is 21. No time is
  // pumped before the release, so the position can reach the paragraph only through the end of the
  // drag.
  mouse.moveTo(in(20) + Offset{4, 0});
  mouse.up();
  r.settle();
  // The listener refers to locals declared after r, which are destroyed before it, so it must not
  // outlive this point.
  r.para.removeListener(listener);
  EXPECT_LE(duringDrag, 1 + 100 / 50) << "a caret at the press, then one update per tick";
  EXPECT_GE(duringDrag, 2);
  EXPECT_EQ(r.para.selection(), (TextSelection{2, 21})) << "the move between ticks is reported at the end";
  EXPECT_EQ(r.handlesShown(), 0);
  EXPECT_FALSE(r.toolbarShown());
}

// --- Handles ---

TEST(ParaEditingView, HandlesNeverMeetOrCrossAndACaretsHandleTogglesTheToolbar) {
  // A drag of one handle of the selection {6, 11} and the selection it must leave. The first two
  // cases drag past the other handle: towards 14 the start stops at 10, and towards 3 the end
  // stops at 7, so one character stays selected.
  struct Case {
    const char* what;
    Offset from;
    Offset to;
    TextSelection selection;
  };
  // Dragged in 2 px steps, a handle passes every position on its way.
  const Case cases[] = {
      {"the start handle stops before the end handle", at(6), at(14), {10, 11}},
      {"the end handle stops after the start handle", at(11), at(3), {6, 7}},
      {"the end handle moves the end", at(11), at(15), {6, 15}},
      {"the start handle moves the start", at(6), at(0), {0, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.show(kText, TextSelection::collapsed(0));
    r.tap(in(2), Kind::touch);
    r.tap(in(8), Kind::touch);
    ASSERT_EQ(r.para.selection(), (TextSelection{6, 11}));
    ASSERT_EQ(r.handlesShown(), 2);
    std::vector<TextSelection> seen;
    ui::ListenerId listener = r.para.addListener([&] { seen.push_back(r.para.selection()); });
    ui::TestGesture finger = r.tester.startGesture(c.from, Kind::touch);
    const double step = c.to.dx > c.from.dx ? 2 : -2;
    // Multiplying by step gives one condition for both directions: the product is positive until p
    // reaches the target. From at(6) to at(14) that is 48 px, or 24 moves, three for each
    // character.
    for (Offset p = c.from; (c.to.dx - p.dx) * step > 0;) {
      p = p + Offset{step, 0};
      finger.moveTo(p);
      r.tester.pump(16ms);
    }
    finger.up();
    r.settle();
    r.para.removeListener(listener);
    EXPECT_EQ(r.para.selection(), c.selection);
    // Checks every selection the listener saw, not just the last, so ends that cross for a moment
    // and come back fail too.
    for (const TextSelection& s : seen) EXPECT_LT(s.baseOffset, s.extentOffset) << "the ends met or crossed";
  }

  // A caret has one handle; tapping it shows, then hides, the toolbar.
  Rig r;
  r.show(kText, TextSelection::collapsed(0));
  r.tap(in(20), Kind::touch);
  // Without this pause the tap on the handle could count as the second half of a double tap.
  r.pause();
  ASSERT_EQ(r.para.selection(), TextSelection::collapsed(20));
  ASSERT_EQ(r.handlesShown(), 1);
  EXPECT_FALSE(r.toolbarShown());
  // Twelve pixels below the line's point, the tap lands on the caret's handle and not on the text.
  r.tap(at(20) + Offset{0, 12}, Kind::touch);
  EXPECT_TRUE(r.toolbarShown());
  r.pause();
  r.tap(at(20) + Offset{0, 12}, Kind::touch);
  EXPECT_FALSE(r.toolbarShown());
  EXPECT_EQ(r.para.selection(), TextSelection::collapsed(20)) << "a tap on the handle places no caret";
}

TEST(ParaEditingView, TheToolbarsButtonsActOnTheSelectionAndAreEnabledByIt) {
  // The state after tapping one toolbar button with "world" selected. Cut leaves both spaces
  // around the word and a caret at 6; Select all ends at 38, the length of the text.
  struct Case {
    const char* what;
    const char* button;
    std::string text;
    TextSelection selection;
    std::optional<std::string> clipboard;
  };
  const Case cases[] = {
      {"Copy", "Copy", "hello world foo bar baz qux quux corge", {6, 11}, "world"},
      {"Cut", "Cut", "hello  foo bar baz qux quux corge", TextSelection::collapsed(6), "world"},
      {"Select all", "Select all", "hello world foo bar baz qux quux corge", {0, 38}, "before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.show(kText, TextSelection::collapsed(0));
    // A known value shows whether a button wrote to the clipboard: after Select all it must still
    // be there.
    ui::Clipboard::setText("before");
    r.tap(in(2), Kind::touch);
    r.tap(in(8), Kind::touch);
    ASSERT_TRUE(r.toolbarShown());
    // Lets the toolbar's fade run for its full time before a button is tapped.
    r.tester.pump(ParaTextSelectionOverlay::kFadeDuration);
    r.tap(r.tester.getCenter(ui::find::text(c.button)), Kind::touch);
    EXPECT_EQ(r.text(), c.text);
    EXPECT_EQ(r.para.selection(), c.selection);
    ui::Future<std::optional<std::string>> clipboard = ui::Clipboard::getText();
    r.settle();
    EXPECT_EQ(clipboard.value(), c.clipboard);
  }

  // With everything selected, Select all takes no tap; with a caret, Cut
  // and Copy take none.
  Rig r;
  r.show(kText, TextSelection::collapsed(0));
  r.tap(in(20), Kind::touch);
  r.pause();
  r.tap(at(20) + Offset{0, 12}, Kind::touch);
  ASSERT_TRUE(r.toolbarShown());
  r.tester.pump(ParaTextSelectionOverlay::kFadeDuration);
  ui::Clipboard::setText("before");
  // Finding each label needs the toolbar in the tree, so it has to be still up after the tap on
  // Copy. The unchanged clipboard and text then show that neither tap acted.
  r.tap(r.tester.getCenter(ui::find::text("Copy")), Kind::touch);
  r.tap(r.tester.getCenter(ui::find::text("Cut")), Kind::touch);
  ui::Future<std::optional<std::string>> clipboard = ui::Clipboard::getText();
  r.settle();
  EXPECT_EQ(clipboard.value(), "before");
  EXPECT_EQ(r.text(), ui::utf16ToUtf8(kText));
}

// --- Context menu ---

// The items of every "/PopupMenu" sent, as "label keys" or "label (disabled)".
std::vector<std::string> menuItems(const Rig& r) {
  std::vector<std::string> items;
  for (const json& request : r.host.receivedNamed("/PopupMenu")) {
    for (const json& item : request["menu"]["items"]) {
      if (item.contains("isDivider")) {
        items.push_back("--");
        continue;
      }
      std::string line = item["label"].get<std::string>();
      if (item.contains("keyEquivalent"))
        line += " " + std::to_string(item.value("keyModifiers", 0)) + "+" + item["keyEquivalent"].get<std::string>();
      // The presence of the key alone marks the item as disabled; its value is not read.
      if (item.contains("enabled")) line += " (disabled)";
      items.push_back(line);
    }
  }
  return items;
}

TEST(ParaEditingView, ARightClickOpensTheMenuBelowThePointerWithItsItemsEnabledByTheSelection) {
  struct Case {
    const char* what;
    TextSelection selection;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"a caret", TextSelection::collapsed(3),
       {"Cut 8+x (disabled)", "Copy 8+c (disabled)", "Paste 8+v", "--", "Select All 8+a"}},
      {"a range", {6, 11}, {"Cut 8+x", "Copy 8+c", "Paste 8+v", "--", "Select All 8+a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.show(kText, c.selection);
    // Drops what the host received during start-up, so the single "/PopupMenu" counted below comes
    // from this click.
    r.host.clearReceived();
    r.tap(in(30), Kind::mouse, ui::kSecondaryButton);
    EXPECT_EQ(menuItems(r), c.items);
    ASSERT_EQ(r.host.receivedNamed("/PopupMenu").size(), 1u);
    // Character 30 is at x = 100 + 180 + 1 = 281 and y = 206, so the menu is expected at {281,
    // 214}. The click is outside the selection in both cases, which makes the check on the
    // unchanged selection meaningful.
    EXPECT_EQ(r.host.receivedNamed("/PopupMenu").at(0)["position"], json({in(30).dx, in(30).dy + 8}));
    EXPECT_EQ(r.para.selection(), c.selection) << "a right click selects nothing";
  }
}

TEST(ParaEditingView, CutFromTheMenuPutsTheSelectionOnTheClipboardAndDeletesItInTheEngine) {
  Rig r;
  // The range takes in the space after "world", so the cut leaves a single space between "hello"
  // and "foo".
  r.show(kText, {6, 12});
  ui::Clipboard::setText("before");
  // Has to be set before the click, because the host answers the menu request with it, as if Cut
  // had been chosen.
  r.host.reply("/PopupMenu", json{{"intent", "CutIntent"}});
  r.tap(in(30), Kind::mouse, ui::kSecondaryButton);
  r.settle();
  ui::Future<std::optional<std::string>> clipboard = ui::Clipboard::getText();
  r.settle();
  EXPECT_EQ(clipboard.value(), "world ");
  EXPECT_EQ(r.text(), "hello foo bar baz qux quux corge");
  EXPECT_EQ(r.edits(), std::vector<std::string>{"DELETE"});
  // The paragraph's text and the engine side's copy must agree after the one DELETE.
  EXPECT_EQ(ui::utf16ToUtf8(r.service.text(kBlock)), r.text());
}

TEST(ParaEditingView, WithoutTheFocusNoMenuOpensAndTheDispatcherLogsTheIntent) {
  Rig r;
  // The same range opens a menu with Cut enabled when the view has the focus, so here only the
  // lost focus can keep the menu away.
  r.show(kText, {6, 11});
  r.para.focusNode().unfocus();
  r.settle();
  r.host.clearReceived();
  r.tap(in(30), Kind::mouse, ui::kSecondaryButton);
  EXPECT_TRUE(r.host.receivedNamed("/PopupMenu").empty());
  bool logged = false;
  // Both phrases must be in the same log line, and one such line is enough.
  for (const std::string& line : r.log.lines())
    logged = logged || (line.find("ShowContextMenuIntent") != std::string::npos &&
                        line.find("is not handled") != std::string::npos);
  EXPECT_TRUE(logged) << "logged as not handled";
}

}  // namespace
}  // namespace folivra
