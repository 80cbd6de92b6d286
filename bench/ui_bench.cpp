// Frames of a large widget tree in which one leaf changes: the rebuild,
// relayout and repaint must stay proportional to the change. Keystrokes in a
// field that holds a long text must stay within a frame.

#include <benchmark/benchmark.h>

#include <QtGui/QInputMethodEvent>

#include <optional>
#include <string>

#include "ui/services/qt_input_method.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/scroll_view.h"
#include "ui/widgets/text_field.h"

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

// A long list scrolled a few pixels per frame, as a drag or a fling does:
// each frame lays out the viewport, builds the rows that come into the cache
// and drops those that leave it.
void BM_ScrollLongListFrameByFrame(benchmark::State& state) {
  ScrollController controller;
  WidgetTester tester(Size{400, 800});
  tester.pumpWidget(
      ListView({.controller = &controller,
                .itemExtent = state.range(0) ? std::optional<double>(24) : std::nullopt,
                .itemCount = 100000,
                .itemBuilder = [](BuildContext&, int i) -> WidgetRef {
                  return Padding({.padding = EdgeInsets::all(2), .child = Text("Row " + std::to_string(i))});
                }}));
  double offset = 0;
  for (auto _ : state) {
    offset += 7;
    controller.jumpTo(offset);
    tester.pump();
  }
}
BENCHMARK(BM_ScrollLongListFrameByFrame)->Arg(1)->Arg(0)->ArgName("fixedExtent");

// A field of 300,000 UTF-16 units with the caret in the middle of the text.
// The multi-line field holds paragraphs of about 500 characters; the
// one-line field holds one long run of words.
struct LongField {
  static constexpr std::size_t kLength = 300000;

  explicit LongField(bool multiLine) {
    const std::string sentence = "The quick brown fox jumps over the lazy dog. ";
    std::string text;
    while (text.size() < kLength) {
      text += sentence;
      if (multiLine && text.size() % 500 < sentence.size()) text.back() = '\n';
    }
    text.resize(kLength);
    TextInput::setPlatform(&platform);
    controller = std::make_shared<TextEditingController>(text);
    controller->setSelection(TextSelection::collapsed(int(kLength / 2)));
    tester.pumpWidget(TextField({.controller = controller,
                                 .maxLines = multiLine ? std::optional<int>(20) : std::optional<int>(1),
                                 .autofocus = true}));
    tester.pump();
  }
  ~LongField() { TextInput::setPlatform(nullptr); }

  QtTextInputPlatform platform;
  std::shared_ptr<TextEditingController> controller;
  WidgetTester tester{Size{800, 600}};
};

// One typed letter: the input method's commit, then the frame.
void BM_KeystrokeInLongField(benchmark::State& state) {
  LongField field(state.range(0) != 0);
  QInputMethodEvent typed;
  typed.setCommitString("x");
  for (auto _ : state) {
    field.platform.handleInputMethodEvent(typed);
    field.tester.pump();
  }
}
BENCHMARK(BM_KeystrokeInLongField)->Arg(0)->Arg(1)->ArgName("multiLine")->Unit(benchmark::kMillisecond);

// The caret moved by one character, then the frame: the text is unchanged.
void BM_CaretMoveInLongField(benchmark::State& state) {
  LongField field(state.range(0) != 0);
  bool forward = true;
  for (auto _ : state) {
    field.tester.sendKey(forward ? LogicalKeyboardKey::arrowRight : LogicalKeyboardKey::arrowLeft);
    field.tester.pump();
    forward = !forward;
  }
}
BENCHMARK(BM_CaretMoveInLongField)->Arg(0)->Arg(1)->ArgName("multiLine")->Unit(benchmark::kMillisecond);

}  // namespace
