// The positioned list over 5,000 rows: the cost of a frame while the user
// drags it, and of a far scroll's whole cross-fade.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "positioned_list/scrollable_positioned_list.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/text.h"

namespace {

using namespace folivra;
using namespace std::chrono_literals;

constexpr int kRows = 5000;
constexpr auto kFrame = 16ms;

struct PositionedListScreen {
  PositionedListScreen() {
    tester.pumpWidget(ScrollablePositionedList({
        .itemCount = kRows,
        .itemBuilder = [](ui::BuildContext&, int index) -> ui::WidgetRef {
          // Heights cycle through 24, 32 and 40, so a row's offset is not simply its index times a
          // fixed height.
          return ui::SizedBox({.height = 24 + index % 3 * 8, .child = ui::Text("Row " + std::to_string(index))});
        },
        .itemScrollController = &controller,
        .itemPositionsNotifier = positions.get(),
    }));
    tester.pump();
  }
  ui::WidgetTester tester{{400, 600}};
  ItemScrollController controller;
  std::unique_ptr<ItemPositionsNotifier> positions = ItemPositionsListener::create();
};

void BM_FrameWhileDragging5000Rows(benchmark::State& state) {
  PositionedListScreen screen;
  // One touch stays down for the whole run. Pressing and releasing fall outside the loop, so an
  // iteration times just a move of 20 pixels and the frame after it.
  auto gesture = screen.tester.startGesture({200, 300}, ui::PointerDeviceKind::touch);
  double direction = -1;
  int frames = 0;
  for (auto _ : state) {
    // Up and down again, so that the drag never reaches an end.
    if (++frames % 200 == 0) direction = -direction;
    gesture.moveBy({0, direction * 20});
    screen.tester.pump(kFrame);
  }
  gesture.up();
}
BENCHMARK(BM_FrameWhileDragging5000Rows)->Unit(benchmark::kMicrosecond);

void BM_FarScrollTo5000Rows(benchmark::State& state) {
  PositionedListScreen screen;
  // Targets alternate between 4,999 and 0, so every iteration crosses the whole list.
  int target = kRows - 1;
  for (auto _ : state) {
    auto done = screen.controller.scrollTo(target, 300ms);
    // 300 ms at 16 ms a frame takes about 19 frames. The limit of 40, or 640 ms, ends the
    // iteration even if the scroll does not complete.
    for (int frame = 0; frame < 40 && !done.isCompleted(); ++frame) screen.tester.pump(kFrame);
    target = kRows - 1 - target;
  }
}
BENCHMARK(BM_FarScrollTo5000Rows)->Unit(benchmark::kMillisecond);

}  // namespace
