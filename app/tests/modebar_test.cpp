// The mode bars over the document view, their tool popups and chooser
// panels, the signature list and the add-signature dialog, shown in the
// arena of a loaded document on the fake engine.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "controls/point_size_slider.h"
#include "pdf/src/annotation/annotation_prefs.h"
#include "pdf/src/annotation/signature_sample.h"
#include "pdf/src/annotation/stamp_icons.h"
#include "pdf/src/editor.h"
#include "pdf/src/mode.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"
#include "tests/support/viewport_fixture.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/default_shortcuts.h"
#include "ui/widgets/key.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "ui/widgets/shortcuts.h"
#include "ui/widgets/tooltip.h"
#include "workspace/arena/add_signature_hook.h"
#include "workspace/arena/modebars/add_signature_dialog.h"
#include "workspace/arena/modebars/kind_choice_panels.h"
#include "workspace/arena/modebars/modebar.h"
#include "workspace/arena/modebars/modebar_dropdown_button.h"
#include "workspace/arena/modebars/signature_list_panel.h"
#include "workspace/arena/modebars/stamp_list_panel.h"
#include "workspace/workspace.h"
#include "workspace/workspace_contents.h"

namespace folivra {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// Shows a two-page document in an 800 by 600 tester and stands in for the window's action table. A
// test calls show first, then enter for a mode, then press to select a tool and openPopup for its
// options. Positions and counts in the tests rely on that window size.
class ModebarTest : public testing::ViewportFixture {
 protected:
  ModebarTest() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    environment.editorServices = services;
    // Answers with an already completed future holding no value, so the workspace starts without
    // saved attributes and doesn't wait for them.
    environment.readAttribute = [](std::string, std::string) {
      return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
    };
    environment.preferredViewport = [] { return json::object(); };
    environment.hasRootContext = [] { return false; };
  }
  // The hook is global and would otherwise outlive the arena that filled it. The widget tree goes
  // next, and the loop then runs what its teardown posted while the workspace and the other
  // members still exist, since they are destroyed only after this body.
  ~ModebarTest() override {
    addSignatureDialogHook() = nullptr;
    tester.reset();
    loop.runUntilIdle();
  }

