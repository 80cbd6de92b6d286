#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actions/application_shortcuts.h"
#include "base/src/svg_icon.h"
#include "controls/dialog.h"
#include "controls/thumbnail.h"
#include "pdf/src/annotation/annotation.h"
#include "pdf/src/annotation/annotation_text_markup.h"
#include "pdf/src/bucket.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/element_type.h"
#include "pdf/src/find.h"
#include "pdf/src/page.h"
#include "pdf/src/processor.h"
#include "pdf/src/reorganize.h"
#include "pdf/src/text_selection_details.h"
#include "pdf/src/viewport.h"
#include "second_reader.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"
#include "theme.h"
#include "ui/embedding/texture_registrar.h"
#include "ui/material/theme.h"
#include "ui/services/clipboard.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/key.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "ui/widgets/shortcuts.h"
#include "ui/widgets/text.h"
#include "window.h"
#include "workspace/arena/goto_page_dialog.h"
#include "workspace/arena/page_locator.h"
#include "workspace/arena/sidebar/annotation_contents.h"
#include "workspace/arena/sidebar/sidebar.h"
#include "workspace/arena/sidebar/sidebar_data.h"
#include "workspace/arena/viewer.h"
#include "workspace/organizer/page_organizer.h"
#include "workspace/password_view.h"
#include "workspace/workspace.h"
#include "workspace/workspace_contents.h"
#include "zelk.h"

namespace folivra {
namespace {

using nlohmann::json;

// A document tab on the real engine, drawn by a headless view: the engine's
// frames reach the view's texture as they would on screen.
class WorkspaceEndToEndTest : public testing::EditorFixture {
 protected:
  WorkspaceEndToEndTest() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    services.makeViewport = [](Editor& editor, const std::string& state) { return PDFViewport::make(editor, state); };
    environment.editorServices = services;
    environment.readAttribute = [](std::string, std::string) {
      return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
    };
    environment.writeViewportAttribute = [](std::string, std::string) { return ui::Future<void>::fromValue(); };
    // A whole page in view: Page Down goes to the next one.
    environment.preferredViewport = [] { return json{{"fit", "fitPage"}}; };
    environment.hasRootContext = [] { return false; };
  }

  ~WorkspaceEndToEndTest() override { ApplicationWindow::instance().setRootContext(nullptr); }

  // A tab on a copy of the sample in the scratch folder.
  std::shared_ptr<EditorWorkspace> openSample(const std::string& name) {
    const std::filesystem::path copy = folder.path() / name;
    std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / name, copy);
    return std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{copy.string(), ""}), json::object(),
                                             environment);
  }

  // A tab on a copy of the sample, shown in the view.
  std::shared_ptr<EditorWorkspace> showSample(const std::string& name) { return show(openSample(name)); }

  std::shared_ptr<EditorWorkspace> show(std::shared_ptr<EditorWorkspace> workspace) {
    tester->pumpWidget(
        ui::Theme({.data = MyThemeManager::light(), .child = testing::withAppTexts(WorkspaceContents(workspace))}));
    return workspace;
  }

  // The same as the first page of a navigator whose context is the window's
  // root screen, over which the document dialogs open.
  std::shared_ptr<EditorWorkspace> showSampleInWindow(const std::string& name) {
    return showInWindow(openSample(name), MyThemeManager::light());
  }

  std::shared_ptr<EditorWorkspace> showInWindow(std::shared_ptr<EditorWorkspace> workspace, ui::ThemeData theme) {
    // The application's text colour for the theme's brightness.
    const ui::TextStyle text = MyThemeManager::defaultTextStyle(
        theme.brightness == ui::Brightness::dark ? Brightness::dark : Brightness::light);
    tester->pumpWidget(ui::Theme({
        .data = std::move(theme),
        .child = testing::withAppTexts(ui::DefaultTextStyle({.style = text, .child = ui::Navigator({
            .onGenerateRoute = [this, workspace](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
              return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
                  .settings = s,
                  .pageBuilder = [this, workspace](ui::BuildContext& c, ui::Animation<double>&) -> ui::WidgetRef {
                    root = &c;
                    return WorkspaceContents(workspace);
                  },
              });
            },
        })})),
    }));
    ApplicationWindow::instance().setRootContext(root);
    return workspace;
  }

  // Runs the view's loop, with frames, until `done`.
  bool waitFor(const std::function<bool()>& done) {
    return testing::runUntilEngine(tester->loop(), [&] {
      tester->pump();
      return done();
    });
  }

  // The pixels of `area` that stand out from `ground`: text or icons drawn on it.
  static int standingOut(const ui::Image& picture, ui::Rect area, ui::Color ground) {
    int count = 0;
    for (int y = int(area.top); y < int(area.bottom); ++y)
      for (int x = int(area.left); x < int(area.right); ++x) {
        const ui::Color c = picture.pixelAt(x, y);
        if (std::abs(c.red() + c.green() + c.blue() - ground.red() - ground.green() - ground.blue()) > 150) ++count;
      }
    return count;
  }

  // The real engine behind the host, with the shared processor on it.
  std::unique_ptr<testing::EngineRelay> startEngineWithProcessor() {
    testing::startEngineOnce();
    auto relay = std::make_unique<testing::EngineRelay>(messengers, host, &textures);
    Processor::resetForTesting();
    ui::Future<void> starting = Processor::instance().init();
    EXPECT_TRUE(waitFor([&] { return starting.isCompleted(); }));
    return relay;
  }
  void closeProcessor(testing::EngineRelay& relay) {
    tester->pumpWidget(ui::SizedBox::expand());
    ui::Future<void> closing = Processor::instance().close();
    ASSERT_TRUE(waitFor([&] { return closing.isCompleted() && relay.allClosed(); }));
  }

  // The same, for work whose last steps run on a worker thread: waits for
  // any task posted to the loop, not only the engine's.
  bool waitForPosted(const std::function<bool()>& done) {
    const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      tester->pump();
      if (done()) return true;
      if (!tester->loop().waitForDueTask(hang)) return false;
    }
  }

  bool shown(const EditorWorkspace& workspace) {
    PDFViewport* viewport = workspace.viewport();
    return workspace.success() && viewport && viewport->didReceiveFirstFrame();
  }

  // The pixels of the view's picture that are not white inside `area`.
  int inkIn(ui::Rect area) {
    area = area.intersect(ui::Rect::fromLTWH(0, 0, 800, 600));
    const ui::Image picture = tester->renderImage();
    int ink = 0;
    for (int y = int(area.top); y < int(area.bottom); y += 2)
      for (int x = int(area.left); x < int(area.right); x += 2)
        if (picture.pixelAt(x, y) != ui::Colors::white) ++ink;
    return ink;
  }
  // Taps the locator's `viewer` 60 right of and 80 below the top-left corner
  // of its page `index`; true once the locator has closed with its pick.
  // Points on the screen follow the engine's frames: the page is under the
  // pointer once the frame of the move has come.
  bool tapInLocator(Editor& viewer, int index, const std::optional<std::optional<Destination>>& picked) {
    PDFViewport& view = dynamic_cast<PDFViewport&>(*viewer.viewport());
    const ui::Rect area = tester->getRect(ui::find::byType<PDFViewer>());
    view.goToPage(index);
    ui::Offset click;
    const bool inView = waitFor([&] {
      click = view.pageToGlobal({60, 80}, *viewer.document().pages().at(index));
      return area.contains(click);
    });
    if (!inView) return false;
    tester->tapAt(click);
    tester->pump(PageLocator::kCloseDelay);
    return waitFor([&] { return picked.has_value(); });
  }
  // Inside the first page; the view fills the surface.
  int inkOnFirstPage(const EditorWorkspace& workspace) { return inkIn(workspace.viewport()->getPageScreenRect(0)); }

  void close(EditorWorkspace& workspace) {
    ui::Future<bool> closed = workspace.willClose(TabCloseDisposition::discardChanges);
    ASSERT_TRUE(waitFor([&] { return closed.isCompleted(); }));
  }

  // The clipboard gives back what was last written to it; like the host's,
  // it keeps a document's bytes in a file of its own, since the writer
  // removes its file once the write is answered.
  void keepClipboard() {
    host.reply("/Clipboard.Write", [this](const json& request) {
      clipboard = request["data"];
      for (json& item : clipboard) {
        if (item.value("format", "") != "pdf") continue;
        const std::filesystem::path kept =
            folder.path() / ("clipboard-" + std::to_string(++clipboardFiles) + ".pdf");
        std::filesystem::copy_file(item["url"].get<std::string>(), kept);
        item["url"] = kept.string();
      }
      return json::object();
    });
    host.reply("/Clipboard.Read", [this](const json&) { return json{{"data", clipboard}}; });
  }

  PageOrganizerState& showOrganizer(EditorWorkspace& document) {
    document.isEditingPages().setValue(true);
    tester->pumpAndSettle();
    EXPECT_TRUE(waitFor([&] { return tester->any(ui::find::byType<PageOrganizer>()); }));
    return tester->state<PageOrganizerState>(ui::find::byType<PageOrganizer>());
  }
  void submitOrganizer(EditorWorkspace& document, PageOrganizerState& organizer) {
    ui::Future<void> done = organizer.done();
    ASSERT_TRUE(waitFor([&] { return done.isCompleted() && !document.isEditingPages().value(); }));
    ASSERT_FALSE(done.hasError());
    // The arena again: the next showing starts a new arrangement.
    ASSERT_TRUE(waitFor([&] {
      tester->pumpAndSettle();
      return !tester->any(ui::find::byType<PageOrganizer>());
    }));
  }

  testing::ScratchFolder folder;
  WorkspaceEnvironment environment;
  ui::TextureRegistrar textures;
  std::unique_ptr<ui::WidgetTester> tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
  ui::BuildContext* root = nullptr;
  json clipboard = json::array();
  int clipboardFiles = 0;
};

