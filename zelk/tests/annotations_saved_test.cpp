// Annotations as readers other than MuPDF draw them from saved files: each
// kind the application moves, on pages turned every way; keys other
// software wrote; text in scripts the named face lacks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>

#include "engine_harness.h"
#include "font_faces.h"
#include "record_limits.h"
#include "second_reader.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

// A rectangle in points from the top-left corner of the page as shown.
struct Box {
  double l, t, r, b;
  double width() const { return r - l; }
  double height() const { return b - t; }
  // The part between the fractions `x0`..`x1` of the width and `y0`..`y1`
  // of the height (from the top).
  Box part(double x0, double y0, double x1, double y1) const {
    return {l + x0 * width(), t + y0 * height(), l + x1 * width(), t + y1 * height()};
  }
  Box moved(double dx, double dy) const { return {l + dx, t + dy, r + dx, b + dy}; }
  Box inset(double by) const { return {l + by, t + by, r - by, b - by}; }
};

// Page space (document units) of a point given in points from the shown
// page's top-left: every page's slot has the same insets.
double unitsX(double x) { return 5 + x * 4 / 3; }
double unitsY(double y) { return 3 + y * 4 / 3; }
Json rectOf(const Box& box) { return {unitsX(box.l), unitsY(box.t), unitsX(box.r), unitsY(box.b)}; }
Json pointOf(double x, double y) { return {unitsX(x), unitsY(y)}; }

int inkIn(const second_reader::Picture& picture, const Box& box) { return picture.inkIn(box.l, box.t, box.r, box.b); }

// The annotation dictionaries of a saved file's first page, as qpdf reads
// them (its JSON form: names "/N", strings "u:text").
std::vector<Json> savedAnnotations(const std::string& pdf) {
  const QpdfObjects objects(pdf);
  const Json page = objects.value(objects.value(objects.root()["/Pages"])["/Kids"][0]);
  std::vector<Json> annots;
  for (const Json& ref : objects.value(page["/Annots"])) annots.push_back(objects.value(ref));
  return annots;
}

const Json* withKey(const std::vector<Json>& annots, const std::string& key, const std::string& value) {
  for (const Json& annot : annots) {
    if (annot.value(key, Json()) == value) return &annot;
  }
  return nullptr;
}

// A picture file: its left half black, its right half white.
std::filesystem::path writeHalfBlackPicture(const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  out << "P6\n20 10\n255\n";
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) out << std::string(3, x < 10 ? '\0' : '\xff');
  }
  return file;
}

class SavedAnnotations : public ::testing::Test {
 protected:
  void SetUp() override { ZELK_SetTesting(1); }
  void TearDown() override {
    if (!connection_.handle()) return;
    connection_.waitForReply(connection_.post({{"_name", "/Close"}}));
    connection_.close();
    runUntil([&] { return connection_.closedCalls() > 0; });
  }

  void open(const std::vector<TestPage>& pages, const TestPdfOptions& options = {}) {
    writeTestPdf(file_, pages, options);
    ASSERT_TRUE(connection_.openDocument(file_));
    const Json dimensions = connection_.waitForLoad();
    ASSERT_EQ(dimensions.value("_name", ""), "documentDimensions");
    for (const Json& page : dimensions["pageDimensions"]) pageIds_.push_back(page["id"]);
  }

  Json request(int page, Json message) {
    message["_handler"] = "ANNOTATION";
    message["pageId"] = pageIds_.at(page);
    return connection_.waitForReply(connection_.post(std::move(message)));
  }
  Json insert(int page, Json props) {
    const std::string type = props.contains("@type") ? "FVSignature" : props["type"].get<std::string>();
    return request(page, {{"_name", "/Insert"}, {"_activeType", type}, {"props", std::move(props)}});
  }
  Json update(int page, int64_t id, Json props) {
    return request(page, {{"_name", "/Update"}, {"_activeType", "Any"}, {"id", id}, {"props", std::move(props)}});
  }
  Json load(int page) { return request(page, {{"_name", "/Load"}})["data"]; }
  std::filesystem::path save(const std::string& name) {
    const std::filesystem::path saved = temp_ / name;
    const Json reply = connection_.waitForReply(connection_.post({{"_name", "/Document.Save"}, {"url", saved.string()}}));
    EXPECT_EQ(reply["_success"], true) << reply;
    EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
    return saved;
  }

  TempFolder temp_;
  std::filesystem::path file_ = temp_ / "annotations.pdf";
  HostConnection connection_;
  std::vector<int64_t> pageIds_;
};

// One kind as the application sends it: its insertion at a box, what it
// sends when the box changes, and the parts of the box (fractions) its
// picture must cover or leave empty, which tell a turned or squashed
// picture from an upright one.
struct Kind {
  const char* name;
  std::function<Json(const Box&)> insert;
  std::function<Json(const Box&)> rectChange;
  std::vector<Box> inked;  // fractions of the box: each shows ink
  std::vector<Box> clear;  // fractions of the box: each shows none
  bool derivesRect = false;  // from its points and width (ink)
  bool iconRect = false;     // MuPDF sizes the icon (a note)
};

// A horizontal line through the middle of the box, as the application
// draws it: points relative to the box's lower-left corner.
Json lineChange(const Box& box) {
  const double mid = (box.t + box.b) / 2;
  char data[160];
  std::snprintf(data, sizeof data, "0 0 1 RG 3 w 2 %.2f m %.2f %.2f l S", box.height() / 2, box.width() - 2,
                box.height() / 2);
  return {{"rect", rectOf(box)},
          {"L", {pointOf(box.l + 2, mid), pointOf(box.r - 2, mid)}},
          {"AP", {{"N", {{"@type", "stream"}, {"@data", data}, {"@usingFormSpace", true}}}}}};
}

