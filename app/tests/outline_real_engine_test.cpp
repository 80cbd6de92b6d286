// The sidebar's outline page against the real engine, in a document tab's
// whole work area: a sample's bookmarks show as the tree, a click on one
// moves the document to its page, and an item made from text dragged on
// that page is in the saved copy's outline; an entry copied or cut before
// the pages were reorganised pastes as the entry is now, and Undo skips the
// outline edits made before; an entry copied from a longer document pastes
// without its page; a document without bookmarks shows a readable guide to
// making one.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "base/src/undo_manager.h"
#include "pdf/src/bucket.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/outline.h"
#include "pdf/src/page.h"
#include "pdf/src/reorganize.h"
#include "pdf/src/text_selection_details.h"
#include "pdf/src/viewport.h"
#include "second_reader.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/detached_workspace.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"
#include "theme.h"
#include "ui/embedding/texture_registrar.h"
#include "ui/material/theme.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/testing/test_gesture.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/key.h"
#include "workspace/arena/sidebar/outline_contents.h"
#include "workspace/arena/sidebar/sidebar.h"
#include "workspace/arena/sidebar/sidebar_data.h"
#include "workspace/workspace.h"
#include "workspace/workspace_contents.h"

namespace folivra {
namespace {

using nlohmann::json;

// "title@page" of each item in tree order, children in brackets.
std::string describe(const std::vector<OutlineItem>& items) {
  std::string text;
  for (const OutlineItem& item : items) {
    if (!text.empty()) text += ", ";
    text += item.title + "@" + (item.destination ? std::to_string(item.destination->page) : "-");
    if (!item.children.empty()) text += " [" + describe(item.children) + "]";
  }
  return text;
}

std::string describe(const UIOutlineNode& node) {
  std::vector<OutlineItem> items;
  std::function<OutlineItem(const UIOutlineNode&)> copy = [&copy](const UIOutlineNode& n) {
    OutlineItem item = n.data().clone();
    for (const UIOutlineNodePtr& child : n.children()) item.children.push_back(copy(*child));
    return item;
  };
  for (const UIOutlineNodePtr& child : node.children()) items.push_back(copy(*child));
  return describe(items);
}

// Document tabs on the real engine, each shown whole (sidebar, document
// view, find pad) in a window of 1000 by 700, its sidebar open on the
// outline page.
class OutlineRealEngineTest : public testing::EditorFixture {
 protected:
  OutlineRealEngineTest() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    services.makeViewport = [](Editor& editor, const std::string& state) { return PDFViewport::make(editor, state); };
    environment = testing::detachedWorkspaceEnvironment(services, json{{"fit", "fitWidth"}});
  }

