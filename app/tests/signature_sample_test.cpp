// Signature samples: the stored list, the one list every document shares,
// each document's chosen sample, placing a sample, and painting one.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/geometry_json.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/annotation/annotation_insert_session.h"
#include "pdf/src/annotation/annotation_signature.h"
#include "pdf/src/annotation/signature_painter.h"
#include "pdf/src/annotation/signature_sample.h"
#include "pdf/src/editor.h"
#include "pdf/src/mode.h"
#include "test_paths.h"
#include "tests/support/framed_element_fixture.h"
#include "ui/painting/image.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"

namespace folivra::testing {
namespace {

using nlohmann::json;
using Type = ui::PointerEventType;

// Builds a sample from plain strokes. The colour is ARGB, opaque black by default.
SignatureSamplePtr sampleOf(std::vector<Stroke> strokes, std::uint32_t color = 0xFF000000, double thickness = 2) {
  return std::make_shared<SignatureSample>(ui::Color(color), thickness, PathList::fromRawPoints(strokes));
}

// Gives short access to the three places a sample passes through: the shared manager, the first
// page's annotations and the host's stored list.
class SignatureSampleTest : public FramedElementFixture {
 protected:
  SignatureSampleManager& manager() { return SignatureSampleManager::instance(); }
  AnnotationBucket& store() { return static_cast<AnnotationBucket&>(page(0).annotations()); }
  // Returns a copy, so a test has to call it again after each change to see the new list.
  json stored() { return host.store("signatures")["data"]; }
};

TEST_F(SignatureSampleTest, OnlyReadableStoredSamplesLoadAndEachOnce) {
  // Only the first entry is readable. The second names its colour with a word, the third has
  // nothing but empty paths, and the fourth is not an object. 4278190080 is 0xFF000000, opaque
  // black.
  host.store("signatures") = json::parse(R"({"data": [
      {"color": 4278190080, "thickness": 2, "pathList": [["0,0", "10,5"]]},
      {"color": "black", "thickness": 2, "pathList": [["0,0", "10,5"]]},
      {"color": 4278190080, "thickness": 2, "pathList": [[], []]},
      7]})");
  // Both wait for the one read.
  auto first = manager().ensureLoaded();
  // Called before the loop runs, so the first read is still pending. A second read that added its
  // result again would leave two samples instead of one.
  auto second = manager().ensureLoaded();
  loop.runUntilIdle();
  ASSERT_TRUE(first.isCompleted() && second.isCompleted());
  ASSERT_EQ(manager().samples().size(), 1u);
  const SignatureSample& sample = *manager().samples()[0];
  EXPECT_EQ(sample.color(), ui::Color(0xFF000000));
  EXPECT_EQ(sample.thickness(), 2.0);
  EXPECT_EQ(sample.pathList().paths(), (std::vector<Stroke>{{{0, 0}, {10, 5}}}));
  EXPECT_EQ(sample.pathList().size(), (ui::Size{10, 5}));
}

TEST_F(SignatureSampleTest, EveryDocumentSharesTheSamplesAndChoosesItsOwn) {
  host.store("signatures") = json{{"data", {sampleOf({{{0, 0}, {10, 5}}})->pack()}}};
  AnnotationMode& mine = editor->annotationMode();
  AnnotationMode other(*editor);  // another document's mode
  // Before the list is loaded there is nothing to choose from, so the active signature is null.
  EXPECT_EQ(mine.activeSignature(), nullptr);
  ui::unawaited(manager().ensureLoaded());
  loop.runUntilIdle();

  // A sample added while this document is open is the other's too, and
  // the stored list keeps every sample.
  SignatureSamplePtr added = sampleOf({{{0, 0}, {20, 20}}}, 0xFF0000FF);
  // The new sample goes to the end of the list: the stored one keeps place 0 and this one becomes
  // `stored()[1]`.
  ui::unawaited(manager().add(added));
  loop.runUntilIdle();
  ASSERT_EQ(stored().size(), 2u);
  EXPECT_EQ(stored()[1], added->pack());

  mine.setActiveSignature(added);
  EXPECT_EQ(mine.activeSignature(), added);
  // The other mode never chose a sample, so it gets the first in the list. The choice made in
  // `mine` must not leak into it.
  EXPECT_EQ(other.activeSignature(), manager().samples()[0]);
  // A sample that is not in the list chooses the first.
  mine.setActiveSignature(sampleOf({{{0, 0}, {1, 1}}}));
  EXPECT_EQ(mine.activeSignature(), manager().samples()[0]);

  // A change writes the whole list again.
  manager().updateColor(added, ui::Color(0xFF00FF00));
  loop.runUntilIdle();
  EXPECT_EQ(stored()[1]["color"], 0xFF00FF00u);
  EXPECT_EQ(stored()[0], manager().samples()[0]->pack());
}

