// The list engine's animated insert into a long list: every row is measured
// and laid out, then the stage runs its three frames.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app.h"
#include "controls/container_views/theatre_widget.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/overlay.h"

namespace {

using namespace folivra;

void BM_AnimatedInsertInto2000Rows(benchmark::State& state) {
  std::vector<int> items(2000);
  for (int i = 0; i < 2000; ++i) items[i] = i;
  // The controller outlives the view that shows it.
  TheatreController<int> controller(nullptr, items, Axis::vertical, Axis::vertical);
  ui::WidgetTester tester({400, 600});
  auto theatre = ui::WidgetRef(TheatreWidget<int>({
      .controller = &controller,
      .itemBuilder = [](ui::BuildContext&, int, const int&) -> ui::WidgetRef {
        return ui::SizedBox({.height = 24, .child = ui::ColoredBox({.color = ui::Color(0xFF90CAF9)})});
      },
  }));
  auto entry = ui::OverlayEntry::create({.builder = [theatre](ui::BuildContext&) { return theatre; }});
  tester.pumpWidget(ui::Overlay({.initialEntries = {entry}}));
  int next = 2000;
  for (auto _ : state) {
    controller.insert({next++}, {.index = 1000});
    // Measuring, the raised cache extent, then frames 1 to 3.
    for (int frame = 0; frame < 6; ++frame) tester.pump();
    state.PauseTiming();
    tester.pump(std::chrono::milliseconds(600));
    tester.pump();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AnimatedInsertInto2000Rows)->Unit(benchmark::kMillisecond);

}  // namespace
