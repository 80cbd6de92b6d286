/*
 * Widget tests that drive an Overlay through its entries, and TickerMode through nested widgets,
 * then check the built tree, the geometry and the animation ticks. The fixture mounts the overlay
 * under a GlobalKey, through which a test reaches the state to insert entries. Changes to entries
 * reach the tree at the next pump, so the tests pump before they look. Spinner counts its ticks in
 * an int owned by the test, which makes a muted animation visible as a counter that stands still.
 */
#include <gtest/gtest.h>

#include "ui/animation/animation_controller.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/overlay.h"
#include "ui/widgets/ticker_provider.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

// Replaces whatever builder args holds, so args serves for the other options. The text is captured
// by value because the builder runs long after this call has returned.
std::shared_ptr<OverlayEntry> textEntry(std::string text, OverlayEntry::Args args = {}) {
  args.builder = [text](BuildContext&) { return Center({.child = Text(text)}); };
  return OverlayEntry::create(std::move(args));
}

// Counts its ticks while shown.
class Spinner : public StatefulWidget {
 public:
  explicit Spinner(int* ticks) : ticks(ticks) {}
  std::unique_ptr<StateBase> createState() const override;
  // Written through on each tick, so the int must live as long as ticks can arrive.
  int* ticks;
};

class SpinnerState : public TickerProviderStateMixin<State<Spinner>> {
 public:
  void initState() override {
    // Increments the int behind the pointer, not the pointer: the expression reads as
    // ++(*(widget().ticks)).
    controller_.addListener([this] { ++*widget().ticks; });
    controller_.repeat();
  }
  WidgetRef build(BuildContext&) override { return Text("spinner"); }

 private:
  // The state is its own ticker provider, so the TickerMode around the widget decides whether this
  // controller ticks.
  AnimationController controller_{{.duration = 1s, .vsync = this}};
};

std::unique_ptr<StateBase> Spinner::createState() const { return std::make_unique<SpinnerState>(); }

struct OverlayFixture {
  WidgetTester tester;
  GlobalKey key;
  OverlayFixture(OverlayEntries initial = {}) {
    tester.pumpWidget(Overlay({.key = key, .initialEntries = std::move(initial)}));
  }
  OverlayState& overlay() { return *key.currentState<OverlayState>(); }
  // Texts come in the order the tester finds them, which the tests compare with the stacking
  // order, lowest entry first. A covered entry that keeps its state is still in the tree and is
  // listed too.
  std::vector<std::string> shown() {
    std::vector<std::string> texts;
    for (Element* e : tester.elements(find::byType<Text>())) texts.push_back(static_cast<const Text&>(e->widget()).data);
    return texts;
  }
};

TEST(OverlayTest, InsertsRemovesAndRebuildsEntries) {
  auto a = textEntry("a");
  OverlayFixture f({a});
  auto b = textEntry("b");
  auto c = textEntry("c");
  f.overlay().insert(b);
  // b went on top of a, then c goes directly under b, which gives a, c, b.
  f.overlay().insert(c, {.below = b.get()});
  f.tester.pump();
  EXPECT_EQ(f.shown(), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_TRUE(c->mounted());

  // An entry already in an overlay is not inserted twice.
  f.overlay().insert(c, {.above = b.get()});
  // One remove takes c out completely, so the repeated insert left no second copy.
  c->remove();
  f.tester.pump();
  EXPECT_EQ(f.shown(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(c->mounted());
  c->remove();  // no longer in an overlay: nothing happens

  std::string label = "before";
  // Captures label by reference, so the text is whatever label holds when the builder runs:
  // "after", though it was "before" at this point.
  b->builder = [&label](BuildContext&) { return Text(label); };
  label = "after";
  f.tester.pump();
  EXPECT_EQ(f.shown(), (std::vector<std::string>{"a", "b"}));  // not rebuilt yet
  b->markNeedsBuild();
  f.tester.pump();
  EXPECT_EQ(f.shown(), (std::vector<std::string>{"a", "after"}));
}

TEST(OverlayTest, EntriesFillTheOverlayOrPositionThemselves) {
  auto filling = OverlayEntry::create({.builder = [](BuildContext&) { return ColoredBox({.key = ValueKey("fill"), .color = Colors::red}); }});
  auto placed = OverlayEntry::create({.builder = [](BuildContext&) {
    return Positioned({.left = 0, .top = -1000, .child = SizedBox({.key = ValueKey("placed"), .width = 30, .height = 20})});
  }});
  OverlayFixture f({filling, placed});
  // A plain entry is stretched to the whole 800 x 600 surface, while a Positioned one keeps its
  // own size and place, even outside the overlay.
  EXPECT_EQ(f.tester.getRect(find::byKey(ValueKey("fill"))), Rect::fromLTWH(0, 0, 800, 600));
  EXPECT_EQ(f.tester.getRect(find::byKey(ValueKey("placed"))), Rect::fromLTWH(0, -1000, 30, 20));
}

TEST(OverlayTest, AnOpaqueEntryHidesThoseBelowAndMutesTheirAnimations) {
  int ticks = 0;
  auto kept = OverlayEntry::create({.builder = [&ticks](BuildContext&) { return Spinner(&ticks); }, .maintainState = true});
  auto dropped = textEntry("dropped");
  OverlayFixture f({kept, dropped});
  f.tester.pump(16ms);
  int before = ticks;
  EXPECT_GT(before, 0);

  auto cover = OverlayEntry::create({.builder = [](BuildContext&) { return ColoredBox({.key = ValueKey("cover"), .color = Colors::white}); }, .opaque = true});
  f.overlay().insert(cover);
  f.tester.pump();
  EXPECT_EQ(f.shown(), (std::vector<std::string>{"spinner"}));  // kept off-screen, the other not built
  // Read after the pump that puts the cover in place, since ticks up to then are allowed. The next
  // 200 ms must add none.
  int muted = ticks;
  f.tester.pump(100ms);
  f.tester.pump(100ms);
  EXPECT_EQ(ticks, muted);
  // Off-screen entries are not hit; the cover is.
  HitTestResult hits = f.tester.hitTestAt({400, 300});
  EXPECT_EQ(hits.path().front().target, &f.tester.renderBox(find::byKey(ValueKey("cover"))));

  cover->remove();
  f.tester.pump();
  f.tester.pump(16ms);
  EXPECT_GT(ticks, muted);
  EXPECT_EQ(f.shown(), (std::vector<std::string>{"spinner", "dropped"}));
}

TEST(TickerModeTest, AnInnerModeCannotEnableWhatAnOuterOneDisabled) {
  WidgetTester tester;
  int ticks = 0;
  auto show = [&](bool outer) {
    // The inner mode stays at its default and just the outer flag changes between the calls, so
    // the difference in ticks comes from the outer one.
    tester.pumpWidget(TickerMode({.enabled = outer, .child = TickerMode({.child = Spinner(&ticks)})}));
  };
  show(false);
  tester.pump(100ms);
  EXPECT_EQ(ticks, 0);
  show(true);
  tester.pump(100ms);
  EXPECT_GT(ticks, 0);
}

}  // namespace
}  // namespace ui