// A built-in stamp whose picture fills the left half of its icon.
Json stampChange(const Box& box) {
  return {{"rect", rectOf(box)},
          {"AP",
           {{"N",
             {{"@type", "stream"}, {"@data", "1 0 0 rg 0 0 50 40 re f"}, {"@usingFormSpace", true}, {"@bbox", {0, 0, 100, 40}}}}}}};
}

// "Hello" in Helvetica 14 pt as the application lays it out, baselines 4
// points above the box's bottom.
Json helloParagraph() {
  const double x[] = {2, 12.1, 19.9, 23, 26.1};
  Json rects = Json::array();
  for (double left : x) rects.push_back({left, 4, 7, 10});
  return {{"unicodes", {72, 101, 108, 108, 111}}, {"rects", rects}, {"faceName", "Helvetica"}, {"fontSize", 14},
          {"color", 0xff0000ffu}};
}

Json inkAcross(const Box& box) {
  const double mid = (box.t + box.b) / 2;
  return {{pointOf(box.l + 4, mid), pointOf((box.l + box.r) / 2, box.t + 4), pointOf(box.r - 4, mid)}};
}

std::vector<Kind> kinds(const std::filesystem::path& picture) {
  auto rectOnly = [](const Box& box) { return Json{{"rect", rectOf(box)}}; };
  const Box left{0, 0, 0.45, 1}, right{0.55, 0, 1, 1}, middle{0.3, 0, 0.7, 1};
  return {
      {"square", [](const Box& b) { return Json{{"type", "Square"}, {"rect", rectOf(b)}, {"C", 0xffff0000u}, {"@thickness", 2}}; },
       rectOnly, {{0, 0, 0.1, 1}, {0.9, 0, 1, 1}}, {{0.2, 0.2, 0.8, 0.8}}},
      {"circle", [](const Box& b) { return Json{{"type", "Circle"}, {"rect", rectOf(b)}, {"C", 0xff0000ffu}, {"@thickness", 2}}; },
       rectOnly, {{0, 0.3, 0.1, 0.7}, {0.9, 0.3, 1, 0.7}}, {{0, 0, 0.1, 0.1}}},
      {"line",
       [](const Box& b) {
         Json props = lineChange(b);
         props.update({{"type", "Line"}, {"C", 0xff0000ffu}, {"@thickness", 3}, {"@ending", {"None", "None"}}});
         return props;
       },
       lineChange, {{0, 0.3, 0.2, 0.7}, {0.8, 0.3, 1, 0.7}}, {{0, 0, 1, 0.2}, {0, 0.8, 1, 1}}},
      {"ink", [](const Box& b) { return Json{{"type", "Ink"}, {"rect", rectOf(b.part(0, 0, 0.01, 0.01))}, {"C", 0xff008000u}, {"@thickness", 2}}; },
       rectOnly, {{0, 0.3, 0.2, 0.7}, {0.8, 0.3, 1, 0.7}}, {{0.2, 0.8, 0.8, 1}}, true},
      {"signature",
       [](const Box& b) {
         return Json{{"type", "Ink"}, {"@type", "FVSignature"}, {"rect", rectOf(b)}, {"InkList", inkAcross(b)},
                     {"C", 0xff000000u}, {"@thickness", 2}};
       },
       rectOnly, {{0, 0.3, 0.2, 0.7}, {0.8, 0.3, 1, 0.7}}, {{0.2, 0.8, 0.8, 1}}},
      {"free text", [](const Box& b) { return Json{{"type", "FreeText"}, {"rect", rectOf(b)}, {"Contents", "Hello"}}; },
       rectOnly, {{0, 0, 0.2, 1}, {0.45, 0, 0.55, 1}}, {{0.7, 0, 1, 1}}},
      {"note", [](const Box& b) { return Json{{"type", "Text"}, {"rect", rectOf(b)}, {"C", 0xffffff00u}, {"Name", "Comment"}}; },
       rectOnly, {middle}, {}, false, true},
      {"stamp",
       [](const Box& b) {
         Json props = stampChange(b);
         props.update({{"type", "Stamp"}, {"C", 0xffff0000u}, {"Name", "SBDraft"}});
         return props;
       },
       stampChange, {left}, {right}},
      {"image stamp",
       [picture](const Box& b) {
         return Json{{"type", "Stamp"}, {"rect", rectOf(b)}, {"@image", picture.string()}, {"Name", "/FVImageStamp"},
                     {"@setupEmptyAP", true}};
       },
       rectOnly, {left}, {right}},
  };
}

