// The editor view per engine frame with 50 free texts in view, on the fake
// engine the application tests use: each frame moves the page, and the
// document scroll view rebuilds, lays out and paints its four layers, the
// annotation layer with one live field per free text. A 60 fps frame
// leaves 16.7 ms for all of it and the engine's picture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "tests/support/editor_view_fixture.h"

namespace folivra {
namespace {

constexpr auto kFrameTime = std::chrono::milliseconds(16);
constexpr int kFreeTexts = 50;

class FiftyFreeTextsScreen : public testing::EditorViewFixture {
 public:
  FiftyFreeTextsScreen() {
    // Five columns of ten, all within the first 600 pixels of page 0.
    for (int i = 0; i < kFreeTexts; ++i) {
      const double left = 20 + (i % 5) * 150, top = 20 + (i / 5) * 50;
      engine.addRecord(1, "ANNOTATION", {{"id", 100 + i},
                                         {"type", "FreeText"},
                                         {"rect", {left, top, left + 130, top + 20}},
                                         {"Contents", "Free text " + std::to_string(i)},
                                         {"DS", "font-family: Helvetica; font-size: 12pt; color: #ff1976d2"}});
    }
    show();
  }
  int fields() { return tester->count(testing::freeTextFields()); }

  // The engine's next frame, the page one pixel further up (back at the
  // top after 40), and the window frame that shows it.
  void scrollOneFrame() {
    offset_ = offset_ >= 40 ? 0 : offset_ + 1;
    frame(1, 0, offset_);
    tester->pump(kFrameTime);
    runLoops();
  }

 private:
  void TestBody() override {}

  double offset_ = 0;
};

void BM_EditorViewFrameWithFiftyFreeTexts(benchmark::State& state) {
  FiftyFreeTextsScreen screen;
  if (screen.fields() != kFreeTexts) return state.SkipWithError("not every free text has its field");
  std::int64_t frames = 0;
  for (auto _ : state) {
    screen.scrollOneFrame();
    ++frames;
  }
  if (screen.fields() != kFreeTexts) return state.SkipWithError("fields went while scrolling");
  state.counters["frames"] = static_cast<double>(frames);
}
// A fixed number of frames, so that runs compare.
BENCHMARK(BM_EditorViewFrameWithFiftyFreeTexts)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
}  // namespace folivra
