#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "pdf/src/editor.h"
#include "pdf/src/viewport.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "theme.h"
#include "ui/embedding/texture_registrar.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/widgets/editable_text.h"
#include "workspace/password_view.h"
#include "workspace/workspace.h"
#include "workspace/workspace_contents.h"
#include "test_paths.h"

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

  // A copy of the sample in the scratch folder, in a tab shown in the view.
  std::shared_ptr<EditorWorkspace> showSample(const std::string& name) {
    const std::filesystem::path copy = folder.path() / name;
    std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / name, copy);
    auto workspace = std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{copy.string(), ""}),
                                                       json::object(), environment);
    tester->pumpWidget(
        ui::Theme({.data = MyThemeManager::light(), .child = testing::withAppTexts(WorkspaceContents(workspace))}));
    return workspace;
  }

  // Runs the view's loop, with frames, until `done`.
  bool waitFor(const std::function<bool()>& done) {
    return testing::runUntilEngine(tester->loop(), [&] {
      tester->pump();
      return done();
    });
  }

  bool shown(const EditorWorkspace& workspace) {
    PDFViewport* viewport = workspace.viewport();
    return workspace.success() && viewport && viewport->didReceiveFirstFrame();
  }

  // The pixels of the view's picture that are not white inside the first
  // page; the view fills the surface.
  int inkOnFirstPage(const EditorWorkspace& workspace) {
    const ui::Rect page = workspace.viewport()->getPageScreenRect(0).intersect(ui::Rect::fromLTWH(0, 0, 800, 600));
    const ui::Image picture = tester->renderImage();
    int ink = 0;
    for (int y = int(page.top); y < int(page.bottom); y += 2)
      for (int x = int(page.left); x < int(page.right); x += 2)
        if (picture.pixelAt(x, y) != ui::Colors::white) ++ink;
    return ink;
  }

  void close(EditorWorkspace& workspace) {
    ui::Future<bool> closed = workspace.willClose(TabCloseDisposition::discardChanges);
    ASSERT_TRUE(waitFor([&] { return closed.isCompleted(); }));
  }

  testing::ScratchFolder folder;
  WorkspaceEnvironment environment;
  ui::TextureRegistrar textures;
  std::unique_ptr<ui::WidgetTester> tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
};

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

}  // namespace
}  // namespace folivra