// Every kind the application moves, on a page as it is and turned each
// way: inserted, moved, resized, nudged, recoloured, thickened, deleted
// and undeleted, then saved. Poppler draws each in its last rectangle,
// upright and unsquashed, and nothing in its first.
TEST_F(SavedAnnotations, EveryKindDrawsWhereItWasMovedOnPagesTurnedEveryWay) {
  ASSERT_EQ(second_reader::missingTools(), "");
  const int turns[] = {0, 90, 180, 270};
  std::vector<TestPage> pages;
  for (int rotate : turns) pages.push_back(TestPage{.rotate = rotate});
  open(pages);
  const std::vector<Kind> table = kinds(writeHalfBlackPicture(temp_ / "half.ppm"));
  // Each kind in a cell of its own: inserted at `first`, ends at `last`.
  auto cell = [](size_t k) { return Box{10.0 + 200 * (k % 3), 10.0 + 200 * (k / 3), 0, 0}; };
  std::vector<std::pair<Box, Box>> places;
  for (int page = 0; page < 4; ++page) {
    for (size_t k = 0; k < table.size(); ++k) {
      const Kind& kind = table[k];
      SCOPED_TRACE(std::string(kind.name) + " on a page turned " + std::to_string(turns[page]));
      const Box c = cell(k);
      const Box first{c.l, c.t, c.l + 60, c.t + 40};
      const Box moved{c.l + 90, c.t + 100, c.l + 150, c.t + 140};
      const Box resized{moved.l, moved.t, moved.l + 90, moved.t + 60};
      const Box nudged = resized.moved(0.75, 0.75);  // one unit
      const Json inserted = insert(page, kind.insert(first));
      ASSERT_EQ(inserted["_success"], true) << inserted;
      const int64_t id = inserted["data"]["props"]["id"];
      if (std::string(kind.name) == "ink") ASSERT_EQ(update(page, id, {{"InkList", inkAcross(first)}})["_success"], true);
      if (std::string(kind.name) == "free text") {
        ASSERT_EQ(update(page, id, {{"DA", "/Helvetica 14 Tf 0 0 1 rg"}, {"@paragraph", helloParagraph()}})["_success"], true);
      }
      for (const Box& to : {moved, resized, nudged}) {
        const Json reply = update(page, id, kind.rectChange(to));
        ASSERT_EQ(reply["_success"], true) << reply;
        if (kind.iconRect) continue;
        const Json want = rectOf(to);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(reply["data"]["props"]["rect"][i].get<double>(), want[i].get<double>(), 0.01);
      }
      ASSERT_EQ(update(page, id, {{"C", 0xff800080u}})["_success"], true);
      ASSERT_EQ(update(page, id, {{"@thickness", 3}})["_success"], true);
      const Json rect = load(page).back()["rect"];
      // A new colour or width keeps the rectangle, a signature's too.
      if (!kind.derivesRect && !kind.iconRect) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(rect[i].get<double>(), rectOf(nudged)[i].get<double>(), 0.01);
      }
      ASSERT_EQ(request(page, {{"_name", "/Delete"}, {"_activeType", "Any"}, {"id", id}})["_success"], true);
      ASSERT_EQ(request(page, {{"_name", "/Undelete"}, {"_activeType", "Any"}, {"id", id}, {"invalidRect", rect}})["_success"], true);
      places.emplace_back(first, nudged);
    }
  }
  const std::string saved = save("turned.pdf").string();
  for (int page = 0; page < 4; ++page) {
    const second_reader::Picture picture = second_reader::popplerPicture(saved, page + 1, 72);
    ASSERT_FALSE(picture.empty());
    for (size_t k = 0; k < table.size(); ++k) {
      const Kind& kind = table[k];
      SCOPED_TRACE(std::string(kind.name) + " on a page turned " + std::to_string(turns[page]));
      const auto& [first, last] = places[page * table.size() + k];
      EXPECT_EQ(inkIn(picture, first.inset(-1)), 0);
      EXPECT_GT(inkIn(picture, last), 20);
      EXPECT_EQ(inkIn(picture, last.inset(-4)) , inkIn(picture, Box{last.l - 30, last.t - 30, last.r + 30, last.b + 30}));
      for (const Box& part : kind.inked) {
        const Box p = last.part(part.l, part.t, part.r, part.b);
        EXPECT_GT(inkIn(picture, p), 0) << "ink missing in " << p.l << " " << p.t << " " << p.r << " " << p.b;
      }
      for (const Box& part : kind.clear) {
        const Box p = last.inset(3).part(part.l, part.t, part.r, part.b);
        EXPECT_EQ(inkIn(picture, p), 0) << "ink in " << p.l << " " << p.t << " " << p.r << " " << p.b;
      }
    }
  }
}

