// The floating bars on the fake engine: which bar the container shows for
// the selected element and when, and what the annotation, note and image
// bars send.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/light_button.h"
#include "controls/color_palette.h"
#include "controls/ending_switch.h"
#include "controls/point_size_slider.h"
#include "pdf/src/annotation/annotation.h"
#include "pdf/src/content/content_image.h"
#include "tests/support/floatingbar_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"
#include "ui/widgets/text_field.h"
#include "workspace/arena/floatingbar/annotation_floatingbar.h"
#include "workspace/arena/floatingbar/annotation_note_floatingbar.h"
#include "workspace/arena/floatingbar/floatingbar_dialog_button.h"
#include "workspace/arena/floatingbar/image_floatingbar.h"

namespace folivra::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// The colour is written in decimal, so 0xFF4CAF50 has the key "dot-4283215696".
ui::ValueKey<std::string> dot(std::uint32_t color) { return ui::ValueKey("dot-" + std::to_string(color)); }
// A bar is keyed by the id of the element it belongs to. The image bar and the crop bar of one
// image therefore share a key and are told apart by their buttons.
ui::ValueKey<std::int64_t> barOf(std::int64_t id) { return ui::ValueKey(id); }

class FloatingbarTest : public FloatingbarFixture {
 protected:
  // The container is shown in the constructor, so records or a side panel width that must be there
  // beforehand need a fixture of their own, derived from FloatingbarFixture directly.
  FloatingbarTest() { show(); }

  // The props of each "/Update" sent for the element, in order.
  std::vector<json> updatesOf(std::int64_t id) {
    std::vector<json> props;
    for (const json& update : sentNamed("/Update"))
      if (update["id"] == id) props.push_back(update["props"]);
    return props;
  }
  // Updates without the property are skipped, so the size of the result is the number of times
  // that property was written since the last clearSent().
  std::vector<json> valuesOf(std::int64_t id, const char* prop) {
    std::vector<json> values;
    for (const json& props : updatesOf(id))
      if (props.contains(prop)) values.push_back(props[prop]);
    return values;
  }
  // Looked up anew at each call, so a check after a tap sees the rebuilt button and not the one
  // from before.
  const LightButton& dotButton(std::uint32_t color) { return tester->widget<LightButton>(ui::find::byKey(dot(color))); }
};