ui::Future<void> keepPicked(ui::Future<std::optional<Destination>> picking,
                            std::shared_ptr<std::optional<std::optional<Destination>>> result) {
  *result = co_await picking;
}

// The page number the indicator's field shows: the first field in the
// tree (the find pad's field comes after the document view).
std::u16string indicatedPage(ui::WidgetTester& tester) {
  ui::Element* field = tester.elements(ui::find::byType<ui::EditableText>()).front();
  return dynamic_cast<ui::EditableTextState&>(dynamic_cast<ui::StatefulElement&>(*field).state()).value().text;
}

TEST_F(WorkspaceEndToEndTest, ShowsPagesKeysZoomAndUnlocksRealDocuments) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);

  auto document = showSample("GeoTopo-komprimiert.pdf");
  ASSERT_TRUE(waitFor([&] { return shown(*document); }));
  ASSERT_TRUE(waitFor([&] { return inkOnFirstPage(*document) > 0; })) << "the first page is drawn";
  EXPECT_EQ(indicatedPage(*tester), u"1");

  // The view has the keyboard focus once it is shown.
  EXPECT_TRUE(tester->sendKey(ui::LogicalKeyboardKey::pageDown));
  // The most visible page is worked out a moment after the move.
  tester->pump(PDFViewport::kMostVisibleInterval);
  ASSERT_TRUE(waitFor([&] { return indicatedPage(*tester) == u"2"; }));

  PDFViewport& viewport = *document->viewport();
  const double before = viewport.frame().zoom;
  const std::optional<double> asked = document->zoomIn();
  ASSERT_TRUE(asked);
  EXPECT_GT(*asked, before);
  ASSERT_TRUE(waitFor([&] { return viewport.frame().zoom == viewport.zoom() && viewport.zoom() != before; }));
  EXPECT_GT(viewport.frame().zoom, before);
  close(*document);

  auto locked = showSample("libreoffice-writer-password.pdf");
  ASSERT_TRUE(waitFor([&] { return tester->any(ui::find::byType<PasswordView>()); }));
  tester->state<ui::EditableTextState>(ui::find::byType<ui::EditableText>())
      .updateEditingValue(ui::TextEditingValue::fromText(u"openpassword"));
  tester->pump();
  tester->tap(ui::find::text("UNLOCK"));
  tester->pump(PasswordView::kUnlockingTime);
  ASSERT_TRUE(waitFor([&] { return shown(*locked); }));
  EXPECT_FALSE(tester->any(ui::find::byType<PasswordView>()));
  ASSERT_TRUE(waitFor([&] { return inkOnFirstPage(*locked) > 0; }));
  close(*locked);

  tester->pumpWidget(ui::SizedBox::expand());
  ASSERT_TRUE(waitFor([&] { return relay.allClosed(); }));
}