  std::shared_ptr<EditorWorkspace> show(const std::string& file,
                                        const ui::ThemeData& theme = MyThemeManager::light()) {
    auto workspace =
        std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{file, ""}), json::object(), environment);
    workspace->sidebar().setActiveTab(SidebarTabs::outline);
    tester->pumpWidget(ui::Theme({.data = theme,
                                  .child = testing::withAppTexts(WorkspaceContents(workspace))}));
    EXPECT_TRUE(waitFor([&] {
      PDFViewport* viewport = workspace->viewport();
      return workspace->success() && viewport && viewport->didReceiveFirstFrame() && page() &&
             page()->controller();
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

  // Saves `opened` as a copy, closes its tab and answers the copy as qpdf
  // reads it ("outlines" only), once qpdf finds nothing wrong with it.
  json savedCopysOutlines(Editor& opened, EditorWorkspace& workspace, const testing::EngineRelay& relay) {
    const std::string copy = (folder.path() / "outlined-copy.pdf").string();
    const std::optional<bool> saved = answer(opened.save(copy));
    EXPECT_TRUE(saved && *saved);
    close(workspace);
    EXPECT_TRUE(waitFor([&] { return relay.allClosed(); }));
    EXPECT_EQ(second_reader::qpdfProblems(copy), "");
    return json::parse(second_reader::run({"qpdf", "--json", "--json-key=outlines", copy}).out, nullptr,
                       false);
  }

  // Turns both loops and the frames until `done`.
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

  OutlineContentsState* page() {
    auto found = tester->elements(ui::find::byType<OutlineContents>());
    if (found.empty()) return nullptr;
    return &tester->state<OutlineContentsState>(ui::find::byType<OutlineContents>());
  }
  UIOutlineViewController& tree() { return *page()->controller(); }

  // A copy of the sample with bookmarks, in the scratch folder.
  std::string outlinedCopy() {
    const std::string file = (folder.path() / "outlined.pdf").string();
    std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / "pdflatex-outline.pdf",
                               file);
    return file;
  }

  // The last top-level entry whose page moves when the document's
  // `pageCount` pages are reversed.
  std::optional<std::size_t> lastEntryMovedByReversal(int pageCount) {
    const std::vector<UIOutlineNodePtr> top = tree().root()->children();
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < top.size(); ++i) {
      const std::optional<Destination>& place = top[i]->data().destination;
      if (place && 2 * place->page + 1 != pageCount) found = i;
    }
    return found;
  }

  // Reverses the document's pages and waits until the sidebar shows the
  // outline read again, whose first entry is no longer `top`'s.
  void reversePages(Editor& opened, const std::vector<UIOutlineNodePtr>& top) {
    std::vector<ReorganizePage> reversed;
    for (int i = static_cast<int>(opened.document().pages().size()); i-- > 0;)
      reversed.push_back({.pageIndex = i});
    const int revision = opened.outlineManager()->revision();
    const std::optional<bool> reorganized =
        answer(opened.document().reorganizePages(encodeReorganize(reversed)));
    ASSERT_TRUE(reorganized && *reorganized);
    ASSERT_TRUE(waitFor([&] {
      return opened.outlineManager()->revision() != revision && !tree().root()->children().empty() &&
             tree().root()->children()[0] != top[0];
    }));
  }

  testing::ScratchFolder folder;
  // The thumbnails page, built with the sidebar, writes into the temporary
  // folder.
  testing::TemporaryFolderScope temporaryFolderScope{folder.path()};
  WorkspaceEnvironment environment;
  ui::TextureRegistrar textures;
  std::unique_ptr<ui::WidgetTester> tester = std::make_unique<ui::WidgetTester>(ui::Size{1000, 700});
};

TEST_F(OutlineRealEngineTest, ShowsTheBookmarksMovesToOneAndSavesAnItemMadeFromDraggedText) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  const std::string file = outlinedCopy();

  auto first = show(file);
  Editor& opened = first->editor();
  PDFViewport& view = *first->viewport();
  const OutlineItem& loaded = opened.outlineManager()->root();

  // The tree is the engine's outline, and its top-level titles are on the page.
  const std::string shown = describe(*tree().root());
  EXPECT_EQ(shown, describe(loaded.children));
  ASSERT_FALSE(loaded.children.empty());
  for (const OutlineItem& item : loaded.children)
    EXPECT_TRUE(tester->any(ui::find::byKey(ui::ValueKey("OutlineTitle/" + item.title)))) << item.title;

