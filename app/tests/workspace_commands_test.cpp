/*
 * Drives the commands of an EditorWorkspace directly and checks what they leave behind: zoom,
 * scroll position, editor mode, sidebar state, messages sent to the engine and dialogs asked for.
 * A tab is built by the fixture in two stages, loading started and document opened, so a test can
 * stop at the first to see how commands behave before the engine has answered. Engine answers are
 * delivered by hand and time moves only when the test advances the loop, so delayed effects such
 * as a mode switch can be checked both before and after they happen. Opening again replaces the
 * tab, and references to the earlier workspace must not be used afterwards.
 */
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/page.h"
#include "pdf/src/text_selection_details.h"
#include "tests/support/viewport_fixture.h"
#include "workspace/arena/find/searcher.h"
#include "workspace/arena/sidebar/sidebar_data.h"
#include "workspace/workspace.h"

namespace folivra {
namespace {

using nlohmann::json;

// A document tab on the fake engine with the real viewport; the dialogs
// and the printer count how often they were asked for.
class WorkspaceCommandsTest : public testing::ViewportFixture {
 protected:
  WorkspaceCommandsTest() {
    environment.editorServices = services;
    // The future is already complete and holds no value, so a caller waiting for an attribute is
    // never held up by this stub.
    environment.readAttribute = [](std::string, std::string) {
      return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
    };
    environment.print = [this](const std::string&, const std::string&) { ++asked["print"]; };
    environment.showDocumentProperties = [this](EditorWorkspace&) { ++asked["showDocumentProperties"]; };
    environment.changePassword = [this](EditorWorkspace&) { ++asked["changePassword"]; };
    environment.compress = [this](EditorWorkspace&) { ++asked["compress"]; };
    environment.choosePageToJump = [this](EditorWorkspace&) { ++asked["choosePageToJump"]; };
  }

  // A tab whose loading has started; the engine has not answered yet.
  EditorWorkspace& startLoading() {
    // Assigning here drops the fixture's hold on the previous tab, so a test that opens twice has
    // to take the new reference that is returned.
    tab = std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{"/docs/report.pdf", ""}),
                                            json::object(), environment);
    // The load cannot be awaited, since it ends only with an engine answer that the test delivers
    // later; running the loop until idle carries it as far as it gets without one.
    ui::unawaited(tab->ensureLoaded());
    loop.runUntilIdle();
    return *tab;
  }

  // A tab whose document opened with `pages` portrait pages, in a view of 600 × 800.
  EditorWorkspace& open(int pages = 3) {
    startLoading();
    // One size per page, so open(3) lays out three equal pages with the indices 0 to 2.
    deliver(layout(std::vector<ui::Size>(pages, kPortrait)));
    tab->viewport()->resize({600, 800}, 1);
    // Drops the messages that opening and resizing caused, so that a test counts only what its own
    // commands send.
    clearSent();
    return *tab;
  }

  WorkspaceEnvironment environment;
  std::shared_ptr<EditorWorkspace> tab;
  // Counts by callback name. A key appears only with its first call, so comparing the whole map
  // also proves that the callbacks missing from it were not called.
  std::map<std::string, int> asked;
};

// Everything a command might change, to see that it changed nothing.
struct TabSnapshot {
  std::map<std::string, int> asked;
  std::string mode;
  bool editingPages;
  json sidebar;
  // Only the number of messages is kept: sending adds to it, so an equal count means that the
  // command sent nothing.
  std::size_t sent;
  // Compares member by member, so a field added to the struct is checked without further changes.
  bool operator==(const TabSnapshot&) const = default;
};