TEST_F(WorkspaceEndToEndTest, TheSidebarShowsRenderedThumbnailsAndGoesToTheClickedPage) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  // Thumbnails are written to the temporary folder.
  testing::TemporaryFolderScope temporaryFolderScope{folder.path()};
  host.replyLater("/Thumb.Load", testing::renderThumbnail);
  // Tall enough for the four rows under the tab bar.
  tester->setSurfaceSize({800, 1200});

  auto document = showSample("pdflatex-4-pages.pdf");
  ASSERT_TRUE(waitFor([&] { return shown(*document); }));
  // Open all the way: a tap on a sidebar still opening lands on the document.
  document->sidebar().setVisible(true);
  tester->pump();
  tester->pump();
  tester->pump(Sidebar::kOpenTime);
  tester->pump();
  std::vector<std::shared_ptr<ThumbData>> thumbs;
  for (const auto& page : document->editor().document().pages()) thumbs.push_back(page->thumb());
  ASSERT_EQ(thumbs.size(), 4u);
  ASSERT_TRUE(waitFor([&] {
    return std::all_of(thumbs.begin(), thumbs.end(), [](const auto& thumb) { return thumb->loaded(); });
  }));
  EXPECT_EQ(tester->count(ui::find::byType<Thumbnail>()), 4);
  for (const auto& thumb : thumbs) {
    // A drawn page: white paper with some ink on it.
    const ui::Image picture = ui::Image::fromFile(*thumb->image());
    ASSERT_FALSE(picture.isNull()) << thumb->toString();
    int ink = 0;
    for (int y = 0; y < picture.height(); y += 2)
      for (int x = 0; x < picture.width(); x += 2)
        if (picture.pixelAt(x, y) != ui::Colors::white) ++ink;
    EXPECT_GT(ink, 0) << thumb->toString();
  }

  tester->tap(ui::find::byWidgetPredicate([](const ui::Widget& w) {
    auto* thumbnail = dynamic_cast<const Thumbnail*>(&w);
    return thumbnail && thumbnail->args.index == 2;
  }));
  // The most visible page is worked out a moment after each move, from
  // where the view really is.
  ASSERT_TRUE(waitFor([&] {
    tester->pump(PDFViewport::kMostVisibleInterval);
    return indicatedPage(*tester) == u"3";
  }));
  tester->pump(PDFViewport::kMostVisibleInterval);
  EXPECT_EQ(document->viewport()->mostVisiblePage(), 2);
  EXPECT_NEAR(document->viewport()->getPageScreenRect(2).top, 0, 8) << "page 3 at the top, past its margin";

  close(*document);
  tester->pumpWidget(ui::SizedBox::expand());
  ASSERT_TRUE(waitFor([&] { return relay.allClosed(); }));
}

TEST_F(WorkspaceEndToEndTest, GoesToATypedPageAndPicksAPlaceInASecondView) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  auto document = showSampleInWindow("GeoTopo-komprimiert.pdf");
  ASSERT_TRUE(waitFor([&] { return document->success() && document->viewport()->didReceiveFirstFrame(); }));
  PDFViewport& view = *document->viewport();

  // The tab's command opens the dialog over the window; page 2 comes into view.
  document->choosePageToJump();
  ASSERT_TRUE(waitFor([&] { return tester->any(ui::find::byType<GotoPageDialog>()); }));
  // The dialog's field is the last of the screen's: the page indicator has one too.
  auto* field = dynamic_cast<ui::StatefulElement*>(tester->elements(ui::find::byType<ui::EditableText>()).back());
  auto& editable = dynamic_cast<ui::EditableTextState&>(field->state());
  editable.updateEditingValue(ui::TextEditingValue::fromText(u"2"));
  editable.performAction(ui::TextInputAction::done);
  ASSERT_TRUE(waitFor([&] { return !tester->any(ui::find::byType<GotoPageDialog>()); }));
  EXPECT_EQ(view.mostVisiblePage(), 1);

  // The locator's viewer draws from a second connection on the same file.
  auto picked = std::make_shared<std::optional<std::optional<Destination>>>();
  std::shared_ptr<Editor> backend(document, &document->editor());
  ui::unawaited(keepPicked(showPageLocatorDialog(*root, backend, Destination{.page = 0}), picked));
  ASSERT_TRUE(waitFor([&] { return tester->any(ui::find::byType<PDFViewer>()); }));
  Editor& viewer = *tester->state<PageLocatorState>(ui::find::byType<PageLocator>()).viewerController().editor();
  ASSERT_TRUE(waitFor([&] {
    auto* framed = dynamic_cast<PDFViewport*>(viewer.viewport());
    return viewer.success() && framed && framed->didReceiveFirstFrame();
  }));
  const std::int64_t viewerConnection = viewer.connectionId();
  EXPECT_NE(viewerConnection, document->editor().connectionId());
  const ui::Rect viewerArea = tester->getRect(ui::find::byType<PDFViewer>());
  ASSERT_TRUE(waitFor([&] { return inkIn(viewerArea) > 0; })) << "the viewer shows its own frames";

  // A click on the second page picks it.
  ASSERT_TRUE(tapInLocator(viewer, 1, *picked));
  ASSERT_TRUE(picked->value().has_value());
  EXPECT_EQ(picked->value()->page, 1);
  EXPECT_TRUE(picked->value()->fit);

  // The viewer's connection is gone once the dialog has left; the
  // document's own still renders.
  tester->pumpAndSettle();
  ASSERT_TRUE(waitFor([&] { return relay.isClosed(viewerConnection); }));
  EXPECT_FALSE(relay.isClosed(document->editor().connectionId()));
  const double before = view.frame().position.dy;
  view.goToPage(0);
  ASSERT_TRUE(waitFor([&] { return view.frame().position.dy != before; })) << "a new frame of the document";

  ui::Future<bool> closed = document->willClose(TabCloseDisposition::discardChanges);
  ASSERT_TRUE(waitFor([&] { return closed.isCompleted(); }));
  tester->pumpWidget(ui::SizedBox::expand());
  ASSERT_TRUE(waitFor([&] { return relay.allClosed(); }));
}

// The typed page number reads on the field in both themes: the field paints
// no background of its own, so its text has to take the theme's colour.
// The locator's viewer reads the file as last saved: with the last page
// removed since, a click on that page in the locator picks no place, which
// would lead past the document's end.
TEST_F(WorkspaceEndToEndTest, APlacePickedOnAPageRemovedSinceTheSaveIsNoPlace) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  auto document = showSampleInWindow("pdflatex-4-pages.pdf");
  ASSERT_TRUE(waitFor([&] { return shown(*document); }));
  Document& pages = document->editor().document();
  ASSERT_EQ(pages.pages().size(), 4u);
  ui::Future<bool> removed =
      pages.reorganizePages(encodeReorganize({{.pageIndex = 0}, {.pageIndex = 1}, {.pageIndex = 2}}));
  ASSERT_TRUE(waitFor([&] { return removed.isCompleted() && pages.pages().size() == 3; }));
  ASSERT_TRUE(removed.value());

  auto picked = std::make_shared<std::optional<std::optional<Destination>>>();
  std::shared_ptr<Editor> backend(document, &document->editor());
  ui::unawaited(keepPicked(showPageLocatorDialog(*root, backend, Destination{.page = 0}), picked));
  ASSERT_TRUE(waitFor([&] { return tester->any(ui::find::byType<PDFViewer>()); }));
  Editor& viewer =
      *tester->state<PageLocatorState>(ui::find::byType<PageLocator>()).viewerController().editor();
  ASSERT_TRUE(waitFor([&] {
    auto* framed = dynamic_cast<PDFViewport*>(viewer.viewport());
    return viewer.success() && framed && framed->didReceiveFirstFrame();
  }));
  ASSERT_EQ(viewer.document().pages().size(), 4u) << "the locator shows the file as saved";
  ASSERT_TRUE(tapInLocator(viewer, 3, *picked));
  EXPECT_FALSE(picked->value().has_value()) << "page " << picked->value()->page << " of 3";

  tester->pumpAndSettle();
  close(*document);
  tester->pumpWidget(ui::SizedBox::expand());
  ASSERT_TRUE(waitFor([&] { return relay.allClosed(); }));
}