// A page as other software writes it: a square dashed through /BS, a
// circle dashed through /Border only, two squares sharing one /BS object, a
// stamp whose appearance turns its picture (filling the left half of its
// form) upright, and two notes with popups, one of them known only by its
// /Parent, and replies to both, one a reply to a reply.
TEST_F(SavedAnnotations, KeysOfOtherWritersStayAndPopupsGoOnlyWithTheirNotes) {
  const std::string form = "1 0 0 rg 0 0 50 40 re f";
  TestPdfOptions options;
  options.extraObjects = {
      "<< /Type /XObject /Subtype /Form /BBox [0 0 100 40] /Matrix [0 1 -1 0 0 0] /Resources << >> /Length " +
          std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream",
      "<< /Type /Annot /Subtype /Text /Rect [400 700 424 724] /C [1 1 0] /Contents (gone remark) /Popup 7 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [430 600 580 700] /Parent 6 0 R /Open true >>",
      "<< /Type /Annot /Subtype /Text /Rect [400 500 424 524] /C [1 1 0] /Contents (kept remark) >>",
      "<< /Type /Annot /Subtype /Popup /Rect [430 400 580 500] /Parent 8 0 R >>",
      "<< /W 1 /S /D /D [3 2] >>",
      "<< /Type /Annot /Subtype /Text /Rect [450 700 474 724] /IRT 6 0 R /Contents (gone reply) >>",
      "<< /Type /Annot /Subtype /Text /Rect [480 700 504 724] /IRT 11 0 R /Contents (gone reply's reply) >>",
      "<< /Type /Annot /Subtype /Text /Rect [450 500 474 524] /IRT 8 0 R /Contents (kept reply) >>"};
  open({TestPage{.annots = {"<< /Type /Annot /Subtype /Square /Rect [100 600 200 700] /C [1 0 0] /BS << /W 2 /S /D /D [3 2] >> >>",
                            "<< /Type /Annot /Subtype /Circle /Rect [100 400 200 500] /C [0 0 1] /Border [0 0 3 [6 6]] >>",
                            "<< /Type /Annot /Subtype /Square /Rect [250 100 300 150] /Contents (shared a) /BS 10 0 R >>",
                            "<< /Type /Annot /Subtype /Square /Rect [350 100 400 150] /Contents (shared b) /BS 10 0 R >>",
                            "<< /Type /Annot /Subtype /Stamp /Rect [300 600 340 700] /Name /Foreign /AP << /N 5 0 R >> >>",
                            "6 0 R", "7 0 R", "8 0 R", "9 0 R", "11 0 R", "12 0 R", "13 0 R"}}},
       options);
  std::map<std::string, int64_t> ids;
  for (const Json& record : load(0)) {
    ids[record.value("Contents", record["type"].get<std::string>())] = record["id"];
  }
  ASSERT_EQ(ids.size(), 10u) << "popups are no records";
  EXPECT_EQ(update(0, ids["Square"], {{"@thickness", 4}})["_success"], true);
  EXPECT_EQ(update(0, ids["Circle"], {{"@thickness", 5}})["_success"], true);
  EXPECT_EQ(update(0, ids["shared a"], {{"@thickness", 6}})["_success"], true);
  for (const Json& record : load(0)) {
    if (record.value("Contents", "") == "shared b") EXPECT_EQ(record["@thickness"], 1) << record;
  }
  const Box stamp{300, 200, 340, 300};
  EXPECT_EQ(update(0, ids["Stamp"], {{"rect", rectOf(stamp)}})["_success"], true);
  auto remove = [&](const std::string& note) {
    return request(0, {{"_name", "/Delete"}, {"_activeType", "Text"}, {"id", ids[note]}})["_success"];
  };
  EXPECT_EQ(remove("gone remark"), true);
  EXPECT_EQ(update(0, ids["gone reply's reply"], {{"C", 0xff000000u}})["_errorCode"], 7) << "deleted with the note";
  EXPECT_EQ(remove("kept remark"), true);
  EXPECT_EQ(request(0, {{"_name", "/Undelete"}, {"_activeType", "Text"}, {"id", ids["kept remark"]},
                        {"invalidRect", rectOf({400, 268, 424, 292})}})["_success"],
            true);
  const std::string saved = save("foreign.pdf").string();

  const std::vector<Json> annots = savedAnnotations(saved);
  const Json* square = withKey(annots, "/Subtype", "/Square");
  const Json* circle = withKey(annots, "/Subtype", "/Circle");
  ASSERT_TRUE(square && circle);
  EXPECT_EQ((*square)["/BS"], (Json{{"/W", 4}, {"/S", "/D"}, {"/D", {3, 2}}})) << *square;
  EXPECT_EQ((*circle)["/Border"], (Json{0, 0, 5, {6, 6}})) << *circle;
  // The circle's dash also goes into /BS, which readers draw the border from.
  EXPECT_EQ((*circle)["/BS"], (Json{{"/W", 5}, {"/S", "/D"}, {"/D", {6, 6}}})) << *circle;
  // The thickened square has a /BS of its own; its neighbour keeps the shared one.
  const Json* sharedA = withKey(annots, "/Contents", "u:shared a");
  ASSERT_NE(sharedA, nullptr);
  EXPECT_EQ((*sharedA)["/BS"], (Json{{"/W", 6}, {"/S", "/D"}, {"/D", {3, 2}}})) << *sharedA;
  // The deleted note, its popup and its replies are gone from the page, and
  // nothing on it leads to them; the undeleted one is back with its own.
  // (What reaches a reader through the page; an incremental save keeps the
  // bytes it started from, as any does.)
  for (const Json& annot : annots) {
    const std::string text = annot.dump();
    EXPECT_EQ(text.find("gone"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"6 0 R\""), std::string::npos) << text;
  }
  ASSERT_NE(withKey(annots, "/Contents", "u:kept remark"), nullptr);
  ASSERT_NE(withKey(annots, "/Contents", "u:kept reply"), nullptr);
  size_t popups = 0;
  for (const Json& annot : annots) popups += annot.value("/Subtype", "") == "/Popup" ? 1 : 0;
  EXPECT_EQ(popups, 1u);

  // Poppler draws the stamp turned as its matrix says, in the new
  // rectangle: the form's left half is the rectangle's lower half.
  const second_reader::Picture picture = second_reader::popplerPicture(saved, 1, 72);
  EXPECT_GT(inkIn(picture, stamp.inset(2).part(0, 0.55, 1, 1)), 0);
  EXPECT_EQ(inkIn(picture, stamp.inset(2).part(0, 0, 1, 0.45)), 0);
  EXPECT_EQ(inkIn(picture, {300, 92, 340, 192}), 0);
  // The borders stay dashed: of points along the middle of a border
  // (the square's left edge at x 102; the circle, centre 150,342 from the
  // top, radius 47.5) only some are inked, where a solid border inks all.
  auto inkedShare = [&](const std::function<std::pair<double, double>(double)>& along) {
    int inked = 0;
    const int samples = 90;
    for (int i = 0; i < samples; ++i) {
      const auto [x, y] = along(double(i) / samples);
      inked += picture.inkIn(x - 0.5, y - 0.5, x + 0.5, y + 0.5) > 0 ? 1 : 0;
    }
    return double(inked) / samples;
  };
  const double squareShare = inkedShare([](double f) { return std::pair{102.0, 96 + 92 * f}; });
  const double circleShare =
      inkedShare([](double f) { return std::pair{150 + 47.5 * std::cos(2 * M_PI * f), 342 + 47.5 * std::sin(2 * M_PI * f)}; });
  for (double share : {squareShare, circleShare}) {
    EXPECT_GT(share, 0.2);
    EXPECT_LT(share, 0.8);
  }
}

