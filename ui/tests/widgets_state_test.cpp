/*
 * Pumps small widget trees through a WidgetTester and checks what survives from one tree to the
 * next: states, global keys, listeners and inherited data. Helper widgets leave their traces in a
 * shared event log, in build counters or in the text they show, and the tests compare these with
 * the expected ones. pumpWidget puts a new configuration in place, while setState and notifier
 * changes show in the tree only after the next pump. Tests with notifiers make their own tester,
 * declared after the notifiers, so that it is destroyed first.
 */
#include <gtest/gtest.h>

#include "ui/foundation/future.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/scroll_view.h"

namespace ui {
namespace {

// Shared by all ProbeStates and emptied in SetUp, so what an earlier test left behind, its
// teardown included, is not counted in the next one.
std::vector<std::string> events;

// Records its life cycle; its text shows the label and how often it was built.
class Probe : public StatefulWidget {
 public:
  // An aggregate, so tests can name the fields they set; a Probe made without a key gets a default
  // one.
  struct Args {
    Key key;
    std::string label;
  };
  explicit Probe(Args args) : StatefulWidget(args.key), label(std::move(args.label)) {}
  std::unique_ptr<StateBase> createState() const override;
  std::string label;
};

class ProbeState : public State<Probe> {
 public:
  void initState() override { events.push_back("init " + widget().label); }
  // The new widget is already in place when this runs, so widget() gives the new label and only
  // the argument still has the old one.
  void didUpdateWidget(const Probe& old) override { events.push_back("update " + old.label + "->" + widget().label); }
  void dispose() override { events.push_back("dispose " + widget().label); }
  WidgetRef build(BuildContext&) override {
    ++builds;
    return Text(widget().label);
  }
  // Belongs to the state, not the widget: it goes on counting over widget updates and starts at
  // zero in a fresh state.
  int builds = 0;
};

std::unique_ptr<StateBase> Probe::createState() const { return std::make_unique<ProbeState>(); }

class WidgetState : public ::testing::Test {
 protected:
  void SetUp() override { events.clear(); }
  WidgetTester tester;
};

TEST_F(WidgetState, SameKeyKeepsStateAnotherKeyOrTypeMakesItFresh) {
  tester.pumpWidget(Column({.children = {Probe({.key = ValueKey("a"), .label = "one"})}}));
  ProbeState* first = &tester.state<ProbeState>(find::byType<Probe>());

  tester.pumpWidget(Column({.children = {Probe({.key = ValueKey("a"), .label = "two"})}}));
  // Same key and type at the same place: the state object stays and only its widget is exchanged.
  EXPECT_EQ(&tester.state<ProbeState>(find::byType<Probe>()), first);
  EXPECT_EQ(tester.count(find::text("two")), 1);

  tester.pumpWidget(Column({.children = {Probe({.key = ValueKey("b"), .label = "three"})}}));
  EXPECT_NE(&tester.state<ProbeState>(find::byType<Probe>()), first);

  tester.pumpWidget(Column({.children = {Text("other type")}}));
  EXPECT_FALSE(tester.any(find::byType<Probe>()));
  // The kept state is disposed as "two", the label of its last widget, and it goes before its
  // successor is set up.
  EXPECT_EQ(events, (std::vector<std::string>{"init one", "update one->two", "dispose two", "init three",
                                              "dispose three"}));
}

TEST_F(WidgetState, KeyedChildrenKeepTheirStateWhenReordered) {
  auto list = [](std::vector<std::string> labels) {
    Widgets children;
    for (auto& l : labels) children.push_back(Probe({.key = ValueKey(l), .label = l}));
    return Column({.children = children});
  };
  tester.pumpWidget(list({"a", "b", "c"}));
  ProbeState* b = &tester.state<ProbeState>(find::byKey(ValueKey("b")));
  // Drops "a" and swaps the other two, so "b" moves from the middle to the end and can only be
  // matched by its key.
  tester.pumpWidget(list({"c", "b"}));
  EXPECT_EQ(&tester.state<ProbeState>(find::byKey(ValueKey("b"))), b);
  // The render children follow the new order.
  EXPECT_LT(tester.getRect(find::text("c")).top, tester.getRect(find::text("b")).top);
  // Looks for the one entry anywhere in the log, so the order of updates and disposals among the
  // siblings is left open.
  EXPECT_NE(std::find(events.begin(), events.end(), "dispose a"), events.end());
  EXPECT_EQ(std::count(events.begin(), events.end(), "init b"), 1);
}

TEST_F(WidgetState, OneWidgetObjectInTwoPlacesHasTwoStates) {
  WidgetRef shared = Probe({.label = "x"});
  tester.pumpWidget(Row({.children = {shared, shared}}));
  auto found = tester.elements(find::byType<Probe>());
  // Must hold before the two elements are indexed below.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(&static_cast<StatefulElement*>(found[0])->state(), &static_cast<StatefulElement*>(found[1])->state());
  // Pumping the same configuration again updates nothing.
  tester.pumpWidget(Row({.children = {shared, shared}}));
  // The second Row is a new object but its children are the same ones as before, so neither state
  // gets an "update" entry.
  EXPECT_EQ(events, (std::vector<std::string>{"init x", "init x"}));
}

TEST_F(WidgetState, SetStateRebuildsOnlyThatStateAndIsIgnoredOnceDisposed) {
  WidgetRef child = Probe({.label = "p"});
  tester.pumpWidget(Center({.child = child}));
  ProbeState& state = tester.state<ProbeState>(find::byType<Probe>());
  EXPECT_TRUE(state.mounted());
  // Compared relative to this count, so the test does not depend on how often mounting builds.
  int builds = state.builds;
  // Only marks the state and asks for a frame; the build itself happens in the pump below.
  state.setState();
  EXPECT_TRUE(tester.binding().scheduler().hasScheduledFrame());
  tester.pump();
  EXPECT_EQ(state.builds, builds + 1);

  // Holds the state beyond its element's life; without this the calls after the removal could
  // reach a destroyed object.
  std::shared_ptr<StateBase> kept = state.shared_from_this();
  tester.pumpWidget(Center({}));
  EXPECT_FALSE(kept->mounted());
  kept->setState();  // a late callback after dispose does nothing
  EXPECT_FALSE(tester.binding().scheduler().hasScheduledFrame());
}

// A state whose coroutine outlives its widget.
class Loader : public StatefulWidget {
 public:
  Loader(Future<int> source) : source(std::move(source)) {}
  std::unique_ptr<StateBase> createState() const override;
  Future<int> source;
};

class LoaderState : public State<Loader> {
 public:
  // The future is dropped because nobody waits for the load; its outcome is read from afterAwait
  // instead.
  void initState() override { (void)load(); }
  Future<void> load() {
    // The widget is read before the wait. Afterwards it may be gone, so mounted() is asked first
    // and the widget is not touched again.
    int value = co_await widget().source;
    afterAwait.push_back(mounted() ? "mounted " + std::to_string(value) : "unmounted");
  }
  WidgetRef build(BuildContext&) override { return SizedBox::shrink(); }
  // Static, so that the record can be read after the states that wrote to it are gone; the test
  // therefore has to clear it itself.
  static inline std::vector<std::string> afterAwait;
};

std::unique_ptr<StateBase> Loader::createState() const { return std::make_unique<LoaderState>(); }

TEST_F(WidgetState, CoroutineOfAStateMayTestMountedAfterItsWidgetWentAway) {
  LoaderState::afterAwait.clear();
  Completer<int> first;
  tester.pumpWidget(Loader(first.future()));
  // The value arrives and a frame is pumped while the Loader is still in the tree, which gives
  // "mounted 1".
  first.complete(1);
  tester.pump();
  // Takes the first Loader out. Were the second pumped straight over it, with the same type and no
  // key, the state would be kept and initState would not start another load.
  tester.pumpWidget(SizedBox::shrink());
  Completer<int> late;
  tester.pumpWidget(Loader(late.future()));
  tester.pumpWidget(SizedBox::shrink());  // removed while waiting
  late.complete(2);
  tester.pump();
  EXPECT_EQ(LoaderState::afterAwait, (std::vector<std::string>{"mounted 1", "unmounted"}));
}

TEST_F(WidgetState, GlobalKeyGivesElementStateAndRectAfterLayout) {
  GlobalKey key;
  // The key is attached to no element yet, so there is no rectangle.
  EXPECT_FALSE(key.rect());
  // The padding moves the corner to (10, 20) and Align leaves the box its own 30 by 40. The key
  // sits on the Probe, which draws nothing itself, so its rectangle is that of the content filling
  // the box.
  tester.pumpWidget(Padding({.padding = EdgeInsets{.left = 10, .top = 20},
                             .child = Align({.alignment = Alignment::topLeft(),
                                             .child = SizedBox({.width = 30,
                                                                .height = 40,
                                                                .child = Probe({.key = key, .label = "k"})})})}));
  ASSERT_TRUE(key.rect());
  EXPECT_EQ(*key.rect(), Rect::fromLTWH(10, 20, 30, 40));
  EXPECT_NE(key.currentState<ProbeState>(), nullptr);
  EXPECT_EQ(key.currentContext()->size(), (Size{30, 40}));
  tester.pumpWidget(SizedBox::shrink());
  // Removing the widget also clears the key, so a key that outlives its tree does not point to a
  // dead element.
  EXPECT_EQ(key.currentElement(), nullptr);
  EXPECT_FALSE(key.rect());
}

// Notifiers are made before the tester, which must let go of them first.
TEST(WidgetListening, PostFrameCallbacksSeeTheNewLayout) {
  GlobalKey key;
  ValueNotifier<double> width(50);
  WidgetTester tester;
  std::vector<double> seen;
  tester.pumpWidget(Align({.alignment = Alignment::topLeft(),
                           .child = ListenableBuilder({.listenables = {&width},
                                                       .builder = [&](BuildContext&, const WidgetRef&) -> WidgetRef {
                                                         // The width is read at each build, so the rebuild
                                                         // caused by the notifier picks up the new value.
                                                         return SizedBox({.key = key, .width = width.value(), .height = 10});
                                                       }})}));
  // Marks the builder for the next frame; until then the laid-out width is still 50. The callback
  // added next must run after that frame's layout to see 80.
  width.setValue(80);
  tester.binding().addPostFrameCallback([&](Duration) { seen.push_back(key.rect()->width()); });
  EXPECT_TRUE(seen.empty());
  tester.pump();
  EXPECT_EQ(seen, std::vector<double>{80});
  tester.pump();  // once only
  EXPECT_EQ(seen.size(), 1u);
}

// Inherited data with a counter of dependants' builds.
class Shade : public InheritedWidget {
 public:
  Shade(int value, bool notify, WidgetRef child) : InheritedWidget({}, std::move(child)), value(value), notify(notify) {}
  bool updateShouldNotify(const InheritedWidget& old) const override {
    // The cast relies on being handed an earlier Shade. With notify off the answer is false even
    // for a changed value, which lets a test change the data silently.
    return notify && static_cast<const Shade&>(old).value != value;
  }
  int value;
  bool notify;
};

class ShadeReader : public StatelessWidget {
 public:
  ShadeReader(int* builds) : builds(builds) {}
  WidgetRef build(BuildContext& context) const override {
    // The counter lives in the test and is reached by pointer, as build is const and the widget
    // has no state.
    ++*builds;
    // Besides finding the Shade, this call registers the reader as a dependant, which is what gets
    // it rebuilt later. Without a Shade above, the text is "-1".
    auto* shade = context.dependOnInheritedWidgetOfExactType<Shade>();
    return Text(std::to_string(shade ? shade->value : -1));
  }
  int* builds;
};

class Counting : public StatelessWidget {
 public:
  Counting(int* builds, WidgetRef child) : builds(builds), child(std::move(child)) {}
  WidgetRef build(BuildContext&) const override {
    ++*builds;
    // Hands on the same child object each time, so a build here gives the child no new
    // configuration.
    return child;
  }
  int* builds;
  WidgetRef child;
};

TEST_F(WidgetState, InheritedDataRebuildsExactlyItsDependants) {
  int readerBuilds = 0, bystanderBuilds = 0;
  // The subtree is one object, so only dependants can rebuild below the shade.
  WidgetRef subtree = Column({.children = {ShadeReader(&readerBuilds), Counting(&bystanderBuilds, Text("still"))}});
  tester.pumpWidget(Shade(1, true, subtree));
  EXPECT_EQ(readerBuilds, 1);
  tester.pumpWidget(Shade(2, true, subtree));
  EXPECT_EQ(readerBuilds, 2);
  // The bystander sits beside the reader under the same Shade but never asked for it, so its first
  // build stays its only one.
  EXPECT_EQ(bystanderBuilds, 1);
  EXPECT_EQ(tester.count(find::text("2")), 1);
  tester.pumpWidget(Shade(2, true, subtree));  // equal data: no rebuild
  EXPECT_EQ(readerBuilds, 2);

  // One that never notifies leaves its dependants as they were.
  tester.pumpWidget(Shade(3, false, subtree));
  EXPECT_EQ(readerBuilds, 2);
  // The Shade now holds 3, yet the text still says 2, because the reader was not built again.
  EXPECT_EQ(tester.count(find::text("2")), 1);
}

struct Ping : Notification {
  int value;
  explicit Ping(int v) : value(v) {}
};
struct Other : Notification {};

TEST_F(WidgetState, NotificationsBubbleToTheNearestListenersUntilOneStopsThem) {
  std::vector<std::string> heard;
  // Set when the Builder is built, so it can be used only after pumpWidget and while that tree
  // stays in place.
  BuildContext* inner = nullptr;
  tester.pumpWidget(NotificationListener<Ping>({
      .onNotification = [&](const Ping& p) { heard.push_back("outer " + std::to_string(p.value)); return true; },
      .child = NotificationListener<Ping>({
          .onNotification = [&](const Ping& p) { heard.push_back("inner " + std::to_string(p.value)); return p.value == 2; },
          .child = Builder({.builder = [&](BuildContext& c) -> WidgetRef { inner = &c; return SizedBox::shrink(); }}),
      }),
  }));
  // The inner listener returns true only for the value 2. Ping 1 therefore passes on to the outer
  // one, Ping 2 ends at the inner one, and Other matches neither listener's type.
  Ping(1).dispatch(*inner);
  Ping(2).dispatch(*inner);
  Other().dispatch(*inner);
  EXPECT_EQ(heard, (std::vector<std::string>{"inner 1", "outer 1", "inner 2"}));
}

TEST(WidgetListening, ListenableBuilderFollowsItsListenablesAndLetsGo) {
  ValueNotifier<int> a(0), b(0);
  WidgetTester tester;
  int builds = 0;
  // Each call gives a new widget with the same builder but its own list, so pumping a second one
  // exercises the change of listenables.
  auto make = [&](std::vector<Listenable*> list) {
    return ListenableBuilder({.listenables = list, .builder = [&](BuildContext&, const WidgetRef&) -> WidgetRef {
                                ++builds;
                                return SizedBox::shrink();
                              }});
  };
  tester.pumpWidget(make({&a, &b}));
  a.setValue(1);
  b.setValue(1);
  tester.pump();
  EXPECT_EQ(builds, 2);  // two changes in one frame: one rebuild
  tester.pumpWidget(make({&b}));
  // Reset after the exchange, which may itself build, so that only a rebuild caused by the dropped
  // notifier would count.
  builds = 0;
  a.setValue(2);
  tester.pump();
  EXPECT_EQ(builds, 0);
  // Removing the builder must end the subscription to b as well; the one to a ended when the list
  // changed.
  tester.pumpWidget(SizedBox::shrink());
  EXPECT_FALSE(a.hasListeners());
  EXPECT_FALSE(b.hasListeners());
}

TEST(WidgetListening, ValueListenableBuilderShowsTheCurrentValue) {
  ValueNotifier<std::string> name("first");
  WidgetTester tester;
  tester.pumpWidget(ValueListenableBuilder<std::string>(
      {.valueListenable = &name,
       .builder = [](BuildContext&, const std::string& value, const WidgetRef&) -> WidgetRef { return Text(value); }}));
  // Nothing but the notifier changes here, so the new text can only come from the builder being
  // run with the current value.
  name.setValue("second");
  tester.pump();
  EXPECT_EQ(tester.count(find::text("second")), 1);
}

TEST_F(WidgetState, LayoutBuilderBuildsForItsConstraints) {
  tester.pumpWidget(Center({.child = SizedBox({.width = 120,
                                               .height = 50,
                                               .child = LayoutBuilder({.builder = [](BuildContext&, const BoxConstraints& c) -> WidgetRef {
                                                 return Text(c.maxWidth > 100 ? "wide" : "narrow");
                                               }})})}));
  EXPECT_EQ(tester.count(find::text("wide")), 1);
  // Same widget types as before, now 80 wide instead of 120: the text changes from "wide" to
  // "narrow" only if the builder runs again for the new limit of 100 or less.
  tester.pumpWidget(Center({.child = SizedBox({.width = 80,
                                               .height = 50,
                                               .child = LayoutBuilder({.builder = [](BuildContext&, const BoxConstraints& c) -> WidgetRef {
                                                 return Text(c.maxWidth > 100 ? "wide" : "narrow");
                                               }})})}));
  EXPECT_EQ(tester.count(find::text("narrow")), 1);
}

// Rebuilds itself again whenever its widget changes, as an implicit
// animation restarting does.
class Restarting : public StatefulWidget {
 public:
  explicit Restarting(std::string label) : label(std::move(label)) {}
  std::unique_ptr<StateBase> createState() const override;
  std::string label;
};

class RestartingState : public State<Restarting> {
 public:
  // Asks for a rebuild in the middle of the update that is already going to build this state.
  void didUpdateWidget(const Restarting&) override { setState(); }
  WidgetRef build(BuildContext&) override {
    ++builds;
    return Text(widget().label);
  }
  int builds = 0;
};

std::unique_ptr<StateBase> Restarting::createState() const { return std::make_unique<RestartingState>(); }

// A list, whose update builds its rows in a scope of its own, above a
// sibling that dirties itself while it is updated.
class ListAndSibling : public StatefulWidget {
 public:
  std::unique_ptr<StateBase> createState() const override;
};

class ListAndSiblingState : public State<ListAndSibling> {
 public:
  WidgetRef build(BuildContext&) override {
    // Part of every text below, so each round gives both the rows and the sibling something new to
    // show.
    const std::string label = "round " + std::to_string(round);
    return Column({.children = {
                       SizedBox({.height = 100,
                                 .child = ListView({.itemExtent = 20,
                                                    .itemCount = 3,
                                                    .itemBuilder = [label](BuildContext&, int i) -> WidgetRef {
                                                      // The label is captured by value because the list
                                                      // keeps this builder beyond the build call whose
                                                      // local it is. Three rows of 20 need 60 of the 100
                                                      // available, so all of them fit.
                                                      return Text(label + " row " + std::to_string(i));
                                                    }})}),
                       Restarting(label),
                   }});
  }
  int round = 0;
};

std::unique_ptr<StateBase> ListAndSibling::createState() const { return std::make_unique<ListAndSiblingState>(); }

TEST_F(WidgetState, AStateDirtiedAfterANestedBuildScopeStillRebuildsLater) {
  tester.pumpWidget(ListAndSibling());
  auto& host = tester.state<ListAndSiblingState>(find::byType<ListAndSibling>());
  // Stays valid over the pumps: the sibling has no key but keeps its type and place, so its state
  // is kept.
  auto& sibling = tester.state<RestartingState>(find::byType<Restarting>());
  // The change to round is made inside setState. In the next frame the host builds, the list gets
  // its new rows, and then the sibling receives its new label and marks itself dirty.
  host.setState([&] { host.round = 1; });
  tester.pump();
  // Matches the whole text, so the rows that begin with "round 1" are not counted.
  EXPECT_EQ(tester.count(find::text("round 1")), 1);
  EXPECT_EQ(tester.count(find::text("round 1 row 0")), 1);
  // Its own later changes are still built, each in the next frame.
  for (int change = 0; change < 2; ++change) {
    const int builds = sibling.builds;
    sibling.setState();
    // Had the mark from the update above been left set with no rebuild queued, it would show here
    // as a missing frame or below as an unchanged count. The second pass checks that an ordinary
    // rebuild leaves the state ready for another.
    EXPECT_TRUE(tester.binding().scheduler().hasScheduledFrame()) << change;
    tester.pump();
    EXPECT_EQ(sibling.builds, builds + 1) << change;
  }
}

}  // namespace
}  // namespace ui