TEST_F(WorkspaceEndToEndTest, TheGoToPageFieldReadsInBothThemes) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  auto document = openSample("pdflatex-4-pages.pdf");
  for (const auto& [name, theme] :
       {std::pair{"light", MyThemeManager::light()}, std::pair{"dark", MyThemeManager::dark()}}) {
    showInWindow(document, theme);
    ASSERT_TRUE(waitFor([&] { return document->success() && document->viewport()->didReceiveFirstFrame(); }))
        << name;
    document->choosePageToJump();
    ASSERT_TRUE(waitFor([&] { return tester->any(ui::find::byType<GotoPageDialog>()); })) << name;
    tester->pumpAndSettle();
    // The dialog's field is the last of the screen's: the page indicator has one too.
    const ui::Element* field = tester->elements(ui::find::byType<ui::EditableText>()).back();
    auto& editable =
        dynamic_cast<ui::EditableTextState&>(dynamic_cast<const ui::StatefulElement*>(field)->state());
    // Not selected: the selection's own colour would stand out anyway.
    editable.updateEditingValue(ui::TextEditingValue::fromText(u"88"));
    tester->pump();
    const ui::Image picture = tester->renderImage();
    const ui::Rect area =
        tester->getRect(ui::find::byElementPredicate([field](const ui::Element& e) { return &e == field; }));
    const ui::Color ground = picture.pixelAt(int(area.left) + 1, int(area.top) + 1);
    EXPECT_GT(standingOut(picture, area, ground), 20) << name;
    tester->tapAt({4, 4});  // outside the dialog, which closes it
    tester->pumpAndSettle();
    ASSERT_FALSE(tester->any(ui::find::byType<GotoPageDialog>())) << name;
  }
  close(*document);
  tester->pumpWidget(ui::SizedBox::expand());
  ASSERT_TRUE(waitFor([&] { return relay.allClosed(); }));
}

// The hits of `word` on each page, with their context: they tell the pages apart.
std::map<int, std::vector<std::string>> hitsByPage(const FindManager& find) {
  std::map<int, std::vector<std::string>> pages;
  for (const FindResultItem& hit : find.results()) pages[hit.pageIndex].push_back(hit.pre + hit.text + hit.post);
  return pages;
}

TEST_F(WorkspaceEndToEndTest, TheOrganizersArrangementIsSavedAndReopened) {
  // The organizer's thumbnails and its pasted files live in the temporary folder.
  testing::TemporaryFolderScope temporaryFolderScope{folder.path()};
  // The shared processor reads the appended file's pages from the real engine.
  std::unique_ptr<testing::EngineRelay> relay = startEngineWithProcessor();
  const std::filesystem::path form = folder.path() / "form.pdf";
  std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / "libreoffice-form.pdf", form);
  ui::Future<std::int64_t> counting = Processor::instance().getPages(URI{form.string(), ""});
  ASSERT_TRUE(waitFor([&] { return counting.isCompleted(); }));
  const std::int64_t formPages = counting.value();
  ASSERT_GT(formPages, 0);

  auto document = showSample("pdflatex-4-pages.pdf");
  ASSERT_TRUE(waitFor([&] { return shown(*document); }));
  auto searchedPages = [&](EditorWorkspace& tab) {
    FindManager& find = *tab.editor().findManager();
    find.find("the");
    EXPECT_TRUE(waitFor([&] { return !find.searching(); }));
    return hitsByPage(find);
  };
  const std::map<int, std::vector<std::string>> before = searchedPages(*document);
  ASSERT_EQ(before.size(), 4u) << "each page has its own hits";
  const ui::Rect paper = document->editor().document().pages().at(1)->rect();
  ASSERT_LT(paper.width(), paper.height());

  document->isEditingPages().setValue(true);
  tester->pumpAndSettle();
  ASSERT_TRUE(waitFor([&] { return tester->any(ui::find::byType<PageOrganizer>()); }));
  auto& organizer = tester->state<PageOrganizerState>(ui::find::byType<PageOrganizer>());
  auto& pages = organizer.collection();
  std::vector<PageItemPtr> original = pages.items();
  ASSERT_EQ(original.size(), 4u);
  pages.reorderInternal(TheatrePosition<PageItemPtr>{original[0], Affinity::start},
                        pages.itemsLoaderForData({original[3]}));
  tester->pump();
  organizer.setSelected(original[1]);
  organizer.rotate();
  organizer.addBlankPage();
  tester->pumpAndSettle();
  organizer.setSelected(pages.items().back());
  ui::Future<void> appending = organizer.doInsertFiles({URI{form.string(), ""}});
  ASSERT_TRUE(waitFor([&] { return appending.isCompleted(); }));
  tester->pumpAndSettle();
  ASSERT_EQ(pages.items().size(), 5 + static_cast<std::size_t>(formPages));

  ui::Future<void> done = organizer.done();
  ASSERT_TRUE(waitFor([&] { return done.isCompleted() && !document->isEditingPages().value(); }));
  ASSERT_FALSE(done.hasError());
  ui::Future<bool> saving = document->editor().save();
  ASSERT_TRUE(waitFor([&] { return saving.isCompleted(); }));
  ASSERT_TRUE(saving.value());
  close(*document);

  auto reopened = show(std::make_shared<EditorWorkspace>(
      DocumentInitialParams::fromURI(URI{(folder.path() / "pdflatex-4-pages.pdf").string(), ""}), json::object(),
      environment));
  ASSERT_TRUE(waitFor([&] { return shown(*reopened); }));
  const Document::PageList& saved = reopened->editor().document().pages();
  ASSERT_EQ(saved.size(), 5 + static_cast<std::size_t>(formPages));
  // Page 4 first, then 1, 2 turned, the blank page, 3 and the form's pages.
  const std::map<int, std::vector<std::string>> after = searchedPages(*reopened);
  EXPECT_EQ(after.at(0), before.at(3));
  EXPECT_EQ(after.at(1), before.at(0));
  EXPECT_EQ(after.at(2), before.at(1));
  EXPECT_FALSE(after.contains(3)) << "the blank page";
  EXPECT_EQ(after.at(4), before.at(2));
  // (The blank page takes the shown size of the page before it.)
  for (int i : {0, 1, 2, 4}) {
    const ui::Rect& turned = saved.at(i)->rect();
    EXPECT_EQ(turned.width() > turned.height(), i == 2) << "page " << i;
  }
  close(*reopened);

  closeProcessor(*relay);
}