TEST_F(WorkspaceCommandsTest, CommandsThatNeedTheDocumentDoNothingUntilItOpened) {
  const AnnotateHighlightIntent highlight;
  // Keyed by command, so that the loop below can look up a call for each entry of
  // workspaceCommands(). The workspace is a parameter and not a capture, which lets the same table
  // serve every new tab, the opened one at the end included.
  const std::map<WorkspaceCommand, std::function<void(EditorWorkspace&)>> run = {
      {WorkspaceCommand::print, [](EditorWorkspace& w) { w.print(); }},
      {WorkspaceCommand::changePassword, [](EditorWorkspace& w) { w.changePassword(); }},
      {WorkspaceCommand::compress, [](EditorWorkspace& w) { w.compress(); }},
      {WorkspaceCommand::choosePageToJump, [](EditorWorkspace& w) { w.choosePageToJump(); }},
      {WorkspaceCommand::goBack, [](EditorWorkspace& w) { w.goBack(); }},
      {WorkspaceCommand::goForward, [](EditorWorkspace& w) { w.goForward(); }},
      {WorkspaceCommand::scrollPageDown, [](EditorWorkspace& w) { w.scrollPageDown(); }},
      {WorkspaceCommand::scrollPageUp, [](EditorWorkspace& w) { w.scrollPageUp(); }},
      {WorkspaceCommand::jumpToFirstPage, [](EditorWorkspace& w) { w.jumpToFirstPage(); }},
      {WorkspaceCommand::jumpToLastPage, [](EditorWorkspace& w) { w.jumpToLastPage(); }},
      {WorkspaceCommand::jumpToPrevPage, [](EditorWorkspace& w) { w.jumpToPrevPage(); }},
      {WorkspaceCommand::jumpToNextPage, [](EditorWorkspace& w) { w.jumpToNextPage(); }},
      {WorkspaceCommand::goToDestination, [](EditorWorkspace& w) { w.goToDestination(Destination{.page = 1}); }},
      {WorkspaceCommand::toggleModeWithIntent, [&](EditorWorkspace& w) { w.toggleModeWithIntent(highlight); }},
      {WorkspaceCommand::addOutlineItemWithCurrentSelection,
       [](EditorWorkspace& w) { w.addOutlineItemWithCurrentSelection(); }},
      {WorkspaceCommand::toggleOrganizer, [](EditorWorkspace& w) { w.toggleOrganizer(); }},
  };
  // The three ways to be without an opened document: no answer yet, a password request pending,
  // and loading ended in failure. Each step runs on a tab whose loading has just started.
  const std::vector<std::pair<const char*, std::function<void()>>> states = {
      {"opening", [] {}},
      {"asking for a password", [&] { deliver(json{{"_name", "getPassword"}}); }},
      {"failed", [&] { deliver(json{{"_name", "/DidFinishLoading"}, {"_success", false}, {"_error", "broken"}}); }},
  };
  for (const auto& [state, reach] : states) {
    EditorWorkspace& workspace = startLoading();
    reach();
    auto snapshot = [&] {
      return TabSnapshot{asked, workspace.editor().mode().domain(), workspace.isEditingPages().value(),
                         workspace.sidebar().state(), sent().size()};
    };
    // Taken after the state is reached, so that what the tab did to get there is not blamed on a
    // command.
    const TabSnapshot before = snapshot();
    for (const WorkspaceCommandInfo& info : workspaceCommands()) {
      if (!info.needsOpenedDocument) continue;
      // A command newly marked as needing the document fails here by name until it gets an entry
      // in the table; without this check the at() below would throw.
      ASSERT_TRUE(run.contains(info.command)) << info.name;
      run.at(info.command)(workspace);
      // Gives delayed work time to run, so that a command which acts late is caught too.
      loop.advance(std::chrono::seconds(1));
      EXPECT_EQ(snapshot(), before) << state << ": " << info.name;
    }
  }

  // Once opened, the dialogs open (document properties has no condition).
  EditorWorkspace& opened = open();
  for (auto command : {WorkspaceCommand::print, WorkspaceCommand::changePassword, WorkspaceCommand::compress,
                       WorkspaceCommand::choosePageToJump})
    run.at(command)(opened);
  opened.showDocumentProperties();
  // The counts were not reset since the start of the test, so a value of 1 also shows that the
  // refused calls above never reached a dialog.
  EXPECT_EQ(asked, (std::map<std::string, int>{{"print", 1},
                                               {"changePassword", 1},
                                               {"compress", 1},
                                               {"choosePageToJump", 1},
                                               {"showDocumentProperties", 1}}));
}

