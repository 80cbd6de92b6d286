// The floating bar container over a selected line annotation while the
// document scrolls, on the fake engine the application tests use: every
// engine frame moves the page, and the container rebuilds and lays its bar
// out beside the element again, within the window's frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "tests/support/floatingbar_fixture.h"

namespace folivra {
namespace {

constexpr auto kFrameTime = std::chrono::milliseconds(16);

class SelectedLineScreen : public testing::FloatingbarFixture {
 public:
  SelectedLineScreen() {
    show();
    select(kLine);
  }
  bool barShown() { return shows(ui::ValueKey(std::int64_t{kLine})); }

  // The engine's next frame, the page one pixel further up (back at the
  // top after 100), and the window frame that shows it.
  void scrollOneFrame() {
    offset_ = offset_ >= 100 ? 0 : offset_ + 1;
    frame(1, 0, offset_);
    tester->pump(kFrameTime);
    runLoops();
  }

 private:
  void TestBody() override {}

  double offset_ = 0;
};

void BM_FloatingbarFollowsTheScrolledPage(benchmark::State& state) {
  SelectedLineScreen screen;
  if (!screen.barShown()) return state.SkipWithError("no bar for the selected line");
  std::int64_t frames = 0;
  for (auto _ : state) {
    screen.scrollOneFrame();
    ++frames;
  }
  if (!screen.barShown()) return state.SkipWithError("the bar went while scrolling");
  state.counters["frames"] = static_cast<double>(frames);
}
// A fixed number of frames, so that runs compare.
BENCHMARK(BM_FloatingbarFollowsTheScrolledPage)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
}  // namespace folivra
