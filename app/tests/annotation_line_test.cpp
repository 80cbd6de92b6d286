// The line annotation: the outline it draws and commits, what the pointer
// hits, its end handles with their undo, and damaged records that still load.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/geometry_json.h"
#include "base/src/undo_manager.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/annotation/annotation_line.h"
#include "pdf/src/annotation/line_path.h"
#include "pdf/src/drag_session.h"
#include "pdf/src/editor.h"
#include "tests/support/framed_element_fixture.h"

namespace folivra::testing {
namespace {

using nlohmann::json;
using Type = ui::PointerEventType;

// View units in one point, so the 3 point lines below are 4 units wide and reach 2 to either side
// of their axis.
constexpr double kPt = 4.0 / 3;

TEST(LinePath, TheOutlineAndItsBoxFollowTheHeads) {
  struct Case {
    const char* name;
    ui::Offset start, end;
    bool startArrow, endArrow;
    ui::Rect enclosed;
    // The body has four corners and a head adds five points, which gives 4, 9 and 14.
    std::size_t points;
  };
  // A line whose ends coincide has no direction of its own. It is laid out as a horizontal one, so
  // its box is 0 wide and still 4 high, from 3 to 7 about y = 5.
  const Case cases[] = {
      {"no heads", {0, 0}, {100, 0}, false, false, ui::Rect::fromLTRB(0, -2, 100, 2), 4},
      // The barbs reach twice the width to either side.
      {"end arrow", {0, 0}, {100, 0}, false, true, ui::Rect::fromLTRB(0, -8, 100, 8), 9},
      {"both heads", {0, 0}, {100, 0}, true, true, ui::Rect::fromLTRB(0, -8, 100, 8), 14},
      {"vertical", {10, 0}, {10, 50}, false, false, ui::Rect::fromLTRB(8, 0, 12, 50), 4},
      {"one point", {5, 5}, {5, 5}, false, false, ui::Rect::fromLTRB(5, 3, 5, 7), 4},
  };
  for (const Case& c : cases) {
    const LinePath path(c.start, c.end, 3 * kPt, c.startArrow, c.endArrow);
    EXPECT_EQ(path.points().size(), c.points) << c.name;
    // The width comes from 4 / 3, which has no exact binary value, so the edges are compared
    // within a tolerance.
    EXPECT_NEAR(path.enclosedRect().left, c.enclosed.left, 1e-9) << c.name;
    EXPECT_NEAR(path.enclosedRect().top, c.enclosed.top, 1e-9) << c.name;
    EXPECT_NEAR(path.enclosedRect().right, c.enclosed.right, 1e-9) << c.name;
    EXPECT_NEAR(path.enclosedRect().bottom, c.enclosed.bottom, 1e-9) << c.name;
  }
  // The tip of the end head is the end point itself.
  EXPECT_EQ(LinePath({0, 0}, {100, 0}, 4, false, true).points()[5], (ui::Offset{100, 0}));
}

// The body reaches only 2 from its axis, yet a point 9 away hits and one 11 away misses: the
// margin for the pointer lies between these. Past the ends there is no such margin, so 1 unit too
// far already misses.
TEST(LinePath, APointHitsTheBodyWidenedAcrossButNotLengthened) {
  const LinePath diagonal({0, 0}, {100, 100}, 3 * kPt);
  const ui::Offset middle{50, 50};
  // Both vectors have length 1 (0.5 + 0.5 under the root), so the factors in the cases are
  // distances in view units, measured square to the diagonal and along it.
  const ui::Offset across{-std::sqrt(0.5), std::sqrt(0.5)};
  const ui::Offset along{std::sqrt(0.5), std::sqrt(0.5)};
  struct Case {
    const char* name;
    ui::Offset point;
    bool hits;
  };
  // The start is probed 0.1 inside the line, because a point exactly on the unwidened end edge
  // would depend on rounding.
  const Case cases[] = {
      {"9 off the middle", middle + across * 9, true},
      {"9 off the middle, other side", middle - across * 9, true},
      {"11 off the middle", middle + across * 11, false},
      {"1 beyond the end", ui::Offset{100, 100} + along, false},
      {"on the start", {0.1, 0.1}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(diagonal.contains(c.point), c.hits) << c.name;
}

// The path's box runs from (0, -2) to (100, 2) in view units. In points that is 75 by 3, and
// counted from the lower left corner the outline begins at 0 0 whatever the line's place on the
// page.
TEST(LineAppearance, FillsTheOutlineInPointsFromTheBoxsLowerLeftCorner) {
  const LinePath path({0, 0}, {100, 0}, 3 * kPt);
  const json record = AnnotationLine::appearanceStream(path, 0xFFF44336, 3);
  // The colour's bytes become fractions of 255, for example F4 = 244 / 255 = 0.9568..., and its
  // alpha FF shows up as the opacity 1 in the graphics state below.
  EXPECT_EQ(record["@data"],
            "/GS0 gs 0.9568627450980393 0.2627450980392157 0.21176470588235294 rg 3.0 w "
            "0.0 0.0  m 0.0 3.0  l 75.0 3.0  l 75.0 0.0  l h f ");
  EXPECT_EQ(record["@type"], "stream");
  EXPECT_EQ(record["@usingFormSpace"], true);
  // The stream selects its graphics state by the name GS0, so the resources must hold an entry
  // under the same name.
  EXPECT_EQ(record["Resources"]["ExtGState"]["GS0"],
            (json{{"AIS", false}, {"BM", "/Normal"}, {"CA", 1}, {"Type", "/ExtGState"}, {"ca", 1}}));
  // Coordinates a rounding error apart are still plain decimals.
  const std::string vertical =
      AnnotationLine::appearanceStream(LinePath({10, 0}, {10, 50}, 3 * kPt), 0xFF000000, 3)["@data"];
  // None of the operators written contains an e, so one found here could only be an exponent such
  // as 1e-16, which PDF number syntax does not allow.
  EXPECT_EQ(vertical.find('e'), std::string::npos) << vertical;
}

TEST(AnnotationEnding, DecodesOnlyFromTwoTextsWithTheExactName) {
  struct Case {
    json value;
    std::optional<EndingAttribute> expected;
  };
  // A wrong shape, be it one entry or a bare text, gives no value at all. With two texts an
  // unknown name, here one in the wrong case, only turns that end into none.
  const Case cases[] = {
      {{"None", "OpenArrow"}, EndingAttribute{EndingStyle::none, EndingStyle::openArrow}},
      {{"None", "openarrow"}, EndingAttribute{EndingStyle::none, EndingStyle::none}},
      {{"OpenArrow"}, std::nullopt},
      {"OpenArrow", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AnnotationEndingAttribute::decode(c.value), c.expected) << c.value;
}

class AnnotationLineTest : public FramedElementFixture {
 protected:
  AnnotationLineTest() { setMode(editor->annotationMode()); }

  AnnotationBucket& store() { return static_cast<AnnotationBucket&>(page(0).annotations()); }

  // Records must be added to the engine before this call. The result is ready only after the loop
  // has run, and an element that is not a line comes back as null, which the callers check.
  std::vector<std::shared_ptr<AnnotationLine>> loadLines() {
    auto loading = store().elements();
    loop.runUntilIdle();
    std::vector<std::shared_ptr<AnnotationLine>> lines;
    for (const auto& element : loading.value()) lines.push_back(std::dynamic_pointer_cast<AnnotationLine>(element));
    return lines;
  }

  std::vector<json> updates() { return engine.receivedNamed("/Update"); }
};

TEST_F(AnnotationLineTest, DamagedRecordsLoadWithNeutralValues) {
  const json rect = json::array({0, 0, 100, 100});
  // The first record lacks thickness and endings, the second has one number for its start, and the
  // third names one ending where two are needed.
  engine.addRecord(1, "ANNOTATION", {{"id", 1}, {"type", "Line"}, {"rect", rect}, {"L", {{0, 0}, {100, 100}}}});
  engine.addRecord(1, "ANNOTATION",
                   {{"id", 2}, {"type", "Line"}, {"rect", rect}, {"@thickness", 2}, {"L", {{10}, {100, 100}}}});
  engine.addRecord(1, "ANNOTATION",
                   {{"id", 3}, {"type", "Line"}, {"rect", rect}, {"@thickness", 2}, {"@ending", {"OpenArrow"}},
                    {"L", {{0, 0}, {100, 100}}}});
  const auto lines = loadLines();
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& line : lines) ASSERT_NE(line, nullptr);
  // No thickness: one point wide.
  EXPECT_NEAR(lines[0]->path().thickness(), kPt, 1e-12);
  // A start of one number is the origin; the end reads.
  EXPECT_EQ(lines[1]->lineStartPoint(), (ui::Offset{0, 0}));
  EXPECT_EQ(lines[1]->lineEndPoint(), (ui::Offset{100, 100}));

  // Set again, each draws without heads and commits points, box and drawing together.
  engine.clearReceived();
  // All three get the same points, so differences in what they commit come from their thickness
  // alone.
  for (const auto& line : lines) ui::unawaited(line->setLinePoints({0, 0}, {100, 0}));
  loop.runUntilIdle();
  const auto sent = updates();
  ASSERT_EQ(sent.size(), 3u);
  // Half the width to either side: 1 point gives 2 / 3 of a unit, 2 points give 4 / 3. A head
  // would reach further, so these boxes also show that the damaged endings draw none.
  EXPECT_EQ(rectFromJson(sent[0]["props"]["rect"]), ui::Rect::fromLTRB(0, -kPt / 2, 100, kPt / 2));
  EXPECT_EQ(rectFromJson(sent[2]["props"]["rect"]), ui::Rect::fromLTRB(0, -kPt, 100, kPt));
  for (const json& update : sent) {
    EXPECT_EQ(update["props"]["L"], json::parse("[[0.0, 0.0], [100.0, 0.0]]"));
    EXPECT_TRUE(update["props"]["AP"]["N"]["@data"].is_string());
  }
}

TEST_F(AnnotationLineTest, DraggingAnEndMovesOnlyThatEndAndOneStepTakesItBack) {
  engine.addRecord(1, "ANNOTATION",
                   {{"id", 1}, {"type", "Line"}, {"rect", {0, 0, 100, 100}}, {"@thickness", 3}, {"C", 0xFF000000u},
                    {"@ending", {"None", "None"}}, {"L", {{10, 10}, {90, 90}}}});
  auto line = loadLines().at(0);
  ASSERT_NE(line, nullptr);
  ui::unawaited(editor->select(line));
  loop.runUntilIdle();

  // The handles sit on the points; the body covers the rectangle exactly.
  std::vector<std::string> names;
  for (const auto& handle : line->draggableHandles()) names.push_back(handle->name());
  EXPECT_EQ(names, (std::vector<std::string>{"lineStart", "lineEnd"}));
  // A handle is 12 by 12 and centred on its point, here (90, 90).
  EXPECT_EQ(line->draggableHandles()[1]->rect(), ui::Rect::fromLTRB(84, 84, 96, 96));
  EXPECT_EQ(line->draggableBody()->rect(), ui::Rect::fromLTRB(0, 0, 100, 100));

  undoManager->startNestedUndoStack();
  // The second drag presses at (90, 90) although the first has left the end at (100, 95). The end
  // stays there, so a drag applies the distance the pointer travels, not its position.
  for (const ui::Offset by : {ui::Offset{10, 5}, ui::Offset{}}) {
    auto session = line->createDragSession(line->draggableHandles()[1]);
    session->handlePointerEvent(pointer(Type::down, {90, 90}));
    // A halfway move checks that distances count from the press: (5, 2.5) and then (10, 5) must
    // end at (10, 5), not at their sum.
    session->handlePointerEvent(pointer(Type::move, ui::Offset{90, 90} + by * 0.5));
    session->handlePointerEvent(pointer(Type::move, ui::Offset{90, 90} + by));
    session->handlePointerEvent(pointer(Type::up, ui::Offset{90, 90} + by));
    loop.runUntilIdle();
  }
  EXPECT_EQ(line->lineStartPoint(), (ui::Offset{10, 10}));
  EXPECT_EQ(line->lineEndPoint(), (ui::Offset{100, 95}));
  // The drag that came back to where it began left no step.
  std::vector<UndoAction> steps = undoManager->endNestedUndoStack();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].label(), "Modify Line");
  // Undone and redone through the editor's history.
  undoManager->push(steps[0].label(), [&] { return steps[0].run(steps[0].label()); });
  // The second undo shows that redoing leaves a working way back, not just the first step used
  // once.
  for (const auto& [run, end] : {std::pair{&UndoManager::undo, ui::Offset{90, 90}},
                                 std::pair{&UndoManager::redo, ui::Offset{100, 95}},
                                 std::pair{&UndoManager::undo, ui::Offset{90, 90}}}) {
    ui::unawaited((undoManager.get()->*run)());
    loop.runUntilIdle();
    EXPECT_EQ(line->lineStartPoint(), (ui::Offset{10, 10}));
    EXPECT_EQ(line->lineEndPoint(), end);
  }
}

TEST_F(AnnotationLineTest, ALineThinnerThanTheSmallestElementKeepsItsBoxOutsideItsInsertion) {
  // The box is exactly what a 3 point line between these points covers: 4 units high, 2 to either
  // side of y = 0.
  engine.addRecord(1, "ANNOTATION",
                   {{"id", 1}, {"type", "Line"}, {"rect", {0, -2, 100, 2}}, {"@thickness", 3},
                    {"@ending", {"None", "None"}}, {"L", {{0, 0}, {100, 0}}}});
  auto line = loadLines().at(0);
  engine.clearReceived();
  line->onMoved({0, 10});
  loop.runUntilIdle();
  // One move sends a single update, and the box goes from -2..2 to 8..12 with its height kept.
  ASSERT_EQ(updates().size(), 1u);
  // Its drawing is relative to this box: a box grown to 8 units would move it.
  EXPECT_EQ(updates()[0]["props"]["rect"], json::parse("[0.0, 8.0, 100.0, 12.0]"));
  EXPECT_EQ(line->lineStartPoint(), (ui::Offset{0, 10}));
}

}  // namespace
}  // namespace folivra::testing
