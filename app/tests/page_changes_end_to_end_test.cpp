// What follows a document's pages when the page organizer changes them, in
// a document tab on the real engine: the thumbnails after a save show the
// saved pages, and after Done the find results and the outline name the
// pages where they are now.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/search_text_field.h"
#include "controls/thumbnail.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/find.h"
#include "pdf/src/outline.h"
#include "pdf/src/page.h"
#include "pdf/src/text_selection_details.h"
#include "pdf/src/thumb.h"
#include "pdf/src/viewport.h"
#include "second_reader.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/detached_workspace.h"
#include "tests/support/pdf_objects.h"
#include "tests/support/picture_difference.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"
#include "theme.h"
#include "ui/embedding/texture_registrar.h"
#include "ui/material/theme.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/key.h"
#include "workspace/arena/find/findpad.h"
#include "workspace/arena/find/searcher.h"
#include "workspace/arena/sidebar/outline_contents.h"
#include "workspace/arena/sidebar/sidebar.h"
#include "workspace/arena/sidebar/sidebar_data.h"
#include "workspace/arena/sidebar/thumb_contents.h"
#include "workspace/organizer/page_organizer.h"
#include "workspace/workspace.h"
#include "workspace/workspace_contents.h"

namespace folivra {
namespace {

using nlohmann::json;
using Key = ui::LogicalKeyboardKey;

const std::vector<std::string> kNumbers = {"ONE", "TWO", "THREE", "FOUR", "FIVE"};

// Five US Letter pages, page i showing "page" and its number in words and
// a blue square further right on each page, and an outline of five
// chapters, chapter i leading to the top of page i.
void writeFivePages(const std::filesystem::path& file) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>",
      "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R 10 0 R 12 0 R] /Count 5 >>",
      "<< /Type /Outlines /First 14 0 R /Last 18 0 R /Count 5 >>",
  };
  for (int i = 0; i < 5; ++i) {
    const std::string content = "BT /F1 60 Tf 72 600 Td (page " + kNumbers[i] + ") Tj ET 0 0 1 rg " +
                                std::to_string(60 + 100 * i) + " 100 90 90 re f";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(5 + 2 * i) +
                      " 0 R /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  for (int i = 0; i < 5; ++i) {
    std::string item = "<< /Title (Chapter " + kNumbers[i] + ") /Parent 3 0 R /Dest [" + std::to_string(4 + 2 * i) +
                       " 0 R /XYZ 0 792 0]";
    if (i > 0) item += " /Prev " + std::to_string(13 + i) + " 0 R";
    if (i < 4) item += " /Next " + std::to_string(15 + i) + " 0 R";
    objects.push_back(item + " >>");
  }
  testing::writePdfObjects(file, objects);
}

// "title@page" of each top-level item.
std::string describe(const std::vector<OutlineItem>& items) {
  std::string text;
  for (const OutlineItem& item : items) {
    if (!text.empty()) text += ", ";
    text += item.title + "@" + (item.destination ? std::to_string(item.destination->page) : "-");
  }
  return text;
}

std::string describe(const UIOutlineNode& root) {
  std::vector<OutlineItem> items;
  for (const UIOutlineNodePtr& child : root.children()) items.push_back(child->data().clone());
  return describe(items);
}