  std::shared_ptr<EditorWorkspace> makeWorkspace(const std::string& url) {
    return std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{url, ""}), json::object(), environment);
  }

  // The arena of a loaded two-page document under a navigator, under the
  // window's keys (Enter, Escape, Tab).
  Editor& show(ui::ThemeData theme = MyThemeManager::light(), ui::Locale locale = ui::Locale("en")) {
    // The loops that call show again reset the tester first, so the old tree is gone before the
    // workspace it displays is replaced here.
    workspace = makeWorkspace("/docs/report.pdf");
    tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
    tester->pumpWidget(ui::Theme({
        .data = std::move(theme),
        .child = testing::withAppTexts(
            ui::Shortcuts({
                .shortcuts = ui::defaultShortcuts(),
                .child = ui::Navigator({
                    .onGenerateRoute = [this](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
                      return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
                          .settings = s,
                          .pageBuilder = [this](ui::BuildContext&, ui::Animation<double>&) -> ui::WidgetRef {
                            return WorkspaceContents(workspace);
                          },
                      });
                    },
                    .observers = {&routes},
                }),
            }),
            std::move(locale)),
    }));
    // This first settle mounts the tree. The layout message that follows gives the document its
    // two portrait pages, and the second settle lets the arena take them in.
    settle();
    engine.send(layout({kPortrait, kPortrait}));
    settle();
    return workspace->editor();
  }
  // The loop runs before the frame so that finished work shows up in it, and again afterwards for
  // whatever the frame itself posted. With the default of zero no animation time passes; use
  // settleLong where a transition has to end.
  void settle(ui::Duration time = ui::Duration::zero()) {
    loop.runUntilIdle();
    tester->pump(time);
    loop.runUntilIdle();
  }
  // Lets routes and mode switches finish.
  void settleLong() {
    // Four frames of 150 ms, 600 ms in all. Several short frames rather than one long one let work
    // started by the end of one transition run in the next frame.
    for (int i = 0; i < 4; ++i) settle(milliseconds(150));
  }

  // What the window's action table does with the intents the bars dispatch.
  void runDispatched() {
    std::vector<std::pair<std::string, ui::BuildContext*>> dispatched;
    // Takes the list away before running it: toggling a mode may dispatch again, which would
    // change the list during the loop. It also leaves the list empty, so an intent is not run a
    // second time by the next press.
    std::swap(dispatched, commands->dispatched);
    for (const auto& [name, context] : dispatched) {
      // The intent is recognised by its type name among annotation and content kinds alike. A name
      // that matches neither group is dropped, and the recorded context is not used.
      for (const auto& kinds : {AnnotationTypes::supported(), ContentTypes::all()})
        for (const ElementTypePtr& kind : kinds)
          if (kind->intent->typeName() == name) workspace->toggleModeWithIntent(*kind->intent);
    }
    settleLong();
  }
  // Sets the mode directly, without a button or an intent. The double wait, 1200 ms of frame time,
  // gives one bar time to slide out and the other to slide in before positions are read.
  void enter(Mode& mode) {
    workspace->editor().setMode(mode);
    settleLong();
    settleLong();
  }

  // The popup name follows the member a group currently shows. After Underline is chosen in the
  // markup group, the same button is found as "ANNOTATION_Underline" and no longer as
  // "ANNOTATION_Highlight".
  static ui::Finder tool(const std::string& popupName) {
    return ui::find::byWidgetPredicate([popupName](const ui::Widget& widget) {
      const auto* button = dynamic_cast<const ModebarDropdownButton*>(&widget);
      return button && button->args.popupName == popupName;
    });
  }
  const ModebarDropdownButton::Args& args(const std::string& popupName) const {
    return tester->widget<ModebarDropdownButton>(tool(popupName)).args;
  }
  ModebarDropdownButtonState& buttonState(const std::string& popupName) const {
    return tester->state<ModebarDropdownButtonState>(tool(popupName));
  }
  // The tool's own button, then the running of its intent.
  void press(const std::string& popupName) {
    // Taps near the left edge, clear of the arrow slot on the right, which would open the popup
    // instead. As the intent toggles, pressing a selected tool switches it off.
    const ui::Rect rect = tester->getRect(tool(popupName));
    tester->tapAt({rect.left + 18, rect.top + 14});
    settle();
    runDispatched();
  }
  void openPopup(const std::string& popupName) {
    // Aims at the middle of the arrow slot, half its width in from the right edge. The arrow shows
    // only on a selected tool that has options, so press the tool first.
    const ui::Rect rect = tester->getRect(tool(popupName));
    tester->tapAt({rect.right - ModebarDropdownButton::kArrowSlotWidth / 2, rect.top + 14});
    settleLong();
  }
  std::string topRoute() const {
    // Popups and dialogs are routes as well, so the last entry of the history names whatever is on
    // top, such as "popup/ANNOTATION_Stamp" or "dialog/addsignature". It needs a mounted
    // navigator: front() on an empty list would be undefined.
    auto* navigator = tester->elements(ui::find::byType<ui::Navigator>()).front();
    auto& state = static_cast<ui::NavigatorState&>(static_cast<ui::StatefulElement*>(navigator)->state());
    return state.history().back()->settings().name;
  }
  // Returns a list rather than one name, so that two tools selected at once would show up as a
  // failure.
  std::vector<std::string> selectedTools() const {
    std::vector<std::string> names;
    for (ui::Element* element : tester->elements(ui::find::byType<ModebarDropdownButton>())) {
      const auto& button = static_cast<const ModebarDropdownButton&>(element->widget());
      if (button.args.isSelected) names.push_back(button.args.popupName);
    }
    return names;
  }
  // The prefix filter is needed because both bars stay in the tree; the hidden one merely waits
  // above the window, and its tools would be listed too.
  std::vector<std::string> annotationTools() const {
    std::vector<std::string> names;
    for (ui::Element* element : tester->elements(ui::find::byType<ModebarDropdownButton>())) {
      const auto& button = static_cast<const ModebarDropdownButton&>(element->widget());
      if (button.args.popupName.starts_with("ANNOTATION_")) names.push_back(button.args.popupName);
    }
    return names;
  }

  SignatureSampleManager& samples() { return SignatureSampleManager::instance(); }
  // The samples share thickness and stroke and differ in colour alone, which is enough for
  // storedColours to tell them apart and check their order.
  static SignatureSamplePtr sample(ui::Color color) {
    return std::make_shared<SignatureSample>(color, 2, PathList::fromRawPoints({{{0, 0}, {40, 10}, {80, 0}}}));
  }
  // The stored list's colours, in order.
  std::vector<std::uint32_t> storedColours() {
    // Changes reach the host's store through the loop, so reading without settling could return
    // the list from before the last change.
    settle();
    std::vector<std::uint32_t> colours;
    for (const json& item : host.store("signatures")["data"]) colours.push_back(item["color"]);
    return colours;
  }

  // Pops are logged with a "/pop" suffix, so counting a plain route name counts how often it was
  // opened.
  struct RouteNames : ui::NavigatorObserver {
    std::vector<std::string> log;
    void didPush(ui::Route& route, ui::Route*) override { log.push_back(route.settings().name); }
    void didPop(ui::Route& route, ui::Route*) override { log.push_back(route.settings().name + "/pop"); }
  } routes;
  testing::ScratchFolder scratch;
  // Initialised from scratch.path(), so it has to stay declared below scratch.
  testing::TemporaryFolderScope temporaryFolderScope{scratch.path()};
  WorkspaceEnvironment environment;
  std::shared_ptr<EditorWorkspace> workspace;
  std::unique_ptr<ui::WidgetTester> tester;
};