TEST_F(SignatureSampleTest, AStampChoiceIsStoredForEveryDocument) {
  AnnotationMode& mode = editor->annotationMode();
  ui::unawaited(annotationPrefs().ensureLoaded());
  loop.runUntilIdle();
  // Nothing has been chosen yet, so this is the default name.
  EXPECT_EQ(mode.activeStampIconName(), "SBDraft");
  mode.setActiveStampIconName("SBApproved");
  loop.runUntilIdle();
  // A mode created after the change reads the new name, so the choice lives in the shared
  // preferences and not in the mode that made it.
  EXPECT_EQ(AnnotationMode(*editor).activeStampIconName(), "SBApproved");
  EXPECT_EQ(host.store("annotationPrefs")["Stamp"]["Name"], "SBApproved");
}

TEST_F(SignatureSampleTest, TheSignatureToolWithoutSamplesAsksForOneThenPlacesItSelected) {
  setMode(editor->annotationMode());
  ui::unawaited(store().ensureLoaded());
  loop.runUntilIdle();
  std::vector<ui::Duration> asked;
  Editor* askedFor = nullptr;
  // Stands in for the dialog: it notes who asked and when, adds a sample and returns a finished
  // future, as if the user had drawn one at once.
  workspace->addSignature = [&](Editor& asking) {
    askedFor = &asking;
    asked.push_back(loop.now());
    ui::unawaited(manager().add(sampleOf({{{0, 0}, {100, 50}}})));
    return ui::Future<void>::fromValue();
  };
  loop.advance(Editor::kInsertSessionGuard);
  editor->annotationMode().setActiveType(AnnotationTypes::signature());
  auto session = std::dynamic_pointer_cast<AnnotationInsertSession>(store().createInsertSession());
  ASSERT_TRUE(editor->openNewInsertSession(session));
  session->setInsertOnClick(true);
  // The loop's clock moves only with `advance`, so the time between press and request can be
  // compared exactly.
  const ui::Duration pressed = loop.now();
  session->push(pointer(Type::down, {300, 400}));
  session->push(pointer(Type::up, {300, 400}));
  // Runs what is due without moving the clock. Nothing may be asked or inserted yet, because the
  // request waits for its delay.
  loop.runUntilIdle();
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(engine.receivedNamed("/Insert").empty());

  loop.advance(AnnotationInsertSession::kAddSignatureDelay);
  loop.runUntilIdle();
  ASSERT_EQ(asked.size(), 1u);
  // Exactly equal, not just at least: the delay counts from the press and nothing else is added to
  // it.
  EXPECT_EQ(asked[0] - pressed, AnnotationInsertSession::kAddSignatureDelay);
  EXPECT_EQ(askedFor, editor.get()) << "the session names its own editor";
  auto signature = std::dynamic_pointer_cast<AnnotationSignature>(editor->selectedElement());
  ASSERT_NE(signature, nullptr);
  // The default size on the press, the sample stretched into it.
  EXPECT_EQ(signature->rect(), ui::Rect::fromLTRB(250, 370, 350, 430));
  const json props = engine.receivedNamed("/Update").back()["props"];
  // The sample's diagonal runs from (0, 0) to (100, 50). The width fits as it is and the height is
  // stretched by 60 / 50 = 1.2, so its ends land on the rectangle's corners.
  EXPECT_EQ(props["InkList"], json::parse("[[[250.0, 370.0], [350.0, 430.0]]]"));
  EXPECT_EQ(props["C"], 0xFF000000u);
  // Stretching changes the points but not the thickness, which stays the sample's own.
  EXPECT_EQ(props["@thickness"], 2.0);
  const json inserted = engine.receivedNamed("/Insert").at(0)["props"];
  EXPECT_EQ(inserted["type"], "Ink");
  EXPECT_EQ(inserted["@type"], "FVSignature");
}

TEST_F(SignatureSampleTest, ASignaturePressWhosePageGoesBeforeTheDialogAsksNothing) {
  setMode(editor->annotationMode());
  // The session belongs to the second page, the one that is taken away later, so its annotations
  // have to be loaded as well.
  auto& second = static_cast<AnnotationBucket&>(loaded(page(1).annotations()));
  int asked = 0;
  workspace->addSignature = [&](Editor&) {
    ++asked;
    return ui::Future<void>::fromValue();
  };
  loop.advance(Editor::kInsertSessionGuard);
  editor->annotationMode().setActiveType(AnnotationTypes::signature());
  auto session = std::dynamic_pointer_cast<AnnotationInsertSession>(second.createInsertSession());
  ASSERT_TRUE(editor->openNewInsertSession(session));
  session->setInsertOnClick(true);
  session->push(pointer(Type::down, {100, 1100}));
  session->push(pointer(Type::up, {100, 1100}));
  loop.runUntilIdle();
  // Gives up the test's own reference, so the test does not keep the session alive beyond its
  // page.
  session.reset();
  // The engine drops the second page, and its store, while the dialog waits to open.
  engine.send(layout({kPortrait}));
  loop.runUntilIdle();
  // The full delay still passes after the page has gone, so a request left waiting would come due
  // here and be counted.
  loop.advance(AnnotationInsertSession::kAddSignatureDelay);
  loop.runUntilIdle();
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(engine.receivedNamed("/Insert").empty());
}

