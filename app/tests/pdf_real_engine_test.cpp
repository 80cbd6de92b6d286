#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/src/document.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"
#include "pdf/src/viewport_geometry.h"
#include "tests/support/real_engine.h"
#include "test_paths.h"

namespace folivra {
namespace {

using nlohmann::json;

class RealEngineTest : public testing::RealEngineFixture {
 protected:
  // The editors opened from now on get the real viewport.
  void useRealViewport() {
    services.makeViewport = [this](Editor& made, const std::string& state) {
      auto result = PDFViewport::make(made, state);
      viewport = result.get();
      return result;
    };
  }

  PDFViewport* viewport = nullptr;
};
using testing::EngineRelay;
using testing::startEngineOnce;

TEST_F(RealEngineTest, LoadsAFourPageDocument) {
  startEngineOnce();
  EngineRelay relay(messengers, host);
  std::string file = (std::filesystem::path(test_paths::samplePdfs()) / "pdflatex-4-pages.pdf").string();

  Editor& editor = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return editor.loaded(); }));
  EXPECT_TRUE(editor.success());
  ASSERT_EQ(editor.document().pages().size(), 4u);
  EXPECT_GT(editor.document().documentId(), 0);
  EXPECT_FALSE(editor.document().dirty());
  const auto& pages = editor.document().pages();
  EXPECT_LT(pages[0]->rect().top, pages[1]->rect().top);
  EXPECT_GT(pages[0]->rect().width(), 0);

  ui::Future<void> closing = editor.close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
}

TEST_F(RealEngineTest, FramesAfterAZoomShowTheViewportsPosition) {
  startEngineOnce();
  EngineRelay relay(messengers, host);
  useRealViewport();
  std::string file = (std::filesystem::path(test_paths::samplePdfs()) / "pdflatex-4-pages.pdf").string();
  Editor& editor = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return editor.loaded(); }));
  ASSERT_NE(viewport, nullptr);
  viewport->resize({800, 600}, 1);
  ASSERT_TRUE(runUntil([&] { return viewport->didReceiveFirstFrame(); }));

  // Wider than the view, then narrower (centred).
  for (double zoom : {1.5, 0.5}) {
    viewport->setZoom(zoom);
    viewport->scrollBy({0, 300});
    const ui::Offset position = viewport->position();
    ASSERT_TRUE(runUntil([&] {
      const ViewportFrame& f = viewport->frame();
      return f.zoom == zoom && f.position.dy == position.dy;
    })) << zoom;
    const ViewportFrame& f = viewport->frame();
    EXPECT_EQ(f.position + f.space, position) << zoom;
    EXPECT_DOUBLE_EQ(f.space.dx, viewport->spaceOnTopLeft().dx) << zoom;
    const PDFPage& page = *editor.document().pages()[1];
    const ui::Rect paper = kPageInsets.deflateRect(ui::Rect::fromOffsetSize({}, page.rect().size()));
    const ui::Rect shown = viewport->pageToViewportRect(paper, page);
    const ui::Rect local = viewport->getPageScreenRect(1);
    EXPECT_NEAR(shown.left, local.left, 1e-9) << zoom;
    EXPECT_NEAR(shown.top, local.top, 1e-9) << zoom;
  }

  ui::Future<void> closing = editor.close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
}

TEST_F(RealEngineTest, ReopenedInTwoUpWithFitWidthTheRowFillsTheView) {
  startEngineOnce();
  EngineRelay relay(messengers, host);
  useRealViewport();
  std::string file = (std::filesystem::path(test_paths::samplePdfs()) / "pdflatex-4-pages.pdf").string();
  editor = makeEditor(DocumentInitialParams::fromURI(URI{file, ""}));
  ui::unawaited(editor->load(R"({"zoom": 0.5, "position": [0, 0], "fit": "fitWidth", "twoUpView": true})"));
  ASSERT_TRUE(runUntil([&] { return editor->loaded(); }));
  ASSERT_NE(viewport, nullptr);
  const Document& document = editor->document();
  const double oneUpWidth = document.width();
  viewport->resize({800, 600}, 1);

  // The engine lays the pages out two to a row, and the fitting follows it.
  ASSERT_TRUE(runUntil([&] {
    return document.width() > 1.5 * oneUpWidth && viewport->didReceiveFirstFrame() &&
           viewport->frame().zoom == 800 / document.width();
  }));
  EXPECT_DOUBLE_EQ(viewport->zoom(), 800 / document.width());
  EXPECT_EQ(viewport->fittingType(), FittingType::fitWidth);
  EXPECT_EQ(viewport->position(), ui::Offset{});

  ui::Future<void> closing = editor->close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
}

}  // namespace
}  // namespace folivra