// Copies, cuts and extracts take the page the organizer shows, from the open
// document as arranged by an unsaved Done, not the page at that index of
// the file on disk.
TEST_F(WorkspaceEndToEndTest, TheOrganizerCopiesPagesOfTheDocumentAsArrangedNotAsSaved) {
  testing::TemporaryFolderScope temporaryFolderScope{folder.path()};
  std::unique_ptr<testing::EngineRelay> relay = startEngineWithProcessor();
  // Five pages reading "Page ONE" to "Page FIVE", made by the engine.
  const std::vector<std::string> numbers = {"ONE", "TWO", "THREE", "FOUR", "FIVE"};
  std::vector<json> texts;
  for (const std::string& number : numbers) texts.push_back(json{{"format", "text"}, {"data", "Page " + number}});
  ui::Future<std::optional<std::string>> making = Processor::instance().newDocumentFromClipboard(texts);
  ASSERT_TRUE(waitFor([&] { return making.isCompleted(); }));
  ASSERT_TRUE(making.value());
  const std::filesystem::path file = folder.path() / "five.pdf";
  std::filesystem::copy_file(*making.value(), file);
  keepClipboard();

  auto document = show(std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{file.string(), ""}),
                                                         json::object(), environment));
  ASSERT_TRUE(waitFor([&] { return shown(*document); }));
  auto openOrganizer = [&]() -> PageOrganizerState& { return showOrganizer(*document); };
  auto submit = [&](PageOrganizerState& organizer) { submitOrganizer(*document, organizer); };
  auto firstLine = [](const std::filesystem::path& pdf, int pageNumber) {
    std::istringstream text(second_reader::popplerText(pdf.string(), pageNumber));
    std::string line;
    std::getline(text, line);
    return line;
  };

  // FOUR to the front, not saved.
  {
    PageOrganizerState& organizer = openOrganizer();
    std::vector<PageItemPtr> items = organizer.collection().items();
    ASSERT_EQ(items.size(), 5u);
    organizer.collection().reorderInternal(TheatrePosition<PageItemPtr>{items[0], Affinity::start},
                                           organizer.collection().itemsLoaderForData({items[3]}));
    tester->pump();
    submit(organizer);
  }
  PageOrganizerState& organizer = openOrganizer();
  organizer.setSelected(organizer.collection().items().at(0));
  const std::filesystem::path extracted = folder.path() / "extracted.pdf";
  ui::Future<bool> extracting = organizer.doExtract(extracted.string());
  ASSERT_TRUE(waitForPosted([&] { return extracting.isCompleted(); }));
  ASSERT_TRUE(extracting.value());
  EXPECT_EQ(second_reader::popplerPageCount(extracted.string()), 1);
  EXPECT_EQ(firstLine(extracted, 1), "Page FOUR");

  // Cut FOUR, paste it after FIVE, Done, save.
  ui::Future<void> cutting = organizer.cut();
  ASSERT_TRUE(waitForPosted([&] { return cutting.isCompleted(); }));
  ASSERT_EQ(organizer.collection().items().size(), 4u);
  organizer.setSelected(organizer.collection().items().back());
  ui::Future<void> pasting = organizer.paste();
  ASSERT_TRUE(waitForPosted([&] { return pasting.isCompleted(); }));
  tester->pumpAndSettle();
  ASSERT_EQ(organizer.collection().items().size(), 5u);
  submit(organizer);
  ui::Future<bool> saving = document->editor().save();
  ASSERT_TRUE(waitFor([&] { return saving.isCompleted(); }));
  ASSERT_TRUE(saving.value());

  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
  ASSERT_EQ(second_reader::popplerPageCount(file.string()), 5);
  const std::vector<std::string> order = {"ONE", "TWO", "THREE", "FIVE", "FOUR"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(firstLine(file, i + 1), "Page " + order[i]) << i;

  close(*document);

  closeProcessor(*relay);
}

// A page cut and pasted back into its own document is the same page moved,
// as by a drag: the contents page's links, the outline entries and the
// named destinations that led to it lead to its new place in the saved file.
TEST_F(WorkspaceEndToEndTest, APageCutAndPastedBackKeepsWhatLeadsToIt) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  testing::TemporaryFolderScope temporaryFolderScope{folder.path()};
  std::unique_ptr<testing::EngineRelay> relay = startEngineWithProcessor();
  keepClipboard();
  auto document = showSample("pdflatex-outline.pdf");
  ASSERT_TRUE(waitFor([&] { return shown(*document); }));
  const std::string file = (folder.path() / "pdflatex-outline.pdf").string();

  // The last page, sections 8 and 9, goes after the contents page.
  PageOrganizerState& organizer = showOrganizer(*document);
  organizer.setSelected(organizer.collection().items().at(3));
  ui::Future<void> cutting = organizer.cut();
  ASSERT_TRUE(waitForPosted([&] { return cutting.isCompleted(); }));
  organizer.setSelected(organizer.collection().items().at(0));
  ui::Future<void> pasting = organizer.paste();
  ASSERT_TRUE(waitForPosted([&] { return pasting.isCompleted(); }));
  tester->pumpAndSettle();
  ASSERT_EQ(organizer.collection().items().size(), 4u);
  submitOrganizer(*document, organizer);
  ui::Future<bool> saving = document->editor().save();
  ASSERT_TRUE(waitFor([&] { return saving.isCompleted(); }));
  ASSERT_TRUE(saving.value());
  close(*document);
  closeProcessor(*relay);

  EXPECT_EQ(second_reader::qpdfProblems(file), "");
  // poppler's page of each section's destination, which the links name.
  std::map<std::string, int> sectionPages;
  std::istringstream dests(second_reader::run({"pdfinfo", "-dests", file}).out);
  for (std::string line; std::getline(dests, line);) {
    const std::size_t name = line.find("\"section.");
    if (name != std::string::npos)
      sectionPages[line.substr(name + 1, line.size() - name - 2)] = std::stoi(line);
  }
  const std::map<std::string, int> expected = {{"section.1", 3}, {"section.2", 3}, {"section.3", 3},
                                               {"section.4", 3}, {"section.5", 4}, {"section.6", 4},
                                               {"section.7", 4}, {"section.8", 2}, {"section.9", 2}};
  EXPECT_EQ(sectionPages, expected);

  const json stored = json::parse(second_reader::run({"qpdf", "--json", file}).out, nullptr, false);
  ASSERT_TRUE(stored.is_object());
  int links = 0;
  for (const auto& [key, object] : stored["qpdf"][1].items()) {
    const json& value = object.value("value", json::object());
    if (!value.is_object() || value.value("/Subtype", "") != "/Link") continue;
    ++links;
    EXPECT_TRUE(value.contains("/A")) << key << " lost where it leads";
  }
  EXPECT_GT(links, 0);
  // The outline entries lead to the pages of their sections.
  std::map<std::string, int> pageNumbers;
  for (const json& page : stored["pages"]) pageNumbers[page["object"]] = page["pageposfrom1"];
  std::vector<int> outlinePages;
  for (const json& item : stored["outlines"]) {
    // A destination of its own, or that of its go-to action.
    json destination = item.value("dest", json::array());
    if (destination.is_object()) destination = destination.value("/D", json::array());
    const bool toPage = destination.is_array() && !destination.empty() && destination[0].is_string();
    outlinePages.push_back(toPage ? pageNumbers[destination[0].get<std::string>()] : 0);
  }
  EXPECT_EQ(outlinePages, (std::vector<int>{3, 3, 3, 3, 4, 4, 4, 2, 2}));
}