TEST(SignaturePainter, ASampleFillsTheWidthCentredOrTheHeightAtTheLeft) {
  // A 100 by 50 sample: a box around its edge and one diagonal.
  const std::vector<Stroke> strokes{{{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}, {{0, 0}, {100, 50}}};
  // Both boxes scale the 100 by 50 sample by 2, to 200 by 100. In the square box the width limits
  // it and the spare 100 of height is split, 50 above and 50 below. In the wide box the height
  // limits it and the spare 200 of width stays on the right.
  struct Case {
    const char* file;
    ui::Size box;
    ui::Rect drawn;  // where the sample lands in the box
  };
  const Case cases[] = {
      {"signature_painter_square.png", {200, 200}, ui::Rect::fromLTRB(0, 50, 200, 150)},
      {"signature_painter_wide.png", {400, 100}, ui::Rect::fromLTRB(0, 0, 200, 100)},
  };
  for (const Case& c : cases) {
    ui::WidgetTester tester{c.box};
    tester.pumpWidget(ui::CustomPaint({
        .painter = std::make_shared<SignaturePainter>(ui::Colors::black, 1, ui::Size{100, 50}, strokes),
        .size = c.box,
    }));
    ui::Image image = tester.renderImage();
    tester.saveImage(std::string(test_paths::buildDir()) + "/" + c.file);
    // A pixel counts as inked if it is neither transparent nor white, so the probe works whether
    // or not the picture has a white background.
    auto inked = [&](double x, double y) { return image.pixelAt(int(x), int(y)).alpha() > 0 &&
                                                  image.pixelAt(int(x), int(y)) != ui::Colors::white; };
    const ui::Rect d = c.drawn;
    // The top edge and the left edge of the sample, the middle of its diagonal.
    EXPECT_TRUE(inked(d.left + 50, d.top + 0.5) || inked(d.left + 50, d.top + 1)) << c.file;
    // Halfway down the left edge the sample touches the box's border in both cases, which shows it
    // is not centred sideways in the wide box.
    EXPECT_TRUE(inked(d.left, d.top + 25)) << c.file;
    EXPECT_TRUE(inked(d.center().dx, d.center().dy)) << c.file;
    // Above and right of the sample nothing is drawn.
    if (d.top > 10) EXPECT_FALSE(inked(d.left + 50, d.top - 10)) << c.file;
    // Applies just to the wide box, where 210 is less than 400. The square box has no room to the
    // right of the sample.
    if (d.right + 10 < c.box.width) EXPECT_FALSE(inked(d.right + 10, d.center().dy)) << c.file;
  }
}

TEST(SignaturePainter, AStraightSampleIsScaledByItsOneSide) {
  struct Case {
    const char* name;
    Stroke stroke;
    ui::Size size;
    ui::Offset inked, blank;  // in a box of 200 by 200
  };
  // One side of each sample is zero, so a scale cannot be taken from it. The horizontal line
  // scales by 200 / 100 = 2 and lies at half the height, y = 100. The vertical one scales by 200 /
  // 50 = 4 and runs down the left edge.
  const Case cases[] = {
      // Filling the width, centred vertically.
      {"horizontal", {{0, 0}, {100, 0}}, {100, 0}, {100, 100}, {100, 80}},
      // Filling the height, at the left.
      {"vertical", {{0, 0}, {0, 50}}, {0, 50}, {1, 100}, {20, 100}},
  };
  for (const Case& c : cases) {
    ui::WidgetTester tester{{200, 200}};
    tester.pumpWidget(ui::CustomPaint({
        .painter =
            std::make_shared<SignaturePainter>(ui::Colors::black, 1, c.size, std::vector<Stroke>{c.stroke}),
        .size = {200, 200},
    }));
    const ui::Image image = tester.renderImage();
    auto inked = [&](ui::Offset at) {
      const ui::Color pixel = image.pixelAt(int(at.dx), int(at.dy));
      return pixel.alpha() > 0 && pixel != ui::Colors::white;
    };
    EXPECT_TRUE(inked(c.inked)) << c.name;
    // The blank probe lies 20 pixels off the line, so a sample spread over the box along its zero
    // side would be noticed.
    EXPECT_FALSE(inked(c.blank)) << c.name;
  }
}

}  // namespace
}  // namespace folivra::testing