// A document tab on the real engine with the search field above it, in a
// window tall enough for the sidebar to show five thumbnails. File
// thumbnails are drawn as the host draws them.
class PageChangesEndToEndTest : public testing::EditorFixture {
 protected:
  PageChangesEndToEndTest() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    services.makeViewport = [](Editor& editor, const std::string& state) { return PDFViewport::make(editor, state); };
    environment = testing::detachedWorkspaceEnvironment(services, json{{"fit", "fitWidth"}});
    host.replyLater("/Thumb.Load", testing::renderThumbnail);
    writeFivePages(file);
  }

  std::shared_ptr<EditorWorkspace> show(const SidebarTab& tab) {
    auto workspace = std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{file.string(), ""}),
                                                       json::object(), environment);
    workspace->sidebar().setActiveTab(tab);
    workspace->sidebar().setVisible(true);
    ui::WidgetRef field = MySearchTextField({.controller = workspace->searcher().sharedTextController(),
                                             .focusNode = &workspace->searcher().focusNode()});
    tester->pumpWidget(ui::Theme({.data = MyThemeManager::light(),
                                  .child = testing::withAppTexts(ui::Column(
                                      {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                       .children = {ui::SizedBox({.height = 30, .child = std::move(field)}),
                                                    ui::Expanded({.child = WorkspaceContents(workspace)})}}))}));
    EXPECT_TRUE(waitFor([&] {
      PDFViewport* viewport = workspace->viewport();
      return workspace->success() && viewport && viewport->didReceiveFirstFrame();
    }));
    tester->pump(Sidebar::kOpenTime);
    tester->pump(Sidebar::kPageTurnTime);
    return workspace;
  }

  void close(EditorWorkspace& workspace) {
    ui::Future<bool> closed = workspace.willClose(TabCloseDisposition::discardChanges);
    ASSERT_TRUE(waitFor([&] { return closed.isCompleted(); }));
    tester->pumpWidget(ui::SizedBox::expand());
  }

  bool waitFor(const std::function<bool()>& done) {
    return testing::runUntilEngine(tester->loop(), [&] {
      loop.runUntilIdle();
      tester->pump();
      return done();
    });
  }

  template <typename T>
  std::optional<T> answer(ui::Future<T> asked) {
    if (!waitFor([&] { return asked.isCompleted(); })) return std::nullopt;
    return asked.value();
  }

  // A tap on the control drawn with that label (a button's debug label).
  template <typename Button>
  void tapButton(const std::string& label) {
    tester->tap(ui::find::byWidgetPredicate([label](const ui::Widget& widget) {
      auto* button = dynamic_cast<const Button*>(&widget);
      return button && button->args.debugLabel == label;
    }));
  }

  // Edit Pages, the first page removed with the toolbar, Done: the engine
  // has the four pages when it returns.
  void removeTheFirstPage(EditorWorkspace& workspace) {
    workspace.isEditingPages().setValue(true);
    tester->pumpAndSettle();
    ASSERT_TRUE(waitFor([&] { return tester->any(ui::find::byType<PageOrganizer>()); }));
    auto& organizer = tester->state<PageOrganizerState>(ui::find::byType<PageOrganizer>());
    organizer.setSelected(organizer.collection().items().front());
    tester->pump();
    tapButton<MyButton>("organizer_remove");
    tester->pumpAndSettle();
    ASSERT_EQ(organizer.collection().items().size(), 4u);
    tapButton<MyButton>("organizer_done");
    ASSERT_TRUE(waitFor([&] {
      return !workspace.isEditingPages().value() && workspace.editor().document().pages().size() == 4;
    }));
    tester->pumpAndSettle();
  }

  bool thumbnailShows(const ThumbData& thumb, int savedPage) {
    const ui::Image picture = ui::Image::fromFile(*thumb.image());
    const ui::Image saved =
        testing::rasterPage(file.string(), "", savedPage, picture.width(), picture.height());
    return testing::differingShare(picture, saved) < 0.01;
  }

  testing::ScratchFolder folder;
  testing::TemporaryFolderScope temporaryFolderScope{folder.path()};
  const std::filesystem::path file = folder.path() / "five.pdf";
  WorkspaceEnvironment environment;
  ui::TextureRegistrar textures;
  std::unique_ptr<ui::WidgetTester> tester = std::make_unique<ui::WidgetTester>(ui::Size{1000, 1500});
};