TEST_F(ModebarTest, EachModeShowsItsBarWithItsToolsInOrder) {
  Editor& editor = show();
  enter(editor.annotationMode());
  EXPECT_EQ(annotationTools(), (std::vector<std::string>{"ANNOTATION_Highlight", "ANNOTATION_Pen", "ANNOTATION_Line",
                                                         "ANNOTATION_Oval", "ANNOTATION_Signature", "ANNOTATION_Stamp",
                                                         "ANNOTATION_Text", "ANNOTATION_Note"}));
  const ui::Rect bar = tester->getRect(ui::find::byType<AnnotationModebar>());
  // Centred in the 800 wide window: (800 - 480) / 2 = 160. The content bar further down follows
  // the same sum, (800 - 240) / 2 = 280.
  EXPECT_EQ(bar, ui::Rect::fromLTWH(160, 4, 480, 32));
  // The tools sit inside the bar, left of the close button.
  for (const std::string& name : annotationTools()) {
    const ui::Rect rect = tester->getRect(tool(name));
    EXPECT_GE(rect.left, bar.left) << name;
    EXPECT_LE(rect.right, bar.right - Modebar::kCloseButtonWidth) << name;
  }
  // A hidden bar is moved, not removed. At -40 and with a height of 32 it ends at -8, wholly above
  // the window, which is why its position is tested and not its presence.
  EXPECT_EQ(tester->getRect(ui::find::byType<ContentModebar>()).top, -40);

  enter(editor.contentMode());
  EXPECT_EQ(tester->getRect(ui::find::byType<ContentModebar>()), ui::Rect::fromLTWH(280, 4, 240, 32));
  EXPECT_EQ(tester->getRect(ui::find::byType<AnnotationModebar>()).top, -40);
  EXPECT_TRUE(tester->any(tool("CONTENT_Text")));
  EXPECT_TRUE(tester->any(tool("CONTENT_Image")));
  EXPECT_TRUE(tester->any(tool("CONTENT_Link")));

  // The close button leaves the mode.
  const ui::Rect close = tester->getRect(ui::find::byType<ContentModebar>());
  // The middle of the close slot, and half of the bar's 32 in height.
  tester->tapAt({close.right - Modebar::kCloseButtonWidth / 2, close.top + 16});
  settleLong();
  EXPECT_TRUE(editor.mode().isNone());
}