  // A click on the title of the last top-level entry with a place past the
  // first page moves the document there. The sample repeats its titles, so
  // the title is the one inside that entry's row.
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < loaded.children.size(); ++i) {
    const std::optional<Destination>& place = loaded.children[i].destination;
    if (place && place->page > 0) clicked = i;
  }
  ASSERT_TRUE(clicked) << shown;
  const UIOutlineNodePtr target = tree().root()->children().at(*clicked);
  const int pageIndex = target->data().destination->page;
  const PDFPage& targetPage = *opened.document().pages().at(static_cast<std::size_t>(pageIndex));
  const std::optional<ui::Rect> row = tree().getNodeGlobalRect(target);
  ASSERT_TRUE(row);
  std::optional<ui::Offset> titleAt;
  for (ui::Element* title : tester->elements(ui::find::byKey(ui::ValueKey("OutlineTitle/" + target->data().title)))) {
    const ui::Rect box = tester->getRect(ui::find::byElementPredicate([title](const ui::Element& e) { return &e == title; }));
    if (row->contains(box.center())) titleAt = box.center();
  }
  ASSERT_TRUE(titleAt) << "no title in the row at " << row->top;
  tester->tapAt(*titleAt);
  ASSERT_TRUE(waitFor([&] { return view.getPageAtY(view.documentPosition().dy) == pageIndex; }))
      << "still at " << view.documentPosition().dy;
  // The position moves at once, the picture once the engine has drawn there;
  // the lines below are found on the picture.
  const ui::Rect documentView = tester->getRect(ui::find::byKey(ui::ValueKey("ArenaView")));
  ASSERT_TRUE(waitFor([&] {
    return documentView.contains(view.pageToGlobal(target->data().destination->offset, targetPage));
  }));
  EXPECT_EQ(tree().selected(), target);

  // A line of that page's text in sight and clear of annotations, found
  // through the engine's select-all.
  ASSERT_TRUE(answer(targetPage.annotations().elements()));
  opened.selectAll();
  const std::optional<TextSelectionDetails> all = answer(opened.currentTextSelectionDetails());
  ASSERT_TRUE(all);
  std::optional<ui::Rect> line;
  if (auto onPage = all->rects.find(pageIndex); onPage != all->rects.end()) {
    for (const ui::Rect& rect : onPage->second) {
      const ui::Offset at = view.pageToGlobal(rect.center(), targetPage);
      if (rect.width() > 40 && documentView.deflate(20).contains(at) && !opened.getElementAtViewportPosition(at)) {
        line = rect;
        break;
      }
    }
  }
  ASSERT_TRUE(line) << all->toString();
  opened.clearTextSelection();

  // Dragged along the line in the document view, the pointer selects its text.
  const ui::Offset from = view.pageToGlobal({line->left + 1, line->center().dy}, targetPage);
  const ui::Offset to = view.pageToGlobal({line->right - 1, line->center().dy}, targetPage);
  ui::TestGesture drag = tester->startGesture(from);
  tester->pump();
  drag.moveTo((from + to) / 2);
  tester->pump();
  drag.moveTo(to);
  tester->pump();
  drag.up();
  const std::optional<TextSelectionDetails> selected = answer(opened.currentTextSelectionDetails());
  ASSERT_TRUE(selected);
  ASSERT_EQ(selected->firstPage(), pageIndex) << selected->toString();
  std::string title = selected->text;
  title.erase(0, title.find_first_not_of(" \t\r\n"));
  title.erase(title.find_last_not_of(" \t\r\n") + 1);
  ASSERT_FALSE(title.empty());

  // The document menu's "Add Outline Item": the new item follows the item
  // covering the line, the clicked one, and goes into rename, which Enter
  // ends.
  const std::size_t before = tree().root()->descendants().size();
  first->addOutlineItemWithCurrentSelection();
  ASSERT_TRUE(waitFor([&] { return tree().root()->descendants().size() == before + 1; }));
  // Selected and in rename once its row has moved in.
  for (int i = 0; i < 10 && !tree().editingNode(); ++i) tester->pump(OutlineContents::kRenameDelay);
  const UIOutlineNodePtr made = tree().editingNode();
  ASSERT_TRUE(made) << describe(*tree().root());
  EXPECT_EQ(tree().selected(), made);
  EXPECT_EQ(made->data().title, title);
  ASSERT_TRUE(made->data().destination);
  EXPECT_EQ(made->data().destination->page, pageIndex);
  EXPECT_EQ(made->data().destination->offset, selected->enclosedRect().topLeft());
  const std::vector<UIOutlineNodePtr>& top = tree().root()->children();
  ASSERT_LT(*clicked + 1, top.size());
  EXPECT_EQ(top[*clicked], target);
  EXPECT_EQ(top[*clicked + 1], made) << describe(*tree().root());
  EXPECT_TRUE(tester->sendKey(ui::LogicalKeyboardKey::enter));
  tester->pump();
  EXPECT_FALSE(tree().editingNode());
  const std::string edited = describe(*tree().root());
  const ui::Offset corner = made->data().destination->offset;

  const std::string copy = (folder.path() / "outlined-copy.pdf").string();
  const std::optional<bool> saved = answer(opened.save(copy));
  ASSERT_TRUE(saved && *saved);
  close(*first);
  first.reset();

  // Reopened, the copy shows the edited tree, the new item at its place.
  auto second = show(copy);
  EXPECT_EQ(describe(*tree().root()), edited);
  EXPECT_TRUE(tester->any(ui::find::byKey(ui::ValueKey("OutlineTitle/" + title))));
  const std::vector<UIOutlineNodePtr>& kept = tree().root()->children();
  ASSERT_LT(*clicked + 1, kept.size());
  EXPECT_EQ(kept[*clicked + 1]->data().title, title);
  const std::optional<Destination>& place = kept[*clicked + 1]->data().destination;
  ASSERT_TRUE(place);
  EXPECT_NEAR(place->offset.dx, corner.dx, 0.01);
  EXPECT_NEAR(place->offset.dy, corner.dy, 0.01);
  close(*second);
  ASSERT_TRUE(waitFor([&] { return relay.allClosed(); }));
}