// A page extracted to a place where nothing can be written says so: the
// user is not left waiting for a file that never comes.
TEST_F(WorkspaceEndToEndTest, AnExtractThatWritesNothingSaysSo) {
  testing::TemporaryFolderScope temporaryFolderScope{folder.path()};
  std::unique_ptr<testing::EngineRelay> relay = startEngineWithProcessor();
  auto document = showSampleInWindow("pdflatex-4-pages.pdf");
  ASSERT_TRUE(waitFor([&] { return shown(*document); }));
  document->isEditingPages().setValue(true);
  tester->pumpAndSettle();
  ASSERT_TRUE(waitFor([&] { return tester->any(ui::find::byType<PageOrganizer>()); }));
  auto& organizer = tester->state<PageOrganizerState>(ui::find::byType<PageOrganizer>());
  organizer.setSelected(organizer.collection().items().at(1));
  // Under a file, not a folder: no one can write there.
  const std::filesystem::path unwritable = folder.path() / "pdflatex-4-pages.pdf" / "page.pdf";
  host.reply("/SavePanel.Open", json{{"items", {unwritable.string()}}});

  ui::Future<void> extracting = organizer.extract();
  ASSERT_TRUE(waitForPosted([&] { return extracting.isCompleted(); }));
  tester->pumpAndSettle();
  EXPECT_FALSE(std::filesystem::exists(unwritable));
  EXPECT_TRUE(host.receivedNamed("/FileViewer.Open").empty());
  const auto alerts = tester->elements(ui::find::byType<AlertDialog>());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(ui::ModalRoute::of(*alerts.back())->settings().name, "dialog/organizer_extract_failed");

  close(*document);
  closeProcessor(*relay);
}

TEST_F(WorkspaceEndToEndTest, TheAnnotationsPageListsCardsByPageAndExportsMarkdown) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  tester->setSurfaceSize({1000, 1400});
  auto document = showSampleInWindow("annotated_pdf.pdf");
  ASSERT_TRUE(waitFor([&] { return shown(*document); }));
  document->sidebar().setActiveTab(SidebarTabs::annotations);
  document->sidebar().setVisible(true);
  tester->pump();
  tester->pump(Sidebar::kOpenTime);
  tester->pump(AnnotationContents::kFirstFollowDelay);

  // What the page should list: each page's annotations but links.
  const Document::PageList& pages = document->editor().document().pages();
  std::map<int, int> listedPerPage;
  std::shared_ptr<AnnotationTextMarkup> highlight;
  std::vector<std::pair<int, std::shared_ptr<Annotation>>> listed;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    ui::Future<std::vector<BucketBase::ElementPtr>> loading = pages[i]->annotations().elements();
    ASSERT_TRUE(waitFor([&] { return loading.isCompleted(); }));
    for (const auto& element : loading.value()) {
      auto annotation = std::dynamic_pointer_cast<Annotation>(element);
      if (!annotation || annotation->type() == AnnotationTypes::link()) continue;
      ++listedPerPage[int(i) + 1];
      listed.push_back({int(i) + 1, annotation});
      if (annotation->type() == AnnotationTypes::highlight() && !highlight)
        highlight = std::dynamic_pointer_cast<AnnotationTextMarkup>(annotation);
    }
  }
  ASSERT_GE(listedPerPage.size(), 1u);
  ASSERT_NE(highlight, nullptr);
  auto card = [](int index) { return ui::find::byKey(ui::ValueKey("AnnotationCard/" + std::to_string(index))); };
  const int itemCount = int(listed.size() + listedPerPage.size());
  auto cardCount = [&] {
    int cards = 0;
    for (int i = 0; i < itemCount; ++i) cards += tester->any(card(i)) ? 1 : 0;
    return cards;
  };
  ASSERT_TRUE(waitFor([&] { return cardCount() == int(listed.size()) && highlight->contextSnippets(); }));

  // Every card lies under the header of its own page.
  std::vector<std::pair<double, int>> headers;
  for (const auto& [page, count] : listedPerPage) {
    const std::string label = "PAGE " + std::to_string(page);
    ASSERT_TRUE(tester->any(ui::find::text(label))) << label;
    headers.push_back({tester->getRect(ui::find::text(label)).top, page});
  }
  std::sort(headers.begin(), headers.end());
  for (std::size_t i = 1; i < headers.size(); ++i) EXPECT_LT(headers[i - 1].second, headers[i].second);
  std::map<int, int> shownPerPage;
  for (int i = 0; i < itemCount; ++i) {
    if (!tester->any(card(i))) continue;
    const double top = tester->getRect(card(i)).top;
    int page = 0;
    for (const auto& [headerTop, headerPage] : headers)
      if (headerTop < top) page = headerPage;
    ++shownPerPage[page];
  }
  EXPECT_EQ(shownPerPage, listedPerPage);

  // The highlight's card: its marked text, on the annotation's colour,
  // between the words before and after it.
  const AnnotationTextMarkupContextSnippets snippets = *highlight->contextSnippets();
  ASSERT_FALSE(snippets.curr.empty());
  const auto marked = ui::find::byWidgetPredicate([&](const ui::Widget& w) {
    auto* text = dynamic_cast<const ui::Text*>(&w);
    if (!text || !text->span || text->span->children.size() != 3) return false;
    const auto& spans = text->span->children;
    return spans[0].text == snippets.pre && spans[1].text == snippets.curr && spans[2].text == snippets.post &&
           spans[1].style.backgroundColor.has_value() && !spans[0].style.backgroundColor;
  });
  EXPECT_EQ(tester->count(marked), 1);
  EXPECT_FALSE(snippets.pre.empty() && snippets.post.empty());

  // Pictures of the page in both themes; the snippet's text and the
  // export button stand out from the panel.
  const auto exportButton = ui::find::byKey(ui::ValueKey(std::string("Sidebar.Annotation.Export")));
  for (const auto& [name, theme] : {std::pair{"light", MyThemeManager::light()}, std::pair{"dark", MyThemeManager::dark()}}) {
    showInWindow(document, theme);
    tester->pump();
    tester->pump();
    const ui::Image picture = tester->renderImage();
    EXPECT_TRUE(picture.savePng(::testing::TempDir() + "annotations-page-" + name + ".png")) << name;
    const ui::Rect list = tester->getRect(ui::find::byType<AnnotationContents>());
    const ui::Color panel = picture.pixelAt(int(list.center().dx), int(list.bottom) - 60);
    EXPECT_GT(standingOut(picture, tester->getRect(marked), panel), 20) << name;
    EXPECT_GT(standingOut(picture, tester->getRect(exportButton), panel), 10) << name;
  }

  // Markdown export of the list: a file naming each listed annotation, then opened.
  const std::string path = (folder.path() / "summary.md").string();
  host.reply("/PopupMenu", json{{"intent", "markdown"}});
  host.reply("/SavePanel.Open", json{{"items", {path}}});
  tester->tap(exportButton);
  tester->pump(AnnotationContents::kExportDelay);
  // The file is written on a worker thread.
  ASSERT_TRUE(waitForPosted([&] { return !host.receivedNamed("/File.Open").empty(); }));
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  const std::string summary = text.str();
  EXPECT_TRUE(summary.starts_with("# Annotation Summary of annotated_pdf.pdf")) << summary;
  for (const auto& [page, annotation] : listed) {
    const std::string entry = "*" + annotation->type()->label + " [page " + std::to_string(page) + "]:*";
    EXPECT_NE(summary.find(entry), std::string::npos) << entry << "\n" << summary;
  }

  close(*document);
  tester->pumpWidget(ui::SizedBox::expand());
  ASSERT_TRUE(waitFor([&] { return relay.allClosed(); }));
}

}  // namespace
}  // namespace folivra