// Deletions undone in turn give /Annots back its order, the order readers
// draw and list annotations in: a square that lay under another is drawn
// under it again, and a note's popup stands after the note as before.
TEST_F(SavedAnnotations, UndeletedAnnotationsGoBackToTheirPlacesInTheDrawingOrder) {
  TestPdfOptions options;
  options.extraObjects = {
      "<< /Type /Annot /Subtype /Text /Rect [400 700 424 724] /Contents (note) /Popup 6 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [430 600 580 700] /Parent 5 0 R >>"};
  open({TestPage{.annots = {"<< /Type /Annot /Subtype /Square /Rect [100 600 200 700] /C [1 0 0] /IC [1 0 0] "
                            "/Contents (under) >>",
                            "5 0 R", "6 0 R",
                            "<< /Type /Annot /Subtype /Square /Rect [150 550 250 650] /C [0 0 1] /IC [0 0 1] "
                            "/Contents (over) >>"}}},
       options);
  std::map<std::string, int64_t> ids;
  for (const Json& record : load(0)) ids[record.value("Contents", "")] = record["id"];
  auto listed = [&] {
    std::vector<std::string> names;
    for (const Json& record : load(0)) names.push_back(record.value("Contents", ""));
    return names;
  };
  const std::vector<std::string> before = listed();
  // Taken away from the bottom up, then given back the other way round, as undo does.
  for (const char* name : {"under", "note"}) {
    ASSERT_EQ(request(0, {{"_name", "/Delete"}, {"_activeType", "Any"}, {"id", ids[name]}})["_success"],
              true);
  }
  for (const char* name : {"note", "under"}) {
    ASSERT_EQ(request(0, {{"_name", "/Undelete"},
                          {"_activeType", "Any"},
                          {"id", ids[name]},
                          {"invalidRect", rectOf({100, 92, 200, 192})}})["_success"],
              true);
  }
  EXPECT_EQ(listed(), before);

  const std::string saved = save("undeleted.pdf").string();
  std::vector<std::string> annots;
  for (const Json& annot : savedAnnotations(saved)) {
    annots.push_back(annot.value("/Subtype", "") + " " + annot.value("/Contents", ""));
    EXPECT_EQ(annot.dump().find("FV"), std::string::npos) << "no key of the engine's own is left";
  }
  EXPECT_EQ(annots,
            (std::vector<std::string>{"/Square u:under", "/Text u:note", "/Popup ", "/Square u:over"}));
  // Where the squares overlap, poppler draws the blue one that lies over the red.
  const std::vector<double> overlap =
      second_reader::popplerPicture(saved, 1, 72).meanInkIn(160, 152, 190, 182);
  EXPECT_GT(overlap[2], 150) << overlap[0] << " " << overlap[1] << " " << overlap[2];
  EXPECT_LT(overlap[0], 100);
}

