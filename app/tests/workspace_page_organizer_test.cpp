#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actions/application_shortcuts.h"
#include "app.h"
#include "controls/buttons.h"
#include "controls/container_views/theatre_widget.h"
#include "controls/dialog.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/locked_page_copy.h"
#include "pdf/src/page.h"
#include "pdf/src/thumb.h"
#include "pdf/src/viewport.h"
#include "tests/support/document_dialog_fixture.h"
#include "ui/material/card.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/default_shortcuts.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "ui/widgets/shortcuts.h"
#include "workspace/organizer/organizer_cell.h"
#include "workspace/organizer/page_organizer.h"
#include "workspace/workspace_contents.h"

namespace folivra {
namespace {

using nlohmann::json;
using Position = TheatrePosition<PageItemPtr>;

constexpr std::uint32_t kQuarterTurn = 1u << 24;

// A document tab whose contents show on a tester; its organizer opens as the
// tab's "editing pages" flag turns on. The processor's extracts and the
// window's clipboard, save panel and menus answer from the fakes.
class PageOrganizerTest : public testing::DocumentDialogFixture {
 protected:
  PageOrganizerTest() {
    host.reply("/Clipboard.Read", json{{"data", json::array()}});
    documentPath = makeFile("report.pdf", 64);
  }

  // The organizer of a tab on pages of these sizes.
  PageOrganizerState& openOrganizer(const std::vector<ui::Size>& papers,
                                    ui::ThemeData theme = MyThemeManager::light()) {
    openTab(documentPath);
    deliver(layout(papers));
    clearSent();
    showContents(std::move(theme));
    return reopen();
  }
  PageOrganizerState& reopen() {
    tab().isEditingPages().setValue(true);
    settle();
    return organizer();
  }

  void showContents(ui::ThemeData theme) {
    shown = std::dynamic_pointer_cast<EditorWorkspace>(model->tabs().at(0));
    tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
    // The keys as the application maps them, and the window's own actions
    // for them (Tab moves the focus).
    tester->pumpWidget(testing::withAppTexts(ui::Theme({
        .data = std::move(theme),
        .child = ui::Shortcuts({
            .shortcuts = ui::defaultShortcuts(),
            .child = ui::Actions(
                {.actions = rootScreenActions(),
                 .child = ui::Shortcuts({
                     .shortcuts = applicationShortcuts(),
                     .child = ui::Navigator({
                         .onGenerateRoute = [this](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
                           return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
                               .settings = s,
                               .pageBuilder = [this](ui::BuildContext&, ui::Animation<double>&)
                                   -> ui::WidgetRef { return WorkspaceContents(shown); },
                           });
                         },
                     }),
                 })}),
        }),
    })));
    settle();
  }

  bool organizerShown() const { return tester->any(ui::find::byType<PageOrganizer>()); }
  PageOrganizerState& organizer() const {
    return tester->state<PageOrganizerState>(ui::find::byType<PageOrganizer>());
  }
  std::vector<PageItemPtr> items() const { return organizer().collection().items(); }
  void select(int position) {
    organizer().setSelected(items().at(position));
    settle();
  }

  // Where the grid shows the page at `position`.
  ui::Finder cell(int position) const {
    return ui::find::byWidgetPredicate(
        [position](const ui::Widget& w) {
          auto* shownCell = dynamic_cast<const OrganizerCell*>(&w);
          return shownCell && shownCell->args.position == position;
        },
        "cell " + std::to_string(position));
  }

  // The pages of `count` files, each giving `pages` pages, inserted after the selection.
  void insertFiles(int count, int pages) {
    processorEngine.replyLater("/GetProperties", json{{"data", {{"pages", pages}}}});
    std::vector<URI> uris;
    for (int i = 0; i < count; ++i) uris.push_back(URI{"/other/file" + std::to_string(i) + ".pdf", "pw"});
    ui::Future<void> inserting = organizer().doInsertFiles(std::move(uris));
    settleUntil([&] { return inserting.isCompleted(); });
  }

  // Each reorganisation is applied: the engine sends the page list of
  // `papers` and then its answer.
  void applyReorganizations(std::vector<ui::Size> papers) {
    engine.replyLater("/Document.ReorganizePages", [this, papers](const json&) {
      engine.send(layout(papers));
      return json::object();
    });
  }
  std::vector<json> reorganizations() { return sentNamed("/Document.ReorganizePages"); }

  // The next extracts write their output with `contents` ("" leaves it
  // empty, none writes nothing) and end as `succeeds` says.
  void scriptExtracts(std::optional<std::string> contents, bool succeeds) {
    engine.replyLater("/Document.ExtractPages", [contents, succeeds](const json& request) {
      if (contents) std::ofstream(request["output"].get<std::string>(), std::ios::binary) << *contents;
      return json{{"_success", succeeds}};
    });
  }
  // Runs a command that may extract until it ends.
  template <class T>
  void runExtracting(ui::Future<T> command) {
    settleUntil([&] { return command.isCompleted(); });
  }
  std::vector<json> extracts() { return sentNamed("/Document.ExtractPages"); }