TEST_F(ModebarTest, APressedToolIsSelectedWithItsArrowAndPressedAgainGoesOff) {
  Editor& editor = show();
  enter(editor.annotationMode());
  // Nothing chosen: no tool selected, no arrow, no line, the names on hover.
  EXPECT_TRUE(selectedTools().empty());
  EXPECT_FALSE(buttonState("ANNOTATION_Pen").showsArrow());
  EXPECT_EQ(tester->widget<ui::Tooltip>(ui::find::byWidgetPredicate([](const ui::Widget& w) {
              const auto* tip = dynamic_cast<const ui::Tooltip*>(&w);
              return tip && tip->args.message == "Pen";
            })).args.triggerMode,
            ui::TooltipTriggerMode::hover);

  press("ANNOTATION_Pen");
  EXPECT_EQ(editor.annotationMode().activeType(), AnnotationTypes::ink());
  EXPECT_EQ(selectedTools(), std::vector<std::string>{"ANNOTATION_Pen"});
  EXPECT_TRUE(buttonState("ANNOTATION_Pen").showsArrow());
  EXPECT_EQ(args("ANNOTATION_Pen").underlineColor, ui::Color(AnnotationPrefs::kRed)) << "the pen's stored colour";
  // Once the tool is selected, its tooltip is still in the tree but set to manual, so hovering no
  // longer brings up the name.
  EXPECT_EQ(tester->widget<ui::Tooltip>(ui::find::byWidgetPredicate([](const ui::Widget& w) {
              const auto* tip = dynamic_cast<const ui::Tooltip*>(&w);
              return tip && tip->args.message == "Pen";
            })).args.triggerMode,
            ui::TooltipTriggerMode::manual);

  press("ANNOTATION_Pen");
  EXPECT_EQ(editor.annotationMode().activeType(), nullptr);
  EXPECT_TRUE(editor.mode().isAnnotation()) << "the mode stays";
  EXPECT_TRUE(selectedTools().empty());
}

TEST_F(ModebarTest, ToolsWithoutOptionsShowNoArrowWhileSelected) {
  Editor& editor = show();
  enter(editor.contentMode());
  struct Case {
    std::string tool;
    bool arrow;
  };
  // The tools are pressed one after another without switching off the previous one, so the single
  // name expected each time also shows that a press replaces the selection.
  for (const Case& c : {Case{"CONTENT_Text", true}, Case{"CONTENT_Image", false}, Case{"CONTENT_Link", false}}) {
    press(c.tool);
    EXPECT_EQ(selectedTools(), std::vector<std::string>{c.tool});
    EXPECT_EQ(buttonState(c.tool).showsArrow(), c.arrow) << c.tool;
  }
}

TEST_F(ModebarTest, TheMarkupGroupKeepsItsChosenMemberAcrossToolAndModeChanges) {
  Editor& editor = show();
  enter(editor.annotationMode());
  press("ANNOTATION_Highlight");
  openPopup("ANNOTATION_Highlight");
  EXPECT_TRUE(buttonState("ANNOTATION_Highlight").popupOpen());
  EXPECT_EQ(topRoute(), "popup/ANNOTATION_Highlight");
  ASSERT_TRUE(tester->any(ui::find::byType<TextMarkupPanel>()));

  // Underline while highlight is the tool: underline at once, and the popup closes.
  tester->tap(ui::find::byKey(ui::ValueKey("KindChoice_Underline")));
  settleLong();
  EXPECT_EQ(editor.annotationMode().activeType(), AnnotationTypes::underline());
  EXPECT_FALSE(tester->any(ui::find::byType<TextMarkupPanel>()));
  EXPECT_TRUE(tester->any(tool("ANNOTATION_Underline")));
  EXPECT_FALSE(tester->any(tool("ANNOTATION_Highlight")));

  // The active kind pressed in the panel switches the tool off; the group keeps it.
  openPopup("ANNOTATION_Underline");
  tester->tap(ui::find::byKey(ui::ValueKey("KindChoice_Underline")));
  settleLong();
  EXPECT_EQ(editor.annotationMode().activeType(), nullptr);
  EXPECT_TRUE(tester->any(tool("ANNOTATION_Underline")));

  // No type is active at this point, so the Underline button found after the round trip can't come
  // from the editor's active type; it has to be what the bar remembered.
  enter(editor.contentMode());
  enter(editor.annotationMode());
  EXPECT_TRUE(tester->any(tool("ANNOTATION_Underline"))) << "the bar lives through mode switches";
  EXPECT_TRUE(tester->any(tool("ANNOTATION_Oval")));
}

