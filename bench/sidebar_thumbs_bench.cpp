// The sidebar's thumbnails page scrolled frame by frame through a document
// of the engine benchmarks' long manual's 1,158 pages, on the fake engine
// the application tests use: the time of one frame and how many thumbnails
// the page asked the host for; the host's answers (a tiny picture each) are
// left out of the time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "positioned_list/scrollable_positioned_list.h"
#include "tests/support/sidebar_fixture.h"
#include "ui/testing/widget_tester.h"
#include "workspace/arena/sidebar/sidebar.h"
#include "workspace/arena/sidebar/thumb_contents.h"

namespace folivra {
namespace {

using nlohmann::json;

constexpr int kPages = 1158;
// One wheel notch per frame.
constexpr double kStep = 40;
constexpr auto kFrameTime = std::chrono::milliseconds(16);

std::vector<std::int64_t> manualPageIds() {
  std::vector<std::int64_t> ids;
  for (int i = 1; i <= kPages; ++i) ids.push_back(i);
  return ids;
}

// An opened document tab of kPages pages whose sidebar shows the
// thumbnails page at the left of a 800 × 1000 surface. The sidebar runs on
// the tester's loop, the host's and the engine's messages on the fixture's:
// a frame turns both, or the thumbnails asked never reach the host.
class ThumbsScreen : public testing::SidebarFixture {
 public:
  ThumbsScreen() : SidebarFixture(manualPageIds()) {
    tester->setSurfaceSize({800, 1000});
    show();
    sidebar().setVisible(true);
    // The wheel would reach the document while the sidebar is still narrow.
    settle(Sidebar::kOpenTime);
    settle(ThumbContents::kScrollTime);
    list = tester->getCenter(ui::find::byType<ScrollablePositionedList>());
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
    turnBothLoops();
    return asked.size();
  }

 private:
  void TestBody() override {}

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