namespace folivra {
namespace {

// Pointer gestures on the screen reach the engine and the elements through
// the document view's root layer.
class DocumentPointerEndToEndTest : public WorkspaceEndToEndTest {
 protected:
  // With the window's key bindings above the tab, as in the application.
  std::shared_ptr<EditorWorkspace> showWithShortcuts(const std::string& name) {
    auto workspace = openSample(name);
    tester->pumpWidget(ui::Theme({
        .data = MyThemeManager::light(),
        .child = testing::withAppTexts(
            ui::Shortcuts({.shortcuts = applicationShortcuts(), .child = WorkspaceContents(workspace)})),
    }));
    return workspace;
  }

  // Drags in small steps, a frame after each, as a hand would.
  void drag(ui::Offset from, ui::Offset to) {
    ui::TestGesture gesture = tester->createGesture();
    gesture.down(from);
    tester->pump();
    for (int step = 1; step <= 4; ++step) {
      gesture.moveTo(from + (to - from) * (step / 4.0));
      tester->pump();
    }
    gesture.up();
    tester->pump();
  }
};

TEST_F(DocumentPointerEndToEndTest, AClickSelectsAnAnnotationADragMovesItAndDraggedTextIsCopied) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  auto document = showWithShortcuts("annotated_pdf.pdf");
  ASSERT_TRUE(waitFor([&] { return shown(*document); }));
  Editor& editor = document->editor();
  PDFViewport& view = *document->viewport();
  PDFPage& page = *editor.document().pages().at(0);
  ASSERT_TRUE(waitFor([&] { return page.annotations().isLoaded(); }));

  // An annotation that moves with its body, its middle on screen.
  std::shared_ptr<PDFElement> target;
  for (const auto& element : page.annotations().elementsNow()) {
    const ElementTypePtr& kind = element->type();
    if (kind == AnnotationTypes::link() || AnnotationType::isTextMarkup(*kind)) continue;
    if (element->draggableBodyName() != "move") continue;
    if (editor.getElementAtViewportPosition(view.pageToGlobal(element->rect().center(), page)) != element) continue;
    target = element;
    break;
  }
  ASSERT_NE(target, nullptr) << "the sample has a movable annotation in view";
  const ui::Rect before = target->rect();
  const ui::Offset middle = view.pageToGlobal(before.center(), page);
  tester->tapAt(middle);
  ASSERT_TRUE(waitFor([&] { return editor.selectedElement() == target; })) << "a click selects it";

  // Its body lies above the layer now, where the element is shown (selecting
  // may have brought it further into view): a drag on it moves it.
  const ui::Key body = ui::ValueKey("DraggableArea-move");
  ui::Offset shown;
  ASSERT_TRUE(waitFor([&] {
    if (!tester->any(ui::find::byKey(body))) return false;
    shown = view.pageToGlobal(before.center(), page);
    return (tester->getCenter(ui::find::byKey(body)) - shown).distance() < 0.5;
  })) << target->toString();
  const double zoom = view.frame().zoom;
  drag(shown, shown + ui::Offset{40, 30});
  ASSERT_TRUE(waitFor([&] { return !editor.currentDragSession() && target->rect() != before; })) << target->toString();
  // Right and down, by about the pointer's way (a note's icon keeps a size
  // and place of its own).
  EXPECT_GT(target->rect().left, before.left + 20 / zoom) << target->toString();
  EXPECT_GT(target->rect().top, before.top + 15 / zoom) << target->toString();
  // The engine keeps the new rectangle: its record, read afresh.
  ui::Future<NativeMessagePtr> reading =
      page.annotations().postMessage(json{{"_name", "/Load"}, {"pageId", page.pageId()}});
  ASSERT_TRUE(waitFor([&] { return reading.isCompleted(); }));
  bool recorded = false;
  for (const json& record : (*reading.value())["data"])
    if (record.value("id", std::int64_t{0}) == target->id()) recorded = record["rect"] == target->props()["rect"];
  EXPECT_TRUE(recorded) << "the engine has the moved rectangle";