TEST_F(FloatingbarTest, TheAnnotationBarHasTheButtonsOfItsKindsAttributesAndChecksTheDotOfItsColour) {
  struct Case {
    std::int64_t id;
    bool thickness, ending;
    // None means that the element's colour is not among the dots, so no dot may be checked.
    std::optional<std::uint32_t> checked;
  };
  // The highlight has a dot's colour but neither thickness nor ending; the line has both buttons
  // and a colour outside the dots.
  const Case cases[] = {{kHighlight, false, false, 0xFFFF5252}, {kLine, true, true, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    select(c.id);
    ASSERT_TRUE(shows(barOf(c.id)));
    for (const char* always : {"ann_floatingbar_color", "FLTB.Ann.Copy", "FLTB.Ann.Delete"})
      EXPECT_TRUE(shows(key(always))) << always;
    EXPECT_EQ(shows(key("ann_floatingbar_thickness")), c.thickness);
    EXPECT_EQ(shows(key("ann_floatingbar_ending")), c.ending);
    for (std::uint32_t color : AnnotationFloatingbar::kDotColors)
      EXPECT_EQ(dotButton(color).args.selected, c.checked == color) << color;
  }
}

TEST_F(FloatingbarTest, ADotSetsTheColourOnceAndTheBarChecksItAfterwards) {
  select(kLine);
  tap(dot(0xFF4CAF50));
  // Comparing the whole list also proves that the tap wrote the colour once and not twice.
  EXPECT_EQ(valuesOf(kLine, "C"), std::vector<json>{0xFF4CAF50u});
  // The check mark follows the element's new colour without the line being selected again.
  EXPECT_TRUE(dotButton(0xFF4CAF50).args.selected);
  EXPECT_TRUE(editor->undoManager().canUndo());
}

TEST_F(FloatingbarTest, TheOldBarGoesAtOnceAndTheNewOneComesWhenMeasured) {
  select(kHighlight);
  const double highlightWidth = container().contentWidth();
  EXPECT_GT(highlightWidth, FloatingbarContainer::kMinContentWidth);
  // The bar sits above the highlight, centred across it.
  const ui::Rect highlight = element(kHighlight)->viewportRect();
  const ui::Rect bar = tester->getRect(ui::find::byKey(barOf(kHighlight)));
  // Vertical coordinates grow downwards, so a smaller bottom means that the bar ends above the
  // highlight.
  EXPECT_LT(bar.bottom, highlight.top);
  EXPECT_NEAR(bar.center().dx, highlight.center().dx, 1);

  // Selected without settling, so that the state in between can be seen: the width drops to 0 as
  // soon as the loops have run, one frame removes the old bar, and the new one shows only after
  // settling.
  ui::unawaited(editor->select(element(kLine)));
  runLoops();
  EXPECT_EQ(container().contentWidth(), 0);
  tester->pump();
  EXPECT_FALSE(shows(barOf(kHighlight)));
  settle();
  EXPECT_TRUE(shows(barOf(kLine)));
  EXPECT_GT(container().contentWidth(), highlightWidth);  // two more buttons

  ui::unawaited(editor->select(nullptr));
  runLoops();
  // One frame is enough to take the bar away, as nothing has to be measured for an empty
  // selection.
  tester->pump();
  EXPECT_FALSE(shows(barOf(kLine)));
}

TEST_F(FloatingbarTest, AnElementSelectedBeforeTheContainerCameGetsItsBar) {
  select(kLine);
  // The line is already selected when the generation changes and no select() follows, so the
  // container has to find the current selection by itself instead of waiting for a change.
  containerGeneration.setValue(1);
  settle();
  EXPECT_TRUE(shows(barOf(kLine)));
  EXPECT_GT(container().contentWidth(), FloatingbarContainer::kMinContentWidth);
}

// The container lies over the side panel too, but a bar keeps within the
// document view: a tap on the panel beside an element at the page's left
// edge reaches the panel, not the bar.
class FloatingbarBesideASidePanelTest : public FloatingbarFixture {
 protected:
  // The element is 30 wide and begins at x 0 of its page. A bar centred across it, as over the
  // highlight, would reach left past the view into the side panel.
  static constexpr std::int64_t kAtTheLeftEdge = 15;
  FloatingbarBesideASidePanelTest() {
    // Both the record and the panel width are set before show(), which builds the container from
    // them.
    engine.addRecord(1, "ANNOTATION",
                     {{"id", kAtTheLeftEdge}, {"type", "Square"}, {"rect", {0, 300, 30, 330}}});
    sidePanelWidth = 240;
    show();
  }
};

TEST_F(FloatingbarBesideASidePanelTest, TheBarStaysInTheViewAndTheSidePanelTakesItsTaps) {
  select(kAtTheLeftEdge);
  ASSERT_TRUE(shows(barOf(kAtTheLeftEdge)));
  const ui::Rect bar = tester->getRect(ui::find::byKey(barOf(kAtTheLeftEdge)));
  EXPECT_GE(bar.left, sidePanelWidth);
  // Half of the panel's width of 240 puts the tap at x 120, at the bar's own height, where a bar
  // that was not kept in the view could take it.
  tester->tapAt({sidePanelWidth / 2, bar.center().dy});
  settle();
  EXPECT_EQ(sidePanelTaps, 1);
}

TEST_F(FloatingbarTest, ThePointerOverABarAsksForTheArrowOnce) {
  select(kHighlight);
  // Drops whatever selecting has sent, so that only requests caused by the pointer are counted.
  clearSent();
  tester->hover(ui::find::byKey(barOf(kHighlight)));
  settle();
  // A second move, 20 to the right and still on the bar, must not ask for the cursor again.
  tester->hoverAt(tester->getCenter(ui::find::byKey(barOf(kHighlight))) + ui::Offset(20, 0));
  settle();
  const auto cursors = sentNamed("/Cursor.Update");
  ASSERT_EQ(cursors.size(), 1u);
  EXPECT_EQ(cursors[0]["cursor"], FloatingbarContainer::kCursor);
}

TEST_F(FloatingbarTest, CroppingSwapsTheImageBarForTheCropBarAndOnlyConfirmCommitsARegion) {
  auto image = select<ContentImage>(kImage);
  ASSERT_TRUE(shows(key("rotate-back")));
  const double imageBarWidth = container().contentWidth();

  // Tapped without settling, because the next check needs the moment before the crop bar has been
  // measured.
  tester->tap(ui::find::byKey(key("artboard-expand")));
  runLoops();
  // The same element: its width holds until the crop bar is measured.
  EXPECT_EQ(container().contentWidth(), imageBarWidth);
  settle();
  EXPECT_TRUE(shows(key("check-1")));
  EXPECT_FALSE(shows(key("rotate-back")));

  tap(key("close"));
  EXPECT_TRUE(shows(key("rotate-back")));
  // Closing the crop bar brings the image bar back without writing a region.
  EXPECT_TRUE(valuesOf(kImage, "cropRegion").empty());

  tap(key("artboard-expand"));
  tap(key("check-1"));
  // The earlier cancelled crop has left nothing behind: confirming writes one region, and the
  // image bar returns here too.
  EXPECT_EQ(valuesOf(kImage, "cropRegion").size(), 1u);
  EXPECT_TRUE(shows(key("rotate-back")));
}

TEST_F(FloatingbarTest, ADeleteTappedWhileAPopupIsOpenClosesItAndThenDeletes) {
  select(kHighlight);
  // The position is taken while no popup is open and used later for a plain tap at that spot,
  // whatever lies over the button by then.
  const ui::Offset deleteButton = tester->getCenter(ui::find::byKey(key("FLTB.Ann.Delete")));
  tap(key("ann_floatingbar_color"));
  advance(milliseconds(300));
  ASSERT_TRUE(tester->any(ui::find::byType<UIColorPalette>()));
  EXPECT_TRUE(tester->state<FloatingbarDialogButtonState>(ui::find::byKey(key("ann_floatingbar_color"))).isOpen());

  // This single tap has to do both: close the palette and delete the highlight. No second tap
  // follows.
  tester->tapAt(deleteButton);
  // The leaving popup lets clicks through from its next frame on.
  settle();
  advance(milliseconds(300));
  advance(milliseconds(300));
  EXPECT_FALSE(tester->any(ui::find::byType<UIColorPalette>()));
  ASSERT_EQ(sentNamed("/Delete").size(), 1u);
  EXPECT_EQ(sentNamed("/Delete")[0]["id"], kHighlight);
  EXPECT_EQ(editor->selectedElement(), nullptr);
  EXPECT_FALSE(shows(barOf(kHighlight)));
}

TEST_F(FloatingbarTest, EveryThicknessTheSliderPassesIsOneUpdateAndItsEndClosesThePopup) {
  select(kLine);
  tap(key("ann_floatingbar_thickness"));
  advance(milliseconds(300));
  // The slider's callbacks are called directly in place of a drag, which gives exact values
  // without working out pointer positions.
  const Sliderpad& pad = tester->widget<Sliderpad>(ui::find::byType<Sliderpad>());
  EXPECT_EQ(pad.args.value, 2);
  for (double value : {3.0, 4.0, 5.0}) pad.args.onChanged(value);
  // The end closes the popup but writes nothing more: the expected list has 3, 4 and 5 once each,
  // without a second 5.
  pad.args.onChangeEnd(5);
  advance(milliseconds(300));
  EXPECT_EQ(valuesOf(kLine, "@thickness"), (std::vector<json>{3.0, 4.0, 5.0}));
  EXPECT_FALSE(tester->any(ui::find::byType<Sliderpad>()));
}

TEST_F(FloatingbarTest, TheEndingPopupWritesTheLinesEnding) {
  select(kLine);
  tap(key("ann_floatingbar_ending"));
  advance(milliseconds(300));
  // The arrow is set on the switch's state; what counts is that one change in the popup gives one
  // write of the ending.
  tester->state<EndingSwitchState>(ui::find::byType<EndingSwitch>()).setEndArrow(true);
  settle();
  EXPECT_EQ(valuesOf(kLine, "@ending").size(), 1u);
}

// --- The note ---

class NoteFloatingbarTest : public FloatingbarTest {
 protected:
  // Finds the state through the bar's key, so the note must be selected and its bar shown at the
  // time of the call.
  AnnotationNoteFloatingbarState& panel(std::int64_t id) {
    return tester->state<AnnotationNoteFloatingbarState>(ui::find::byKey(barOf(id)));
  }
  std::vector<json> contentsSent(std::int64_t id) { return valuesOf(id, "Contents"); }
};

TEST_F(NoteFloatingbarTest, AnEmptyNoteTakesTheFocusAndShowsItsAuthorAndDate) {
  select(kNote);
  // Only the note without words takes the focus by itself; the one with a comment leaves it where
  // it is, so a glance at a note does not start an edit.
  EXPECT_TRUE(panel(kNote).commentFocus().hasFocus());
  EXPECT_EQ(panel(kNote).comment().text(), "");

  select(kCommentedNote);
  EXPECT_FALSE(panel(kCommentedNote).commentFocus().hasFocus());
  EXPECT_EQ(panel(kCommentedNote).comment().text(), "old words");
  EXPECT_TRUE(tester->any(ui::find::text("Ada")));
  EXPECT_TRUE(tester->any(ui::find::text("2024-03-05")));
  // Nothing was written for only looking.
  EXPECT_TRUE(contentsSent(kNote).empty());
  EXPECT_TRUE(contentsSent(kCommentedNote).empty());
}

TEST_F(NoteFloatingbarTest, TheCommentIsWrittenBackAtEachOfItsMomentsIntoTheNoteItWasTypedFor) {
  struct Case {
    const char* moment;
    std::function<void()> act;
    // Whether nothing is selected after the moment. Moving the focus keeps the note selected, and
    // selecting another note leaves that one selected.
    bool deselected;
  };
  // The four ways in which a comment stops being edited. Each has to write the text once, although
  // the panel stays for the first and is gone or serves another note after the others.
  const Case cases[] = {
      {"focus lost to the document", [this] { editor->requestFocus(); }, false},
      {"Escape", [this] { tester->sendKey(ui::LogicalKeyboardKey::escape); }, true},
      {"another note selected", [this] { select(kCommentedNote); }, false},
      {"panel gone", [this] { ui::unawaited(editor->select(nullptr)); }, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    // Each round starts from an empty selection, so that the note's panel is built afresh and
    // holds nothing of the round before.
    ui::unawaited(editor->select(nullptr));
    settle();
    select(kNote);
    // Asked for explicitly, because after the first round the note has words and then does not
    // take the focus by itself.
    panel(kNote).commentFocus().requestFocus();
    settle();
    clearSent();
    // A different text in each round, "typed 0" to "typed 3", so a value left from an earlier
    // round cannot pass for the new one.
    const std::string typed = "typed " + std::to_string(n++);
    panel(kNote).comment().setText(typed);
    settle();
    EXPECT_TRUE(contentsSent(kNote).empty()) << "never while typing";
    c.act();
    settle();
    EXPECT_EQ(contentsSent(kNote), std::vector<json>{typed});
    // Matters most when another note is selected: the text must go to the note it was typed for
    // and not to the one now selected.
    EXPECT_TRUE(contentsSent(kCommentedNote).empty());
    EXPECT_EQ(editor->selectedElement() == nullptr, c.deselected);
    clearSent();
  }
}

TEST_F(NoteFloatingbarTest, ADeletedNoteGetsNoCommentWrittenBack) {
  select(kNote);
  // The text is still unwritten when the note is deleted. The panel's going normally writes it
  // back, which here would send an update for an element that no longer exists.
  panel(kNote).comment().setText("discarded");
  tap(key("FLTB.Ann.Delete"));
  settle();
  EXPECT_EQ(sentNamed("/Delete").size(), 1u);
  EXPECT_FALSE(shows(barOf(kNote)));
  EXPECT_TRUE(contentsSent(kNote).empty());
}

// --- The image ---

TEST_F(FloatingbarTest, RotatingForwardFourTimesCommitsTheRunningTotal) {
  select<ContentImage>(kImage);
  for (int i = 0; i < 4; ++i) tap(key("rotate-forward"));
  // Each tap sends the new total and not a step of -90, and a full turn stays -360 instead of
  // becoming 0. One step back then gives -360 + 90 = -270.
  EXPECT_EQ(valuesOf(kImage, "degrees"), (std::vector<json>{-90, -180, -270, -360}));
  tap(key("rotate-back"));
  EXPECT_EQ(valuesOf(kImage, "degrees").back(), -270);
}

TEST_F(FloatingbarTest, ExportOffersTheFormatOfTheAlphaChannelAndACancelledPanelWritesNothing) {
  select<ContentImage>(kImage);
  struct Case {
    bool alpha;
    json panel;
    const char* offered;
    bool exported;
  };
  // With an alpha channel png is offered, without one jpg. The last case answers with an empty
  // object, which is how a cancelled panel looks.
  const Case cases[] = {{true, json{{"items", {"/out/picture.png"}}}, "png", true},
                        {false, json{{"items", {"/out/picture.jpg"}}}, "jpg", true},
                        {true, json::object(), "png", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    // The answers are set up before the tap, as the format offered depends on the reply about the
    // alpha channel.
    engine.replyLater("/HasAlphaChannel", {{"alpha", c.alpha}});
    engine.replyLater("/Export");
    host.reply("/SavePanel.Open", c.panel);
    // Cleared in each round, so the sizes below count only what this tap caused.
    host.clearReceived();
    clearSent();
    tap(key("expand-7"));
    settle();
    const auto panels = host.receivedNamed("/SavePanel.Open");
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0]["allowedFileTypes"], json{c.offered});
    const auto exports = sentNamed("/Export");
    ASSERT_EQ(exports.size(), c.exported ? 1u : 0u);
    if (c.exported) EXPECT_EQ(exports[0]["filePath"], c.panel["items"][0]);
  }
}

// An export over the file a tab shows would leave that tab writing the
// document back over the picture on its next save.
TEST_F(FloatingbarTest, ExportOntoAFileATabShowsWritesNothing) {
  select<ContentImage>(kImage);
  // The path being present is enough to count as shown; the tab stored for it is null here.
  tabModel->shownFiles["/docs/open.pdf"] = nullptr;
  engine.replyLater("/HasAlphaChannel", {{"alpha", false}});
  host.reply("/SavePanel.Open", json{{"items", {"/docs/open.pdf"}}});
  tap(key("expand-7"));
  settle();
  // The panel has opened, so the refusal comes after the file was chosen.
  EXPECT_EQ(host.receivedNamed("/SavePanel.Open").size(), 1u);
  EXPECT_TRUE(sentNamed("/Export").empty());
}

TEST_F(FloatingbarTest, ReplaceAsksForAPictureAndACancelledPanelChangesNothing) {
  // A replacement first keeps the picture it replaces, for its undo.
  ScratchFolder scratch;
  // Declared after the scratch folder, so the temporary folder is put back before the scratch
  // folder goes.
  TemporaryFolderScope temporaryFolderScope{scratch.path()};
  engine.replyLater("/Export");
  select<ContentImage>(kImage);
  // Each pair is the panel's reply and the path expected in the update, where a null value stands
  // for no update at all.
  const std::pair<json, json> cases[] = {{json::object(), json()},
                                         {json{{"items", {"/pictures/new.png"}}}, "/pictures/new.png"}};
  for (const auto& [reply, expected] : cases) {
    host.reply("/OpenPanel.Open", reply);
    host.clearReceived();
    clearSent();
    tap(key("common-file-rotate"));
    settle();
    const auto panels = host.receivedNamed("/OpenPanel.Open");
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0]["allowedFileTypes"], json({"jpg", "png", "gif", "jp2", "bmp"}));
    const auto paths = valuesOf(kImage, "filePath");
    // An empty list becomes null, so the cancelled and the chosen case are compared in the same
    // way.
    EXPECT_EQ(paths.empty() ? json() : paths[0], expected);
  }
}

}  // namespace
}  // namespace folivra::testing