TEST_F(PageChangesEndToEndTest, AfterASaveTheThumbnailsShowTheSavedPages) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  auto document = show(SidebarTabs::thumbs);
  auto allLoaded = [&](const Document& shown) {
    return std::all_of(shown.pages().begin(), shown.pages().end(),
                       [](const auto& page) { return page->thumb()->loaded(); });
  };
  ASSERT_TRUE(waitFor([&] { return allLoaded(document->editor().document()); }));
  // The Home screen's cover of the file: its first page.
  std::shared_ptr<ThumbData> cover = thumbService().get(false, URI{file.string(), ""}, 0, true);
  ASSERT_TRUE(waitFor([&] { return cover->loaded(); }));
  ASSERT_TRUE(thumbnailShows(*cover, 0));

  removeTheFirstPage(*document);
  ASSERT_EQ(answer(document->editor().save()), true);
  ASSERT_EQ(testing::rasterPage(file.string(), "", 4, 10, 10).isNull(), true) << "four pages saved";

  // The sidebar shows each page as saved, and so does the cover now.
  ASSERT_TRUE(waitFor([&] { return allLoaded(document->editor().document()); }));
  const Document::PageList& pages = document->editor().document().pages();
  for (std::size_t i = 0; i < pages.size(); ++i)
    EXPECT_TRUE(thumbnailShows(*pages[i]->thumb(), int(i))) << "page " << i + 1;
  std::shared_ptr<ThumbData> newCover = thumbService().get(false, URI{file.string(), ""}, 0, true);
  EXPECT_NE(newCover, cover);
  ASSERT_TRUE(waitFor([&] { return newCover->loaded(); }));
  EXPECT_TRUE(thumbnailShows(*newCover, 0)) << "page TWO is first now";
  close(*document);

  // Opened again: every page's file thumbnail is of the saved file.
  auto reopened = show(SidebarTabs::thumbs);
  const Document::PageList& saved = reopened->editor().document().pages();
  ASSERT_EQ(saved.size(), 4u);
  ASSERT_TRUE(waitFor([&] { return allLoaded(reopened->editor().document()); }));
  for (std::size_t i = 0; i < saved.size(); ++i) {
    EXPECT_FALSE(saved[i]->thumbStale());
    EXPECT_TRUE(thumbnailShows(*saved[i]->thumb(), int(i))) << "page " << i + 1;
  }
  close(*reopened);
  ASSERT_TRUE(waitFor([&] { return relay.allClosed(); }));
}

// A save writes a new file, so the sidebar's next drawing takes each
// page's thumbnail of that file. When the pages kept their places (here a
// new title), nothing else asks for those thumbnails: they must load by
// themselves rather than show the loading look for good.
TEST_F(PageChangesEndToEndTest, AfterASaveTheSidebarDrawnAgainShowsEveryPage) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  auto document = show(SidebarTabs::thumbs);
  Document& shown = document->editor().document();
  auto sidebarShowsSaved = [&] {
    const std::vector<ui::Element*> thumbnails = tester->elements(ui::find::byType<Thumbnail>());
    return thumbnails.size() == 5 &&
           std::all_of(thumbnails.begin(), thumbnails.end(), [&](ui::Element* element) {
             const ThumbData& thumb = *static_cast<const Thumbnail&>(element->widget()).args.thumb;
             return thumb.loaded() && thumb.fileVersion() == ThumbService::fileVersion(file.string());
           });
  };
  ASSERT_TRUE(waitFor(sidebarShowsSaved));

  shown.setMetaEntries({{"Title", "Renamed"}});
  ASSERT_TRUE(waitFor([&] { return shown.dirty(); }));
  ASSERT_EQ(answer(document->editor().save()), true);
  ASSERT_TRUE(waitFor([&] { return !shown.dirty(); }));
  tester->element(ui::find::byType<ThumbContents>()).markNeedsBuild();
  EXPECT_TRUE(waitFor(sidebarShowsSaved));
  close(*document);
  ASSERT_TRUE(waitFor([&] { return relay.allClosed(); }));
}