// A copy of an entry taken before the pages were reorganised pastes as
// the entry is now: it leads to the same page wherever that page went, in
// the same way (the sample's entries go there by an action), as the copy
// of an entry does.
TEST_F(OutlineRealEngineTest, AnEntryCopiedBeforeThePagesMovedPastesAsItIsNow) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  const std::string file = outlinedCopy();
  auto workspace = show(file);
  Editor& opened = workspace->editor();
  const int pageCount = static_cast<int>(opened.document().pages().size());
  ASSERT_GE(pageCount, 2);

  const std::vector<UIOutlineNodePtr> top = tree().root()->children();
  const std::optional<std::size_t> copied = lastEntryMovedByReversal(pageCount);
  ASSERT_TRUE(copied) << describe(*tree().root());
  tree().selectItem(top[*copied]);
  tree().copy();

  ASSERT_NO_FATAL_FAILURE(reversePages(opened, top));
  ASSERT_TRUE(waitFor([&] { return tree().root()->children().size() == top.size(); }));
  const UIOutlineNodePtr original = tree().root()->children().at(*copied);

  tree().selectItem(tree().root()->children().back());
  const std::size_t before = tree().root()->descendants().size();
  tree().paste();
  ASSERT_TRUE(waitFor([&] { return tree().root()->descendants().size() == before + 1; }));
  const UIOutlineNodePtr pasted = tree().root()->children().back();
  ASSERT_TRUE(pasted->data().destination && original->data().destination);
  EXPECT_EQ(pasted->data().destination->toString(), original->data().destination->toString());

  const json read = savedCopysOutlines(opened, *workspace, relay);
  ASSERT_TRUE(read.contains("outlines")) << read;
  const json& items = read["outlines"];
  ASSERT_EQ(items.size(), top.size() + 1);
  EXPECT_EQ(items.back()["title"], items[*copied]["title"]);
  EXPECT_EQ(items.back()["dest"], items[*copied]["dest"]);
  EXPECT_NE(items.back()["object"], items[*copied]["object"]);
}