namespace folivra::testing {
namespace {

// --- Pictures, and the bar button that opens a popup ---

TEST_F(FloatingbarTest, EveryBarIsDrawnOnItsCardInTheOverlayThemeOfEitherWindowBrightness) {
  struct Shot {
    const char* what;
    std::int64_t id;
    bool crop;
  };
  // The crop shot comes last and is the only one that taps a button to reach its bar. It uses the
  // same image, and so the same bar key, as the shot before it.
  const Shot shots[] = {{"highlight", kHighlight, false}, {"line", kLine, false}, {"note", kCommentedNote, false},
                        {"image", kImage, false},         {"crop", kImage, true}};
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    window->brightnessNotifier().setValue(brightness);
    const std::string theme = brightness == Brightness::dark ? "dark" : "light";
    for (const Shot& shot : shots) {
      SCOPED_TRACE(std::string(shot.what) + " " + theme);
      // Deselecting first makes each shot start without a bar, so none is left over from the
      // previous element or brightness.
      ui::unawaited(editor->select(nullptr));
      settle();
      select(shot.id);
      if (shot.crop) tap(key("artboard-expand"));
      const ui::Rect bar = tester->getRect(ui::find::byKey(barOf(shot.id)));
      const ui::Image picture = tester->renderImage();
      // Inside the card, clear of its rounded corners and of the buttons.
      const ui::Color expected = MyOverlayTheme::forWindow(brightness).barColor;
      EXPECT_EQ(picture.pixelAt(int(bar.left) + 10, int(bar.top) + 3), expected);
      // The picture is written for looking at; the test checks only that it could be saved, while
      // the pixel above is the real check.
      EXPECT_TRUE(picture.savePng(::testing::TempDir() + "issue-83-" + shot.what + "-" + theme + ".png"));
      // Leaves cropping, so that the image shows its ordinary bar again in the next round of
      // brightness.
      if (shot.crop) tap(key("close"));
    }
  }
}

TEST_F(FloatingbarTest, ADialogButtonMadeToOpenAtOnceOpensAfterItsDelayAndCanBePressedAgainLaterAfterClosing) {
  // Filled in by the builder below, once it has run. The lambdas hold it by reference, so it has
  // to outlive the pumped widgets' builds.
  const ui::BuildContext* bar = nullptr;
  // Replaces the fixture's widgets with a theme and a navigator of its own, holding nothing but
  // the button in the top left corner, so the timing can be tested without a container or an
  // element.
  tester->pumpWidget(withAppTexts(ui::Theme({
      .data = MyThemeManager::light(),
      .child = ui::Navigator({
          .key = key("another navigator"),
          .onGenerateRoute = [&bar](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
            return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
                .settings = s,
                .pageBuilder = [&bar](ui::BuildContext&, ui::Animation<double>&) -> ui::WidgetRef {
                  return ui::Align({.alignment = ui::Alignment::topLeft(),
                                    .child = ui::Builder({.builder = [&bar](ui::BuildContext& context) -> ui::WidgetRef {
                                      bar = &context;
                                      return FloatingbarDialogButton({
                                          .key = key("button"),
                                          .popupName = "test",
                                          .icon = "fill-color",
                                          .content = [](ui::BuildContext&) -> ui::WidgetRef {
                                            return ui::SizedBox({.key = ui::ValueKey("contents"), .width = 40, .height = 40});
                                          },
                                          .openAtOnce = true,
                                          .bar = &context,
                                      });
                                    }})});
                },
            });
          },
      }),
  })));
  // Finds the state at each call instead of keeping a reference across frames.
  auto button = [this]() -> FloatingbarDialogButtonState& {
    return tester->state<FloatingbarDialogButtonState>(ui::find::byKey(key("button")));
  };
  // Stops one millisecond short of the delay; the pump after it supplies the missing one, which
  // pins the opening to the exact delay.
  tester->pump(FloatingbarDialogButton::kOpenAtOnceDelay - milliseconds(1));
  EXPECT_FALSE(button().isOpen());
  tester->pump(milliseconds(1));
  tester->pumpAndSettle();
  EXPECT_TRUE(button().isOpen());
  EXPECT_TRUE(shows(key("contents")));

  tester->tapAt({700, 500});  // outside: closes
  // The first frame starts the closing, the next covers 250 ms of it, and the last one builds
  // without the popup.
  tester->pump();
  tester->pump(milliseconds(250));
  tester->pump();
  EXPECT_FALSE(shows(key("contents")));
  // isOpen() outlasts the popup: the contents are gone, yet it stays true until the reopen delay
  // has passed, and until then the button takes no new press.
  EXPECT_TRUE(button().isOpen()) << "not yet pressable again";
  tester->pump(FloatingbarDialogButton::kReopenDelay);
  EXPECT_FALSE(button().isOpen());
  EXPECT_NE(bar, nullptr);
}

}  // namespace
}  // namespace folivra::testing