  std::string documentPath;
  std::shared_ptr<EditorWorkspace> shown;
};

TEST_F(PageOrganizerTest, DoneSendsTheArrangementOnceAndReturnsToTheArena) {
  PageOrganizerState& shownOrganizer = openOrganizer({kPortrait, kPortrait, kPortrait});
  EXPECT_EQ(items().size(), 3u);
  engine.holdLateReplies("/Document.ReorganizePages");

  ui::Future<void> first = shownOrganizer.done();
  ui::Future<SubmitResult> second = shownOrganizer.submit();
  settle();
  ASSERT_TRUE(second.isCompleted());
  EXPECT_EQ(second.value(), SubmitResult::aborted) << "a submit is in flight";
  ASSERT_EQ(reorganizations().size(), 1u);
  EXPECT_EQ(reorganizations()[0]["entries"], json::parse("[0, 1, 2]"));
  EXPECT_EQ(reorganizations()[0]["uris"], json::array());
  EXPECT_TRUE(shownOrganizer.busy().value());
  EXPECT_FALSE(hasButton("Done")) << "a spinner in its place";
  EXPECT_FALSE(enabled("Add Page"));

  engine.sendLateReply("/Document.ReorganizePages", reorganizations()[0]["_id"].get<std::int64_t>());
  settle();
  EXPECT_TRUE(first.isCompleted());
  EXPECT_FALSE(tab().isEditingPages().value());
  EXPECT_FALSE(organizerShown()) << "the pager is back on the arena";
  EXPECT_EQ(reorganizations().size(), 1u);
}