TEST_F(ModebarTest, TheShapePanelSwitchesTheShapeAndClosesItsPopup) {
  Editor& editor = show();
  enter(editor.annotationMode());
  press("ANNOTATION_Oval");
  openPopup("ANNOTATION_Oval");
  ASSERT_TRUE(tester->any(ui::find::byType<ShapePanel>()));
  // Two names for one shape: the panel's key and the annotation type say Square, while the tool on
  // the bar then goes by "ANNOTATION_Rectangle".
  tester->tap(ui::find::byKey(ui::ValueKey("KindChoice_Square")));
  settleLong();
  EXPECT_EQ(editor.annotationMode().activeType(), AnnotationTypes::square());
  EXPECT_FALSE(tester->any(ui::find::byType<ShapePanel>()));
  EXPECT_TRUE(tester->any(tool("ANNOTATION_Rectangle")));
  EXPECT_FALSE(buttonState("ANNOTATION_Rectangle").popupOpen()) << "cleared a moment after the popup closed";
}

TEST_F(ModebarTest, TheStampPanelMarksTheStoredStampAndStoresATappedOne) {
  struct Case {
    std::string what;
    json stored;  // the stamp defaults before
    std::string chosen;  // "" for none
  };
  // Having no stored name and having an unknown one are different cases. The first falls back to
  // "SBDraft"; the second leaves every stamp unmarked instead of falling back.
  for (const Case& c : {Case{"a fresh store", json::object(), "SBDraft"},
                        Case{"a stored stamp", json{{"Stamp", {{"Name", "SBSold"}}}}, "SBSold"},
                        Case{"an unknown name", json{{"Stamp", {{"Name", "Confidential"}}}}, ""}}) {
    SCOPED_TRACE(c.what);
    host.store("annotationPrefs") = c.stored;
    // Drops what the preferences hold from the previous case, so that the defaults just put in the
    // store are the ones read. It must come after the store is written and before the arena is
    // shown.
    AnnotationPrefs::resetForTesting();
    Editor& editor = show();
    enter(editor.annotationMode());
    press("ANNOTATION_Stamp");
    openPopup("ANNOTATION_Stamp");
    auto& panel = tester->state<StampListPanelState>(ui::find::byType<StampListPanel>());
    std::string chosen;
    // The names are joined without a separator, so two marked stamps would give a longer string
    // and fail the comparison.
    for (const StampIconData& stamp : StampIcons::all())
      if (panel.isChosen(stamp)) chosen += stamp.name;
    EXPECT_EQ(chosen, c.chosen);

    tester->tap(ui::find::byKey(ui::ValueKey("Stamp_SBApproved")));
    settleLong();
    // The state fetched before the tap can still be used because the stamp popup stays open,
    // unlike the markup and shape popups, which close on a choice.
    EXPECT_TRUE(panel.isChosen(*StampIcons::find("SBApproved")));
    EXPECT_EQ(host.store("annotationPrefs")["Stamp"]["Name"], "SBApproved");
    EXPECT_TRUE(tester->any(ui::find::byType<StampListPanel>())) << "the popup stays";
    // Ends this case's tree, and the loop finishes its pending work, before the next case swaps
    // the store and shows a new workspace.
    tester.reset();
    loop.runUntilIdle();
  }
}