  // Where the page's text lies: the engine selects all of it, and a line
  // clear of annotations is kept.
  editor.selectAll();
  ui::Future<TextSelectionDetails> all = editor.currentTextSelectionDetails();
  ASSERT_TRUE(waitFor([&] { return all.isCompleted(); }));
  std::optional<ui::Rect> line;
  const auto onFirstPage = all.value().rects.find(0);
  ASSERT_NE(onFirstPage, all.value().rects.end()) << all.value().text;
  for (const ui::Rect& rect : onFirstPage->second) {
    const ui::Offset start = view.pageToGlobal({rect.left + 1, rect.center().dy}, page);
    if (rect.width() > 40 && !editor.getElementAtViewportPosition(start)) {
      line = rect;
      break;
    }
  }
  ASSERT_TRUE(line) << "the sample's first page has a line of text";
  editor.clearTextSelection();

  // A drag along that line selects its text in the engine; Ctrl+C copies it.
  ui::Clipboard::setText("before");
  drag(view.pageToGlobal({line->left + 1, line->center().dy}, page),
       view.pageToGlobal({line->right - 1, line->center().dy}, page));
  ui::Future<TextSelectionDetails> asking = editor.currentTextSelectionDetails();
  ASSERT_TRUE(waitFor([&] { return asking.isCompleted(); }));
  const std::string selected = asking.value().text;
  ASSERT_FALSE(selected.empty()) << "the drag selected text in the engine";
  EXPECT_EQ(editor.selectedElement(), nullptr) << "the press went to the engine, which deselects";
  EXPECT_TRUE(tester->sendKey(ui::LogicalKeyboardKey::keyC, {.control = true}));
  std::optional<std::string> copied;
  ASSERT_TRUE(waitFor([&] {
    ui::Future<std::optional<std::string>> text = ui::Clipboard::getText();
    tester->loop().runUntilIdle();
    copied = text.isCompleted() ? text.value() : std::nullopt;
    return copied == selected;
  }));

  close(*document);
  tester->pumpWidget(ui::SizedBox::expand());
  ASSERT_TRUE(waitFor([&] { return relay.allClosed(); }));
}

// An annotation dragged past the page stops at its edge, and arrow keys
// push it no further: saved beyond the page it would be out of every
// reader's sight and the user's reach.
TEST_F(DocumentPointerEndToEndTest, AnAnnotationDraggedOrNudgedPastThePageStopsAtItsEdge) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  auto document = showWithShortcuts("annotated_pdf.pdf");
  ASSERT_TRUE(waitFor([&] { return shown(*document); }));
  Editor& editor = document->editor();
  PDFViewport& view = *document->viewport();
  PDFPage& page = *editor.document().pages().at(0);
  ASSERT_TRUE(waitFor([&] { return page.annotations().isLoaded(); }));
  std::shared_ptr<PDFElement> ink;
  for (const auto& element : page.annotations().elementsNow())
    if (element->type() == AnnotationTypes::ink()) ink = element;
  ASSERT_NE(ink, nullptr) << "the sample has an ink drawing";
  const ui::Size size = ink->rect().size();
  tester->tapAt(view.pageToGlobal(ink->rect().center(), page));
  ASSERT_TRUE(waitFor([&] { return editor.selectedElement() == ink; }));
  const ui::Key body = ui::ValueKey("DraggableArea-move");
  ASSERT_TRUE(waitFor([&] { return tester->any(ui::find::byKey(body)); }));

  // Far past the page's lower left corner.
  const ui::Offset from = tester->getCenter(ui::find::byKey(body));
  drag(from, from + ui::Offset{-3000, 3000});
  const ui::Rect paper = page.paperRect();
  const ui::Rect corner = ui::Rect::fromLTWH(paper.left, paper.bottom - size.height, size.width, size.height);
  const auto inCorner = [&] {
    const ui::Rect at = ink->rect();
    return std::abs(at.left - corner.left) < 0.01 && std::abs(at.bottom - corner.bottom) < 0.01 &&
           std::abs(at.width() - size.width) < 0.01 && std::abs(at.height() - size.height) < 0.01;
  };
  ASSERT_TRUE(waitFor([&] { return !editor.currentDragSession() && inCorner(); })) << ink->toString();
  EXPECT_TRUE(tester->sendKey(ui::LogicalKeyboardKey::arrowLeft));
  EXPECT_TRUE(tester->sendKey(ui::LogicalKeyboardKey::arrowDown));
  tester->pump();
  EXPECT_TRUE(inCorner()) << ink->toString();

  ASSERT_TRUE(waitFor([&] { return editor.document().dirty(); }));
  ui::Future<bool> saving = editor.save();
  ASSERT_TRUE(waitFor([&] { return saving.isCompleted(); }));
  ASSERT_TRUE(saving.value());
  close(*document);
  tester->pumpWidget(ui::SizedBox::expand());
  ASSERT_TRUE(waitFor([&] { return relay.allClosed(); }));

  // Other readers find it on the page, in its lower left corner.
  const std::string file = (folder.path() / "annotated_pdf.pdf").string();
  const json objects =
      json::parse(second_reader::run({"qpdf", "--json", "--json-key=qpdf", file}).out, nullptr, false);
  std::optional<json> rect;
  std::function<void(const json&)> findInk = [&](const json& value) {
    if (value.is_object() && value.value("/Subtype", json()) == "/Ink") rect = value["/Rect"];
    if (value.is_structured())
      for (const json& inner : value) findInk(inner);
  };
  findInk(objects);
  ASSERT_TRUE(rect && rect->is_array() && rect->size() == 4) << objects.dump().substr(0, 2000);
  const double x0 = std::min((*rect)[0].get<double>(), (*rect)[2].get<double>());
  const double y0 = std::min((*rect)[1].get<double>(), (*rect)[3].get<double>());
  EXPECT_NEAR(x0, 0, 0.01) << *rect;
  EXPECT_NEAR(y0, 0, 0.01) << *rect;
  const second_reader::Picture picture = second_reader::popplerPicture(file, 1);
  const double widthPt = size.width * 3 / 4, heightPt = size.height * 3 / 4;
  const std::vector<double> yellow = picture.meanInkIn(0, picture.height / picture.pixelsPerPoint - heightPt,
                                                       widthPt, picture.height / picture.pixelsPerPoint);
  EXPECT_GT(yellow[0], 150) << "poppler draws the yellow ink in the corner";
  EXPECT_LT(yellow[2], 100);
}

}  // namespace
}  // namespace folivra
