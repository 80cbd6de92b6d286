// The sidebar's thumbnails page scrolled frame by frame through a document
// of the engine benchmarks' long manual's 1,158 pages, on the fake engine
// the application tests use: the time of one frame and how many thumbnails
// the page asked the host for; the host's answers (a tiny picture each) are
// left out of the time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/src/path_util.h"
#include "base/src/svg_icon.h"
#include "pdf/src/viewport.h"
#include "positioned_list/scrollable_positioned_list.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/scratch_folder.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "workspace/arena/sidebar/sidebar.h"
#include "workspace/arena/sidebar/sidebar_data.h"
#include "workspace/workspace.h"

namespace folivra {
namespace {

using nlohmann::json;

constexpr int kPages = 1158;
// One wheel notch per frame.
constexpr double kStep = 40;
constexpr auto kFrameTime = std::chrono::milliseconds(16);

// An opened document tab of kPages pages whose sidebar shows the
// thumbnails page at the left of a 800 × 1000 surface.
class ThumbsScreen : public testing::EditorFixture {
 public:
  ThumbsScreen() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    resetGlobalDirectoriesForTesting();
    setenv("TMPDIR", scratch.path().c_str(), 1);
    ensureGlobalDirectories();
    services.makeViewport = [](Editor& editor, const std::string& state) { return PDFViewport::make(editor, state); };
    environment.editorServices = services;
    environment.readAttribute = [](std::string, std::string) {
      return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
    };
    tab = std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{"/docs/manual.pdf", ""}),
                                            json{{"sidebar", {{"visible", true}, {"activeTab", "thumbs"}}}},
                                            environment);
    ui::unawaited(tab->ensureLoaded());
    loop.runUntilIdle();
    std::vector<std::int64_t> pageIds;
    for (int i = 1; i <= kPages; ++i) pageIds.push_back(i);
    deliver(dimensions(pageIds));
    tester->pumpWidget(testing::withAppTexts(ui::Theme({
        .data = MyThemeManager::light(),
        .child = ui::Row({
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {Sidebar(tab), ui::Expanded({.child = ui::SizedBox::expand()})},
        }),
    })));
    // The opening starts a frame after the sidebar is shown; the wheel
    // would reach the document while the sidebar is still narrow.
    tester->pump();
    tester->pump();
    tester->pump(Sidebar::kOpenTime);
    tester->pump();
    list = tester->getCenter(ui::find::byType<ScrollablePositionedList>());
  }
  ~ThumbsScreen() override {
    tester->pumpWidget(ui::SizedBox::shrink());
    unsetenv("TMPDIR");
    resetGlobalDirectoriesForTesting();
  }

  // One wheel notch down and the frame that shows it.
  void scrollOneFrame() {
    tester->scrollAt(list, {0, kStep});
    tester->pump(kFrameTime);
    loop.runUntilIdle();
  }
  // The host draws what was asked since the last call; answers how many.
  std::size_t answerAsked() {
    const std::vector<json> asked = host.receivedNamed("/Thumb.Load");
    for (const json& load : asked) {
      picture.savePng(load["output"].get<std::string>());
      host.send(json{{"_name", "RE:/Thumb.Load"}, {"_to", load["_id"]}, {"_success", true}});
    }
    host.clearReceived();
    loop.runUntilIdle();
    return asked.size();
  }

 private:
  void TestBody() override {}

  testing::ScratchFolder scratch;
  WorkspaceEnvironment environment;
  std::shared_ptr<EditorWorkspace> tab;
  std::unique_ptr<ui::WidgetTester> tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 1000});
  ui::Offset list;
  const ui::Image picture = ui::Image::filled(20, 26, ui::Color(0xFF9E9E9E));
};

void BM_ScrollThumbnailsFrameByFrame(benchmark::State& state) {
  ThumbsScreen screen;
  screen.answerAsked();
  std::size_t asked = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    screen.scrollOneFrame();
    state.PauseTiming();
    asked += screen.answerAsked();
    state.ResumeTiming();
    ++frames;
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["thumbnailsAsked"] = static_cast<double>(asked);
  state.counters["askedPerFrame"] = static_cast<double>(asked) / static_cast<double>(frames);
}
BENCHMARK(BM_ScrollThumbnailsFrameByFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace folivra
