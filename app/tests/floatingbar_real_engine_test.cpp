// The annotation bar against the real engine: a colour picked on the bar of
// a selected highlight is in the saved file.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/light_button.h"
#include "base/src/svg_icon.h"
#include "controls/popup.h"
#include "pdf/src/annotation/annotation.h"
#include "pdf/src/bucket.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"
#include "pdf/src/widgets/document_scroll_view.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/key.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "workspace/arena/floatingbar/annotation_floatingbar.h"
#include "workspace/arena/floatingbar/floatingbar_container.h"
#include "workspace/arena/layers/root_layer.h"

namespace folivra {
namespace {

using nlohmann::json;

constexpr std::uint32_t kGreen = 0xFF4CAF50;

class FloatingbarRealEngineTest : public testing::RealEngineFixture {
 protected:
  // The first highlight of the document, its page's store loaded.
  std::shared_ptr<Annotation> firstHighlight(Editor& opened) {
    for (const auto& page : opened.document().pages()) {
      ui::Future<std::vector<BucketBase::ElementPtr>> loading = page->annotations().elements();
      if (!runUntil([&] { return loading.isCompleted(); })) return nullptr;
      for (const auto& element : loading.value())
        if (element->type() == AnnotationTypes::highlight()) return std::dynamic_pointer_cast<Annotation>(element);
    }
    return nullptr;
  }

  // The document view and the floating bar container, as the work area
  // lays them out, in a window of 800 by 600.
  void show(Editor& opened) {
    tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
    Editor* shown = &opened;
    tester->pumpWidget(testing::withAppTexts(ui::Theme({
        .data = MyThemeManager::light(),
        .child = ui::Navigator({
            .onGenerateRoute = [shown](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
              return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
                  .settings = s,
                  .pageBuilder = [shown](ui::BuildContext&, ui::Animation<double>&) -> ui::WidgetRef {
                    return ui::Stack({
                        .fit = ui::StackFit::expand,
                        .children = {DocumentScrollView({.editor = shown,
                                                         .layers = {DocumentScrollViewRootLayer(
                                                             {.key = ui::ValueKey("RootLayer"), .editor = shown})}}),
                                     FloatingbarContainer({.key = ui::ValueKey("Container"), .editor = shown})},
                    });
                  },
              });
            },
        }),
    })));
  }

  // Turns both loops and the tester's frames until `done`.
  bool runShown(const std::function<bool()>& done) {
    return testing::runUntilEngine(tester->loop(), [&] {
      loop.runUntilIdle();
      tester->pump();
      return done();
    });
  }

  std::unique_ptr<ui::WidgetTester> tester;
};

TEST_F(FloatingbarRealEngineTest, AGreenDotPickedOnAHighlightsBarIsInTheSavedFile) {
  SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
  MyPopup::capturedPointerEvents().clear();
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  testing::ScratchFolder folder;
  const std::string file = (folder.path() / "annotated.pdf").string();
  std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / "annotated_pdf.pdf", file);
  PDFViewport* viewport = nullptr;
  services.makeViewport = [&viewport](Editor& made, const std::string& state) {
    auto result = PDFViewport::make(made, state);
    viewport = result.get();
    return result;
  };

  Editor& first = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return first.loaded(); }));
  ASSERT_TRUE(first.success());
  std::shared_ptr<Annotation> highlight = firstHighlight(first);
  ASSERT_NE(highlight, nullptr);
  const std::int64_t id = highlight->id();
  ASSERT_NE(highlight->attributes().color(), kGreen);

  show(first);
  ASSERT_TRUE(runShown([&] { return viewport && viewport->didReceiveFirstFrame(); }));
  ui::unawaited(first.select(highlight));
  const auto dot = ui::ValueKey("dot-" + std::to_string(kGreen));
  // The container measures a new bar on a copy off screen first: wait for
  // the one shown.
  ASSERT_TRUE(runShown([&] {
    return tester->elements(ui::find::byKey(dot)).size() == 1 && tester->getRect(ui::find::byKey(dot)).top >= 0;
  }));
  tester->tap(ui::find::byKey(dot));
  ASSERT_TRUE(runShown([&] {
    return tester->elements(ui::find::byKey(dot)).size() == 1 &&
           tester->widget<LightButton>(ui::find::byKey(dot)).args.selected;
  }));
  // The engine has taken the change before the save.
  ASSERT_TRUE(runShown([&] { return first.document().dirty(); }));

  ui::Future<bool> saving = first.save();
  ASSERT_TRUE(runShown([&] { return saving.isCompleted(); }));
  ASSERT_TRUE(saving.value());
  tester->pumpWidget(ui::SizedBox::shrink());
  ui::Future<void> closing = first.close();
  ASSERT_TRUE(runShown([&] { return closing.isCompleted() && relay.allClosed(); }));
  editor.reset();
  tester.reset();

  Editor& reopened = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return reopened.loaded(); }));
  ASSERT_TRUE(reopened.success());
  std::shared_ptr<Annotation> saved = firstHighlight(reopened);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->id(), id);
  EXPECT_EQ(saved->attributes().color(), kGreen);
  ui::Future<void> closingAgain = reopened.close();
  ASSERT_TRUE(runUntil([&] { return closingAgain.isCompleted() && relay.allClosed(); }));
  editor.reset();
}

}  // namespace
}  // namespace folivra
