// Frames of a large widget tree in which one leaf changes: the rebuild,
// relayout and repaint must stay proportional to the change.

#include <benchmark/benchmark.h>

#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"

namespace {

using namespace ui;

class Leaf : public StatefulWidget {
 public:
  explicit Leaf(Key key) : StatefulWidget(std::move(key)) {}
  std::unique_ptr<StateBase> createState() const override;
};

class LeafState : public State<Leaf> {
 public:
  void toggle() {
    setState([&] { on = !on; });
  }
  WidgetRef build(BuildContext&) override {
    return Padding({.padding = EdgeInsets::all(1),
                    .child = ColoredBox({.color = on ? Colors::blue : Colors::red,
                                         .child = SizedBox({.width = 8, .height = 8})})});
  }
  bool on = false;
};

std::unique_ptr<StateBase> Leaf::createState() const { return std::make_unique<LeafState>(); }

// 100 rows of 30 leaves, each row its own repaint boundary: about 12,000 widgets.
WidgetRef bigTree() {
  Widgets rows;
  for (int r = 0; r < 100; ++r) {
    Widgets leaves;
    for (int c = 0; c < 30; ++c) leaves.push_back(Leaf(ValueKey(r * 30 + c)));
    rows.push_back(RepaintBoundary({.child = Row({.children = std::move(leaves)})}));
  }
  return Column({.crossAxisAlignment = CrossAxisAlignment::start, .children = std::move(rows)});
}

// Toggles one leaf per frame; with `rasterise` the frame also becomes
// pixels, as a window would show it.
void oneLeafChanged(benchmark::State& state, bool rasterise) {
  WidgetTester tester(Size{400, 1100});
  tester.pumpWidget(bigTree());
  LeafState& leaf = tester.state<LeafState>(find::byKey(ValueKey(1234)));
  for (auto _ : state) {
    leaf.toggle();
    tester.pump();
    if (rasterise) benchmark::DoNotOptimize(tester.renderImage());
  }
}

void BM_OneLeafChanged(benchmark::State& state) { oneLeafChanged(state, false); }
BENCHMARK(BM_OneLeafChanged);

void BM_OneLeafChangedAndRasterised(benchmark::State& state) { oneLeafChanged(state, true); }
BENCHMARK(BM_OneLeafChangedAndRasterised);

// For scale: building, laying out and painting the whole tree afresh.
void BM_WholeTreeFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    WidgetTester tester(Size{400, 1100});
    tester.pumpWidget(bigTree());
  }
}
BENCHMARK(BM_WholeTreeFirstFrame);

}  // namespace