TEST_F(ModebarTest, TheSignatureListShowsTheSamplesAndItsEditorsCloseEachOther) {
  Editor& editor = show();
  enter(editor.annotationMode());
  press("ANNOTATION_Signature");
  openPopup("ANNOTATION_Signature");
  EXPECT_EQ(tester->count(ui::find::byType<SignatureListPanel>()), 1);
  EXPECT_TRUE(tester->any(ui::find::text("Signatures")));
  EXPECT_FALSE(tester->any(ui::find::byKey(ui::ValueKey("SignatureSample_0")))) << "only the header";

  // Added while the popup is already open, so the new rows have to appear without reopening it.
  // The futures are not awaited; the settle below lets them finish.
  for (std::uint32_t colour : {0xFF000000u, 0xFF0000FFu, 0xFFFF0000u}) ui::unawaited(samples().add(sample(ui::Color(colour))));
  settle();
  ASSERT_TRUE(tester->any(ui::find::byKey(ui::ValueKey("SignatureSample_2"))));
  auto& panel = tester->state<SignatureListPanelState>(ui::find::byType<SignatureListPanel>());
  const SignatureSamplePtr first = samples().samples()[0];
  const SignatureSamplePtr second = samples().samples()[1];
  // Opening one editor closes the other, whether it belongs to another row or to the same one:
  // thickness on the first gives way to colour on the second, which gives way to thickness on the
  // second.
  panel.toggleThicknessEditor(first);
  panel.toggleColorEditor(second);
  EXPECT_EQ(panel.thicknessEditing(), nullptr);
  EXPECT_EQ(panel.colorEditing(), second);
  panel.toggleThicknessEditor(second);
  EXPECT_EQ(panel.colorEditing(), nullptr);
  EXPECT_EQ(panel.thicknessEditing(), second);
  settle();

  // Every move of the slider is stored; the end of the drag closes the editor.
  // Read afresh each time: every change rebuilds the slider.
  auto slider = [&]() -> const NonLinearSlider::Args& {
    return tester->widget<NonLinearSlider>(ui::find::byType<NonLinearSlider>()).args;
  };
  // Calling the callbacks directly gives exact values to compare, which a simulated drag along a
  // non-linear scale would not.
  slider().onChanged(3.5);
  settle();
  EXPECT_EQ(host.store("signatures")["data"][1]["thickness"], 3.5);
  slider().onChanged(6);
  settle();
  EXPECT_EQ(host.store("signatures")["data"][1]["thickness"], 6.0);
  EXPECT_EQ(panel.thicknessEditing(), second);
  slider().onChangeEnd(6);
  settle();
  EXPECT_EQ(panel.thicknessEditing(), nullptr);
  EXPECT_FALSE(tester->any(ui::find::byType<NonLinearSlider>()));

  // The bin: the placed sample stays the same one, or goes to the first.
  editor.annotationMode().setActiveSignature(samples().samples()[2]);
  const SignatureSamplePtr third = samples().samples()[2];
  // Removing a row above moves the placed sample from index 2 to index 1. The check compares the
  // object, so a selection remembered by index would fail here.
  panel.remove(first);
  EXPECT_EQ(storedColours(), (std::vector<std::uint32_t>{0xFF0000FFu, 0xFFFF0000u}));
  EXPECT_EQ(editor.annotationMode().activeSignature(), third);
  // Now the placed sample itself goes. Of the list blue, red only blue is left, and as the new
  // first entry it becomes the placed one.
  panel.remove(third);
  EXPECT_EQ(storedColours(), std::vector<std::uint32_t>{0xFF0000FFu});
  EXPECT_EQ(editor.annotationMode().activeSignature(), second);
  settle();
  EXPECT_FALSE(tester->any(ui::find::byKey(ui::ValueKey("SignatureSample_1"))));

  // A row's tap makes it the placed one and closes the popup.
  tester->tapAt(tester->getTopLeft(ui::find::byKey(ui::ValueKey("SignatureSample_0"))) + ui::Offset{20, 10});
  settleLong();
  EXPECT_FALSE(tester->any(ui::find::byType<SignatureListPanel>()));
  EXPECT_EQ(editor.annotationMode().activeSignature(), second);
}