TEST_F(WorkspaceCommandsTest, ZoomStepsGiveTheProductAndTheViewportClamps) {
  EditorWorkspace& workspace = open();
  struct Case {
    double from;
    bool in;
    double asked;
    double shown;
  };
  // A step multiplies by 1.1 or 0.9 and returns the product as it is, while zoom() tells what the
  // viewport made of it. From 9.5 a step in returns 10.45 but shows 10; from 0.26 a step out
  // returns 0.234 but shows 0.25.
  for (const Case& c : std::vector<Case>{{1, true, 1.1, 1.1}, {1, false, 0.9, 0.9}, {9.5, true, 10.45, 10},
                                         {0.26, false, 0.234, 0.25}}) {
    workspace.setZoom(c.from);
    std::optional<double> asked = c.in ? workspace.zoomIn() : workspace.zoomOut();
    ASSERT_TRUE(asked) << c.from;
    EXPECT_DOUBLE_EQ(*asked, c.asked) << c.from;
    EXPECT_DOUBLE_EQ(workspace.zoom(), c.shown) << c.from;
  }

  // Setting a zoom outright leaves no fitting in force, which gives the next lines a known start.
  workspace.setZoom(2);
  EXPECT_FALSE(workspace.fitToPage());
  workspace.setFitToPage(false);  // the value is not looked at
  EXPECT_TRUE(workspace.fitToPage());
  workspace.setFitToWidth(false);
  EXPECT_TRUE(workspace.fitToWidth());
  EXPECT_FALSE(workspace.fitToPage());
  workspace.setTwoUpView(true);
  EXPECT_TRUE(workspace.isTwoUpView());
}

// A fitting may leave the zoom outside the range a step may set: a step
// towards the range lands on its edge, one away from it keeps the zoom.
TEST_F(WorkspaceCommandsTest, AStepNeverMovesAFittedZoomAgainstIt) {
  EditorWorkspace& workspace = open();
  struct Case {
    ui::Size view;
    bool in;
    std::optional<double> expected;  // none: the fitted zoom is kept
  };
  // The small view needs a zoom below kMinZoom to fit a page, the huge one a zoom above kMaxZoom.
  // Each is tried with a step in both directions.
  for (const Case& c : std::vector<Case>{{{60, 80}, false, std::nullopt},
                                         {{60, 80}, true, PDFViewport::kMinZoom},
                                         {{24000, 32000}, true, std::nullopt},
                                         {{24000, 32000}, false, PDFViewport::kMaxZoom}}) {
    workspace.viewport()->resize(c.view, 1);
    loop.advance(std::chrono::seconds(1));
    // Fitted anew for every case, because the step of the case before may have moved the zoom to
    // an edge of the range.
    workspace.setFitToPage(true);
    const double fitted = workspace.zoom();
    // Makes sure that the fitting really left the range; otherwise the case would test an ordinary
    // step.
    ASSERT_TRUE(fitted < PDFViewport::kMinZoom || fitted > PDFViewport::kMaxZoom) << fitted;
    if (c.in)
      workspace.zoomIn();
    else
      workspace.zoomOut();
    EXPECT_DOUBLE_EQ(workspace.zoom(), c.expected.value_or(fitted))
        << c.view.width << (c.in ? " in" : " out");
  }
}

TEST_F(WorkspaceCommandsTest, ViewCommandsWithoutAViewportAnswerTheDefaults) {
  EditorWorkspace& workspace = startLoading();
  // There is no viewport to take the value before the document opens, so the 3 is lost and zoom()
  // still answers 1 below.
  workspace.setZoom(3);
  EXPECT_EQ(workspace.zoomIn(), std::nullopt);
  EXPECT_EQ(workspace.zoom(), 1);
  EXPECT_FALSE(workspace.isTwoUpView());
}

