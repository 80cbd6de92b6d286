// Stamps: the built-in stamps' appearance records, and which stamps get one
// when they are placed or changed.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/annotation/annotation_stamp.h"
#include "pdf/src/annotation/stamp_icons.h"
#include "tests/support/element_fixture.h"
#include "test_paths.h"

namespace folivra::testing {
namespace {

using nlohmann::json;

// Reads in binary so that line endings come through unchanged for the byte comparison. A file that
// cannot be opened gives an empty string, so a missing fixture shows up as a text mismatch.
std::string goldenText(const std::string& name) {
  std::ifstream file(std::string(test_paths::sourceDir()) + "/app/tests/golden/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(StampIcons, TheDraftAppearanceIsTheFixtureByteForByte) {
  const json record = StampIcons::draft().appearance()["N"];
  EXPECT_EQ(record["@data"].get<std::string>(), goldenText("stamp_draft_stream.txt"));
  // Compared as dumped text because JSON equality treats 112 and 112.0 as the same number. The
  // text also pins how each number is written: integer zeros, then decimals.
  EXPECT_EQ(record["@bbox"].dump(), "[0,0,112.0,40.0]");
  EXPECT_EQ(record["@type"], "stream");
  EXPECT_EQ(record["@usingFormSpace"], true);
  EXPECT_EQ(record["Resources"], json::parse(R"({
      "ExtGState": {"GS1": {"Type": "/ExtGState", "BM": "/Normal", "AIS": false, "CA": 1, "ca": 1}},
      "Font": {"F1": {"Type": "/Font", "Subtype": "/Type1", "Encoding": "/WinAnsiEncoding", "BaseFont": "/Helvetica-Bold"}}})"));
}

TEST(StampIcons, EachStampHasItsLabelAndWidthAndIsFoundByItsExactName) {
  const std::string notApproved = StampIcons::notApproved().rectangleStream();
  EXPECT_NE(notApproved.find("(NOT APPROVED) Tj\n"), std::string::npos) << notApproved;
  // The x of 230.0 is the width of 240 less 10, so the outline has to follow this stamp's own
  // width.
  EXPECT_NE(notApproved.find("\n            230.0 0.600 l\n"), std::string::npos) << notApproved;
  struct Case {
    std::string name;
    const char* label;  // null: not found
    double width;
  };
  // The last two rows must not be found. "sbdraft" differs from "SBDraft" only in case, which
  // shows that the lookup is case-sensitive.
  const Case cases[] = {{"SBDraft", "DRAFT", 112},          {"SBApproved", "APPROVED", 174},
                        {"SBNotApproved", "NOT APPROVED", 240}, {"SBExpired", "EXPIRED", 138},
                        {"SBSold", "SOLD", 106},            {"sbdraft", nullptr, 0},
                        {"/FVImageStamp", nullptr, 0}};
  for (const Case& c : cases) {
    const StampIconData* icon = StampIcons::find(c.name);
    // Checks both directions at once and stops the test on a mismatch, so the pointer is only read
    // below when a row has a label.
    ASSERT_EQ(icon != nullptr, c.label != nullptr) << c.name;
    if (!icon) continue;
    EXPECT_EQ(icon->label, c.label);
    EXPECT_EQ(icon->width, c.width);
    EXPECT_EQ(icon->height, 40);
  }
  // Equals the number of rows with a label, so a new built-in stamp needs a row above as well as a
  // new count.
  EXPECT_EQ(StampIcons::all().size(), 5u);
}

class AnnotationStampTest : public ElementFixture {
 protected:
  AnnotationBucket& store() { return static_cast<AnnotationBucket&>(page(0).annotations()); }
};

// Loads one stamp per case, changes its colour and looks at the single "/Update" that follows.
// Whether "AP" travels with it depends on the stamp's name.
TEST_F(AnnotationStampTest, OnlyBuiltInStampsGetTheirAppearanceWhenTheyChange) {
  struct Case {
    const char* name;
    json record;       // beside "id", "type" and "rect"
    const char* bbox;  // of the "AP" sent; null: none sent, with the warning
  };
  // A missing or empty name gets the draft's appearance, hence the width of 112. The last two
  // names match no built-in stamp.
  const Case cases[] = {
      {"no name", json::object(), "[0,0,112.0,40.0]"},
      {"empty name", {{"Name", ""}}, "[0,0,112.0,40.0]"},
      {"approved", {{"Name", "SBApproved"}}, "[0,0,174.0,40.0]"},
      {"draft in lower case", {{"Name", "sbdraft"}}, nullptr},
      {"image stamp", {{"Name", "/FVImageStamp"}, {"@image", "/tmp/a.png"}}, nullptr},
  };
  std::int64_t id = 1;
  for (const Case& c : cases) {
    json record = c.record;
    // Ids rise with the table, and the loop below relies on elements coming back in that order to
    // pair each with its case. The colour differs from the one set later, so that set is a real
    // change.
    record.update(json{{"id", id++}, {"type", "Stamp"}, {"rect", {0, 0, 100, 60}}, {"C", 0xFFF44336u}});
    engine.addRecord(1, "ANNOTATION", record);
  }
  auto loading = store().elements();
  loop.runUntilIdle();
  ASSERT_EQ(loading.value().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    auto stamp = std::dynamic_pointer_cast<AnnotationStamp>(loading.value()[i]);
    ASSERT_NE(stamp, nullptr) << c.name;
    // A fresh capture and a cleared engine for each stamp keep the warning and the update of one
    // case out of the next one's counts.
    LogCapture log;
    engine.clearReceived();
    stamp->attributes().setColor(0xFF00FF00u);
    loop.runUntilIdle();
    const auto updates = engine.receivedNamed("/Update");
    ASSERT_EQ(updates.size(), 1u) << c.name;
    const json props = updates[0]["props"];
    // The rectangle goes along although only the colour was changed.
    EXPECT_EQ(props["rect"], json::parse("[0.0, 0.0, 100.0, 60.0]")) << c.name;
    EXPECT_EQ(props.contains("AP"), c.bbox != nullptr) << c.name;
    if (c.bbox) EXPECT_EQ(props["AP"]["N"]["@bbox"].dump(), c.bbox) << c.name;
    // The message says that the stamp name is not recognised and the appearance in the file is
    // kept. It ends with the name, so the count belongs to this stamp.
    const int warnings = countLogged(log, "[stamp] 认不出的图章名,保留文件里的外观: " + stamp->iconName());
    EXPECT_EQ(warnings, c.bbox ? 0 : 1) << c.name;
    // Not the same split as "AP": both unknown names go without an appearance, but only the record
    // holding "@image" gives true here.
    EXPECT_EQ(stamp->setupEmptyAP(), c.record.contains("@image")) << c.name;
  }
}

}  // namespace
}  // namespace folivra::testing
