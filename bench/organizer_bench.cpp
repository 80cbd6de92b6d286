// The page organizer of a document with the long manual's 1,158 pages, on
// the fake engine the application tests use: showing the grid (every page
// becomes an item, the cells in view ask for their thumbnails), and the
// grid scrolled frame by frame with how many thumbnails it asked the host
// or the engine for. Their answers (a tiny picture each) are left out of the
// time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/app_texts_scope.h"
#include "tests/support/document_dialog_fixture.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "workspace/organizer/page_organizer.h"
#include "workspace/workspace_contents.h"

namespace folivra {
namespace {

using nlohmann::json;

constexpr int kPages = 1158;
// One wheel notch per frame.
constexpr double kStep = 40;
constexpr auto kFrameTime = std::chrono::milliseconds(16);

// A document tab of kPages pages whose contents fill a 1280 × 1000 surface.
class OrganizerScreen : public testing::DocumentDialogFixture {
 public:
  OrganizerScreen() {
    host.reply("/Clipboard.Read", json{{"data", json::array()}});
    // The host draws each file thumbnail as it is asked, and the engine each
    // page as edited (the pages after the first page list are such pages);
    // both are counted.
    const auto draw = [this](const json& load) {
      picture.savePng(load["output"].get<std::string>());
      ++asked_;
      return json::object();
    };
    host.replyLater("/Thumb.Load", draw);
    engine.replyLater("/Thumb.Load", draw);
    // Every page is in the first page list, as when the manual opens: their
    // thumbnails are the stored file's, rendered by the host through the queue.
    firstPapers.assign(kPages, kPortrait);
    openTab("/docs/manual.pdf");
    clearSent();
    shown = std::dynamic_pointer_cast<EditorWorkspace>(model->tabs().at(0));
    tester = std::make_unique<ui::WidgetTester>(ui::Size{1280, 1000});
    tester->pumpWidget(testing::withAppTexts(ui::Theme({
        .data = MyThemeManager::light(),
        .child = ui::Navigator({
            .onGenerateRoute = [this](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
              return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
                  .settings = s,
                  .pageBuilder = [this](ui::BuildContext&, ui::Animation<double>&) -> ui::WidgetRef {
                    return WorkspaceContents(shown);
                  },
              });
            },
        }),
    })));
    settle();
  }

  void setOrganizerShown(bool shownNow) {
    tab().isEditingPages().setValue(shownNow);
    settle();
  }
  bool organizerShown() const { return tester->any(ui::find::byType<PageOrganizer>()); }

  // One wheel notch down over the grid and the frame that shows it.
  void scrollOneFrame() {
    tester->scrollAt(grid, {0, kStep});
    tester->pump(kFrameTime);
    turnBothLoops();
  }
  void findGrid() { grid = tester->getCenter(ui::find::byType<PageOrganizer>()); }

  // Lets the answers of the host arrive; how many thumbnails were asked
  // since the last call.
  std::size_t answerAsked() {
    turnBothLoops();
    host.clearReceived();
    engine.clearReceived();
    return std::exchange(asked_, 0);
  }

 private:
  void TestBody() override {}

  std::shared_ptr<EditorWorkspace> shown;
  ui::Offset grid;
  std::size_t asked_ = 0;
  const ui::Image picture = ui::Image::filled(20, 26, ui::Color(0xFF9E9E9E));
};

void BM_ShowOrganizer(benchmark::State& state) {
  OrganizerScreen screen;
  std::size_t asked = 0;
  for (auto _ : state) {
    screen.setOrganizerShown(true);
    state.PauseTiming();
    if (!screen.organizerShown()) return state.SkipWithError("the organizer did not show");
    asked += screen.answerAsked();
    screen.setOrganizerShown(false);
    state.ResumeTiming();
  }
  state.counters["thumbnailsAsked"] = static_cast<double>(asked);
}
BENCHMARK(BM_ShowOrganizer)->Unit(benchmark::kMillisecond);

void BM_ScrollOrganizerFrameByFrame(benchmark::State& state) {
  OrganizerScreen screen;
  screen.setOrganizerShown(true);
  if (!screen.organizerShown()) return state.SkipWithError("the organizer did not show");
  screen.findGrid();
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
// A fixed number of frames, well within the grid, so that runs compare.
BENCHMARK(BM_ScrollOrganizerFrameByFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
}  // namespace folivra
