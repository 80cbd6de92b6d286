/*
 * Checks how the engine loads, inserts, updates, deletes, restores and draws annotations by
 * exchanging JSON messages with it, as a host application would. The fixture writes a small
 * two-page PDF, opens it and keeps one connection, the first page's id and a scroll marker for the
 * test to share. Requests go out through helpers that fill in the handler and page and wait for
 * the matching reply, so each step sees the effect of the one before. Drawing is checked on frames
 * fetched after the changes, whose pixels are looked up by page position. The last test uses its
 * own connection and a sample PDF, and is skipped when that file is absent.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_harness.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

// The members stand in the byte order of the frame buffer, so pixel() can fill them straight from
// the first three bytes. As ints they print as numbers, not characters, when an expectation fails.
struct Bgra {
  int b, g, r;
  // Exact match: a faintly tinted or antialiased pixel already counts as not white, which inked()
  // relies on.
  bool white() const { return b == 255 && g == 255 && r == 255; }
};

// One page of two text lines, a link to a web address and a line written
// without /BS, /LE or a proper /L.
const TestPage kPage{
    .content = "BT /F1 12 Tf 72 700 Td (Hello brave new world) Tj 0 -14 Td (second line here) Tj ET",
    .annots = {"<< /Type /Annot /Subtype /Link /Rect [72 500 200 520] /Border [0 0 0] "
               "/A << /S /URI /URI (https://example.org/) >> >>",
               "<< /Type /Annot /Subtype /Line /Rect [100 100 200 200] /L [100 100] >>",
               "<< /Type /Annot /Subtype /Popup /Rect [300 300 400 400] >>"},
    .resources = kHelveticaResources};

// Each test gets a fresh document, so the ids and counts it expects do not depend on other tests.
// Page units run from the top left with y downwards, while the PDF source counts points from the
// bottom; pageX() and pageY() convert.
class Annotations : public ::testing::Test {
 protected:
  // A fatal failure inside open() only returns from open(), but GoogleTest then skips the test
  // body, so tests may take pageId_ as valid.
  void SetUp() override {
    // Ids in creation order, frames in request order.
    ZELK_SetTesting(1);
    // The empty second page gives link targets a valid last page, index 1, and lets a test address
    // an element through the wrong page.
    writeTestPdf(file_, {kPage, TestPage{}});
    open(file_);
  }
  // Runs even when SetUp failed, hence the check for a connection that never opened. The order
  // matters: the document is closed and answered first, then the connection, and the loop runs
  // until the closed callback has arrived, before the members are destroyed.
  void TearDown() override {
    if (!connection_.handle()) return;
    connection_.waitForReply(connection_.post({{"_name", "/Close"}}));
    connection_.close();
    runUntil([&] { return connection_.closedCalls() > 0; });
  }

  // Waits for the page dimensions because they carry the page ids that later requests need. The
  // first view is at y 0, which matches the initial marker_.
  void open(const std::filesystem::path& file) {
    ASSERT_TRUE(connection_.openDocument(file));
    const Json dimensions = connection_.waitForLoad();
    ASSERT_EQ(dimensions.value("_name", ""), "documentDimensions");
    pageId_ = dimensions["pageDimensions"][0]["id"];
    connection_.send(viewMessage(700, 600, 1, 1, 0, 0));
  }

  // Sends one annotation message and blocks until its own reply is there. A pageId already in the
  // message is kept, which lets the failure cases name a wrong page.
  Json request(Json message) {
    message["_handler"] = "ANNOTATION";
    if (!message.contains("pageId")) message["pageId"] = pageId_;
    return connection_.waitForReply(connection_.post(std::move(message)));
  }
  Json insert(Json props) {
    // Copied out first, since props is moved into the message on the next line.
    const std::string type = props["type"];
    return request({{"_name", "/Insert"}, {"_activeType", type}, {"props", std::move(props)}});
  }
  // Sends "Any" as the active type, so one helper serves every kind. A test that needs further
  // keys, such as isInserting, builds its message itself.
  Json update(int64_t id, Json props) {
    return request({{"_name", "/Update"}, {"_activeType", "Any"}, {"id", id}, {"props", std::move(props)}});
  }
  // Gives only the records, not the reply around them; use loadOne() where the error code matters.
  Json load() { return request({{"_name", "/Load"}})["data"]; }
  // Gives the whole reply. On success "data" is still an array, holding the one record.
  Json loadOne(int64_t id) { return request({{"_name", "/Load"}, {"id", id}}); }

  // The frame of the state after everything sent so far: it shows the
  // view at a new position, so no older frame passes for it.
  FramePtr currentFrame() {
    // Flips between 0 and 1, so two calls in a row never ask for the same position. pixel() reads
    // the marker too, so only the newest frame may be passed to it.
    marker_ = marker_ == 0 ? 1 : 0;
    connection_.send(viewMessage(700, 600, 1, 1, 0, marker_));
    for (;;) {
      // Frames of the earlier position may still be queued; they are dropped until one reports the
      // new y. A missing frame ends the wait with null, which callers assert on.
      FramePtr frame = connection_.waitForFrame();
      if (!frame) return nullptr;
      if (Json::parse(ZELKFrame_GetMetrics(frame.get()))["y"] == marker_) return frame;
    }
  }
  // The pixel at a page-space point of the first page.
  Bgra pixel(const FramePtr& frame, double x, double y) const {
    // The view is scrolled down by marker_, so a page row sits that much higher in the buffer.
    // With marker_ 1, the point (302, 350) is row 349, byte 302 * 4 = 1208 of that row. Fractions
    // are cut off. The point must lie inside the frame, with y not less than marker_.
    const uint8_t* p = ZELKFrame_GetBuffer(frame.get()) +
                       static_cast<size_t>(y - marker_) * ZELKFrame_GetStride(frame.get()) + static_cast<size_t>(x) * 4;
    return {p[0], p[1], p[2]};
  }
  // How many pixels of a page-space area are not white.
  int inked(const FramePtr& frame, double left, double top, double right, double bottom) const {
    int count = 0;
    for (double y = top; y < bottom; ++y) {
      for (double x = left; x < right; ++x) count += pixel(frame, x, y).white() ? 0 : 1;
    }
    return count;
  }

  // Counts over the messages the connection has collected so far. The default "" lets messages
  // without a name pass through the comparison.
  size_t dirtyEvents() const {
    return std::count_if(connection_.messages().begin(), connection_.messages().end(),
                         [](const Json& m) { return m.value("_name", "") == "/Document.OnDirtyChanged"; });
  }

  TempFolder temp_;
  // Built from temp_, so it has to be declared after it. connection_ comes later still and is
  // therefore destroyed before the folder that holds the open file.
  std::filesystem::path file_ = temp_ / "annotations.pdf";
  HostConnection connection_;
  int64_t pageId_ = 0;
  int marker_ = 0;
};

TEST_F(Annotations, LoadGivesSupportedKindsWithWellFormedRecords) {
  const Json data = load();
  // The popup is not an element the application edits.
  ASSERT_EQ(data.size(), 2u) << data;
  const Json& link = data[0];
  EXPECT_EQ(link["type"], "Link");
  // Action type 2 carries a web address; type 1, used further down, carries a destination inside
  // the document.
  EXPECT_EQ(link["A"], (Json{{"type", 2}, {"uri", "https://example.org/"}}));
  const Json& line = data[1];
  EXPECT_EQ(line["type"], "Line");
  // The source has neither /BS nor /LE, so this width and these endings are the defaults the
  // engine fills in.
  EXPECT_EQ(line["@thickness"], 1.0);
  EXPECT_EQ(line["@ending"], (Json{"None", "None"}));
  // A short /L gives way to the rectangle's diagonal: always two points.
  ASSERT_EQ(line["L"].size(), 2u);
  for (const Json& point : line["L"]) {
    ASSERT_EQ(point.size(), 2u);
    EXPECT_TRUE(point[0].is_number() && point[1].is_number());
  }
  EXPECT_EQ(line["L"][0], (Json{line["rect"][0], line["rect"][1]}));
  EXPECT_EQ(line["L"][1], (Json{line["rect"][2], line["rect"][3]}));
  // Ids in the order the elements were first seen, unique in the document.
  EXPECT_EQ(link["id"], 1);
  EXPECT_EQ(line["id"], 2);
  // Loading by id must give the very same record as loading the page, and an id that was never
  // handed out gives error 7.
  EXPECT_EQ(loadOne(2)["data"], Json::array({line}));
  EXPECT_EQ(loadOne(99)["_errorCode"], 7);
}

TEST_F(Annotations, InsertionPayloadsGiveCompleteRecordsThatLoadBack) {
  // Selects the text for the highlight at the end of this test, which depends on the selection
  // outlasting all the insertions in between.
  connection_.send({{"_name", "selectAll"}});
  const Json rect = {300.0, 300.0, 400.0, 380.0};
  // Only the listed keys are compared with what was sent, because the record that comes back also
  // holds values the engine adds.
  struct Case {
    const char* what;
    Json props;
    std::vector<std::string> keys;  // record keys that must equal what was sent
  } cases[] = {
      {"square", {{"type", "Square"}, {"rect", rect}, {"C", 0xffff0000u}, {"@thickness", 3.0}, {"T", "Ann"},
                  {"M", "D:20240101120000+00'00"}},
       {"rect", "C", "@thickness", "T", "M"}},
      {"circle", {{"type", "Circle"}, {"rect", rect}, {"C", 0x800000ffu}, {"@thickness", 2.0}}, {"rect", "C", "@thickness"}},
      {"line", {{"type", "Line"}, {"rect", rect}, {"C", 0xff00ff00u}, {"@thickness", 2.0},
                {"@ending", {"None", "OpenArrow"}}},
       {"rect", "C", "@thickness", "@ending"}},
      {"note", {{"type", "Text"}, {"rect", {300.0, 300.0, 324.0, 324.0}}, {"C", 0xffffff00u}, {"Name", "Comment"},
                {"Contents", "a note"}},
       {"rect", "C", "Name", "Contents"}},
      {"link", {{"type", "Link"}, {"rect", rect}, {"T", "me"}}, {"rect", "T"}},
      {"stamp", {{"type", "Stamp"}, {"rect", rect}, {"C", 0xffff0000u}, {"Name", "SBDraft"}}, {"rect", "C", "Name"}},
      {"free text", {{"type", "FreeText"}, {"rect", rect}, {"DS", "font-family: Helvetica; font-size: 12pt; color: #ff000000"},
                     {"Q", 1}},
       {"rect", "DS", "Q"}},
      {"signature", {{"type", "Ink"}, {"@type", "FVSignature"}, {"rect", rect}, {"C", 0xff000000u}, {"@thickness", 1.5}},
       {"rect", "@type", "C", "@thickness"}},
  };
  for (const Case& c : cases) {
    const Json reply = insert(c.props);
    ASSERT_EQ(reply["_success"], true) << c.what << reply;
    const Json& record = reply["data"]["props"];
    for (const std::string& key : c.keys) EXPECT_EQ(record[key], c.props[key]) << c.what << " " << key;
    // The reply to an insertion has to equal a later load in full, added values included, so the
    // application can use it without loading again.
    const Json loaded = loadOne(record["id"]);
    ASSERT_EQ(loaded["data"].size(), 1u) << c.what;
    EXPECT_EQ(loaded["data"][0], record) << c.what;
    // A line inserted without points runs from the rectangle's top-left to its bottom-right.
    if (record["type"] == "Line") EXPECT_EQ(record["L"], (Json{{300.0, 300.0}, {400.0, 380.0}}));
  }

  // Markups from the selection mark the page's text line by line.
  const Json highlight = insert({{"type", "Highlight"}, {"rect", {0, 0, 0, 0}}, {"C", 0xffffff00u}, {"@selection", true}});
  ASSERT_EQ(highlight["_success"], true) << highlight;
  const Json& marked = highlight["data"]["props"];
  // The rectangle sent was all zeros; the geometry comes from the selection instead, one rectangle
  // for each of the two text lines.
  ASSERT_EQ(marked["@rects"].size(), 2u) << marked;
  for (const Json& r : marked["@rects"]) ASSERT_EQ(r.size(), 4u);
  EXPECT_NEAR(marked["@rects"][0][0].get<double>(), pageX(72), 2);
  // With y pointing down, the top edge must lie above the first baseline, 700, and the bottom edge
  // below the second, 686, so the box spans both lines.
  EXPECT_LT(marked["rect"][1].get<double>(), pageY(700));
  EXPECT_GT(marked["rect"][3].get<double>(), pageY(686));
}

TEST_F(Annotations, UpdatesEchoTheValuesInEffectAndDeriveWhatTheKindDerives) {
  // Starts as a placeholder of one unit without points; the strokes arrive with the update below.
  const int64_t ink = insert({{"type", "Ink"}, {"rect", {100.0, 100.0, 101.0, 101.0}}, {"C", 0xff0000ffu},
                              {"@thickness", 3.0}})["data"]["props"]["id"];
  // Ink: "rect" is the points' box grown by half the line width (4/3 units per point).
  const Json reply = update(ink, {{"InkList", {{{100.0, 100.0}, {200.0, 150.0}}, {{120.0, 220.0}}}}});
  ASSERT_EQ(reply["_success"], true) << reply;
  // The points span 100 to 200 across and 100 to 220 down. Width 3 is 4 units, half of that is 2,
  // which gives 98, 98, 202, 222.
  EXPECT_EQ(reply["data"]["props"]["rect"], (Json{98.0, 98.0, 202.0, 222.0}));
  // The second stroke has a single point and must survive as a stroke of its own.
  EXPECT_EQ(loadOne(ink)["data"][0]["InkList"], (Json{{{100.0, 100.0}, {200.0, 150.0}}, {{120.0, 220.0}}}));
  // A rectangle given back the other way round comes back normalised, and
  // a tiny one is taken while the element is being drawn.
  const int64_t square = insert({{"type", "Square"}, {"rect", {10.0, 10.0, 50.0, 50.0}}})["data"]["props"]["id"];
  const Json moved = request({{"_name", "/Update"}, {"_activeType", "Square"}, {"id", square}, {"isInserting", true},
                              {"props", {{"rect", {60.0, 60.0, 59.0, 59.5}}, {"Contents", "x"}}}});
  EXPECT_EQ(moved["data"]["props"]["rect"], (Json{59.0, 59.5, 60.0, 60.0}));
  EXPECT_EQ(moved["data"]["props"]["Contents"], "x");
  // A line takes its points and the application's appearance.
  const int64_t line = insert({{"type", "Line"}, {"rect", {10.0, 10.0, 110.0, 20.0}}})["data"]["props"]["id"];
  // The path is in points while the rectangle is in page units: 100 by 10 units times 3/4 is 75 by
  // 7.5, so the stroke runs from corner to corner of the box.
  const Json lineReply = update(line, {{"L", {{10.0, 15.0}, {110.0, 15.0}}},
                                       {"rect", {10.0, 10.0, 110.0, 20.0}},
                                       {"AP", {{"N", {{"@type", "stream"}, {"@data", "0 0 m 75 7.5 l S"}, {"@usingFormSpace", true}}}}}});
  ASSERT_EQ(lineReply["_success"], true) << lineReply;
  EXPECT_EQ(lineReply["data"]["props"]["L"], (Json{{10.0, 15.0}, {110.0, 15.0}}));
}

TEST_F(Annotations, DeleteAndUndeleteKeepTheIdAndTheProperties) {
  const Json created = insert({{"type", "Square"}, {"rect", {300.0, 300.0, 400.0, 400.0}}, {"C", 0xff00ff00u}, {"T", "kept"}});
  const Json record = created["data"]["props"];
  const int64_t id = record["id"];
  const Json deleteReply = request({{"_name", "/Delete"}, {"_activeType", "Square"}, {"id", id}});
  EXPECT_EQ(deleteReply["_success"], true);
  // Only the link and the line written into the file are left.
  EXPECT_EQ(load().size(), 2u);
  // A deleted element answers like an unknown one, even though its id stays reserved for the
  // undelete that follows.
  EXPECT_EQ(update(id, {{"C", 0xff000000u}})["_errorCode"], 7);  // deleted
  EXPECT_EQ(request({{"_name", "/Undelete"}, {"_activeType", "Square"}, {"id", id},
                     {"invalidRect", {298.0, 298.0, 402.0, 402.0}}})["_success"],
            true);
  const Json back = loadOne(id);
  ASSERT_EQ(back["_success"], true);
  // Compares the whole record, so id, colour, author text and rectangle must all come back
  // unchanged.
  EXPECT_EQ(back["data"][0], record);
}

TEST_F(Annotations, FailuresLeaveTheElementAsItWas) {
  const int64_t link = load()[0]["id"];
  const int64_t square = insert({{"type", "Square"}, {"rect", {300.0, 300.0, 400.0, 400.0}}})["data"]["props"]["id"];
  // Pages are counted from 0 here, unlike the page ids: in this document 1 is the last page and 2
  // is already past the end.
  auto linkTo = [](int page) {
    return Json{{"type", 1}, {"dest", {{"page", page}, {"fit", false}, {"x", 0}, {"y", 0}, {"zoom", 1}}}};
  };
  // Three codes are expected: 7 when the page or element is not found, 6 when the values are
  // missing, malformed or out of range, and 9 when the request is well formed but does not fit the
  // present state, such as restoring an element that was not deleted.
  struct Case {
    const char* what;
    Json message;
    int code;
  } cases[] = {
      {"unknown page", {{"_name", "/Load"}, {"pageId", 99}}, 7},
      {"unknown element", {{"_name", "/Update"}, {"id", 999}, {"props", {{"C", 1}}}}, 7},
      {"element of another page", {{"_name", "/Update"}, {"pageId", 2}, {"id", square}, {"props", {{"C", 1}}}}, 7},
      {"no props", {{"_name", "/Update"}, {"id", square}}, 6},
      {"malformed rect", {{"_name", "/Update"}, {"id", square}, {"props", {{"rect", {1, 2, 3}}}}}, 6},
      {"negative colour", {{"_name", "/Update"}, {"id", square}, {"props", {{"C", -1}}}}, 6},
      // Numbers a float written into the file cannot hold.
      {"rect beyond any page", {{"_name", "/Update"}, {"id", square}, {"props", {{"rect", {100, 300, 1e300, 1e300}}}}}, 6},
      {"new square beyond any page", {{"_name", "/Insert"}, {"props", {{"type", "Square"}, {"rect", {100, 300, 2e6, 400}}}}}, 6},
      {"ink point beyond any page", {{"_name", "/Update"}, {"id", square}, {"props", {{"InkList", {{{1, 2}, {-3e9, 4}}}}}}}, 6},
      {"line point beyond any page", {{"_name", "/Update"}, {"id", square}, {"props", {{"L", {{1, 2}, {3, 1e39}}}}}}, 6},
      {"stamp appearance box beyond any page",
       {{"_name", "/Insert"}, {"props", {{"type", "Stamp"}, {"rect", {100, 300, 200, 400}},
                                         {"AP", {{"N", {{"@type", "stream"}, {"@data", "0 0 m 9 9 l S"},
                                                        {"@bbox", {0, 0, 1e300, 1e300}}}}}}}}}, 6},
      {"free text font size past a float",
       {{"_name", "/Insert"}, {"props", {{"type", "FreeText"}, {"rect", {100, 300, 200, 400}}, {"Contents", "A"},
                                         {"@paragraph", {{"unicodes", {65}}, {"rects", {{2, 5, 8, 12}}}, {"fontSize", 1e300}}}}}}, 6},
      {"link zoom past a float", {{"_name", "/Update"}, {"id", link}, {"props", {{"A", {{"type", 1}, {"dest", {{"page", 0}, {"zoom", 1e300}}}}}}}}, 6},
      {"link target beyond any page", {{"_name", "/Update"}, {"id", link}, {"props", {{"A", {{"type", 1}, {"dest", {{"page", 0}, {"x", -1e300}}}}}}}}, 6},
      {"link to a page past the end", {{"_name", "/Update"}, {"id", link}, {"props", {{"A", linkTo(2)}}}}, 6},
      {"link to a negative page", {{"_name", "/Update"}, {"id", link}, {"props", {{"A", linkTo(-1)}}}}, 6},
      {"unknown kind", {{"_name", "/Insert"}, {"props", {{"type", "Polygon"}, {"rect", {1, 2, 3, 4}}}}}, 6},
      {"image that is no file", {{"_name", "/Insert"}, {"props", {{"type", "Stamp"}, {"rect", {1, 2, 30, 40}},
                                                                  {"@image", "/no/such/picture.png"}}}}, 6},
      {"undelete of a live element", {{"_name", "/Undelete"}, {"id", square}}, 9},
  };
  // Makes sure that nothing is selected for the underline after the loop, which must fail for that
  // reason.
  connection_.send({{"_name", "/Selection.Clear"}});
  for (const Case& c : cases) {
    const Json reply = request(c.message);
    EXPECT_EQ(reply["_success"], false) << c.what;
    EXPECT_EQ(reply["_errorCode"], c.code) << c.what << reply;
  }
  // A markup from an empty selection.
  EXPECT_EQ(insert({{"type", "Underline"}, {"rect", {0, 0, 0, 0}}, {"@selection", true}})["_errorCode"], 9);
  // A link to the last page is fine, and loads typed.
  const Json ok = update(link, {{"A", {{"type", 1}, {"dest", {{"page", 1}, {"fit", false}, {"x", pageX(0)}, {"y", pageY(792)}, {"zoom", 2}}}}}});
  EXPECT_EQ(ok["_success"], true) << ok;
  EXPECT_EQ(loadOne(link)["data"][0]["A"],
            (Json{{"type", 1}, {"dest", {{"page", 1}, {"fit", false}, {"x", pageX(0)}, {"y", pageY(792)}, {"zoom", 2.0}}}}));
  // A destination that leaves out its optional keys is written with their defaults.
  EXPECT_EQ(update(link, {{"A", {{"type", 1}, {"dest", {{"page", 0}}}}}})["_success"], true);
  EXPECT_EQ(loadOne(link)["data"][0]["A"]["dest"]["page"], 0);
  // The two elements from the file plus the square: none of the refused insertions left anything
  // behind.
  EXPECT_EQ(load().size(), 3u);
}

TEST_F(Annotations, ARunOfChangesMakesTheDocumentDirtyOnce) {
  // This first change turns the document dirty. The update, delete and undelete after it find it
  // dirty already and must not announce it again.
  const int64_t id = insert({{"type", "Circle"}, {"rect", {300.0, 300.0, 400.0, 400.0}}})["data"]["props"]["id"];
  update(id, {{"C", 0xff0000ffu}});
  request({{"_name", "/Delete"}, {"id", id}});
  request({{"_name", "/Undelete"}, {"id", id}});
  // Each request has waited for its reply, so all four changes have been handled by the time of
  // this count.
  EXPECT_EQ(dirtyEvents(), 1u);
  const auto dirty = std::find_if(connection_.messages().begin(), connection_.messages().end(),
                                  [](const Json& m) { return m.value("_name", "") == "/Document.OnDirtyChanged"; });
  EXPECT_EQ((*dirty)["dirty"], true);
}

TEST_F(Annotations, FramesShowNewElementsLinkOverlayAndFreeTextOnlyWithTheOverlay) {
  // Has a frame drawn before the insertions, so the next one must show a change to a page that was
  // already on screen.
  ASSERT_TRUE(currentFrame());
  insert({{"type", "Square"}, {"rect", {300.0, 300.0, 400.0, 400.0}}, {"C", 0xffff0000u}, {"@thickness", 4.0}});
  const Json freeText = insert({{"type", "FreeText"}, {"rect", {450.0, 300.0, 650.0, 360.0}}, {"Contents", "WWWW"},
                                {"DA", "/Helv 30 Tf 0 0 0 rg"}});
  ASSERT_EQ(freeText["_success"], true) << freeText;
  FramePtr frame = currentFrame();
  ASSERT_TRUE(frame);
  // Just inside the left side of the square, halfway down. The colour 0xffff0000 has to come out
  // red; the loose limits leave room for blending at the edge.
  const Bgra edge = pixel(frame, 302, 350);
  EXPECT_GT(edge.r, 200);
  EXPECT_LT(edge.g, 80);
  EXPECT_TRUE(pixel(frame, 350, 350).white());  // not filled
  // The middle of the link's rectangle, 72 to 200 by 500 to 520 points. Its border has width 0, so
  // without the overlay nothing is drawn there.
  const double linkX = pageX(136), linkY = pageY(510);
  EXPECT_TRUE(pixel(frame, linkX, linkY).white());
  EXPECT_EQ(inked(frame, 450, 300, 650, 360), 0);  // the application draws free text

  // A colour other than 0 turns the overlay on, and the same switch brings out the free text.
  connection_.send({{"_name", "/Paint.LinkOverlay"}, {"color", 1142851813}});
  frame = currentFrame();
  const Bgra tinted = pixel(frame, linkX, linkY);
  EXPECT_FALSE(tinted.white());
  EXPECT_GT(tinted.b, tinted.r);
  // A low bar for four wide letters in an area of 12000 pixels: it shows that text was drawn
  // without depending on exact glyph shapes.
  EXPECT_GT(inked(frame, 450, 300, 650, 360), 50);

  // Colour 0 turns the overlay off again, and both the tint and the free text must vanish from the
  // next frame.
  connection_.send({{"_name", "/Paint.LinkOverlay"}, {"color", 0}});
  frame = currentFrame();
  EXPECT_TRUE(pixel(frame, linkX, linkY).white());
  EXPECT_EQ(inked(frame, 450, 300, 650, 360), 0);
}

TEST_F(Annotations, ContextSnippetsQuoteTheMarkedTextAndItsSurroundings) {
  // 6.7 points is a rough width per character: 72 + 40.2 + 1 = 113.2 for the start and 72 + 60.3 =
  // 132.3 for the end. The height 704 is 4 points above the baseline, so both points fall on the
  // letters.
  const Json start = {pageX(72 + 6.7 * 6 + 1), pageY(704)};  // inside "brave"
  const Json end = {pageX(72 + 6.7 * 9), pageY(704)};
  // Here the selection is given as two points, so the markup does not need the text to be selected
  // beforehand.
  const Json markup = insert({{"type", "StrikeOut"}, {"rect", {0, 0, 0, 0}}, {"@selection", {{"start", start}, {"end", end}}}});
  ASSERT_EQ(markup["_success"], true) << markup;
  const Json reply = request({{"_name", "/GetContextSnippets"}, {"_activeType", "StrikeOut"}, {"maxContextLength", 50},
                              {"id", markup["data"]["props"]["id"]}});
  const Json& snippets = reply["snippets"];
  ASSERT_TRUE(snippets["curr"].is_string()) << reply;
  // The end points are estimates, so the test asks only for some marked text and not for exact
  // letters.
  EXPECT_NE(snippets["curr"], "");
  // Joined together, the three parts must read on without a gap or repeat, with the line break
  // turned into a space. The page has 38 characters with that space, so a limit of 50 on each side
  // cuts nothing off.
  const std::string whole = snippets["pre"].get<std::string>() + snippets["curr"].get<std::string>() +
                            snippets["post"].get<std::string>();
  EXPECT_NE(whole.find("Hello brave new world second line"), std::string::npos) << whole;
}

TEST(AnnotationSamples, NoteHighlightAndInkOfTheSampleLoad) {
  const auto file = kSamples / "annotated_pdf.pdf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no sample PDFs";
  // There is no fixture here, so this test opens the connection itself and repeats the closing
  // steps at its end.
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(file));
  const Json dimensions = connection.waitForLoad();
  ASSERT_EQ(dimensions.value("_name", ""), "documentDimensions");
  std::vector<std::string> types;
  for (const Json& page : dimensions["pageDimensions"]) {
    const Json reply = connection.waitForReply(
        connection.post({{"_name", "/Load"}, {"_handler", "ANNOTATION"}, {"pageId", page["id"]}}));
    ASSERT_EQ(reply["_success"], true);
    for (const Json& record : reply["data"]) {
      types.push_back(record["type"]);
      // Expected of every record, whatever its kind, so the application can read the width without
      // checking for it.
      EXPECT_TRUE(record["@thickness"].is_number());
      ASSERT_EQ(record["rect"].size(), 4u);
      if (record["type"] == "Highlight") EXPECT_FALSE(record["@rects"].empty()) << record;
      if (record["type"] == "Ink") EXPECT_FALSE(record["InkList"].empty()) << record;
    }
  }
  // The kinds were gathered over all pages, so it does not matter on which page each one stands.
  for (const char* kind : {"Text", "Highlight", "Ink"}) {
    EXPECT_NE(std::find(types.begin(), types.end(), kind), types.end()) << kind;
  }
  // Same order as in the fixture's TearDown: document, connection, then the wait for the callback
  // while the connection still exists.
  connection.waitForReply(connection.post({{"_name", "/Close"}}));
  connection.close();
  runUntil([&] { return connection.closedCalls() > 0; });
}

}  // namespace
}  // namespace zelk::testing