TEST_F(WorkspaceCommandsTest, APageScrollMovesByTheViewsHeightLessForty) {
  EditorWorkspace& workspace = open();
  workspace.scrollPageDown();
  // The view is 800 high, so a page scroll moves by 800 - 40 = 760. The horizontal offset is
  // compared with itself, which leaves only the vertical one to be tested.
  EXPECT_EQ(workspace.viewport()->position(), (ui::Offset{workspace.viewport()->position().dx, 760}));
  workspace.scrollPageDown();
  EXPECT_EQ(workspace.viewport()->position().dy, 1520);
  workspace.scrollPageUp();
  EXPECT_EQ(workspace.viewport()->position().dy, 760);
}

TEST_F(WorkspaceCommandsTest, PageJumpsCountFromTheMostVisiblePage) {
  EditorWorkspace& workspace = open(3);
  PDFViewport& view = *workspace.viewport();
  workspace.jumpToLastPage();
  EXPECT_EQ(view.mostVisiblePage(), 2);
  workspace.jumpToPrevPage();
  EXPECT_EQ(view.mostVisiblePage(), 1);
  workspace.jumpToNextPage();
  EXPECT_EQ(view.mostVisiblePage(), 2);
  workspace.jumpToNextPage();  // past the last page: refused
  EXPECT_EQ(view.mostVisiblePage(), 2);
  EXPECT_TRUE(logged("Invalid page index: 3"));
  workspace.jumpToFirstPage();
  EXPECT_EQ(view.mostVisiblePage(), 0);
  EXPECT_EQ(view.position().dy, 0);
  // Jumps enter the history: going back leaves the top of the document, where the jump to the
  // first page had led, and going forward returns to it.
  workspace.goBack();
  EXPECT_GT(view.position().dy, 0);
  workspace.goForward();
  EXPECT_EQ(view.position().dy, 0);

  // This replaces the tab, so `workspace` and `view` are not used from here on. With a single
  // page, the next page does not exist and the last page is the first.
  EditorWorkspace& single = open(1);
  single.jumpToNextPage();
  single.jumpToLastPage();
  EXPECT_EQ(single.viewport()->mostVisiblePage(), 0);
}

TEST_F(WorkspaceCommandsTest, AMarkupCommandWithASelectionMarksItUpAndChoosesNoTool) {
  engine.serveElementStores();
  EditorWorkspace& workspace = open();
  Editor& editor = workspace.editor();
  auto details = std::make_shared<TextSelectionDetails>();
  details->text = "words";
  // The selection lies on the page with index 1; the page id of the insert is checked against that
  // page below.
  details->rects = {{1, {ui::Rect::fromLTRB(10, 10, 50, 20)}}};
  // The same selection goes to both intents: underlining turns it into an annotation, while the
  // pen makes nothing from it and is not switched on either.
  const struct {
    std::shared_ptr<Intent> intent;
    std::string made;  // the kind of the one annotation made, "" for none
  } cases[] = {
      {std::make_shared<AnnotateUnderlineIntent>(details), AnnotationTypes::underline()->type},
      {std::make_shared<AnnotatePenIntent>(details), ""},
  };
  for (const auto& c : cases) {
    clearSent();
    workspace.toggleModeWithIntent(*c.intent);
    loop.advance(std::chrono::seconds(1));
    EXPECT_TRUE(editor.mode().isNone()) << c.intent->typeName();
    EXPECT_EQ(editor.mode().activeType(), nullptr) << c.intent->typeName();
    const auto inserts = sentNamed("/Insert");
    if (c.made.empty()) {
      EXPECT_TRUE(inserts.empty()) << c.intent->typeName();
      // Nothing was inserted, so there is no message or selected element to look at.
      continue;
    }
    ASSERT_EQ(inserts.size(), 1u) << c.intent->typeName();
    EXPECT_EQ(inserts[0]["pageId"], editor.getPageAtIndex(1)->pageId());
    ASSERT_NE(editor.selectedElement(), nullptr);
    EXPECT_EQ(editor.selectedElement()->type()->type, c.made);
  }
}