// A document without bookmarks shows the guide to making one; its lines
// must stand out from their box in either theme.
TEST_F(OutlineRealEngineTest, TheGuideOfAnEmptyOutlineIsReadableInBothThemes) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  const std::string file = (folder.path() / "plain.pdf").string();
  std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / "minimal-document.pdf", file);
  // Grey level of a pixel, 0 to 255.
  const auto grey = [](ui::Color c) { return (c.red() * 299 + c.green() * 587 + c.blue() * 114) / 1000; };
  struct Look {
    const char* name;
    ui::ThemeData theme;
  };
  for (const Look& look : {Look{"light", MyThemeManager::light()}, Look{"dark", MyThemeManager::dark()}}) {
    auto workspace = show(file, look.theme);
    ASSERT_TRUE(tester->any(ui::find::byKey(ui::ValueKey("OutlineEmptyView")))) << look.name;
    const ui::Rect box = tester->getRect(ui::find::byKey(ui::ValueKey("OutlineEmptyView")));
    const ui::Rect heading = tester->getRect(ui::find::text("To create outline item:"));
    const ui::Image picture = tester->renderImage();
    // The box's own colour, inside its padding; the heading's ink is the
    // pixel of its line farthest from it.
    const int paper = grey(picture.pixelAt(int(box.left) + 4, int(box.top) + 4));
    int ink = paper;
    for (int y = int(heading.top); y < int(heading.bottom); ++y) {
      for (int x = int(heading.left); x < int(heading.right); ++x) {
        const int level = grey(picture.pixelAt(x, y));
        if (std::abs(level - paper) > std::abs(ink - paper)) ink = level;
      }
    }
    EXPECT_GT(std::abs(ink - paper), 85) << look.name << ": ink " << ink << " on " << paper;
    close(*workspace);
  }
  ASSERT_TRUE(waitFor([&] { return relay.allClosed(); }));
}

// An entry cut before the pages were reorganised is in no outline read
// since: it still pastes leading to the page it led to, wherever that
// page went, and in the same way (by the action of the sample's entries).
TEST_F(OutlineRealEngineTest, AnEntryCutBeforeThePagesMovedPastesLeadingToItsPage) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  const std::string file = outlinedCopy();
  const json original =
      json::parse(second_reader::run({"qpdf", "--json", "--json-key=outlines", file}).out, nullptr, false);
  auto workspace = show(file);
  Editor& opened = workspace->editor();
  const int pageCount = static_cast<int>(opened.document().pages().size());
  ASSERT_GE(pageCount, 2);

  const std::vector<UIOutlineNodePtr> top = tree().root()->children();
  const std::optional<std::size_t> cut = lastEntryMovedByReversal(pageCount);
  ASSERT_TRUE(cut) << describe(*tree().root());
  const int page = top[*cut]->data().destination->page;
  tree().selectItem(top[*cut]);
  tree().cut();
  // The row goes with an animation, which the tree waits for.
  for (int i = 0; i < 10; ++i) tester->pump(Sidebar::kOpenTime);
  ASSERT_TRUE(waitFor([&] { return !tree().busy(); }));
  ASSERT_EQ(tree().root()->children().size(), top.size() - 1);

  ASSERT_NO_FATAL_FAILURE(reversePages(opened, top));

  tree().selectItem(tree().root()->children().back());
  tree().paste();
  ASSERT_TRUE(waitFor([&] { return tree().root()->children().size() == top.size(); }));
  const std::optional<Destination>& pasted = tree().root()->children().back()->data().destination;
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted->page, pageCount - 1 - page);

  const json read = savedCopysOutlines(opened, *workspace, relay);
  ASSERT_TRUE(read.contains("outlines") && original.contains("outlines")) << read;
  ASSERT_EQ(read["outlines"].size(), top.size());
  // An action's target shows as its "/D"; the page by its object.
  const json& was = original["outlines"][*cut]["dest"];
  const json& now = read["outlines"].back()["dest"];
  ASSERT_TRUE(was.is_object() && was.contains("/D")) << was;
  ASSERT_TRUE(now.is_object() && now.contains("/D")) << "no action: " << now;
  EXPECT_EQ(json(now["/D"].begin() + 1, now["/D"].end()), json(was["/D"].begin() + 1, was["/D"].end()));
}

