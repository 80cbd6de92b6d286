// Ink strokes: reading "InkList", drawing a stroke, and the path lists that
// carry strokes into rectangles and into storage.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/annotation/annotation_ink.h"
#include "pdf/src/annotation/path_list.h"
#include "tests/support/element_fixture.h"

namespace folivra::testing {
namespace {

using nlohmann::json;

// Points are stored as "x,y" strings, one list per stroke, and whole numbers keep a decimal: 3
// becomes "3.0".
TEST(PathList, PacksAsTextAndUnpacksWhatReads) {
  const PathList drawn = PathList::fromRawPoints({{{0, 0}, {12.5, 3}}});
  EXPECT_EQ(drawn.pack(), json::parse(R"([["0.0,0.0", "12.5,3.0"]])"));
  const PathList back = PathList::unpack(drawn.pack());
  EXPECT_EQ(back.paths(), drawn.paths());
  EXPECT_EQ(back.size(), (ui::Size{12.5, 3}));

  // Extra parts are ignored, unreadable points skipped, empty strokes dropped.
  const PathList damaged = PathList::unpack(json::parse(R"([["1,2,3", "a,4", "5", 7, "inf,1"], [], "x"])"));
  // Of the first stroke just "1,2,3" survives, as (1,2): "a,4" has no number, "5" has one, 7 is no
  // string and "inf" is not finite. The empty stroke and the "x" disappear. A single point has no
  // extent, hence the zero size.
  EXPECT_EQ(damaged.paths(), (std::vector<Stroke>{{{1, 2}}}));
  EXPECT_EQ(damaged.size(), (ui::Size{0, 0}));
}

TEST(PathList, RawPointsAreMeasuredInTheirBoxAndScaledIntoAnyRectangle) {
  const PathList list = PathList::fromRawPoints({{{110, 220}, {115, 230}}, {}, {{120, 240}}});
  // The points span x from 110 to 120 and y from 220 to 240. The corner (110,220) becomes the
  // origin, so (115,230) turns into (5,10). The empty stroke adds nothing to the box but keeps its
  // place in the list.
  EXPECT_EQ(list.size(), (ui::Size{10, 20}));
  EXPECT_EQ(list.paths()[0], (Stroke{{0, 0}, {5, 10}}));
  // The 10 x 20 list goes into a 20 x 10 rectangle, so x doubles and y halves: (5,10) lands at
  // (100 + 10, 100 + 5).
  EXPECT_EQ(list.buildInkList(ui::Rect::fromLTRB(100, 100, 120, 110)),
            json::parse("[[[100.0, 100.0], [110.0, 105.0]], [], [[120.0, 110.0]]]"));
  // A straight list has no extent to scale on one side: it runs through the middle there.
  EXPECT_EQ(PathList::fromRawPoints({{{0, 5}, {10, 5}}}).buildInkList(ui::Rect::fromLTRB(0, 0, 20, 10)),
            json::parse("[[[0.0, 5.0], [20.0, 5.0]]]"));
  // Upright this time: x falls on the middle of 100 to 160, while y still scales from 4 to 40.
  EXPECT_EQ(PathList::fromRawPoints({{{3, 0}, {3, 4}}}).buildInkList(ui::Rect::fromLTRB(100, 0, 160, 40)),
            json::parse("[[[130.0, 0.0], [130.0, 40.0]]]"));
  // With a box passed in, its corner is the origin: (3,4) less (1,1) is (2,3). Measured in its own
  // box the point would be (0,0).
  EXPECT_EQ(PathList::fromRawPoints({{{3, 4}}}, ui::Rect::fromLTRB(1, 1, 11, 21)).paths()[0], (Stroke{{2, 3}}));
  EXPECT_EQ(list.toString(), "(0,0)(5,10)\n\n(10,20)\n");
}

class AnnotationInkTest : public ElementFixture {
 protected:
  // An unchecked downcast: it holds as long as the page's annotations are an AnnotationBucket.
  AnnotationBucket& store() { return static_cast<AnnotationBucket&>(page(0).annotations()); }
};

TEST_F(AnnotationInkTest, InkListsReadEveryListAsAStrokeOfItsTwoNumberPoints) {
  // [3] lacks a second number and is skipped, and "x" is no list and gives no stroke, which leaves
  // two strokes of one point each.
  engine.addRecord(1, "ANNOTATION",
                   {{"id", 1}, {"type", "Ink"}, {"rect", {0, 0, 10, 10}}, {"InkList", json::parse(R"([[[1, 2], [3]], "x", [[5, 6]]])")}});
  // A value that is no list at all must not cost the annotation: it still loads, with no strokes.
  engine.addRecord(1, "ANNOTATION", {{"id", 2}, {"type", "Ink"}, {"rect", {0, 0, 10, 10}}, {"InkList", "none"}});
  auto loading = store().elements();
  // The loading completes through the loop, so its value can be read only after this.
  loop.runUntilIdle();
  ASSERT_EQ(loading.value().size(), 2u);
  auto ink = std::dynamic_pointer_cast<AnnotationInk>(loading.value()[0]);
  ASSERT_NE(ink, nullptr);
  EXPECT_EQ(ink->strokes(), (std::vector<Stroke>{{{1, 2}}, {{5, 6}}}));
  EXPECT_TRUE(std::dynamic_pointer_cast<AnnotationInk>(loading.value()[1])->strokes().empty());
}

TEST_F(AnnotationInkTest, EachMoveOfTheDrawingAddsItsPointAndCommitsTheWholeList) {
  auto made = store().createAndInsert(AnnotationTypes::ink(), {});
  loop.runUntilIdle();
  auto ink = std::dynamic_pointer_cast<AnnotationInk>(made.value());
  ASSERT_NE(ink, nullptr);
  // The press itself starts the stroke with one point, before any move.
  ui::unawaited(ink->onWillInsertByUser({10, 10}, {10, 10}));
  EXPECT_EQ(ink->strokes(), (std::vector<Stroke>{{{10, 10}}}));
  // Drops the requests made by creating and inserting, so that the count below covers the moves
  // alone.
  engine.clearReceived();
  // Straight so far, the stroke is committed all the same.
  for (const ui::Offset at : {ui::Offset{20, 10}, ui::Offset{20, 10}, ui::Offset{30, 25}})
    ui::unawaited(ink->dragWhenInserting({10, 10}, at));
  loop.runUntilIdle();
  const auto updates = engine.receivedNamed("/Update");
  // The second move repeats the first one's position and is still committed: three moves, three
  // updates.
  ASSERT_EQ(updates.size(), 3u);
  EXPECT_EQ(updates[0]["props"], (json{{"InkList", json::parse("[[[10.0, 10.0], [20.0, 10.0]]]")}}));
  // The starting point and three moves make four points, with the repeated (20,10) kept twice.
  EXPECT_EQ(updates[2]["props"]["InkList"], json::parse("[[[10.0, 10.0], [20.0, 10.0], [20.0, 10.0], [30.0, 25.0]]]"));
}

}  // namespace
}  // namespace folivra::testing
