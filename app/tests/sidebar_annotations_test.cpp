/*
 * Drives the sidebar's annotation list and its export against a fake engine and a fake host.
 * Records put into the engine by page are read by the provider, which publishes page headings and
 * annotations as one flat list; the sidebar shows these as cards, selects through the editor and
 * exports through the host's menu and save panel. Replies arrive as the loops run, so a test
 * scripts the answers first, then acts, then settles before it looks. The export also has a worker
 * thread, so its tests wait in real time as well.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "controls/buttons.h"
#include "pdf/src/annotation/annotation.h"
#include "pdf/src/bucket.h"
#include "pdf/src/document.h"
#include "pdf/src/page.h"
#include "positioned_list/scrollable_positioned_list.h"
#include "ui/widgets/navigator.h"
#include "ui/material/progress_indicator.h"
#include "ui/widgets/listenable_builder.h"
#include "ui/widgets/routes.h"
#include "pdf/src/editor.h"
#include "tests/support/sidebar_fixture.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/widgets/key.h"
#include "workspace/arena/sidebar/annotation_contents.h"
#include "workspace/arena/sidebar/annotation_provider.h"

namespace folivra {
namespace {

using nlohmann::json;
using ui::LogicalKeyboardKey;

// Without contents the field is left out altogether, which the card shows as ( empty ) in the
// tests below.
json note(int id, std::optional<std::string> contents) {
  json record{{"id", id}, {"type", "Text"}, {"rect", {0, 0, 24, 24}}, {"T", "Ada"}};
  if (contents) record["Contents"] = *contents;
  return record;
}
// The list leaves links out, so these serve to show that a page with nothing else gets no entry.
json link(int id) { return json{{"id", id}, {"type", "Link"}, {"rect", {0, 0, 10, 10}}}; }

// The annotations page of the ten-page document "/docs/report.pdf", whose
// annotations the fake engine holds per page id (page n has id n).
class AnnotationContentsTest : public testing::SidebarFixture {
 protected:
  AnnotationContentsTest() { engine.serveElementStores(); }
  // The tree lets go of `sidebarShown` before it goes.
  ~AnnotationContentsTest() override { tester->pumpWidget(ui::SizedBox::shrink()); }

  // Puts the records into the engine and scripts its list of annotated pages, which counts from 0
  // while page ids count from 1: records on pages 2, 2 and 5 give {1, 4}, each page once. Call it
  // before the provider asks.
  void annotate(const std::vector<std::pair<int, json>>& records) {
    json pages = json::array();
    for (const auto& [pageId, record] : records) {
      engine.addRecord(pageId, "ANNOTATION", record);
      if (!std::count(pages.begin(), pages.end(), pageId - 1)) pages.push_back(pageId - 1);
    }
    engine.replyLater("/GetPagesWithAnnotations", json{{"pages", pages}});
  }

  // The sidebar under a navigator, for the export's dialogs.
  void open() {
    // The tab is chosen while the sidebar is still to be shown; the waits at the end let it open
    // and the list's first delay pass, so that neither is still pending when a test acts.
    sidebar().setActiveTab(SidebarTabs::annotations);
    tester->pumpWidget(testing::withAppTexts(ui::Theme({
        .data = MyThemeManager::light(),
        .child = ui::Navigator({
            .onGenerateRoute = [this](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
              return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
                  .settings = s,
                  .pageBuilder = [this](ui::BuildContext&, ui::Animation<double>&) -> ui::WidgetRef {
                    return ui::Row({
                        .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                        .children = {ui::ValueListenableBuilder<bool>({
                                         .valueListenable = &sidebarShown,
                                         .builder = [this](ui::BuildContext&, const bool& shown,
                                                           const ui::WidgetRef&) -> ui::WidgetRef {
                                           return shown ? ui::WidgetRef(Sidebar(tab)) : ui::SizedBox::shrink();
                                         },
                                     }),
                                     ui::Expanded({.child = ui::FocusScope({
                                                                     .node = &tab->editor().focusNode(),
                                                                     .child = ui::SizedBox::expand(),
                                                                 })})},
                    });
                  },
              });
            },
        }),
    })));
    settle();
    sidebar().setVisible(true);
    settle(Sidebar::kOpenTime);
    settle(AnnotationContents::kFirstFollowDelay);
  }

  // Runs both loops until `done`, giving the export's worker thread time.
  template <class F>
  void settleUntil(F done) {
    // The 30 seconds are real time, not the tester's. On running out this returns without failing,
    // so the caller must check the outcome itself.
    const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < hang) {
      settle(std::chrono::milliseconds(50));
      std::this_thread::yield();
    }
  }

  // A missing button and one without a handler both count as disabled.
  bool exportEnabled() {
    auto elements = tester->elements(ui::find::byKey(ui::ValueKey(std::string("Sidebar.Annotation.Export"))));
    return !elements.empty() && static_cast<bool>(static_cast<const MyIconButton&>(elements.front()->widget()).args.onPressed);
  }
  // A missing button counts as enabled, unlike above, so expecting false also proves that the
  // button is there.
  bool editEnabled() {
    auto elements = tester->elements(ui::find::byKey(ui::ValueKey(std::string("Sidebar.Annotation.Edit"))));
    return elements.empty() || static_cast<bool>(static_cast<const MyIconButton&>(elements.front()->widget()).args.onPressed);
  }
  std::shared_ptr<PDFElement> selected() { return tab->editor().selectedElement(); }

  // Cleared, the sidebar leaves the window (as when its tab closes) and the
  // export's dialogs stay.
  ui::ValueNotifier<bool> sidebarShown{true};
};

TEST_F(AnnotationContentsTest, NoListedAnnotationsGiveAnEmptyListAndNoExport) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, json>> records;
  };
  for (const Case& c : {Case{"none", {}}, Case{"links only", {{2, link(1)}, {4, link(2)}}}}) {
    SCOPED_TRACE(c.what);
    annotate(c.records);
    AnnotationProvider provider(tab->editor());
    provider.sync();
    settle();
    EXPECT_TRUE(provider.items().empty());
  }
  // The engine still holds the links of the last case, so page 2 has an annotation and yet gets no
  // heading.
  open();
  EXPECT_FALSE(exportEnabled());
  EXPECT_FALSE(tester->any(ui::find::text("PAGE 2")));
}

TEST_F(AnnotationContentsTest, ListsByPageAndFollowsChangesFoldingThoseDuringARun) {
  annotate({{2, note(1, "first")}, {2, link(2)}, {5, note(3, std::nullopt)}});
  AnnotationProvider provider(tab->editor());
  std::vector<std::size_t> published;
  provider.addListener([&] { published.push_back(provider.items().size()); });
  provider.sync();
  // Three changes while the first run waits on the engine: one more run.
  for (int i = 1; i <= 3; ++i) tab->editor().document().annotationsVersion().setValue(i);
  settle();
  settle();
  // One run for sync and one for the three changes together.
  EXPECT_EQ(provider.runCount(), 2);
  // The first fill shows page 2 before page 5 is there; the link is left out.
  ASSERT_GE(published.size(), 2u);
  EXPECT_EQ(published.front(), 2u);
  ASSERT_EQ(provider.items().size(), 4u);
  const auto& pages = tab->editor().document().pages();
  // Headings and annotations share one flat list: page 2, note 1, page 5, note 3. The headings are
  // thus at 0 and 2, and a page with nothing listed gives -1.
  EXPECT_EQ(provider.getItemIndex(*pages[1]), 0);
  EXPECT_EQ(provider.getItemIndex(*pages[4]), 2);
  EXPECT_EQ(provider.getItemIndex(*pages[0]), -1);

  // A deleted annotation leaves the list with its page.
  auto last = std::get<std::shared_ptr<Annotation>>(provider.items()[3]);
  // Item 3 is note 3, the last on page 5, so the heading goes with it and two of four items
  // remain.
  ui::unawaited(last->deleteElement());
  settle();
  settle();
  EXPECT_EQ(provider.items().size(), 2u);
  // Undone, it comes back.
  tab->editor().undo();
  settle();
  settle();
  EXPECT_EQ(provider.items().size(), 4u);
}

TEST_F(AnnotationContentsTest, ARunInProgressAtDisposalEndsWithoutEffect) {
  annotate({{2, note(1, "first")}});
  auto provider = std::make_unique<AnnotationProvider>(tab->editor());
  int notified = 0;
  provider->addListener([&] { ++notified; });
  provider->sync();
  // No loop has run since sync, so the engine's answer comes during settle, when the provider no
  // longer exists. A reply that still reached for it would touch freed memory.
  provider->dispose();
  provider.reset();
  settle();
  EXPECT_EQ(notified, 0);
}

TEST_F(AnnotationContentsTest, CardsFollowTheSelectionAndTheArrowKeys) {
  std::vector<std::pair<int, json>> records{{1, note(1, std::nullopt)}};
  // id % 10 + 1 spreads the notes: 2 to 8 go to pages 3 to 9, 9 to page 10, and 10, 11 and 12 wrap
  // to pages 1, 2 and 3. Page 10 thus holds note 9 alone, which the scrolling step below relies
  // on.
  for (int id = 2; id <= 12; ++id) records.push_back({id % 10 + 1, note(id, "note " + std::to_string(id))});
  annotate(records);
  open();
  EXPECT_TRUE(tester->any(ui::find::text("PAGE 1")));
  EXPECT_TRUE(tester->any(ui::find::text("( empty )")));
  EXPECT_TRUE(exportEnabled());
  EXPECT_FALSE(editEnabled());

  // Arrow keys go to the focused node, so the annotations tab must have the focus first.
  sidebar().focusNode(SidebarTabs::annotations).requestFocus();
  settle();
  // Up with nothing selected does nothing; Down selects the first card.
  EXPECT_TRUE(tester->sendKeyDownEvent(LogicalKeyboardKey::arrowUp));
  tester->sendKeyUpEvent(LogicalKeyboardKey::arrowUp);
  settle();
  EXPECT_EQ(selected(), nullptr);
  EXPECT_TRUE(tester->sendKeyDownEvent(LogicalKeyboardKey::arrowDown));
  tester->sendKeyUpEvent(LogicalKeyboardKey::arrowDown);
  settle();
  ASSERT_NE(selected(), nullptr);
  EXPECT_EQ(selected()->props()["id"], 1);
  EXPECT_FALSE(editEnabled());

  // Selecting the last one in the document brings its card into view.
  auto lastPage = tab->editor().document().pages()[9];
  auto elements = lastPage->annotations().elementsNow();
  ASSERT_FALSE(elements.empty());
  // A card can be built although it is scrolled out of sight, so finding its text is not enough:
  // its top and bottom must both lie within the list.
  auto shows = [&](const std::string& text) {
    if (!tester->any(ui::find::text(text))) return false;
    const ui::Rect card = tester->getRect(ui::find::text(text));
    const ui::Rect list = tester->getRect(ui::find::byType<ScrollablePositionedList>());
    return card.top >= list.top && card.bottom <= list.bottom;
  };
  EXPECT_FALSE(shows("note 9"));
  ui::unawaited(tab->editor().select(elements.back()));
  // The selection starts a timed scroll, so its time has to pass before the card can be in place.
  settle(AnnotationContents::kSelectedScrollTime);
  settle();
  EXPECT_TRUE(shows("note 9"));
}

TEST_F(AnnotationContentsTest, AClickSelectsLaterAndARightClickSelectsAtOnceThenItsMenuRuns) {
  annotate({{2, note(1, "first")}, {2, note(2, "second")}});
  open();
  // 0 stands for no selection, as the ids here start at 1.
  auto idOfSelected = [&] { return selected() ? selected()->props()["id"].get<int>() : 0; };
  const auto firstCard = ui::find::byKey(ui::ValueKey(std::string("AnnotationCard/1")));
  const auto secondCard = ui::find::byKey(ui::ValueKey(std::string("AnnotationCard/2")));

  tester->tap(firstCard);
  // Stopping 10 ms short of the click delay and then adding those 10 ms shows that the selection
  // waits for the whole delay and no longer.
  settle(AnnotationContents::kClickDelay - std::chrono::milliseconds(10));
  EXPECT_EQ(idOfSelected(), 0) << "not yet";
  settle(std::chrono::milliseconds(10));
  EXPECT_EQ(idOfSelected(), 1);

  // The menu's Remove deletes the card right-clicked, selected at once.
  struct Case {
    const char* intent;
    bool deleted;
  };
  // The deleting case comes last because it removes the card that both cases click.
  for (const Case& c : {Case{"EditIntent", false}, Case{"DeleteIntent", true}}) {
    SCOPED_TRACE(c.intent);
    host.clearReceived();
    host.reply("/PopupMenu", json{{"intent", c.intent}});
    tester->tap(secondCard, ui::kSecondaryButton);
    // This pump passes no time: the selection must be there already, while the menu is not asked
    // for until the click delay has run.
    tester->pump();
    EXPECT_EQ(idOfSelected(), 2);
    EXPECT_TRUE(host.receivedNamed("/PopupMenu").empty());
    settle(AnnotationContents::kClickDelay);
    settle();
    EXPECT_EQ(host.receivedNamed("/PopupMenu").size(), 1u);
    settle();
    EXPECT_EQ(tester->any(ui::find::text("second")), !c.deleted);
  }
  EXPECT_TRUE(tester->any(ui::find::text("first")));
}

// Contents come back with the engine's reply, after the edit that typed
// them has ended and the list has redrawn: the card shows them without
// being selected again.
TEST_F(AnnotationContentsTest, ACardShowsContentsCommittedWhileItIsNotSelected) {
  annotate({{2, note(1, std::nullopt)}});
  open();
  ASSERT_TRUE(tester->any(ui::find::text("( empty )")));
  const auto& page = *tab->editor().document().pages()[1];
  auto annotation = std::dynamic_pointer_cast<Annotation>(page.annotations().elementsNow().front());
  ASSERT_NE(annotation, nullptr);
  // The contents are set on the annotation itself, with nothing selected, so a card that redrew
  // just on selection would keep showing ( empty ).
  ui::unawaited(annotation->setContents("typed"));
  settle();
  settle();
  EXPECT_EQ(selected(), nullptr);
  EXPECT_TRUE(tester->any(ui::find::text("typed")));
  EXPECT_FALSE(tester->any(ui::find::text("( empty )")));
}

// Adds a folder for written files and the press that starts an export. The host's replies must be
// scripted before the press, since pressExport runs the loops at once.
class AnnotationExportPageTest : public AnnotationContentsTest {
 protected:
  void pressExport() {
    tester->tap(ui::find::byKey(ui::ValueKey(std::string("Sidebar.Annotation.Export"))));
    settle();
  }
  testing::ScratchFolder output;
};

// The host passes the press that closes the format menu on to the window
// before the menu answers: on the export button that press only closes the
// menu, as on every button that opens one, and the next press opens it again.
TEST_F(AnnotationExportPageTest, APressThatClosesTheFormatMenuDoesNotOpenItAgain) {
  annotate({{2, note(1, "remember the milk")}});
  open();
  const ui::Offset button =
      tester->getCenter(ui::find::byKey(ui::ValueKey(std::string("Sidebar.Annotation.Export"))));
  ui::TestGesture closing = tester->createGesture();
  bool pressedWhileOpen = false;
  // Runs while the menu is open. exchange returns the old flag, so the first menu gets the extra
  // press on the button and the second, opened on purpose, does not.
  host.reply("/PopupMenu", [&](const json&) {
    if (!std::exchange(pressedWhileOpen, true)) closing.down(button);
    return json::object();  // dismissed
  });
  pressExport();
  ASSERT_TRUE(pressedWhileOpen);
  // Lifting the pointer completes the click that began while the menu was open; this is where a
  // second menu would appear.
  closing.up();
  settle();
  EXPECT_EQ(host.receivedNamed("/PopupMenu").size(), 1u) << "the closing click opened the menu again";
  pressExport();
  EXPECT_EQ(host.receivedNamed("/PopupMenu").size(), 2u);
  EXPECT_TRUE(host.receivedNamed("/SavePanel.Open").empty());
}

TEST_F(AnnotationExportPageTest, MarkdownIsWrittenThenOpened) {
  annotate({{2, note(1, "remember the milk")}});
  open();
  const std::string path = (output.path() / "notes.md").string();
  host.reply("/PopupMenu", json{{"intent", "markdown"}});
  host.reply("/SavePanel.Open", json{{"items", {path}}});
  pressExport();
  auto asked = host.receivedNamed("/SavePanel.Open");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["allowedFileTypes"], json::array({"md"}));
  // The suggested name is that of report.pdf without its extension.
  EXPECT_EQ(asked[0]["nameField"], "report");
  // The progress shows for its time before anything is written.
  settle(AnnotationContents::kExportDelay - std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(host.receivedNamed("/File.Open").empty());
  // The file is opened after it is written, so once the request arrives the text can be read back.
  settleUntil([&] { return !host.receivedNamed("/File.Open").empty(); });
  ASSERT_TRUE(std::filesystem::exists(path));
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("remember the milk"), std::string::npos);
}

// The panel gives back the name as typed: one without an extension gets
// the chosen format's.
TEST_F(AnnotationExportPageTest, ANameTypedWithoutExtensionGetsTheFormats) {
  annotate({{2, note(1, "remember the milk")}});
  open();
  host.reply("/PopupMenu", json{{"intent", "html"}});
  host.reply("/SavePanel.Open", json{{"items", {(output.path() / "export1").string()}}});
  pressExport();
  settle(AnnotationContents::kExportDelay);
  settleUntil([&] { return !host.receivedNamed("/File.Open").empty(); });
  const std::string written = (output.path() / "export1.html").string();
  EXPECT_TRUE(std::filesystem::exists(written));
  // The typed name must not be left behind as a second file.
  EXPECT_FALSE(std::filesystem::exists(output.path() / "export1"));
  ASSERT_FALSE(host.receivedNamed("/File.Open").empty());
  EXPECT_NE(host.receivedNamed("/File.Open")[0].dump().find("export1.html"), std::string::npos);
}

TEST_F(AnnotationExportPageTest, CancelledOrFailedExportsOpenNothing) {
  struct Case {
    const char* what;
    json menuReply;
    std::optional<json> panelReply;
    bool alert;
  };
  // The folder named missing is not created, so opening a file in it fails.
  const std::string unwritable = (output.path() / "missing" / "notes.md").string();
  // No panel reply means that the panel must not be asked for at all; an empty item list means it
  // was asked for and cancelled. Only the failed write shows an alert.
  for (const Case& c : {Case{"menu cancelled", json{{"intent", ""}}, std::nullopt, false},
                        Case{"panel cancelled", json{{"intent", "markdown"}}, json{{"items", json::array()}}, false},
                        Case{"write fails", json{{"intent", "text"}}, json{{"items", {unwritable}}}, true}}) {
    SCOPED_TRACE(c.what);
    annotate({{2, note(1, "x")}});
    open();
    host.clearReceived();
    host.reply("/PopupMenu", c.menuReply);
    if (c.panelReply) host.reply("/SavePanel.Open", *c.panelReply);
    pressExport();
    EXPECT_EQ(host.receivedNamed("/SavePanel.Open").size(), c.panelReply ? 1u : 0u);
    settle(AnnotationContents::kExportDelay);
    // Without an expected alert the condition holds at once, so the delay above is the whole wait;
    // with one, the failure has to come back from the worker thread.
    settleUntil([&] { return !c.alert || tester->any(ui::find::text("Error")); });
    EXPECT_EQ(tester->any(ui::find::text("Error")), c.alert);
    EXPECT_TRUE(host.receivedNamed("/File.Open").empty());
    EXPECT_TRUE(std::filesystem::is_empty(output.path()));
    // Takes the tree down so that the next case opens a new page, without this one's dialogs.
    tester->pumpWidget(ui::SizedBox::shrink());
    settle();
  }
}

// The page leaves while its progress shows: the progress leaves too, else its
// barrier would hold the window, and nothing is written.
TEST_F(AnnotationExportPageTest, ThePageGoingDuringTheProgressTakesTheProgressAway) {
  annotate({{2, note(1, "x")}});
  open();
  host.reply("/PopupMenu", json{{"intent", "markdown"}});
  host.reply("/SavePanel.Open", json{{"items", {(output.path() / "notes.md").string()}}});
  pressExport();
  ASSERT_TRUE(tester->any(ui::find::byType<ui::CircularProgressIndicator>()));
  // Only the sidebar goes; the navigator that holds the progress stays, so the progress has to be
  // removed on purpose.
  sidebarShown.setValue(false);
  settle();
  // Passes the moment at which writing would have begun.
  settle(AnnotationContents::kExportDelay);
  EXPECT_FALSE(tester->any(ui::find::byType<ui::CircularProgressIndicator>()));
  EXPECT_TRUE(host.receivedNamed("/File.Open").empty());
  EXPECT_TRUE(std::filesystem::is_empty(output.path()));
}

}  // namespace
}  // namespace folivra