// An arrangement not yet applied is work of the user's: closing the tab
// asks about it as about unsaved changes, and Save applies it before it
// saves; an untouched organizer asks nothing.
TEST_F(PageOrganizerTest, ClosingTheTabAsksAboutAnUnappliedArrangementAndSaveAppliesIt) {
  std::vector<std::string> asked;
  environment.hasRootContext = [] { return true; };
  environment.savePrompt = [&asked](std::string name) {
    asked.push_back(std::move(name));
    return ui::Future<TabCloseDisposition>::fromValue(TabCloseDisposition::save);
  };
  PageOrganizerState& shownOrganizer = openOrganizer({kPortrait, kPortrait});
  ui::Future<TabCloseDisposition> untouched = tab().shouldClose();
  settle();
  ASSERT_TRUE(untouched.isCompleted());
  EXPECT_EQ(untouched.value(), TabCloseDisposition::discardChanges);
  EXPECT_TRUE(asked.empty());

  select(1);
  shownOrganizer.rotate();
  settle();
  ui::Future<TabCloseDisposition> asking = tab().shouldClose();
  settle();
  ASSERT_TRUE(asking.isCompleted());
  EXPECT_EQ(asking.value(), TabCloseDisposition::save);
  EXPECT_EQ(asked, std::vector<std::string>{"report.pdf"});

  engine.replyLater("/Document.ReorganizePages", [this](const json&) {
    engine.send(layout({kPortrait, kLandscape}));
    engine.send(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", true}});
    return json::object();
  });
  engine.replyLater("/Document.Save");
  ui::Future<bool> closing = tab().willClose(TabCloseDisposition::save);
  settleUntil([&] { return closing.isCompleted(); });
  ASSERT_EQ(reorganizations().size(), 1u);
  EXPECT_EQ(reorganizations()[0]["entries"], json::array({0, 1 + kQuarterTurn}));
  EXPECT_EQ(sentNamed("/Document.Save").size(), 1u) << "saved after the arrangement was applied";
}

// The close's save may fail or be called off after the arrangement went
// into the document: the organizer is left then, so that neither another
// close nor Done turns the pages a second time.
TEST_F(PageOrganizerTest, AnArrangementAppliedForACloseWhoseSaveFailsIsAppliedOnce) {
  environment.hasRootContext = [] { return true; };
  environment.savePrompt = [](std::string) {
    return ui::Future<TabCloseDisposition>::fromValue(TabCloseDisposition::save);
  };
  PageOrganizerState& shownOrganizer = openOrganizer({kPortrait, kPortrait});
  select(1);
  shownOrganizer.rotate();
  settle();
  for (int attempt = 0; attempt < 2; ++attempt) {
    engine.replyLater("/Document.ReorganizePages", [this](const json&) {
      engine.send(layout({kPortrait, kLandscape}));
      engine.send(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", true}});
      return json::object();
    });
    engine.replyLater("/Document.Save", json{{"_success", false}});
    ui::Future<bool> closing = tab().willClose(TabCloseDisposition::save);
    settleUntil([&] { return closing.isCompleted(); });
    EXPECT_FALSE(closing.value());
    settle();
  }
  EXPECT_EQ(reorganizations().size(), 1u);
  EXPECT_FALSE(organizerShown());
}

TEST_F(PageOrganizerTest, ARotationAddsQuarterTurnsAndRedrawsOnlyTurnedPages) {
  struct Case {
    int presses;
    std::uint32_t entry;  // of the page at index `&c - cases`
    bool stale;
  };
  const Case cases[] = {{1, kQuarterTurn, true}, {2, 1 + 2 * kQuarterTurn, true}, {4, 2, false}, {0, 3, false}};
  PageOrganizerState& shownOrganizer = openOrganizer({kPortrait, kPortrait, kPortrait, kPortrait});
  applyReorganizations({kPortrait, kPortrait, kPortrait, kPortrait});
  // Pages that arrived after the first page list were drawn from the open
  // document already.
  std::vector<int> versions;
  for (const auto& page : tab().editor().document().pages()) versions.push_back(page->thumbVersion());
  for (const Case& c : cases) {
    select(static_cast<int>(&c - cases));
    for (int i = 0; i < c.presses; ++i) shownOrganizer.rotate();
  }
  settle();
  EXPECT_EQ(tester->count(ui::find::byType<ui::Transform>()), 2) << "the turned pictures";

  ui::Future<void> done = shownOrganizer.done();
  settle();
  ASSERT_TRUE(done.isCompleted());
  json entries = json::array();
  for (const Case& c : cases) entries.push_back(c.entry);
  EXPECT_EQ(reorganizations().at(0)["entries"], entries);
  for (const Case& c : cases) {
    const std::size_t index = &c - cases;
    const PDFPage& page = *tab().editor().document().pages().at(index);
    EXPECT_EQ(page.thumbVersion(), versions[index] + (c.stale ? 1 : 0)) << c.presses;
    if (c.stale) EXPECT_TRUE(page.thumbStale()) << c.presses;
  }
}

// Each turn of a page is drawn inside its cell, the picture keeping its
// shape: a quarter turn shows the upright picture on its side, smaller.
TEST_F(PageOrganizerTest, ATurnedPageIsDrawnInsideItsCellKeepingItsShape) {
  PageOrganizerState& shownOrganizer = openOrganizer({kPortrait, kPortrait, kPortrait, kPortrait});
  for (int turns = 1; turns < 4; ++turns) {
    select(turns);
    for (int i = 0; i < turns; ++i) shownOrganizer.rotate();
  }
  settle();
  // The raised card that frames the page's picture in the cell at `position`.
  auto card = [&](int position) {
    return tester->getRect(ui::find::byElementPredicate([position](const ui::Element& element) {
      if (!dynamic_cast<const ui::Card*>(&element.widget())) return false;
      const OrganizerCell* owner = element.findAncestorWidgetOfExactType<OrganizerCell>();
      return owner && owner->args.position == position;
    }));
  };
  const ui::Rect upright = card(0);
  for (int turns = 0; turns < 4; ++turns) {
    SCOPED_TRACE(std::to_string(turns) + " quarter turns");
    const ui::Rect frame = tester->getRect(cell(turns));
    const ui::Rect drawn = card(turns);
    EXPECT_GE(drawn.left, frame.left - 0.5);
    EXPECT_LE(drawn.right, frame.right + 0.5);
    EXPECT_GE(drawn.top, frame.top - 0.5);
    EXPECT_LE(drawn.bottom, frame.bottom + 0.5);
    const double shape = turns % 2 ? upright.height() / upright.width() : upright.width() / upright.height();
    EXPECT_NEAR(drawn.width() / drawn.height(), shape, 0.01);
  }
}

// A long document: its thumbnails are asked for only where the grid lays
// out a cell, as the organizer opens and after a save, whether the save
// came while it was shown or before it opened, although every page was
// shown before the save; the cells laid out then show the saved file.
TEST_F(PageOrganizerTest, ThumbnailsAreAskedForOnlyWhereTheGridLaysOutACell) {
  constexpr std::size_t kFilePages = 40;
  // Pages 41 to 60 came after the first page list: drawn from the open document.
  firstPapers.assign(kFilePages, kPortrait);
  const std::vector<ui::Size> papers(60, kPortrait);
  auto laidOut = [&] {
    std::set<int> positions;
    for (ui::Element* element : tester->elements(ui::find::byType<OrganizerCell>()))
      positions.insert(dynamic_cast<const OrganizerCell&>(element->widget()).args.position);
    return positions;
  };
  auto askedFor = [&] {
    std::set<int> positions;
    const std::vector<PageItemPtr> shownItems = items();
    for (std::size_t i = 0; i < shownItems.size(); ++i) {
      const ThumbData& thumb = *shownItems[i]->thumb;
      if (thumb.pending() || thumb.loading() || thumb.inProgress() || thumb.loaded())
        positions.insert(int(i));
    }
    return positions;
  };
  auto showEveryFilePage = [&] {
    std::vector<std::shared_ptr<ThumbData>> thumbs;
    for (std::size_t i = 0; i < kFilePages; ++i)
      thumbs.push_back(tab().editor().document().pages()[i]->thumb());
    thumbService().request(thumbs);
  };
  auto save = [&] {
    engine.replyLater("/Document.Save", [this](const json&) {
      std::ofstream(documentPath, std::ios::binary | std::ios::app) << "saved";
      return json{{"_success", true}};
    });
    tab().editor().document().setDirty(true);
    ui::Future<bool> saving = tab().editor().save();
    settleUntil([&] { return saving.isCompleted(); });
    ASSERT_TRUE(saving.value());
  };

  openOrganizer(papers);
  ASSERT_LT(laidOut().size(), kFilePages) << "a grid longer than the screen";
  EXPECT_EQ(askedFor(), laidOut()) << "as the organizer opens";

  for (const bool shownDuringSave : {true, false}) {
    SCOPED_TRACE(shownDuringSave ? "saved while shown" : "opened after the save");
    showEveryFilePage();
    if (!shownDuringSave) {
      organizer().cancel();
      settle();
      ASSERT_FALSE(organizerShown());
    }
    save();
    if (!shownDuringSave) reopen();
    EXPECT_EQ(askedFor(), laidOut());
    const std::string saved = ThumbService::fileVersion(documentPath);
    for (int position : laidOut()) {
      if (position < int(kFilePages)) EXPECT_EQ(items()[position]->thumb->fileVersion(), saved) << position;
    }
  }
}

// The clipboard gets the page, and a cut removes it, only once the extract
// has written a file with something in it.
TEST_F(PageOrganizerTest, CopyCutAndExtractTrustOnlyAWrittenPage) {
  struct Case {
    const char* what;
    std::optional<std::string> contents;
    bool succeeds;
    bool written;
  };
  const Case cases[] = {
      {"written", "%PDF-1.7", true, true},
      {"the engine failed", "%PDF-1.7", false, false},
      {"nothing written", std::nullopt, true, false},
      {"left empty", "", true, false},
  };
  // One tab for all: the engine answers its connection only.
  PageOrganizerState& shownOrganizer = openOrganizer({kPortrait, kPortrait});
  for (const Case& c : cases) {
    select(0);
    insertFiles(1, 3);
    PageItemPtr page = *shownOrganizer.selected();
    ASSERT_TRUE(page->uri) << "the last page of the other file";
    const std::size_t writes = host.receivedNamed("/Clipboard.Write").size();
    const std::size_t clears = host.receivedNamed("/Clipboard.Clear").size();

    scriptExtracts(c.contents, c.succeeds);
    runExtracting(shownOrganizer.copy());
    json start = extracts().back();
    EXPECT_EQ(start["entries"], json::array({(1u << 31) + 2}));
    EXPECT_EQ(start["uris"], json::parse(R"([{"url": "/other/file0.pdf", "password": "pw"}])"));
    ASSERT_EQ(host.receivedNamed("/Clipboard.Write").size(), writes + (c.written ? 1 : 0)) << c.what;
    EXPECT_EQ(host.receivedNamed("/Clipboard.Clear").size(), clears + (c.written ? 1 : 0)) << c.what;
    if (c.written) {
      json item = host.receivedNamed("/Clipboard.Write").back()["data"].at(0);
      EXPECT_EQ(item["format"], "pdf");
      EXPECT_EQ(item["url"], start["output"]);
      EXPECT_TRUE(shownOrganizer.canPaste().value());
    }

    scriptExtracts(c.contents, c.succeeds);
    runExtracting(shownOrganizer.cut());
    settle();
    EXPECT_EQ(organizer().collection().contains(page), !c.written) << c.what;
    // Copied or not, the page's file and its reserved name are gone.
    EXPECT_TRUE(testing::filesInTemporaryFolder().empty()) << c.what;

    const std::string chosen = (scratch.path() / (std::string("extracted-") + std::to_string(&c - cases) + ".pdf")).string();
    host.reply("/SavePanel.Open", json{{"items", {chosen}}});
    select(0);
    scriptExtracts(c.contents, c.succeeds);
    runExtracting(shownOrganizer.extract());
    EXPECT_EQ(extracts().back()["output"], chosen);
    // A page of this document: its current place in the open document.
    EXPECT_EQ(extracts().back()["entries"], json::array({0}));
    EXPECT_EQ(extracts().back()["uris"], json::array());
    auto viewers = host.receivedNamed("/FileViewer.Open");
    EXPECT_EQ(viewers.size(), c.written ? 1u : 0u) << c.what;
    if (c.written && !viewers.empty()) EXPECT_EQ(viewers.back()["url"], chosen);
    host.clearReceived();
  }
}

// A blank page is copied and cut like any other, the engine making it;
// extracting it to a file of its own is still refused.
TEST_F(PageOrganizerTest, ABlankPageIsCopiedAndCutButNotExtracted) {
  PageOrganizerState& shownOrganizer = openOrganizer({kPortrait});
  shownOrganizer.addBlankPage();
  settle();
  ASSERT_EQ(items().size(), 2u);
  PageItemPtr blank = *shownOrganizer.selected();
  ASSERT_TRUE(blank->isBlank());
  host.clearReceived();

  scriptExtracts("%PDF-1.7", true);
  runExtracting(shownOrganizer.copy());
  ASSERT_FALSE(extracts().empty());
  EXPECT_EQ(extracts().back()["entries"], json::array({0xFFFF}));
  EXPECT_EQ(extracts().back()["uris"], json::array());
  ASSERT_EQ(host.receivedNamed("/Clipboard.Write").size(), 1u);
  EXPECT_EQ(host.receivedNamed("/Clipboard.Write").back()["data"].at(0)["url"], extracts().back()["output"]);

  scriptExtracts("%PDF-1.7", true);
  runExtracting(shownOrganizer.cut());
  settle();
  EXPECT_FALSE(organizer().collection().contains(blank));
  EXPECT_EQ(host.receivedNamed("/Clipboard.Write").size(), 2u);

  shownOrganizer.addBlankPage();
  settle();
  ASSERT_TRUE((*shownOrganizer.selected())->isBlank());
  const std::size_t extractCount = extracts().size();
  ui::Future<void> extracted = shownOrganizer.extract();
  settle();
  EXPECT_TRUE(extracted.isCompleted());
  EXPECT_EQ(extracts().size(), extractCount);
  EXPECT_TRUE(host.receivedNamed("/SavePanel.Open").empty());
}

// A page of a protected file goes to the clipboard locked, under a password
// of the copy's own that only the program holds; the file it was written
// into goes once the clipboard has its bytes. Pasting takes the locked
// document's pages with that password, and makes no new document of them.
TEST_F(PageOrganizerTest, APageOfAProtectedFileIsCopiedLockedAndPastedWithItsOwnPassword) {
  struct Case {
    const char* what;
    bool protectedSource;
  };
  const Case cases[] = {{"a page of this unprotected document", false}, {"a page of a protected file", true}};
  std::optional<std::string> clipboardBytes;
  host.reply("/Clipboard.Write", [&](const json& request) {
    std::ifstream in(request["data"].at(0)["url"].get<std::string>(), std::ios::binary);
    clipboardBytes = in ? std::optional(std::string(std::istreambuf_iterator<char>(in), {})) : std::nullopt;
    return json::object();
  });
  PageOrganizerState& shownOrganizer = openOrganizer({kPortrait});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    select(0);
    if (c.protectedSource) insertFiles(1, 1);
    clipboardBytes.reset();
    scriptExtracts("%PDF-1.7 locked", true);
    runExtracting(shownOrganizer.copy());
    const json request = extracts().back();
    ASSERT_EQ(clipboardBytes, "%PDF-1.7 locked");
    EXPECT_FALSE(std::filesystem::exists(request["output"].get<std::string>()));
    EXPECT_EQ(request.contains("newPassword"), c.protectedSource);
    if (!c.protectedSource) continue;
    const std::string password = request["newPassword"];
    EXPECT_GE(password.size(), 32u);
    EXPECT_NE(password, "pw");

    const std::string clipboardFile = makeFile("clipboard.pdf", 16);
    host.reply("/Clipboard.Read", json{{"data", {{{"format", "pdf"}, {"url", clipboardFile}}}}});
    processorEngine.replyLater("/GetProperties", [](const json& asked) {
      return json{{"data", {{"encrypted", true}, {"pages", asked["password"] == "" ? 0 : 1}}}};
    });
    const std::size_t before = items().size();
    ui::Future<void> pasting = shownOrganizer.paste();
    settleUntil([&] { return pasting.isCompleted(); });
    EXPECT_TRUE(processorEngine.receivedNamed("/NewDocument").empty());
    ASSERT_EQ(items().size(), before + 1);
    EXPECT_EQ((*shownOrganizer.selected())->uri, (URI{clipboardFile, password}));
  }
  // The password is the run's: later tests start without one.
  setLockedCopyPassword("");
}

// A page of this document taken out of the arrangement comes back from the
// clipboard as itself, turned as it was when copied. While the arrangement
// still has it, or the clipboard holds other bytes, a paste makes a new page
// of the clipboard's file.
TEST_F(PageOrganizerTest, APageTakenOutPastesBackAsItselfWhileTheClipboardHoldsIt) {
  struct Case {
    const char* what;
    bool cut;
    bool deletedAfterCopy;
    std::string clipboard;
    bool itself;
  };
  const Case cases[] = {
      {"cut", true, false, "%PDF-1.7 page", true},
      {"copied and deleted", false, true, "%PDF-1.7 page", true},
      {"copied and still there", false, false, "%PDF-1.7 page", false},
      {"cut, then another program copied", true, false, "%PDF-1.7 another", false},
  };
  const std::string clipboardFile = (scratch.path() / "clipboard.pdf").string();
  host.reply("/Clipboard.Read", json{{"data", {{{"format", "pdf"}, {"url", clipboardFile}}}}});
  openOrganizer({kPortrait, kPortrait, kPortrait});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tab().isEditingPages().setValue(false);
    settle();
    PageOrganizerState& shownOrganizer = reopen();
    select(2);
    shownOrganizer.rotate();
    scriptExtracts("%PDF-1.7 page", true);
    if (c.cut) {
      runExtracting(shownOrganizer.cut());
    } else {
      runExtracting(shownOrganizer.copy());
      // Turned after the copy: the clipboard holds the page as it was.
      shownOrganizer.rotate();
      if (c.deletedAfterCopy) shownOrganizer.deletePage();
    }
    settle();
    std::ofstream(clipboardFile, std::ios::binary) << c.clipboard;
    const std::size_t made = processorEngine.receivedNamed("/NewDocument").size();
    processorEngine.replyLater("/NewDocument");
    processorEngine.replyLater("/GetProperties", json{{"data", {{"pages", 1}}}});

    select(0);
    ui::Future<void> pasting = shownOrganizer.paste();
    settleUntil([&] { return pasting.isCompleted(); });
    PageItemPtr pasted = items().at(1);
    EXPECT_EQ(*shownOrganizer.selected(), pasted);
    EXPECT_EQ(pasted->isOfThisDocument(), c.itself);
    EXPECT_EQ(processorEngine.receivedNamed("/NewDocument").size(), made + (c.itself ? 0 : 1));
    if (c.itself) {
      EXPECT_EQ(pasted->pageIndex, 2);
      EXPECT_EQ(pasted->rotation, 90);
    }
  }
}