TEST_F(PageChangesEndToEndTest, AfterDoneFindAndTheOutlineNameThePagesWhereTheyAreNow) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  auto document = show(SidebarTabs::outline);
  Searcher& searcher = document->searcher();
  FindManager& find = *document->editor().findManager();
  auto outlinePage = [&]() -> OutlineContentsState& {
    return tester->state<OutlineContentsState>(ui::find::byType<OutlineContents>());
  };
  ASSERT_TRUE(waitFor([&] { return outlinePage().controller() != nullptr; }));
  ASSERT_EQ(describe(*outlinePage().controller()->root()),
            "Chapter ONE@0, Chapter TWO@1, Chapter THREE@2, Chapter FOUR@3, Chapter FIVE@4");

  // A search; with no hit selected the next button selects the first.
  searcher.focusFindTextField();
  tester->pump(Findpad::kOpenTime);
  searcher.textController().setText("page");
  EXPECT_TRUE(tester->sendKey(Key::enter));
  ASSERT_TRUE(waitFor([&] { return !searcher.inProgress() && searcher.resultCount() == 5; }));
  // The pad's opening starts with the next frame.
  tester->pump();
  tester->pump(Findpad::kOpenTime);
  EXPECT_FALSE(find.selected().has_value());
  EXPECT_TRUE(tester->any(ui::find::text("1 / 5"))) << "the first row stands for the selection";
  tapButton<MyIconButton>("find_next");
  ASSERT_TRUE(waitFor([&] { return find.selected().has_value(); }));
  EXPECT_EQ(find.selected()->index, 0);

  // An outline edit not yet saved: the last chapter removed.
  tester->tap(ui::find::byKey(ui::ValueKey("OutlineRow/Chapter FIVE")));
  tester->pump();
  tester->tap(ui::find::byKey(ui::ValueKey("Outline.Delete")));
  tester->pumpAndSettle();
  ASSERT_TRUE(document->editor().outlineManager()->dirty());

  removeTheFirstPage(*document);

  // The search started over on the four pages: the next button selects
  // the first hit, which is on the first page, TWO.
  ASSERT_TRUE(waitFor([&] { return !searcher.inProgress() && searcher.resultCount() == 4; }));
  tester->pump();
  EXPECT_FALSE(find.selected().has_value());
  tapButton<MyIconButton>("find_next");
  ASSERT_TRUE(waitFor([&] { return find.selected().has_value(); }));
  EXPECT_EQ(find.selected()->pageIndex, 0);
  EXPECT_EQ(find.selected()->post, " TWO");
  const std::optional<TextSelectionDetails> selection = answer(document->editor().currentTextSelectionDetails());
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->firstPage(), 0);
  tapButton<MyIconButton>("find_next");
  ASSERT_TRUE(waitFor([&] { return find.selected() && find.selected()->index == 1; }));
  EXPECT_EQ(find.selected()->pageIndex, 1);

  // The outline, written before the pages changed and read again: the
  // removed page's chapter has no place, the others lead to their pages.
  ASSERT_TRUE(waitFor([&] {
    return describe(*outlinePage().controller()->root()) ==
           "Chapter ONE@-, Chapter TWO@0, Chapter THREE@1, Chapter FOUR@2";
  })) << describe(*outlinePage().controller()->root());
  // From the first page: where the find's jump left this tall view may
  // already show the last chapter's page most.
  PDFViewport& view = *document->viewport();
  view.goToPage(0);
  ASSERT_TRUE(waitFor([&] { return view.mostVisiblePage() == 0; }));
  tester->pumpAndSettle();
  // The outline follows the view a moment later: until then the row for the
  // place the view left may still be selected, and a tap on the selected
  // row renames it instead of going there.
  ASSERT_TRUE(waitFor([&] {
    UIOutlineNodePtr selected = outlinePage().controller()->selected();
    return !selected || selected->data().title != "Chapter FOUR";
  }));
  tester->tap(ui::find::byKey(ui::ValueKey("OutlineTitle/Chapter FOUR")));
  // The view went to the chapter's page. Fitted to the width the opened
  // sidebar leaves, this tall view reaches the document's end before that
  // page reaches its top.
  EXPECT_EQ(view.mostVisiblePage(), 2);

  // The file saves, and its outline leads to the saved pages.
  ASSERT_EQ(answer(document->editor().save()), true);
  close(*document);
  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
  EXPECT_NE(second_reader::popplerText(file.string(), 1).find("page TWO"), std::string::npos);
  auto reopened = show(SidebarTabs::outline);
  ASSERT_TRUE(waitFor([&] { return reopened->editor().outlineManager()->isLoaded(); }));
  const std::string saved = describe(reopened->editor().outlineManager()->root().children);
  EXPECT_NE(saved.find("Chapter TWO@0, Chapter THREE@1, Chapter FOUR@2"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("FIVE"), std::string::npos) << saved;
  close(*reopened);
  ASSERT_TRUE(waitFor([&] { return relay.allClosed(); }));
}

}  // namespace
}  // namespace folivra