// An entry copied from a longer document's outline pastes into a shorter
// document with its title only, as an entry read leading past the end is:
// the save writes it beside the other edits instead of failing on it.
TEST_F(OutlineRealEngineTest, AnEntryFromALongerDocumentPastesWithoutItsPageAndSaves) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  auto source = show(outlinedCopy());
  const UIOutlineNodePtr copied = tree().root()->children().back();
  ASSERT_TRUE(copied->data().destination && copied->data().destination->page > 0) << describe(*tree().root());
  const std::string title = copied->data().title;
  tree().selectItem(copied);
  tree().copy();
  close(*source);

  const std::string file = (folder.path() / "one-page.pdf").string();
  std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / "minimal-document.pdf", file);
  auto workspace = show(file);
  Editor& opened = workspace->editor();
  ASSERT_EQ(opened.document().pages().size(), 1u);
  tree().paste();
  ASSERT_TRUE(waitFor([&] { return tree().root()->children().size() == 1; }));
  // The row comes with an animation, which the next insert waits for.
  for (int i = 0; i < 10; ++i) tester->pump(Sidebar::kOpenTime);
  ASSERT_TRUE(waitFor([&] { return !tree().busy(); }));
  tree().create("Kept", Destination{0, {10, 20}, 1, true});
  ASSERT_TRUE(waitFor([&] { return tree().root()->children().size() == 2; }));
  EXPECT_EQ(describe(*tree().root()), title + "@-, Kept@0");

  const json read = savedCopysOutlines(opened, *workspace, relay);
  ASSERT_TRUE(read.contains("outlines")) << read;
  const json& items = read["outlines"];
  ASSERT_EQ(items.size(), 2u) << items;
  EXPECT_EQ(items[0]["title"], title);
  EXPECT_TRUE(items[0]["dest"].is_null()) << items[0]["dest"];
  EXPECT_EQ(items[1]["title"], "Kept");
  EXPECT_EQ(items[1]["destpageposfrom1"], 1);
}

// Outline edits made before the pages were reorganised are in the outline
// read since, and stay in the saved file: their undo steps, which name the
// tree as it was, are no longer offered, and Undo takes back the edit made
// before them.
TEST_F(OutlineRealEngineTest, UndoAfterThePagesMovedSkipsTheOutlineEditsMadeBefore) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);
  const std::string file = outlinedCopy();
  auto workspace = show(file);
  Editor& opened = workspace->editor();
  UndoManager& undo = workspace->undoManager();
  bool earlierUndone = false;
  undo.push("Earlier edit", [&earlierUndone] {
    earlierUndone = true;
    return ui::Future<void>::fromValue();
  });

  const std::vector<UIOutlineNodePtr> top = tree().root()->children();
  ASSERT_GE(top.size(), 2u);
  tree().deleteNode(top.back());
  // The row goes with an animation, which the tree waits for.
  for (int i = 0; i < 10; ++i) tester->pump(Sidebar::kOpenTime);
  ASSERT_TRUE(waitFor([&] { return !tree().busy(); }));
  tree().startEditing(top[0]);
  tree().renameController()->setText("Renamed");
  tree().endEditing();
  ASSERT_EQ(top[0]->data().title, "Renamed");

  ASSERT_NO_FATAL_FAILURE(reversePages(opened, top));
  const UIOutlineNodePtr renamed = tree().root()->children().at(0);
  ASSERT_EQ(renamed->data().title, "Renamed");
  ASSERT_TRUE(undo.canUndo());
  ui::Future<void> undone = undo.undo();
  ASSERT_TRUE(waitFor([&] { return undone.isCompleted(); }));
  EXPECT_TRUE(earlierUndone) << "Undo ran a step of the tree read before";
  EXPECT_FALSE(undo.canUndo());
  EXPECT_EQ(renamed->data().title, "Renamed");

  const json read = savedCopysOutlines(opened, *workspace, relay);
  ASSERT_TRUE(read.contains("outlines")) << read;
  ASSERT_EQ(read["outlines"].size(), top.size() - 1);
  EXPECT_EQ(read["outlines"][0]["title"], "Renamed");
}

}  // namespace
}  // namespace folivra