// Two pastes of a cut page while the grid animates: the grid holds the
// first one's insert back, yet the second is a copy, not the page again.
TEST_F(PageOrganizerTest, ACutPagePastedTwiceWhileTheGridAnimatesComesBackOnce) {
  const std::string clipboardFile = (scratch.path() / "clipboard.pdf").string();
  host.reply("/Clipboard.Read", json{{"data", {{{"format", "pdf"}, {"url", clipboardFile}}}}});
  PageOrganizerState& shownOrganizer = openOrganizer({kPortrait, kPortrait, kPortrait});
  select(2);
  scriptExtracts("%PDF-1.7 page", true);
  runExtracting(shownOrganizer.cut());
  settle();
  std::ofstream(clipboardFile, std::ios::binary) << "%PDF-1.7 page";
  processorEngine.replyLater("/NewDocument");
  processorEngine.replyLater("/GetProperties", json{{"data", {{"pages", 1}}}});

  select(0);
  shownOrganizer.addBlankPage();
  ui::Future<void> first = shownOrganizer.paste();
  ui::Future<void> second = shownOrganizer.paste();
  settleUntil([&] { return first.isCompleted() && second.isCompleted(); });
  settle();
  ASSERT_EQ(items().size(), 5u);
  EXPECT_EQ(std::ranges::count_if(items(), [](const PageItemPtr& item) { return item->isOfThisDocument(); }),
            3);
  EXPECT_EQ(std::ranges::count_if(items(), [](const PageItemPtr& item) { return item->uri.has_value(); }), 1);
}

