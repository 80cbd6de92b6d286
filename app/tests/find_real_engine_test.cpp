#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "controls/search_text_field.h"
#include "pdf/src/editor.h"
#include "pdf/src/find.h"
#include "pdf/src/viewport.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "theme.h"
#include "ui/embedding/texture_registrar.h"
#include "ui/material/theme.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/text_editing_controller.h"
#include "workspace/arena/find/findpad.h"
#include "workspace/arena/find/searcher.h"
#include "workspace/workspace.h"
#include "workspace/workspace_contents.h"

namespace folivra {
namespace {

using nlohmann::json;
using Key = ui::LogicalKeyboardKey;

// A document tab on the real engine, drawn by a headless view, searched
// through its find field and pad.
class FindRealEngineTest : public testing::EditorFixture {
 protected:
  FindRealEngineTest() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    services.makeViewport = [](Editor& editor, const std::string& state) {
      return PDFViewport::make(editor, state);
    };
    environment.editorServices = services;
    environment.readAttribute = [](std::string, std::string) {
      return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
    };
    environment.writeViewportAttribute = [](std::string, std::string) {
      return ui::Future<void>::fromValue();
    };
    environment.preferredViewport = [] { return json{{"fit", "fitWidth"}}; };
    environment.hasRootContext = [] { return false; };
  }

  std::shared_ptr<EditorWorkspace> showSample(const std::string& name) {
    const std::filesystem::path copy = folder.path() / name;
    std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / name, copy);
    auto workspace = std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{copy.string(), ""}),
                                                       json::object(), environment);
    // The search field lives in the title bar, above the document.
    ui::WidgetRef field = MySearchTextField({.controller = workspace->searcher().sharedTextController(),
                                             .focusNode = &workspace->searcher().focusNode()});
    tester->pumpWidget(ui::Theme({.data = MyThemeManager::light(),
                                  .child = testing::withAppTexts(ui::Column(
                                      {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                       .children = {ui::SizedBox({.height = 30, .child = std::move(field)}),
                                                    ui::Expanded({.child = WorkspaceContents(workspace)})}}))}));
    return workspace;
  }

  bool waitFor(const std::function<bool()>& done) {
    return testing::runUntilEngine(tester->loop(), [&] {
      tester->pump();
      return done();
    });
  }

  // Whether the document view (left of the pad) shows the same in both.
  static bool sameView(const ui::Image& a, const ui::Image& b) {
    for (int y = 0; y < a.height(); y += 2)
      for (int x = 0; x < a.width() - 230; x += 2)
        if (a.pixelAt(x, y) != b.pixelAt(x, y)) return false;
    return true;
  }

  testing::ScratchFolder folder;
  WorkspaceEnvironment environment;
  ui::TextureRegistrar textures;
  std::unique_ptr<ui::WidgetTester> tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
};

TEST_F(FindRealEngineTest, SearchesGroupsByPageAndStepsWithTheKeys) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host, &textures);

  auto document = showSample("pdflatex-4-pages.pdf");
  ASSERT_TRUE(waitFor([&] {
    PDFViewport* viewport = document->viewport();
    return document->success() && viewport && viewport->didReceiveFirstFrame();
  }));
  Searcher& searcher = document->searcher();
  FindManager& find = *document->editor().findManager();

  // The find command, then typing and Enter in the field.
  searcher.focusFindTextField();
  tester->pump(Findpad::kOpenTime);
  ASSERT_TRUE(searcher.focusNode().hasPrimaryFocus());
  searcher.textController().setText("the");
  EXPECT_TRUE(tester->sendKey(Key::enter));
  ASSERT_TRUE(waitFor([&] { return !searcher.inProgress() && searcher.resultCount() > 1; }));
  // The pad starts to open in a frame of the wait, maybe its last one; its
  // animation counts from the frame after that one.
  tester->pump();
  tester->pump(Findpad::kOpenTime);

  // Every hit under its page's header, the first header first.
  const auto& items = searcher.items();
  ASSERT_TRUE(std::holds_alternative<int>(items.front()));
  int page = -1;
  for (const SearchItem& item : items) {
    if (const int* header = std::get_if<int>(&item)) {
      EXPECT_GT(*header, page) << "one header per page, in page order";
      page = *header;
    } else {
      EXPECT_EQ(std::get<FindResultItem>(item).pageIndex, page);
      EXPECT_EQ(std::get<FindResultItem>(item).text.size(), 3u);
    }
  }
  EXPECT_TRUE(tester->any(ui::find::text("PAGE 1")));
  EXPECT_TRUE(tester->any(ui::find::text("1 / " + std::to_string(searcher.resultCount()))));

  // A click selects the first hit in the engine; Down the next one, which
  // the engine highlights in a new frame.
  // (Neighbouring hits can share their context: the first row is found
  // below its page's header.)
  const ui::Rect firstHeader = tester->getRect(ui::find::text("PAGE 1"));
  tester->tapAt({firstHeader.left + 20, firstHeader.bottom + 16});
  ASSERT_TRUE(waitFor([&] { return find.selected() && find.selected()->index == 0; }));
  ASSERT_TRUE(searcher.focusNode().hasPrimaryFocus());
  ASSERT_TRUE(waitFor([&] { return document->viewport()->frame().zoom > 0; }));
  tester->pump();
  const ui::Image before = tester->renderImage();
  EXPECT_TRUE(tester->sendKey(Key::arrowDown));
  ASSERT_TRUE(waitFor([&] { return find.selected() && find.selected()->index == 1; }));
  // The answer may come after the last frame: the header shows it in the next.
  tester->pump();
  EXPECT_TRUE(tester->any(ui::find::text("2 / " + std::to_string(searcher.resultCount()))));
  EXPECT_TRUE(waitFor([&] { return !sameView(tester->renderImage(), before); })) << "the highlight moved";

  // Escape ends the search and gives the keyboard back to the document.
  EXPECT_TRUE(tester->sendKey(Key::escape));
  tester->pump(Findpad::kOpenTime);
  EXPECT_FALSE(searcher.visible());
  EXPECT_TRUE(document->editor().focusNode().hasFocus());

  ui::Future<bool> closed = document->willClose(TabCloseDisposition::discardChanges);
  ASSERT_TRUE(waitFor([&] { return closed.isCompleted(); }));
  tester->pumpWidget(ui::SizedBox::expand());
  ASSERT_TRUE(waitFor([&] { return relay.allClosed(); }));
}

}  // namespace
}  // namespace folivra