// What the engine keeps on a deleted annotation for its undelete (where the
// note, its popup and its reply stood) is no part of the saved file.
TEST_F(SavedAnnotations, ADeletionNeverUndoneLeavesNoKeyOfTheEngineInTheSavedFile) {
  TestPdfOptions options;
  options.extraObjects = {
      "<< /Type /Annot /Subtype /Text /Rect [400 700 424 724] /Contents (note) /Popup 6 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [430 600 580 700] /Parent 5 0 R >>",
      "<< /Type /Annot /Subtype /Text /Rect [450 700 474 724] /IRT 5 0 R /Contents (reply) >>"};
  open({TestPage{.annots = {"<< /Type /Annot /Subtype /Square /Rect [100 600 200 700] /Contents (square) >>",
                            "5 0 R", "6 0 R", "7 0 R"}}},
       options);
  for (const Json& record : load(0)) {
    if (record["Contents"] == "reply") continue;  // goes with its note
    ASSERT_EQ(request(0, {{"_name", "/Delete"}, {"_activeType", "Any"}, {"id", record["id"]}})["_success"],
              true);
  }
  ASSERT_TRUE(load(0).empty());
  std::ifstream in(save("deleted.pdf"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("/FV"), std::string::npos);
}

// A note's text and author longer than a reply may cut are read whole, and
// stay whole in the saved file: through a change of another property, an
// edit that keeps the text's end, and the cut form given back.
TEST_F(SavedAnnotations, LongNoteTextsAreSavedWhole) {
  auto longText = [](const std::string& word, size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) text += word + std::to_string(i) + " ";
    return text + "end";
  };
  const std::string contents = longText("note", 200'000);
  const std::string author = longText("author", 70'000);
  open({TestPage{.annots = {"<< /Type /Annot /Subtype /Text /Rect [100 600 124 624] /C [1 1 0] /T (" + author +
                            ") /Contents (" + contents + ") >>"}}});
  const Json records = load(0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["Contents"], contents);
  EXPECT_EQ(records[0]["T"], author);
  const int64_t id = records[0]["id"];
  EXPECT_EQ(update(0, id, {{"C", 0xff0000ffu}})["_success"], true);
  const std::string edited = "Edited: " + contents;
  EXPECT_EQ(update(0, id, {{"Contents", edited}})["data"]["props"]["Contents"], edited);
  // What the application got when a reply cut the texts, given back: the
  // reply tells the whole texts the note keeps.
  const Json props = update(0, id, {{"Contents", boundedRecordText(edited)}, {"T", boundedRecordText(author)}})["data"]["props"];
  EXPECT_EQ(props["Contents"], edited);
  EXPECT_EQ(props["T"], author);

  const std::vector<Json> annots = savedAnnotations(save("long.pdf").string());
  ASSERT_EQ(annots.size(), 1u);
  EXPECT_EQ(annots[0].value("/Contents", ""), "u:" + edited);
  EXPECT_EQ(annots[0].value("/T", ""), "u:" + author);
  EXPECT_EQ(annots[0]["/C"], (Json{0, 0, 1}));
}

// Another program's notes, a 20 point box each: one drawn by that program,
// one without a drawing, one without a colour. A new comment, and the
// colour the application gives a note without one, leave each box as it
// was and another program's drawing as it was. A box too small for the
// icon (as some writers leave it) takes the icon's, so that it is seen.
TEST_F(SavedAnnotations, AnotherProgramsNoteKeepsItsBoxWhenItsCommentChanges) {
  const std::string icon = "0 0 1 rg 2 2 16 16 re f";
  TestPdfOptions options;
  options.extraObjects = {"<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << >> /Length " +
                          std::to_string(icon.size()) + " >>\nstream\n" + icon + "\nendstream"};
  open(
      {TestPage{
          .annots = {"<< /Type /Annot /Subtype /Text /Rect [100 600 120 620] /C [1 1 0] /Contents (drawn) "
                     "/AP << /N 5 0 R >> >>",
                     "<< /Type /Annot /Subtype /Text /Rect [200 600 220 620] /C [1 1 0] /Contents (plain) >>",
                     "<< /Type /Annot /Subtype /Text /Rect [300 600 320 620] /Contents (colourless) >>",
                     "<< /Type /Annot /Subtype /Text /Rect [400 617 403 620] /Contents (tiny) >>"}}},
      options);
  std::map<std::string, Json> before;
  for (const Json& record : load(0)) before[record["Contents"]] = record;
  ASSERT_EQ(before.size(), 4u);
  for (const auto& [name, record] : before) {
    SCOPED_TRACE(name);
    const int64_t id = record["id"];
    if (name == "colourless" || name == "tiny")
      ASSERT_EQ(update(0, id, {{"C", 0xffffd700u}})["_success"], true);
    const Json reply = update(0, id, {{"Contents", "new " + name}});
    ASSERT_EQ(reply["_success"], true) << reply;
    if (name != "tiny") EXPECT_EQ(reply["data"]["props"]["rect"], record["rect"]);
  }
  const std::string saved = save("noted.pdf").string();
  const std::vector<Json> annots = savedAnnotations(saved);
  ASSERT_EQ(annots.size(), 4u);
  const double lefts[] = {100, 200, 300};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(annots[i]["/Rect"], (Json{lefts[i], 600, lefts[i] + 20, 620})) << annots[i];
  }
  // Each drawn in its box; the first in the other program's blue, not as
  // a yellow icon of MuPDF's. The tiny one is drawn as large as the others.
  const second_reader::Picture picture = second_reader::popplerPicture(saved, 1, 72);
  for (double left : lefts) {
    EXPECT_GT(picture.inkIn(left, 172, left + 20, 192), 40) << left;
    EXPECT_EQ(picture.inkIn(left - 10, 162, left + 30, 202), picture.inkIn(left, 172, left + 20, 192))
        << left;
  }
  EXPECT_GT(picture.inkIn(390, 162, 430, 202), 100);
  const std::vector<double> drawn = picture.meanInkIn(104, 176, 116, 188);
  EXPECT_GT(drawn[2], 150) << drawn[0] << " " << drawn[1] << " " << drawn[2];
  EXPECT_LT(drawn[0], 100);
}

// A web address is ASCII in the file: what the user typed beyond it goes in
// as its UTF-8 bytes percent-encoded, so other readers open the address
// the user meant; an address already encoded stays as it is, and blanks
// pasted around an address are no part of it.
TEST_F(SavedAnnotations, WebLinksAreSavedAsAsciiAddresses) {
  open({TestPage{.annots = {"<< /Type /Annot /Subtype /Link /Rect [100 600 200 620] /A << /S /URI /URI "
                            "(https://a.org/) >> >>"}}});
  const int64_t id = load(0)[0]["id"];
  const struct {
    std::string typed, saved;
  } cases[] = {
      {"https://example.org/stra\u00dfe/\u043a\u043d\u0438\u0433\u0430?q=a b",
       "https://example.org/stra%C3%9Fe/%D0%BA%D0%BD%D0%B8%D0%B3%D0%B0?q=a%20b"},
      {"https://example.org/a%20b?x=1&y=~", "https://example.org/a%20b?x=1&y=~"},
      {" https://example.org/a b \\n", "https://example.org/a%20b"},
  };
  for (const auto& c : cases) {
    const Json typed = Json::parse("\"" + c.typed + "\"");
    EXPECT_EQ(update(0, id, {{"A", {{"type", 2}, {"uri", typed}}}})["_success"], true);
    const std::filesystem::path saved = save("link.pdf");
    const second_reader::Output urls = second_reader::run({"pdfinfo", "-url", saved.string()});
    EXPECT_NE(urls.out.find(" " + c.saved + "\n"), std::string::npos) << c.typed << "\n" << urls.out;
  }
}

// A signature fills the rectangle it is placed in, so its outermost
// strokes run along the rectangle's edges: every reader draws them whole,
// not cut along the edge, and nothing outside the rectangle. Here a
// stroke 6 points wide along the top edge and one along the bottom edge.
TEST_F(SavedAnnotations, ASignaturesStrokesAlongItsEdgesAreDrawnWhole) {
  open({TestPage{}});
  const Box box{100, 100, 200, 160};
  const Json inserted = insert(
      0, {{"type", "Ink"},
          {"@type", "FVSignature"},
          {"rect", rectOf(box)},
          {"InkList",
           {{pointOf(box.l, box.t), pointOf(box.r, box.t)}, {pointOf(box.l, box.b), pointOf(box.r, box.b)}}},
          {"C", 0xff000000u},
          {"@thickness", 6}});
  ASSERT_EQ(inserted["_success"], true) << inserted;
  const std::string saved = save("signature.pdf").string();
  for (const auto& [reader, picture] :
       {std::pair{"poppler", second_reader::popplerPicture(saved, 1, 72)},
        std::pair{"ghostscript", second_reader::ghostscriptPicture(saved, 1, 72)}}) {
    SCOPED_TRACE(reader);
    ASSERT_FALSE(picture.empty());
    // Cut in half, a stroke would cover only 3 points inside the edge.
    EXPECT_GT(picture.inkFractionIn(box.l + 20, box.t + 0.5, box.r - 20, box.t + 4.5), 0.9);
    EXPECT_GT(picture.inkFractionIn(box.l + 20, box.b - 4.5, box.r - 20, box.b - 0.5), 0.9);
    EXPECT_EQ(inkIn(picture, Box{box.l - 20, box.t - 20, box.r + 20, box.t - 0.5}), 0);
    EXPECT_EQ(inkIn(picture, Box{box.l - 20, box.b + 0.5, box.r + 20, box.b + 20}), 0);
  }
}

// Free text in scripts the named face lacks: every character is in the
// saved file, drawn and readable, in a face found for it.
TEST_F(SavedAnnotations, FreeTextDrawsEveryCharacterWhateverItsScript) {
  ASSERT_EQ(second_reader::missingTools(), "");
  const std::string cjkFace = "Noto Sans CJK SC";
  FontRegistry::instance().init({cjkFace});
  struct Case {
    const char* face;
    std::u16string text;
  } cases[] = {
      {"Helvetica", u"中文 Ωé"},
      {"Times New Roman", u"Ελληνικά"},
      {"Helvetica", u"مرحبا بكم"},
      {"Courier", u"àçéîõü"},
      {"Noto Sans CJK SC", u"汉字"},
      // Beh joins on both sides: five joined are far less ink than five
      // alone, each with its wide bowl.
      {"Helvetica", u"ببببب"},
      {"Helvetica", u"ب"},
  };
  // Each code unit's box: Arabic as narrow as its joined letters are, and
  // right-to-left text laid out from the right, as the application does.
  auto advanceOf = [](char16_t unit) {
    return unit >= 0x600 && unit < 0x700 ? 6.0 : unit < 0x3000 ? 10.0 : 16.0;
  };
  auto isRightToLeft = [](const std::u16string& text) { return text[0] >= 0x590 && text[0] < 0x900; };
  open({TestPage{}});
  std::vector<Box> boxes;
  for (const Case& c : cases) {
    const Box box{100, 60.0 + 50 * boxes.size(), 400, 90.0 + 50 * boxes.size()};
    Json unicodes = Json::array(), rects = Json::array();
    double x = 4;
    if (isRightToLeft(c.text)) {
      for (char16_t unit : c.text) x += advanceOf(unit);
    }
    for (char16_t unit : c.text) {
      const double advance = advanceOf(unit);
      if (isRightToLeft(c.text)) x -= advance;
      unicodes.push_back(static_cast<int>(unit));
      rects.push_back({x, 8, advance, 16});
      if (!isRightToLeft(c.text)) x += advance;
    }
    const Json inserted = insert(0, {{"type", "FreeText"}, {"rect", rectOf(box)}});
    ASSERT_EQ(inserted["_success"], true) << inserted;
    const Json reply = update(0, inserted["data"]["props"]["id"],
                              {{"Contents", "x"},
                               {"DA", "/Helvetica 14 Tf 0 g"},
                               {"@paragraph", {{"unicodes", unicodes}, {"rects", rects}, {"faceName", c.face},
                                               {"fontSize", 14}, {"color", 0xff000000u}}}});
    ASSERT_EQ(reply["_success"], true) << reply;
    boxes.push_back(box);
  }
  const std::string saved = save("scripts.pdf").string();
  const std::string text = second_reader::popplerText(saved, 1);
  std::u16string read;
  for (const Case& c : cases) {
    for (char16_t unit : c.text) {
      if (unit == u' ') continue;
      std::string utf8;
      if (unit < 0x80) utf8 = std::string(1, static_cast<char>(unit));
      else if (unit < 0x800) utf8 = {static_cast<char>(0xc0 | unit >> 6), static_cast<char>(0x80 | (unit & 0x3f))};
      else utf8 = {static_cast<char>(0xe0 | unit >> 12), static_cast<char>(0x80 | ((unit >> 6) & 0x3f)),
                   static_cast<char>(0x80 | (unit & 0x3f))};
      EXPECT_NE(text.find(utf8), std::string::npos) << c.face << ": U+" << std::hex << int(unit) << " missing in " << text;
    }
  }
  // Right-to-left text reads in its typed order.
  EXPECT_NE(text.find("مرحبا بكم"), std::string::npos) << text;
  // Ghostscript draws each, in its box and glyph by glyph; right-to-left
  // text from the right.
  const second_reader::Picture picture = second_reader::ghostscriptPicture(saved, 1, 72);
  for (size_t i = 0; i < boxes.size(); ++i) {
    const std::u16string typed = cases[i].text;
    const std::u16string shown = isRightToLeft(typed) ? std::u16string(typed.rbegin(), typed.rend()) : typed;
    for (size_t k = 0; k < shown.size(); ++k) {
      if (shown[k] == u' ') continue;
      double x = boxes[i].l + 4;
      for (size_t j = 0; j < k; ++j) x += advanceOf(shown[j]);
      EXPECT_GT(inkIn(picture, {x, boxes[i].t, x + advanceOf(shown[k]), boxes[i].b}), 0)
          << cases[i].face << " character " << k;
    }
  }
  // Arabic letters join as the application shows them, not each alone.
  const second_reader::Picture fine = second_reader::popplerPicture(saved, 1, 300);
  const int joined = inkIn(fine, boxes[5]), alone = inkIn(fine, boxes[6]);
  ASSERT_GT(alone, 0);
  EXPECT_LT(joined, 3.75 * alone) << "five letters, " << joined << " pixels against " << alone << " for one";
}

// Text of both directions on one line keeps the order the application
// showed it in: its boxes say where each word is, whatever direction the
// text starts with. The boxes are the application's for "שלום abc 123 مرحبا"
// in a narrow left-to-right box: two lines, the Arabic word on the second.
TEST_F(SavedAnnotations, FreeTextKeepsTheOrderOfMixedDirectionWords) {
  ASSERT_EQ(second_reader::missingTools(), "");
  const Json unicodes = {1513, 1500, 1493, 1501, 32,   97,   98,   99,   32,
                         49,   50,   51,   32,   1605, 1585, 1581, 1576, 1575};
  const Json rects = {{21.42, 29.75, 10.09, 20.25}, {13.32, 29.75, 8.1, 20.25},  {9.45, 29.75, 3.88, 20.25},
                      {0.0, 29.75, 9.45, 20.25},    {31.51, 29.75, 3.96, 20.25}, {35.47, 29.75, 7.92, 20.25},
                      {43.39, 29.75, 7.92, 20.25},  {51.32, 29.75, 7.13, 20.25}, {58.44, 29.75, 3.96, 20.25},
                      {62.4, 29.75, 7.92, 20.25},   {70.32, 29.75, 7.92, 20.25}, {78.25, 29.75, 7.92, 20.25},
                      {86.17, 29.75, 3.96, 20.25},  {25.28, 9.5, 7.63, 20.25},   {17.43, 9.5, 7.85, 20.25},
                      {8.63, 9.5, 8.8, 20.25},      {4.34, 9.5, 4.29, 20.25},    {0.0, 9.5, 4.34, 20.25}};
  const Box box{100, 100, 200, 140};
  open({TestPage{}});
  const Json inserted = insert(0, {{"type", "FreeText"}, {"rect", rectOf(box)}});
  ASSERT_EQ(inserted["_success"], true) << inserted;
  const Json reply = update(0, inserted["data"]["props"]["id"],
                            {{"Contents", "שלום abc 123 مرحبا"},
                             {"DA", "/Helvetica 14 Tf 0 g"},
                             {"@paragraph",
                              {{"unicodes", unicodes},
                               {"rects", rects},
                               {"faceName", "Helvetica"},
                               {"fontSize", 14},
                               {"color", 0xff000000u}}}});
  ASSERT_EQ(reply["_success"], true) << reply;
  const std::string saved = save("mixed.pdf").string();
  EXPECT_EQ(second_reader::qpdfProblems(saved), "");
  const std::string text = second_reader::popplerText(saved, 1);
  for (const char* word : {"שלום", "abc 123", "مرحبا"}) EXPECT_NE(text.find(word), std::string::npos) << text;
  // Poppler finds each word where the application showed it (points from
  // the page's top-left); its boxes give a word's letters in the order
  // they are drawn.
  const second_reader::Output words = second_reader::run({"pdftotext", "-bbox", "-enc", "UTF-8", saved, "-"});
  const struct {
    std::string word;
    double left, right, baseline;
  } expected[] = {{"םולש", 0, 31.5, 29.75},
                  {"abc", 35.5, 58.4, 29.75},
                  {"123", 62.4, 86.2, 29.75},
                  {"ابحرم", 0, 32.9, 9.5}};
  for (const auto& e : expected) {
    const size_t at = words.out.find(">" + e.word + "</word>");
    ASSERT_NE(at, std::string::npos) << e.word << " in " << words.out;
    const size_t tag = words.out.rfind("<word", at);
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    ASSERT_EQ(
        std::sscanf(words.out.c_str() + tag, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"",
                    &xMin, &yMin, &xMax, &yMax),
        4)
        << words.out.substr(tag, 100);
    EXPECT_NEAR(xMin, box.l + e.left, 2) << e.word;
    EXPECT_NEAR(xMax, box.l + e.right, 2) << e.word;
    EXPECT_GT(box.b - e.baseline, yMin) << e.word;
    EXPECT_LT(box.b - e.baseline, yMax) << e.word;
  }
}

}  // namespace
}  // namespace zelk::testing