TEST_F(PageOrganizerTest, PastedTextReachesTheProcessorWithNewlineBreaks) {
  PageOrganizerState& shownOrganizer = openOrganizer({kPortrait});
  host.reply("/Clipboard.Read", json{{"data", json::parse(R"([
      {"format": "text", "data": "one\r\ntwo\rthree\n"},
      {"format": "html", "data": "<p>a</p>\r\n"}])")}});
  processorEngine.replyLater("/NewDocument");
  processorEngine.replyLater("/GetProperties", json{{"data", {{"pages", 2}}}});
  ui::Future<void> pasting = shownOrganizer.paste();
  settleUntil([&] { return pasting.isCompleted(); });

  json made = processorEngine.receivedNamed("/NewDocument").at(0);
  EXPECT_EQ(made["input"][0]["data"], "one\ntwo\nthree\n");
  EXPECT_EQ(made["input"][1]["data"], "<p>a</p>\r\n") << "only text is changed";
  ASSERT_EQ(items().size(), 3u);
  EXPECT_EQ(items()[2]->uri, (URI{made["output"].get<std::string>(), ""}));
  EXPECT_EQ(*shownOrganizer.selected(), items()[2]);
}

// The navigation after a double click relies on the engine sending the new
// page list before its answer: the clicked page's new place must exist then.
TEST_F(PageOrganizerTest, ADoubleClickSubmitsAndGoesToTheClickedPagesNewPlace) {
  struct Case {
    const char* what;
    bool moveFifthFirst;
    bool addBlank;
    int clicked;
    json entries;
  };
  const Case cases[] = {
      {"the fifth page moved first", true, false, 0, {4, 0, 1, 2, 3}},
      {"a new page at the end", false, true, 5, {0, 1, 2, 3, 4, 65535}},
  };
  openOrganizer(std::vector<ui::Size>(5, kPortrait));
  for (const Case& c : cases) {
    PageOrganizerState& shownOrganizer = reopen();
    engine.clearReceived();
    applyReorganizations(std::vector<ui::Size>(c.entries.size(), kPortrait));
    if (c.addBlank) shownOrganizer.addBlankPage();
    if (c.moveFifthFirst) {
      std::vector<PageItemPtr> all = items();
      shownOrganizer.collection().reorderInternal(Position{all[0], Affinity::start},
                                                  shownOrganizer.collection().itemsLoaderForData({all[4]}));
    }
    settle();
    pdfViewport->goToPage(1);

    tester->tap(cell(c.clicked));
    tester->tap(cell(c.clicked));
    settle();
    ASSERT_EQ(reorganizations().size(), 1u) << c.what;
    EXPECT_EQ(reorganizations().at(0)["entries"], c.entries) << c.what;
    EXPECT_FALSE(tab().isEditingPages().value()) << c.what;
    EXPECT_EQ(pdfViewport->mostVisiblePage(), c.clicked) << c.what;
  }
}

TEST_F(PageOrganizerTest, AFailedSubmitKeepsTheArrangementAndShowsTheAlert) {
  struct Case {
    const char* what;
    int files;  // the pages of this many other files are added
    bool sent;
  };
  const Case cases[] = {{"the engine refuses", 1, true}, {"more files than the entries can name", 257, false}};
  for (const Case& c : cases) {
    PageOrganizerState& shownOrganizer = openOrganizer({kPortrait, kPortrait});
    engine.replyLater("/Document.ReorganizePages", json{{"_success", false}});
    insertFiles(c.files, 1);
    select(1);
    std::vector<PageItemPtr> arranged = items();

    ui::Future<void> done = shownOrganizer.done();
    settle();
    EXPECT_TRUE(done.isCompleted());
    EXPECT_EQ(reorganizations().size(), c.sent ? 1u : 0u) << c.what;
    EXPECT_EQ(alert(), "dialog/organizer_submit_failed: Could not apply the page changes / Your arrangement is "
                       "still here. Try Done again, or Cancel to discard it.")
        << c.what;
    EXPECT_TRUE(tester->widget<AlertDialog>(ui::find::byType<AlertDialog>()).args.buttons.empty());
    EXPECT_TRUE(tab().isEditingPages().value()) << c.what;
    EXPECT_EQ(organizer().collection().items(), arranged) << c.what;
    EXPECT_EQ(organizer().selected(), arranged[1]) << c.what;
    EXPECT_FALSE(organizer().busy().value());
  }
}

TEST_F(PageOrganizerTest, CancelDropsTheArrangementAndTheNextShowingStartsFromTheDocument) {
  PageOrganizerState& shownOrganizer = openOrganizer({kPortrait, kPortrait, kPortrait});
  select(0);
  shownOrganizer.rotate();
  shownOrganizer.deletePage();
  settle();
  shownOrganizer.addBlankPage();
  settle();
  ASSERT_EQ(items().size(), 3u);

  tester->tap(ui::find::text("Cancel"));
  settle();
  EXPECT_FALSE(tab().isEditingPages().value());
  EXPECT_FALSE(organizerShown());
  EXPECT_TRUE(reorganizations().empty());

  PageOrganizerState& again = reopen();
  ASSERT_EQ(items().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items()[i]->pageIndex, i);
    EXPECT_FALSE(items()[i]->uri);
    EXPECT_EQ(items()[i]->rotation, 0);
  }
  EXPECT_FALSE(again.selected());
  EXPECT_FALSE(again.hasSelection().value());
}

// A right-click on a page that is not selected selects it, so that the
// menu's commands act on the page its delete entry names.
TEST_F(PageOrganizerTest, ARightClickSelectsThePageAndItsMenuActsOnIt) {
  openOrganizer({kPortrait, kPortrait, kPortrait});
  select(0);
  std::vector<PageItemPtr> before = items();
  json menu;
  host.reply("/PopupMenu", [&menu](const json& request) {
    menu = request["menu"];
    return json{{"intent", "DeleteIntent"}};
  });

  tester->tapAt(tester->getCenter(cell(2)), ui::kSecondaryButton);
  settle();
  std::vector<std::string> labels;
  for (const json& item : menu["items"]) labels.push_back(item.value("isDivider", false) ? "-" : item["label"].get<std::string>());
  EXPECT_EQ(labels, (std::vector<std::string>{"Cut", "Copy", "Paste", "-", "Delete ( Page#3 )", "-", "Rotate", "Extract"}));
  EXPECT_TRUE(menu["isContextMenu"]);
  EXPECT_EQ(items(), (std::vector<PageItemPtr>{before[0], before[1]})) << "the right-clicked page went";
}

TEST_F(PageOrganizerTest, TheGridsKeysActOnTheSelectedPage) {
  openOrganizer({kPortrait, kPortrait, kPortrait});
  tester->tap(cell(1));
  settle();
  std::vector<PageItemPtr> before = items();
  tester->sendKey(ui::LogicalKeyboardKey::deleteKey);
  settle();
  EXPECT_EQ(items(), (std::vector<PageItemPtr>{before[0], before[2]}));

  tester->sendKey(ui::LogicalKeyboardKey::escape);
  settle();
  EXPECT_FALSE(tab().isEditingPages().value());
  EXPECT_TRUE(reorganizations().empty());
}

// Only the "editing pages" flag switches the tab between the document and
// the organizer: the page keys, pressed in the organizer or after it has
// gone, never slide the tab's screens under the user.
TEST_F(PageOrganizerTest, ThePageKeysNeverMoveTheTabBetweenDocumentAndOrganizer) {
  using Key = ui::LogicalKeyboardKey;
  const ui::Finder shownOrganizer = ui::find::byType<PageOrganizer>();
  openOrganizer(std::vector<ui::Size>(24, kPortrait));
  tester->tap(ui::find::text("Add Page"));
  settle();
  for (const Key& key : {Key::pageUp, Key::pageDown, Key::pageUp}) {
    tester->sendKey(key);
    settle();
    ASSERT_TRUE(organizerShown());
    EXPECT_EQ(tester->getRect(shownOrganizer).top, 0) << key.keyLabel();
  }

  tester->tap(ui::find::text("Cancel"));
  settle();
  for (const Key& key : {Key::pageDown, Key::pageDown}) {
    tester->sendKey(key);
    settle();
    EXPECT_FALSE(organizerShown()) << key.keyLabel();
  }
}

// A page held near the bottom of the grid scrolls it, so that it can be
// dropped after the last page, which lay off screen when the drag began.
TEST_F(PageOrganizerTest, APageHeldNearTheGridsEdgeScrollsItToAPlaceOffScreen) {
  openOrganizer(std::vector<ui::Size>(24, kPortrait));
  auto& theatre = tester->state<Theatre<PageItemPtr>>(ui::find::byType<TheatreWidget<PageItemPtr>>());
  ui::ScrollPosition& scroll = *theatre.scrollController().position();
  const ui::Rect grid = *theatre.stageGlobalRect();
  ASSERT_GT(scroll.maxScrollExtent(), 0);
  ASSERT_FALSE(tester->any(cell(23))) << "the last page is off screen";
  const PageItemPtr first = items().front();

  ui::TestGesture gesture = tester->startGesture(tester->getCenter(cell(0)));
  tester->pump();
  gesture.moveBy({0, 20});
  tester->pump();
  gesture.moveTo({grid.center().dx, grid.bottom - 10});
  tester->pump();
  for (int tick = 0; tick < 200 && scroll.pixels() < scroll.maxScrollExtent(); ++tick)
    tester->pump(kEdgeScrollPeriod);
  EXPECT_EQ(scroll.pixels(), scroll.maxScrollExtent()) << "held at the edge, the grid scrolls to its end";

  // Moved off the edge, onto the right half of the last page: it stays put.
  ASSERT_TRUE(tester->any(cell(23)));
  const ui::Rect last = tester->getRect(cell(23));
  gesture.moveTo({last.right - 10, last.center().dy});
  tester->pump(kEdgeScrollPeriod * 4);
  EXPECT_EQ(scroll.pixels(), scroll.maxScrollExtent());
  gesture.up();
  settle();
  EXPECT_EQ(items().back(), first);
  EXPECT_EQ(items().size(), 24u);
}

// Tab leads from the pages through the toolbar's buttons that can be
// pressed and back to the pages; Enter presses the focused button.
TEST_F(PageOrganizerTest, TabLeadsThroughTheToolbarAndBackToThePages) {
  openOrganizer({kPortrait, kPortrait, kPortrait});
  const auto focusedButton = []() -> std::string {
    ui::FocusNode* node = ui::FocusManager::instance()->primaryFocus();
    const MyButton* button =
        node && node->context() ? node->context()->findAncestorWidgetOfExactType<MyButton>() : nullptr;
    return button ? button->args.debugLabel.value_or("?") : "";
  };
  // Wide enough for the whole toolbar, then so narrow that its main buttons
  // scroll sideways, some of them out of sight under Cancel and Done.
  for (double width : {1200.0, 560.0}) {
    SCOPED_TRACE(width);
    tester->setSurfaceSize({width, 600});
    settle();
    tester->tapAt(tester->getCenter(cell(1)));
    settle();
    ASSERT_TRUE(organizer().collection().hasFocus());
    std::vector<std::string> path;
    do {
      tester->sendKey(ui::LogicalKeyboardKey::tab);
      settle();
      path.push_back(focusedButton());
    } while (!path.back().empty() && path.size() < 12);
    EXPECT_EQ(path, (std::vector<std::string>{"organizer_add_page", "organizer_append_file", "organizer_copy",
                                              "organizer_rotate", "organizer_extract", "organizer_remove",
                                              "organizer_cancel", "organizer_done", ""}));
    EXPECT_TRUE(organizer().collection().hasFocus()) << "back on the pages";
  }

  tester->sendKey(ui::LogicalKeyboardKey::tab);
  settle();
  ASSERT_EQ(focusedButton(), "organizer_add_page");
  tester->sendKey(ui::LogicalKeyboardKey::enter);
  settle();
  EXPECT_EQ(items().size(), 4u) << "Enter pressed Add Page";
}

TEST_F(PageOrganizerTest, PicturesInBothThemes) {
  const std::pair<const char*, ui::ThemeData> themes[] = {{"light", MyThemeManager::light()},
                                                          {"dark", MyThemeManager::dark()}};
  for (const auto& [name, theme] : themes) {
    PageOrganizerState& shownOrganizer = openOrganizer({kPortrait, kLandscape, kPortrait, kPortrait}, theme);
    select(1);
    shownOrganizer.rotate();
    settle();
    EXPECT_TRUE(tester->saveImage(std::string(test_paths::buildDir()) + "/page_organizer_" + name + ".png"));
  }
}

}  // namespace
}  // namespace folivra