TEST_F(ModebarTest, TheAddButtonClosesThePopupThenTheDialogStoresWhatWasDrawn) {
  Editor& editor = show();
  enter(editor.annotationMode());
  // Loads the stored list before anything is counted, so that its samples can't arrive between a
  // case's two counts.
  ui::unawaited(samples().ensureLoaded());
  press("ANNOTATION_Signature");

  enum class Close { done, cancel, escape };
  struct Case {
    std::string what;
    std::vector<Stroke> gestures;  // pad coordinates
    Close close;
    // An empty list and a list with one element mean different things: {} expects no new sample,
    // while {{}} holds one stroke, so the single click does add one. In the last case the corner
    // is (10, 10), the smallest x and y over both strokes, which turns (20, 80) into (10, 70).
    std::vector<Stroke> stored;  // from the drawing's top-left corner; none: nothing stored
  };
  // Each stroke starts at its press.
  const Case cases[] = {
      {"DONE without strokes", {}, Close::done, {}},
      {"CANCEL after drawing", {{{10, 10}, {60, 40}}}, Close::cancel, {}},
      {"Escape after drawing", {{{10, 10}, {60, 40}}}, Close::escape, {}},
      {"a single click", {{{30, 30}}}, Close::done, {{}}},
      {"two strokes",
       {{{10, 10}, {50, 20}, {90, 60}}, {{20, 80}, {120, 90}}},
       Close::done,
       {{{0, 0}, {40, 10}, {80, 50}}, {{10, 70}, {110, 80}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one editor and one sample list, which grows as they go, so each compares
    // with its own starting count.
    const std::size_t before = samples().samples().size();
    openPopup("ANNOTATION_Signature");
    tester->tap(ui::find::byKey(ui::ValueKey("SignatureAdd")));
    settleLong();
    EXPECT_FALSE(tester->any(ui::find::byType<SignatureListPanel>())) << "the popup closed first";
    ASSERT_EQ(topRoute(), "dialog/addsignature");

    // A click outside the dialog leaves it open.
    tester->tapAt({4, 4});
    settleLong();
    ASSERT_EQ(topRoute(), "dialog/addsignature");

    // Read once the dialog has settled, as its opening transition could still move the pad. The
    // gestures are relative to this corner.
    const ui::Offset pad = tester->getTopLeft(ui::find::byKey(ui::ValueKey("SigningPad")));
    for (const auto& points : c.gestures) {
      ui::TestGesture gesture = tester->startGesture(pad + points.front());
      // Starts at 1 because the press already covers the first point. For the single click the
      // loop doesn't run at all, leaving a press and a release.
      for (std::size_t i = 1; i < points.size(); ++i) gesture.moveTo(pad + points[i]);
      gesture.up();
      settle();
    }
    // Escape reaches the dialog through the default shortcuts that show wraps around the
    // navigator.
    if (c.close == Close::escape)
      tester->sendKey(ui::LogicalKeyboardKey::escape);
    else
      tester->tap(ui::find::text(c.close == Close::done ? "DONE" : "CANCEL"));
    settleLong();
    EXPECT_NE(topRoute(), "dialog/addsignature");
    if (c.stored.empty()) {
      EXPECT_EQ(samples().samples().size(), before);
      continue;
    }
    ASSERT_EQ(samples().samples().size(), before + 1);
    const SignatureSample& added = *samples().samples().back();
    EXPECT_EQ(added.pathList().paths(), c.stored);
    EXPECT_EQ(added.color(), AddSignatureDialog::kInitialColor);
    EXPECT_EQ(added.thickness(), AddSignatureDialog::kInitialThickness);
    EXPECT_EQ(host.store("signatures")["data"].size(), before + 1);
  }
  EXPECT_EQ(editor.annotationMode().activeSignature(), samples().samples().front()) << "a new sample is not the placed one";
}

// Capitals by the display language's rules: Turkish "i" becomes "İ".
TEST_F(ModebarTest, TheSignatureDialogsCapitalsFollowTheDisplayLanguage) {
  Editor& editor = show(MyThemeManager::light(), ui::Locale("tr"));
  // Goes through the hook instead of the popup's button, so no mode or tool is needed. The arena
  // built by show has filled the hook, and the returned future completes once the dialog closes.
  ui::Future<void> own = addSignatureDialogHook()(editor);
  settleLong();
  ASSERT_EQ(topRoute(), "dialog/addsignature");
  EXPECT_TRUE(tester->any(ui::find::text("BİTTİ")));
  // Capitals made without regard to the language would give this undotted form, so its absence
  // matters as much as the dotted text being there.
  EXPECT_FALSE(tester->any(ui::find::text("BITTI")));
  tester->tap(ui::find::text("İPTAL"));
  settleLong();
  EXPECT_TRUE(own.isCompleted());
}

TEST_F(ModebarTest, TheHookOpensTheDialogOnlyForTheEditorOfItsArena) {
  Editor& editor = show();
  // This workspace is not shown in the tester, so its editor belongs to no arena on screen. The
  // hook must return a completed future for it and open nothing.
  std::shared_ptr<EditorWorkspace> other = makeWorkspace("/docs/other.pdf");
  ASSERT_TRUE(addSignatureDialogHook());
  ui::Future<void> foreign = addSignatureDialogHook()(other->editor());
  settleLong();
  EXPECT_TRUE(foreign.isCompleted());
  // Counts openings in the route log rather than looking at the top route, so a dialog that opened
  // and closed again would be noticed too.
  EXPECT_EQ(std::count(routes.log.begin(), routes.log.end(), "dialog/addsignature"), 0);

  ui::Future<void> own = addSignatureDialogHook()(editor);
  settleLong();
  EXPECT_EQ(topRoute(), "dialog/addsignature");
  EXPECT_FALSE(own.isCompleted()) << "until the dialog closes";
  tester->tap(ui::find::text("CANCEL"));
  settleLong();
  EXPECT_TRUE(own.isCompleted());
}

// Taken before the fixture points the temporary folder at its scratch folder.
const std::string kPictureFolder = ::testing::TempDir();

// Pictures of the bars, their popups and the dialog in both themes.
TEST_F(ModebarTest, RendersTheBarsPanelsAndDialog) {
  for (const bool dark : {false, true}) {
    const std::string theme = dark ? "dark" : "light";
    Editor& editor = show(dark ? MyThemeManager::dark() : MyThemeManager::light());
    // Two samples are needed: the signature picture below opens the thickness editor of the one at
    // index 1.
    for (std::uint32_t colour : {0xFF000000u, 0xFF1E88E5u}) ui::unawaited(samples().add(sample(ui::Color(colour))));
    enter(editor.annotationMode());
    auto shoot = [&](const std::string& what) {
      settleLong();
      EXPECT_TRUE(tester->saveImage(kPictureFolder + "modebar-" + what + "-" + theme + ".png")) << what;
    };
    press("ANNOTATION_Highlight");
    shoot("annotation-bar");
    openPopup("ANNOTATION_Highlight");
    shoot("markup-popup");
    // A tap in the bottom right corner, outside the popup, closes it. The next tool can't be
    // pressed while the popup lies on top.
    tester->tapAt({790, 590});
    settleLong();
    press("ANNOTATION_Oval");
    openPopup("ANNOTATION_Oval");
    shoot("shape-popup");
    tester->tapAt({790, 590});
    settleLong();
    press("ANNOTATION_Stamp");
    openPopup("ANNOTATION_Stamp");
    shoot("stamp-popup");
    tester->tapAt({790, 590});
    settleLong();
    press("ANNOTATION_Signature");
    openPopup("ANNOTATION_Signature");
    tester->state<SignatureListPanelState>(ui::find::byType<SignatureListPanel>())
        .toggleThicknessEditor(samples().samples()[1]);
    shoot("signature-popup");
    tester->tap(ui::find::byKey(ui::ValueKey("SignatureAdd")));
    settleLong();
    const ui::Offset pad = tester->getTopLeft(ui::find::byKey(ui::ValueKey("SigningPad")));
    ui::TestGesture stroke = tester->startGesture(pad + ui::Offset{40, 150});
    // Draws a wave of 23 points, x running from 40 to 480 in steps of 20, with y swinging at most
    // 60 around 150 so that it stays near the line the press started on.
    for (double x = 40; x <= 480; x += 20) stroke.moveTo(pad + ui::Offset{x, 150 + 60 * std::sin(x / 30)});
    stroke.up();
    shoot("add-signature-dialog");
    tester->tap(ui::find::text("CANCEL"));
    settleLong();
    enter(editor.contentMode());
    press("CONTENT_Text");
    shoot("content-bar");
    tester.reset();
    loop.runUntilIdle();
    // The sample manager and the host's store outlive the workspace. Without clearing both, the
    // dark round would start with the light round's two samples and show four. The tree is taken
    // down first, so no panel is left using the manager when it is reset.
    SignatureSampleManager::resetForTesting();
    host.store("signatures") = json::object();
  }
}

}  // namespace
}  // namespace folivra