TEST_F(WorkspaceCommandsTest, AToolCommandSwitchesItsToolOnInItsModeAndOffWhenGivenAgain) {
  EditorWorkspace& workspace = open();
  Editor& editor = workspace.editor();
  const AnnotateHighlightIntent highlight;
  workspace.toggleModeWithIntent(highlight);
  EXPECT_EQ(&editor.mode(), &editor.annotationMode());
  EXPECT_EQ(editor.mode().activeType(), AnnotationTypes::highlight());
  // Giving the command again switches off the tool alone; the editor stays in the annotation mode.
  workspace.toggleModeWithIntent(highlight);
  EXPECT_EQ(&editor.mode(), &editor.annotationMode());
  EXPECT_EQ(editor.mode().activeType(), nullptr);

  // Into another tool mode through the none mode: the tool is active once there.
  workspace.toggleModeWithIntent(highlight);
  workspace.toggleModeWithIntent(EditContentLinkIntent());
  // Has to be checked before the loop advances, since the content mode and its link tool arrive
  // only after kModeSwitchDelay.
  EXPECT_TRUE(editor.mode().isNone());
  EXPECT_EQ(editor.mode().activeType(), nullptr);
  loop.advance(Editor::kModeSwitchDelay);
  EXPECT_EQ(&editor.mode(), &editor.contentMode());
  EXPECT_EQ(editor.mode().activeType(), AnnotationTypes::link());

  // A command without a tool keeps the mode and switches the tool off.
  workspace.toggleModeWithIntent(FindIntent());
  EXPECT_EQ(&editor.mode(), &editor.contentMode());
  EXPECT_EQ(editor.mode().activeType(), nullptr);

  // The organizer shows in the none mode.
  workspace.toggleOrganizer();
  EXPECT_TRUE(editor.mode().isNone());
  EXPECT_TRUE(workspace.isEditingPages().value());
  // Waits to show that no delayed switch takes the editor out of the none mode again.
  loop.advance(std::chrono::seconds(1));
  EXPECT_TRUE(editor.mode().isNone());
}

TEST_F(WorkspaceCommandsTest, EveryToolKindIsFoundByItsCommand) {
  EditorWorkspace& workspace = open();
  const auto& types = workspace.elementTypes();
  // The eraser is a tool that makes no kind of its own.
  EXPECT_EQ(types.size(), AnnotationTypes::supported().size() + ContentTypes::all().size() + 1);
  EXPECT_EQ(types.at("AnnotateHighlightIntent"), AnnotationTypes::highlight());
  EXPECT_EQ(types.at("AnnotateEraserIntent"), AnnotationTypes::eraser());
  EXPECT_EQ(types.at("EditContentRedactIntent"), ContentTypes::redact());
  // The same map object is returned on every call, so the reference taken above stays good.
  EXPECT_EQ(&workspace.elementTypes(), &types);
}

TEST_F(WorkspaceCommandsTest, OutlineItemShowsTheOutlinePageAndTheSearcherStartsWithLoading) {
  EditorWorkspace& workspace = startLoading();
  // It follows the find manager from then on.
  int heard = 0;
  // The engine has not answered yet, so this shows that the searcher already listens to the find
  // manager while the document is loading.
  workspace.searcher().addListener([&] { ++heard; });
  workspace.editor().findManager()->find("x");
  EXPECT_GT(heard, 0);
  EXPECT_FALSE(workspace.searcher().visible());
  EXPECT_EQ(workspace.searcher().width(), 220);

  open();
  // Goes through `tab`, because open() has just replaced the workspace that the reference above
  // was taken from.
  tab->addOutlineItemWithCurrentSelection();
  EXPECT_EQ(tab->sidebar().state()["activeTab"], "outline");
}

}  // namespace
}  // namespace folivra
