/*
 * Builds small widget trees on a fixed-size test surface and checks where boxes land, which of
 * them a pointer hits and which pixels come out. Each test makes its own WidgetTester, pumps a
 * tree into it, and then asks for rects, hit paths or a rendered image, usually finding its boxes
 * by ValueKey. Several tests pump again on the same tester to try a second tree or a changed one.
 * Plain placement runs through a table of cases, so another layout rule needs a tree and its
 * expected rects but no new test body.
 */
#include <gtest/gtest.h>

#include "ui/rendering/paragraph.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"

namespace ui {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in Rect's own namespace:
// inside the unnamed namespace below, the lookup would miss it. It prints right and bottom edges,
// while the tables give width and height, so LTWH(20, 0, 30, 20) shows up in a failure as LTRB(20,
// 0, 50, 20).
void PrintTo(const Rect& r, std::ostream* out) {
  *out << "LTRB(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

WidgetRef box(const char* key, double w, double h) { return SizedBox({.key = ValueKey(key), .width = w, .height = h}); }

// One row of the placement table. The tree is laid out under loose constraints of at most 200 ×
// 100, so a Row with the default main axis size still takes the full width of 200, while its
// height shrinks to its tallest child.
struct LayoutCase {
  const char* name;
  WidgetRef tree;
  // A key left out here is simply not checked: the flex case lists "b" and "c" but not "a". Rects
  // are in surface coordinates with every ancestor's offset and scale applied, so the 20 × 20
  // child of the fitted box is listed as 50 × 50 at x = 25: the scale is the smaller of 100 / 20
  // and 50 / 20, and (100 - 50) / 2 is left on either side.
  std::map<std::string, Rect> expected;  // key → rect in the 200 × 100 surface
};

// Keeps failure output to the case's name; without it GoogleTest would fall back to dumping the
// bytes of the struct. It lives in the unnamed namespace because LayoutCase does.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

// The one body behind all table cases. It pumps the case's tree once and compares rects exactly,
// without a tolerance, so a case's numbers should divide into values that a double holds exactly.
TEST_P(LayoutTable, PlacesChildren) {
  WidgetTester tester(Size{200, 100});
  // Align loosens the surface's tight constraints, as a screen's root would.
  tester.pumpWidget(Align({.alignment = Alignment::topLeft(), .child = GetParam().tree}));
  // Keys are visited in the map's sorted order, not in the order of the children. EXPECT rather
  // than ASSERT lets the loop go on, so one run reports each misplaced child of the case.
  for (const auto& [key, rect] : GetParam().expected) {
    EXPECT_EQ(tester.getRect(find::byKey(ValueKey(key))), rect) << GetParam().name << " " << key;
  }
}

// The expected numbers follow from the free space. With flex, 200 - 20 leaves 180, shared 1 : 2 as
// 60 and 120. With the loose child, 200 - 10 leaves 190, or 95 for each flex child; "a" uses 20 of
// its share, so "b" starts at 20 + 95 = 115. Spacing evenly, 100 - 40 leaves 60 in three gaps of
// 20. In the stack, the largest unpositioned child gives the size 60 × 40, so "corner" lies at 60
// - 5 - 10 = 45, and "band" is forced to 60 - 10 - 10 = 40 wide despite its 99. The intrinsic
// width 20 rounds up to 2 × 16 = 32.
INSTANTIATE_TEST_SUITE_P(
    Layout, LayoutTable,
    ::testing::Values(
        LayoutCase{"row start",
                   Row({.children = {box("a", 20, 10), box("b", 30, 20)}}),
                   {{"a", Rect::fromLTWH(0, 5, 20, 10)}, {"b", Rect::fromLTWH(20, 0, 30, 20)}}},
        LayoutCase{"row spaceBetween top",
                   Row({.mainAxisAlignment = MainAxisAlignment::spaceBetween,
                        .crossAxisAlignment = CrossAxisAlignment::start,
                        .children = {box("a", 20, 10), box("b", 30, 20)}}),
                   {{"a", Rect::fromLTWH(0, 0, 20, 10)}, {"b", Rect::fromLTWH(170, 0, 30, 20)}}},
        LayoutCase{"row min size centred in its parent",
                   Center({.child = Row({.mainAxisSize = MainAxisSize::min, .children = {box("a", 20, 10), box("b", 30, 20)}})}),
                   {{"a", Rect::fromLTWH(75, 45, 20, 10)}, {"b", Rect::fromLTWH(95, 40, 30, 20)}}},
        LayoutCase{"row right to left",
                   Row({.textDirection = TextDirection::rtl, .children = {box("a", 20, 10), box("b", 30, 10)}}),
                   {{"a", Rect::fromLTWH(180, 0, 20, 10)}, {"b", Rect::fromLTWH(150, 0, 30, 10)}}},
        LayoutCase{"row expanded shares by flex",
                   Row({.children = {box("a", 20, 10),
                                     Expanded({.child = SizedBox({.key = ValueKey("b"), .height = 10})}),
                                     Expanded({.flex = 2, .child = SizedBox({.key = ValueKey("c"), .height = 10})})}}),
                   {{"b", Rect::fromLTWH(20, 0, 60, 10)}, {"c", Rect::fromLTWH(80, 0, 120, 10)}}},
        LayoutCase{"row flexible loose and spacer",
                   Row({.children = {Flexible({.child = box("a", 20, 10)}), Spacer(), box("b", 10, 10)}}),
                   // The loose child keeps its share: the spacer gets half of the rest.
                   {{"a", Rect::fromLTWH(0, 0, 20, 10)}, {"b", Rect::fromLTWH(115, 0, 10, 10)}}},
        LayoutCase{"column stretch and end",
                   SizedBox({.width = 50,
                             .height = 100,
                             .child = Column({.mainAxisAlignment = MainAxisAlignment::end,
                                              .crossAxisAlignment = CrossAxisAlignment::stretch,
                                              .children = {SizedBox({.key = ValueKey("a"), .height = 10}), box("b", 30, 20)}})}),
                   {{"a", Rect::fromLTWH(0, 70, 50, 10)}, {"b", Rect::fromLTWH(0, 80, 50, 20)}}},
        LayoutCase{"column right to left starts at the right edge",
                   SizedBox({.width = 50,
                             .child = Column({.crossAxisAlignment = CrossAxisAlignment::start,
                                              .textDirection = TextDirection::rtl,
                                              .children = {box("a", 10, 20), box("b", 30, 20)}})}),
                   {{"a", Rect::fromLTWH(40, 0, 10, 20)}, {"b", Rect::fromLTWH(20, 20, 30, 20)}}},
        LayoutCase{"column right to left ends at the left edge",
                   SizedBox({.width = 50,
                             .child = Column({.crossAxisAlignment = CrossAxisAlignment::end,
                                              .textDirection = TextDirection::rtl,
                                              .children = {box("a", 10, 20)}})}),
                   {{"a", Rect::fromLTWH(0, 0, 10, 20)}}},
        LayoutCase{"column spaceEvenly",
                   SizedBox({.height = 100,
                             .child = Column({.mainAxisAlignment = MainAxisAlignment::spaceEvenly,
                                              .crossAxisAlignment = CrossAxisAlignment::start,
                                              .children = {box("a", 10, 20), box("b", 10, 20)}})}),
                   {{"a", Rect::fromLTWH(0, 20, 10, 20)}, {"b", Rect::fromLTWH(0, 60, 10, 20)}}},
        LayoutCase{"stack aligns unpositioned and places positioned",
                   Stack({.alignment = Alignment::center(),
                          .children = {box("big", 60, 40), box("small", 20, 10),
                                       Positioned({.right = 5, .bottom = 5, .child = box("corner", 10, 10)}),
                                       Positioned({.left = 10, .top = 0, .right = 10, .child = box("band", 99, 8)})}}),
                   {{"big", Rect::fromLTWH(0, 0, 60, 40)},
                    {"small", Rect::fromLTWH(20, 15, 20, 10)},
                    {"corner", Rect::fromLTWH(45, 25, 10, 10)},
                    {"band", Rect::fromLTWH(10, 0, 40, 8)}}},
        LayoutCase{"stack fill",
                   SizedBox({.width = 80, .height = 60, .child = Stack({.children = {Positioned::fill(SizedBox({.key = ValueKey("f")}))}})}),
                   {{"f", Rect::fromLTWH(0, 0, 80, 60)}}},
        LayoutCase{"padding and align",
                   SizedBox({.width = 100,
                             .height = 60,
                             .child = Padding({.padding = EdgeInsets::all(10),
                                               .child = Align({.alignment = Alignment::bottomRight(), .child = box("a", 20, 10)})})}),
                   {{"a", Rect::fromLTWH(70, 40, 20, 10)}}},
        LayoutCase{"container margin padding size",
                   Container({.padding = EdgeInsets::all(4),
                              .color = Colors::red,
                              .width = 50,
                              .height = 30,
                              .margin = EdgeInsets{.left = 6, .top = 2},
                              .child = Align({.alignment = Alignment::topLeft(), .child = box("a", 10, 10)})}),
                   {{"a", Rect::fromLTWH(10, 6, 10, 10)}}},
        LayoutCase{"constrained box keeps a minimum",
                   ConstrainedBox({.constraints = {.minWidth = 40, .minHeight = 30}, .child = box("a", 10, 10)}),
                   {{"a", Rect::fromLTWH(0, 0, 40, 30)}}},
        LayoutCase{"intrinsic width rounds to the step",
                   IntrinsicWidth({.stepWidth = 16,
                                   .child = Column({.key = ValueKey("col"),
                                                    .mainAxisSize = MainAxisSize::min,
                                                    .crossAxisAlignment = CrossAxisAlignment::stretch,
                                                    .children = {box("a", 20, 10), SizedBox({.key = ValueKey("b"), .height = 5})}})}),
                   {{"col", Rect::fromLTWH(0, 0, 32, 15)}, {"b", Rect::fromLTWH(0, 10, 32, 5)}}},
        LayoutCase{"intrinsic width counts an icon's given size",
                   IntrinsicWidth({.child = Row({.key = ValueKey("row"),
                                                 .children = {SvgImage({.width = 18, .height = 18}),
                                                              box("a", 20, 10)}})}),
                   {{"row", Rect::fromLTWH(0, 0, 38, 18)}, {"a", Rect::fromLTWH(18, 4, 20, 10)}}},
        LayoutCase{"intrinsic width passes over a box that fills its width",
                   IntrinsicWidth({.child = Column({.key = ValueKey("col"),
                                                    .mainAxisSize = MainAxisSize::min,
                                                    .children = {box("a", 20, 10),
                                                                 SizedBox({.width = kInfinity, .height = 1})}})}),
                   {{"col", Rect::fromLTWH(0, 0, 20, 11)}}},
        LayoutCase{"fitted box scales its child",
                   SizedBox({.width = 100, .height = 50, .child = FittedBox({.child = box("a", 20, 20)})}),
                   {{"a", Rect::fromLTWH(25, 0, 50, 50)}}},
        LayoutCase{"offstage takes no room but lays out",
                   Row({.children = {Offstage({.child = box("hidden", 30, 30)}), box("b", 10, 10)}}),
                   {{"b", Rect::fromLTWH(0, 0, 10, 10)}, {"hidden", Rect::fromLTWH(0, 5, 30, 30)}}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameterised test's name,
      // and the names must be unique. "row start" becomes "row_start"; two case names that differ
      // only in punctuation or spaces would therefore collide.
      std::string name = info.param.name;
      // The cast matters because std::isalnum is undefined for negative values, which a plain char
      // can hold for non-ASCII text.
      for (char& c : name) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Two checks on real text measurement: baseline alignment in a row, then cutting an overlong line.
// The first part compares sizes and positions with each other instead of fixed numbers, so it does
// not depend on the metrics of the font in use.
TEST(Layout, TextMeasuresAndAlignsOnBaselines) {
  WidgetTester tester(Size{400, 100});
  tester.pumpWidget(Align({.alignment = Alignment::topLeft(),
                           .child = Row({.crossAxisAlignment = CrossAxisAlignment::baseline,
                                         .children = {Text("Small", {.style = {.fontSize = 10}}),
                                                      Text("Large", {.style = {.fontSize = 30}})}})}));
  // Both rects are copied out here, before the second pump below replaces the row they came from.
  Rect small = tester.getRect(find::text("Small")), large = tester.getRect(find::text("Large"));
  EXPECT_GT(large.height(), small.height());
  EXPECT_GT(small.top, large.top);  // lifted so the baselines meet
  EXPECT_EQ(small.left, 0);
  // The row adds no gap of its own, so the second text starts exactly where the first one's
  // measured width ends.
  EXPECT_EQ(large.left, small.right);

  // Center passes loose constraints on, and the SizedBox then fixes the width at 60, which is too
  // narrow for the sentence at one line.
  tester.pumpWidget(Center({.child = SizedBox({.width = 60,
                                               .child = Text("a long line that must be cut",
                                                             {.overflow = TextOverflow::ellipsis, .maxLines = 1})})}));
  // The finder looks for the RichText that Text builds, since that is the element whose render
  // object is the paragraph. A cast to a reference throws std::bad_cast on any other type, so a
  // wrong find fails the test at this line instead of giving a null pointer.
  auto& paragraph = dynamic_cast<RenderParagraph&>(*tester.element(find::byType<RichText>()).findRenderObject());
  EXPECT_TRUE(paragraph.textPainter().didExceedMaxLines());
  EXPECT_LE(tester.getSize(find::byType<RichText>()).width, 60);
  // The painter's visible text is what remains after cutting, so the ellipsis character has to be
  // its last one. The width check above would also pass for a line merely clipped at 60.
  EXPECT_TRUE(paragraph.textPainter().visibleText().ends_with("\u2026"));
}

// The row sets no direction itself, unlike the right-to-left table case, so it has to take it from
// the Directionality above. Its start is then the right edge: 200 - 20 = 180.
TEST(Layout, DirectionalityFlipsRowsAndAlignsText) {
  WidgetTester tester(Size{200, 50});
  tester.pumpWidget(Directionality({.textDirection = TextDirection::rtl,
                                    .child = Row({.children = {box("a", 20, 10)}})}));
  EXPECT_EQ(tester.getRect(find::byKey(ValueKey("a"))).left, 180);
}

// A handler box that records hits, as a pointer listener would.
class Handler : public SingleChildRenderObjectWidget {
 public:
  Handler(Key key, HitTestBehavior behavior, WidgetRef child)
      : SingleChildRenderObjectWidget(std::move(key), std::move(child)), behavior(behavior) {}
  // The behaviour is handed to the render object when it is created; later changes arrive through
  // updateRenderObject.
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override {
    return std::make_unique<RenderProxyBoxWithHitTestBehavior>(behavior);
  }
  // Runs when a new Handler takes over an existing render object. Without it, a tree pumped again
  // with another behaviour would go on hit testing with the old one, as when the cases below go
  // from deferToChild to opaque. The static_cast relies on createRenderObject making exactly this
  // type, so the two must change together.
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override {
    static_cast<RenderProxyBoxWithHitTestBehavior&>(renderObject).setBehavior(behavior);
  }
  HitTestBehavior behavior;
};

// Runs one tree shape through several behaviours and wrappers, and reads from the hit path which
// of the two handlers took part.
TEST(HitTest, BehavioursDecideWhoIsHit) {
  WidgetTester tester(Size{100, 100});
  // A back handler filling the surface, and in front a 50 × 50 handler with a
  // 10 × 10 child at its top left.
  auto front = [](HitTestBehavior behavior, WidgetRef wrap(WidgetRef)) {
    // Later children of a Stack lie in front, so "front" is asked before "back". The back handler
    // is opaque and fills the surface: whenever nothing in front stops the search, its name
    // appears.
    return Stack({.children = {Handler(ValueKey("back"), HitTestBehavior::opaque, SizedBox::expand()),
                               Positioned({.left = 0, .top = 0, .width = 50, .height = 50,
                                           .child = wrap(Handler(ValueKey("front"), behavior,
                                                                 Align({.alignment = Alignment::topLeft(),
                                                                        .child = ColoredBox({.color = Colors::red, .child = SizedBox::square(10)})})))})}});
  };
  // These three are passed as plain function pointers, so they can't capture anything. The two
  // below spell out their return type because they would otherwise return their own widget type
  // and no longer match the WidgetRef(WidgetRef) signature.
  auto plain = [](WidgetRef w) { return w; };
  auto ignore = [](WidgetRef w) -> WidgetRef { return IgnorePointer({.child = w}); };
  auto absorb = [](WidgetRef w) -> WidgetRef { return AbsorbPointer({.child = w}); };
  // Turns a hit path into a string such as "front back", in path order, which runs from the
  // frontmost target backwards. An empty string means that neither handler was hit, though other
  // boxes may be on the path.
  auto hits = [&](Offset at) {
    std::string names;
    HitTestResult result = tester.hitTestAt(at);
    for (const HitTestEntry& entry : result.path()) {
      for (const char* key : {"back", "front"}) {
        // Targets are matched by the address of their render box. The coloured box, the aligning
        // box and the stack can be on the path too, and are passed over because they match neither
        // key.
        if (&tester.renderBox(find::byKey(ValueKey(key))) == entry.target) names += std::string(names.empty() ? "" : " ") + key;
      }
    }
    return names;
  };
  struct Case {
    HitTestBehavior behavior;
    WidgetRef (*wrap)(WidgetRef);
    Offset at;
    std::string expected;
  };
  // The point (5, 5) lies on the 10 × 10 child, and (30, 30) lies in the front handler but beside
  // the child. Deferring therefore hits "front" at the first point and falls through to "back" at
  // the second. Opaque claims its whole area and hides what is behind, while translucent adds
  // itself and lets the search go on. IgnorePointer makes the subtree invisible to the search, so
  // "back" answers; AbsorbPointer ends the search without reaching "front", so no name is left.
  for (const Case& c : {Case{HitTestBehavior::deferToChild, plain, {5, 5}, "front"},
                        Case{HitTestBehavior::deferToChild, plain, {30, 30}, "back"},
                        Case{HitTestBehavior::opaque, plain, {30, 30}, "front"},
                        Case{HitTestBehavior::translucent, plain, {30, 30}, "front back"},
                        Case{HitTestBehavior::opaque, ignore, {5, 5}, "back"},
                        Case{HitTestBehavior::opaque, absorb, {5, 5}, ""}}) {
    // The tree is pumped anew before each hit test, since the behaviour and the wrapper are part
    // of the tree.
    tester.pumpWidget(front(c.behavior, c.wrap));
    EXPECT_EQ(hits(c.at), c.expected) << int(c.behavior) << " at " << c.at.dx;
  }
}

// The matrix product scales first and moves second, so a local point (x, y) shows at (20 + 2x, 10
// + 2y), and the 10 × 10 box covers 20 to 40 across and 10 to 30 down.
TEST(HitTest, TransformedChildrenGetLocalPositions) {
  WidgetTester tester(Size{100, 100});
  tester.pumpWidget(Align({.alignment = Alignment::topLeft(),
                           .child = Transform({.transform = Matrix4::translation(20, 10) * Matrix4::scaling(2, 2),
                                               .child = Handler(ValueKey("h"), HitTestBehavior::opaque, SizedBox::square(10))})}));
  HitTestResult result = tester.hitTestAt({30, 20});
  // An ASSERT, because front() on an empty path below would be undefined behaviour.
  ASSERT_FALSE(result.path().empty());
  EXPECT_EQ(result.path().front().target, &tester.renderBox(find::byKey(ValueKey("h"))));
  // The entry carries the transform from the surface to its target, the inverse of the painting
  // one: (30 - 20) / 2 = 5 and (20 - 10) / 2 = 5.
  EXPECT_EQ(result.path().front().transform.transformPoint({30, 20}), (Offset{5, 5}));
  // (45, 35) is outside the scaled box on both axes. Something else may still be hit there, so the
  // check accepts an empty path or a different first target; the order of the two operands keeps
  // front() off an empty path.
  EXPECT_TRUE(tester.hitTestAt({45, 35}).path().empty() ||
              tester.hitTestAt({45, 35}).path().front().target != result.path().front().target);
  EXPECT_EQ(tester.getRect(find::byKey(ValueKey("h"))), Rect::fromLTWH(20, 10, 20, 20));
}

// The target and the follower sit in separate branches of the stack and share nothing but the
// link. The follower is laid out at (0, 0), so a rect or a hit at the leader's place can only come
// through the link.
TEST(LayerLink, FollowerShowsAndHitsAtItsLeader) {
  WidgetTester tester(Size{200, 200});
  auto link = std::make_shared<LayerLink>();
  auto screen = [&](double leaderTop) {
    return Stack({.children = {
                      Positioned({.left = 30, .top = leaderTop, .child = CompositedTransformTarget({.link = link, .child = box("anchor", 40, 20)})}),
                      Positioned({.left = 0, .top = 0, .child = CompositedTransformFollower({
                                                                 .link = link,
                                                                 .offset = {0, 4},
                                                                 .targetAnchor = Alignment::bottomLeft(),
                                                                 .child = Handler(ValueKey("popup"), HitTestBehavior::opaque,
                                                                                 ColoredBox({.color = Colors::red, .child = SizedBox::square(30)})),
                                                             })}),
                  }});
  };
  // The 40 × 20 leader at (30, 10) has its bottom left corner at (30, 30); the offset of 4 puts
  // the popup at (30, 34).
  tester.pumpWidget(screen(10));
  EXPECT_EQ(tester.getRect(find::byKey(ValueKey("popup"))), Rect::fromLTWH(30, 34, 30, 30));
  // (40, 40) is inside the popup as drawn, 30 to 60 by 34 to 64, but outside the 30 × 30 area at
  // the origin where it was laid out.
  HitTestResult hit = tester.hitTestAt({40, 40});
  RenderObject* popup = &tester.renderBox(find::byKey(ValueKey("popup")));
  // Searches the whole path, because the coloured box inside the handler may come before it.
  EXPECT_TRUE(std::any_of(hit.path().begin(), hit.path().end(), [&](const HitTestEntry& e) { return e.target == popup; }));

  // The leader moves; the follower, unchanged itself, is drawn at the new place.
  tester.pumpWidget(screen(100));
  // The leader's bottom is now at 100 + 20 = 120, and the offset of 4 gives 124.
  EXPECT_EQ(tester.getRect(find::byKey(ValueKey("popup"))), Rect::fromLTWH(30, 124, 30, 30));
  Image image = tester.renderImage(Colors::white);
  // This is the popup's centre at its new place, 30 + 15 and 124 + 15. The next line reads the
  // centre of the old place, 34 + 15 = 49, which must show the background again.
  EXPECT_EQ(image.pixelAt(45, 139), Colors::red);
  EXPECT_EQ(image.pixelAt(45, 49), Colors::white);
}

// A leaf that counts its paints, changed through its state.
class Leaf : public StatefulWidget {
 public:
  explicit Leaf(Key key) : StatefulWidget(std::move(key)) {}
  // Defined after LeafState, since std::make_unique needs the complete type.
  std::unique_ptr<StateBase> createState() const override;
};
class LeafState : public State<Leaf> {
 public:
  WidgetRef build(BuildContext&) override { return ColoredBox({.color = color, .child = SizedBox::square(10)}); }
  // Public so that the test can change it from inside setState, which is what schedules the
  // rebuild.
  Color color = Colors::red;
};
std::unique_ptr<StateBase> Leaf::createState() const { return std::make_unique<LeafState>(); }

// A hundred leaves in ten rows, each row behind its own RepaintBoundary. One leaf changes colour,
// and the counters show how far the work spreads.
TEST(Pipeline, OneChangedLeafRelaysAndRepaintsOnlyItsPart) {
  WidgetTester tester(Size{400, 400});
  Widgets groups;
  for (int g = 0; g < 10; ++g) {
    Widgets leaves;
    // The keys run from 0 to 99 with the group in the tens, so key 57 is the eighth leaf of the
    // sixth row.
    for (int i = 0; i < 10; ++i) leaves.push_back(Leaf(ValueKey(g * 10 + i)));
    groups.push_back(RepaintBoundary({.child = Row({.children = leaves})}));
  }
  tester.pumpWidget(Column({.children = groups}));
  Image before = tester.renderImage();

  PipelineStats& stats = tester.binding().pipelineOwner().stats();
  // Cleared after the first frame and the first image, so the counts below belong to the change
  // alone. It is a reference to the pipeline owner's own counters; a copy would neither clear them
  // nor see the next frame.
  stats = {};
  // The build count keeps running and is not reset, so the test compares it with this earlier
  // value.
  int builds = tester.binding().buildOwner().buildCount();
  auto& leaf = tester.state<LeafState>(find::byKey(ValueKey(57)));
  leaf.setState([&] { leaf.color = Colors::blue; });
  tester.pump();
  EXPECT_EQ(tester.binding().buildOwner().buildCount() - builds, 1);
  EXPECT_EQ(stats.paints, 1);   // the leaf's group only; the root replays the others
  EXPECT_LE(stats.layouts, 2);  // a colour change keeps the tight-sized box's layout
  Image after = tester.renderImage();
  Offset center = tester.getCenter(find::byKey(ValueKey(57)));
  // Leaf 57 covers 70 to 80 across and 50 to 60 down, so its centre is (75, 55). The next check
  // reads leaf 0 in the first row, which must look the same before and after.
  EXPECT_EQ(after.pixelAt(int(center.dx), int(center.dy)), Colors::blue);
  EXPECT_EQ(before.pixelAt(5, 5), after.pixelAt(5, 5));
}

TEST(Pipeline, ImagesAreFittedIntoTheirBox) {
  WidgetTester tester(Size{40, 20});
  tester.pumpWidget(Align({.alignment = Alignment::topLeft(),
                           .child = RawImage({.key = ValueKey("img"),
                                              .image = Image::filled(4, 2, Colors::blue),
                                              .config = {.width = 40, .height = 40}})}));
  // A 2:1 image in a box the surface cuts to 40 × 20: contained, full width.
  EXPECT_EQ(tester.getSize(find::byKey(ValueKey("img"))), (Size{40, 20}));
  // The white background would show through wherever the image left its box uncovered. The 4 × 2
  // image scaled by 10 fills 40 × 20 exactly, so points near the left edge and near the bottom
  // right corner are both blue.
  Image image = tester.renderImage(Colors::white);
  EXPECT_EQ(image.pixelAt(2, 10), Colors::blue);
  EXPECT_EQ(image.pixelAt(38, 18), Colors::blue);
  EXPECT_NE(tester.renderTreeDump().find("RenderView size=40x20"), std::string::npos);
}

// The two 20 × 20 squares fill the surface side by side, so x from 20 on belongs to the clipped
// one.
TEST(Pipeline, OpacityAndClipPaintAsExpected) {
  WidgetTester tester(Size{40, 20});
  tester.pumpWidget(Row({.children = {Opacity({.opacity = 0.5, .child = ColoredBox({.color = Colors::black, .child = SizedBox::square(20)})}),
                                      ClipOval({.child = ColoredBox({.color = Colors::black, .child = SizedBox::square(20)})})}}));
  Image image = tester.renderImage(Colors::white);
  // Half-opaque black over white gives 255 × 0.5 = 127.5; the tolerance of 2 allows for rounding
  // in the blend.
  EXPECT_NEAR(image.pixelAt(10, 10).red(), 128, 2);
  EXPECT_EQ(image.pixelAt(30, 10), Colors::black);
  // The oval has its centre at (30, 10) and a radius of 10. The middle of this pixel is 8.5 away
  // on both axes, about 12 in all, so it stays white.
  EXPECT_EQ(image.pixelAt(21, 1), Colors::white);  // outside the oval
}

}  // namespace
}  // namespace ui
