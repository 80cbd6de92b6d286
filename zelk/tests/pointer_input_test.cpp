/*
 * Drives the viewer engine over its message connection with synthetic mouse input and checks what
 * comes back: selected text with its rectangles, link events, cursor names and the pixels of
 * frames. MuPDF, opened separately on the same file, tells where a word lies in page points, and
 * the fixture turns such a point into a view position and sends it as input. A test calls open
 * first, because that stores the page layout and the scroll metrics the conversion reads. After
 * sending input, a test waits for the reply to a request, for an event or for a frame before it
 * judges the result.
 */
#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine_harness.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

// These go out as the inputType of an /Input message.
constexpr int kDown = 0, kUp = 1, kMove = 2, kExit = 4;
// Modifiers are bits, so kShift | kControl (3) means both keys are held.
constexpr int kShift = 1, kControl = 2;

// Where MuPDF itself finds `needle` on a page: page coordinates in points.
fz_quad quadOf(const std::filesystem::path& file, int pageIndex, const char* needle) {
  // The context is this function's own, so the position comes from a second reading of the file
  // and not from the engine under test.
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  fz_register_document_handlers(ctx);
  fz_document* doc = fz_open_document(ctx, file.c_str());
  fz_stext_page* text = fz_new_stext_page_from_page_number(ctx, doc, pageIndex, nullptr);
  fz_quad quad{};
  // The search stops after one hit, so a needle that occurs several times yields only its first
  // match, and a needle that is missing leaves the quad zeroed and fails the check below.
  const int found = fz_search_stext_page(ctx, text, needle, nullptr, &quad, 1);
  fz_drop_stext_page(ctx, text);
  fz_drop_document(ctx, doc);
  fz_drop_context(ctx);
  EXPECT_EQ(found, 1) << needle;
  return quad;
}

// MuPDF's own text of a whole page, without its trailing white space.
std::string pageText(const std::filesystem::path& file, int pageIndex) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  fz_register_document_handlers(ctx);
  fz_document* doc = fz_open_document(ctx, file.c_str());
  fz_stext_page* text = fz_new_stext_page_from_page_number(ctx, doc, pageIndex, nullptr);
  fz_buffer* buffer = fz_new_buffer_from_stext_page(ctx, text);
  // The text has to be copied here, because the buffer that holds it is dropped on the next line.
  std::string out(fz_string_from_buffer(ctx, buffer));
  fz_drop_buffer(ctx, buffer);
  fz_drop_stext_page(ctx, text);
  fz_drop_document(ctx, doc);
  fz_drop_context(ctx);
  // For a page of nothing but blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
  // result is an empty string.
  return out.substr(0, out.find_last_not_of(" \n") + 1);
}

// The midpoint of the diagonal from upper left to lower right. Tests aim here so that a small
// rounding of the position still hits the word.
fz_point middle(const fz_quad& q) { return {(q.ul.x + q.lr.x) / 2, (q.ul.y + q.lr.y) / 2}; }

// A document shown at zoom 1 in a large view, with pointer input placed on
// page points (all pages of the samples have their paper at the origin).
class PointerInput : public ::testing::Test {
 protected:
  // The order matters: the document must be loaded before its layout is known, and a view must be
  // set before a frame is awaited. That first frame supplies the scroll origin.
  void open(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no sample PDFs";
    file_ = file;
    ASSERT_TRUE(connection.openDocument(file));
    dimensions_ = connection.waitForLoad();
    ASSERT_EQ(dimensions_.value("_name", ""), "documentDimensions");
    connection.send(viewMessage(900, 700, 1, 1, 0, 0));
    FramePtr frame = connection.waitForFrame();
    ASSERT_TRUE(frame);
    // Taken once, from the first frame. Positions computed later hold only while the test neither
    // scrolls nor zooms the view.
    metrics_ = Json::parse(ZELKFrame_GetMetrics(frame.get()));
  }

  // The view position of a page point, truncated as the application does.
  std::pair<double, double> viewPosition(int page, fz_point p) const {
    // Page points become pixels at 4/3 (72 to 96 per inch), and the paper starts 5 pixels right of
    // and 3 below its page slot's corner. A point at x = 72 thus lies 72 * 4 / 3 + 5 = 101 pixels
    // from the slot's left edge, before the scroll origin is subtracted.
    const Json& slot = dimensions_["pageDimensions"][page];
    return {std::trunc(slot["x"].get<double>() + 5 + p.x * 4 / 3 - metrics_["x"].get<double>()),
            std::trunc(slot["y"].get<double>() + 3 + p.y * 4 / 3 - metrics_["y"].get<double>())};
  }

  // Sends one mouse event at a page point. A move with clickCount 0 reports button 255, meaning no
  // button is held, while a move with the default count is part of a drag. The click count reaches
  // the engine only on a press; other events send 1. shiftX is added after the conversion, so it
  // is in view pixels and not in points.
  void pointer(int type, int page, fz_point p, int clickCount = 1, int modifiers = 0, double shiftX = 0) {
    const auto [x, y] = viewPosition(page, p);
    connection.send({{"_name", "/Input"}, {"inputClass", 1}, {"inputType", type}, {"timeStamp", 1.0},
                     {"modifiers", modifiers}, {"button", type == kMove && clickCount == 0 ? 255 : 0},
                     {"positionX", x + shiftX}, {"positionY", y}, {"movementX", 0}, {"movementY", 0},
                     {"clickCount", type == kDown ? clickCount : 1}});
  }
  // A press and a release at the same spot. Modifiers go with both, the click count only with the
  // press.
  void click(int page, fz_point p, int count = 1, int modifiers = 0) {
    pointer(kDown, page, p, count, modifiers);
    pointer(kUp, page, p, 1, modifiers);
  }
  // The count of 0 is what makes this a move without a held button.
  void hover(int page, fz_point p) { pointer(kMove, page, p, 0); }
  // A drag on the first page whose press is the `clicks`th of a multiple click.
  void dragAfterClicks(int clicks, fz_point from, fz_point to) {
    // Sends the earlier clicks of the series in full. For clicks = 3 these are clicks with counts
    // 1 and 2, followed by the press with count 3 that starts the drag; for clicks = 1 the loop
    // does nothing.
    for (int count = 1; count < clicks; ++count) click(0, from, count);
    pointer(kDown, 0, from, clicks);
    pointer(kMove, 0, to);
    pointer(kUp, 0, to);
  }

  // The reply holds _success and a details object with the selected text and its rects, which are
  // keyed by page index.
  Json details() { return connection.waitForReply(connection.post({{"_name", "/Selection.GetDetails"}})); }
  // Everything the engine sent up to the reply of a request posted now.
  std::vector<std::string> namesUntilSettled() {
    // Messages received before this call are left out, so a test sees only what its latest input
    // caused.
    const size_t before = connection.messages().size();
    connection.waitForReply(connection.post({{"_name", "/Selection.IsEmpty"}}));
    std::vector<std::string> names;
    // The last message is the reply to the request itself, hence i + 1. Writing the bound as
    // size() - 1 would wrap around for an empty list.
    for (size_t i = before; i + 1 < connection.messages().size(); ++i) {
      names.push_back(connection.messages()[i].value("_name", ""));
    }
    return names;
  }

  HostConnection connection;
  // Kept so that tests can ask MuPDF about the same file the engine has open.
  std::filesystem::path file_;
  // The documentDimensions message; its pageDimensions entries give the x and y of each page's
  // slot.
  Json dimensions_;
  Json metrics_;
};

TEST_F(PointerInput, ClickCountsSelectCharactersWordsAndLines) {
  open(kSamples / "pdflatex-4-pages.pdf");
  const fz_point here = middle(quadOf(file_, 0, "here"));
  const struct {
    int clicks;
    std::string text;
  } cases[] = {
      {1, ""},
      {2, "here"},
      {3, "Hello, here is some text without a meaning. This text should show what a printed text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clicks);
    // The three cases run on one document without clearing, so each click also has to replace the
    // selection left by the one before.
    click(0, here, c.clicks);
    const Json reply = details();
    EXPECT_EQ(reply["_success"], true);
    EXPECT_EQ(reply["details"]["text"], c.text);
    // rects is an object keyed by page, so its size counts pages with a highlight, not rectangles.
    EXPECT_EQ(reply["details"]["rects"].size(), c.text.empty() ? 0u : 1u);
  }
}

TEST_F(PointerInput, DragAcrossPagesJoinsTheirTextAndKeysRectsByPage) {
  open(kSamples / "pdflatex-4-pages.pdf");
  const fz_quad start = quadOf(file_, 0, "Hello");
  const fz_quad end = quadOf(file_, 2, "impression");
  // Half a point inside the left edge of the first letter, so that the H belongs to the selection.
  pointer(kDown, 0, {start.ul.x + 0.5f, middle(start).y});
  pointer(kMove, 1, {300, 400});
  pointer(kMove, 2, {end.lr.x, middle(end).y});
  pointer(kUp, 2, {end.lr.x, middle(end).y});
  const Json selection = details()["details"];
  const std::string text = selection["text"];
  // rfind with position 0 can match only at the start, which makes this a starts-with test.
  EXPECT_EQ(text.rfind("Hello, here is some text", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - std::string("impression").size()), "impression");
  // Page 2 whole, between the other two: its first and last lines are in.
  EXPECT_NE(text.find("\ninformation. Really? Is there no information?"), std::string::npos);
  std::set<std::string> pages;
  // Keys are page indices from 0, written as strings, so the page called 2 above has the key "1".
  // Each rectangle is left, top, right, bottom, as the two comparisons require.
  for (const auto& [page, rects] : selection["rects"].items()) {
    pages.insert(page);
    for (const Json& r : rects) {
      ASSERT_EQ(r.size(), 4u);
      EXPECT_LT(r[0].get<double>(), r[2].get<double>());
      EXPECT_LT(r[1].get<double>(), r[3].get<double>());
    }
  }
  EXPECT_EQ(pages, (std::set<std::string>{"0", "1", "2"}));
  // The first line's rectangle lies where the text is, in page space.
  const Json& first = selection["rects"]["0"][0];
  EXPECT_NEAR(first[1].get<double>(), 3 + start.ul.y * 4 / 3, 3);
}

TEST_F(PointerInput, ShiftExtendsWhateverElseIsHeldAndADownElsewhereClears) {
  open(kSamples / "pdflatex-4-pages.pdf");
  const fz_point hello = middle(quadOf(file_, 0, "Hello"));
  const fz_point meaning = middle(quadOf(file_, 0, "meaning"));
  // The selection starts with a double click, so extending it goes by whole words: the full stop
  // after "meaning" is included, although the click is on the word's middle.
  const struct {
    int modifiers;
    std::string text;
  } cases[] = {
      {kShift, "Hello, here is some text without a meaning."},
      {kShift | kControl, "Hello, here is some text without a meaning."},
      {kControl, ""},  // Control alone is a new (empty) selection
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modifiers);
    // Selecting the word afresh gives every case the same start, whatever the case before left
    // selected.
    click(0, hello, 2);
    click(0, meaning, 1, c.modifiers);
    EXPECT_EQ(details()["details"]["text"], c.text);
  }
  click(0, hello, 2);
  click(0, {20, 20});  // the page's margin
  const Json empty = connection.waitForReply(connection.post({{"_name", "/Selection.IsEmpty"}}));
  EXPECT_EQ(empty["isEmpty"], true);
  // With nothing selected the request still answers with an empty text and an empty rects object,
  // rather than with null.
  EXPECT_EQ(details()["details"], Json::parse(R"({"text": "", "rects": {}})"));
}

TEST_F(PointerInput, OnlyADragFromBesideALineStartsAtItsNearestCharacter) {
  open(kSamples / "pdflatex-4-pages.pdf");
  const fz_quad hello = quadOf(file_, 0, "Hello");
  const fz_quad here = quadOf(file_, 0, "here");
  const fz_quad meaning = quadOf(file_, 0, "meaning");
  const float lineY = middle(hello).y;
  const fz_point leftMargin{hello.ul.x - 40, lineY};
  // The page's text runs from 87 to 728 points down.
  const fz_point aboveTheText{300, 40}, belowTheText{300, 790};
  // A press level with a line but outside it starts at that line's nearest end, and the drag then
  // goes by characters, so the first text stops before the full stop. A press above the text
  // starts nothing, even if dragged onto the first word, and a double or triple click beside or
  // below the text selects nothing.
  const struct {
    const char* name;
    int clicks;  // the last press, dragged to `to`, has this click count
    fz_point from, to;
    std::string text;
  } cases[] = {
      {"left margin, forward", 1, leftMargin, {meaning.lr.x, lineY}, "Hello, here is some text without a meaning"},
      {"right margin, backward", 1, {590, lineY}, {here.ul.x, lineY},
       "here is some text without a meaning. This text should show what a printed text"},
      {"from above the text", 1, aboveTheText, {hello.ul.x, lineY}, ""},
      {"double click in the margin", 2, leftMargin, leftMargin, ""},
      {"triple click in the margin", 3, leftMargin, leftMargin, ""},
      {"double click below the text", 2, belowTheText, belowTheText, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dragAfterClicks(c.clicks, c.from, c.to);
    EXPECT_EQ(details()["details"]["text"], c.text);
  }
}

TEST_F(PointerInput, APointOnALineBelowADeepSymbolSelectsOnItsOwnLine) {
  TempFolder folder;
  // Two lines 14 points apart. The symbol on the first is drawn above its
  // baseline, but its Type 3 font declares three ems below it, as math
  // fonts declare the reach of their tallest glyph.
  TestPage page;
  // At 12 points, a box reaching down to -3000 in a 0.001 matrix extends 3 * 12 = 36 points below
  // the baseline. The second line is only 14 points lower, so it lies inside the symbol's claimed
  // box, and a hit test that trusted the box would pick the wrong line.
  page.resources =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
      "/F2 << /Type /Font /Subtype /Type3 /FontBBox [0 -3000 1000 1000] "
      "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /arrowdblright 5 0 R >> "
      "/Encoding << /Differences [97 /arrowdblright] >> /FirstChar 97 /LastChar 97 /Widths [1000] >> "
      ">> >>";
  page.content =
      "BT /F1 12 Tf 72 700 Td (Die Produkt ) Tj /F2 12 Tf (a) Tj /F1 12 Tf ( auf) Tj "
      "0 -14 Td (ueberein.) Tj ET";
  // The glyph fills only 100 to 500 units above the baseline, which is 1.2 to 6 points at this
  // size.
  const std::string symbol = "1000 0 0 0 1000 600 d1 100 100 800 400 re f";
  TestPdfOptions options;
  // The font refers to this stream as 5 0 R. The single page takes objects 3 and 4, so the first
  // extra object has to be number 5; a second page would shift it.
  options.extraObjects.push_back("<< /Length " + std::to_string(symbol.size()) + " >>\nstream\n" + symbol +
                                 "\nendstream");
  writeTestPdf(folder / "deep.pdf", {page}, options);
  open(folder / "deep.pdf");
  const fz_quad below = quadOf(file_, 0, "ueberein");
  const fz_quad above = quadOf(file_, 0, "Produkt");
  // Half way down the glyphs, well inside the box the symbol's font claims.
  const float belowY = middle(below).y, aboveY = middle(above).y;
  const struct {
    const char* name;
    int clicks;
    fz_point from, to;
    std::string text;
    float lineY;
  } cases[] = {
      {"drag over the word", 1, {below.ul.x + 0.5f, belowY}, {below.lr.x, belowY}, "ueberein", belowY},
      {"double click on it", 2, middle(below), middle(below), "ueberein.", belowY},
      {"drag from the margin", 1, {below.ul.x - 30, belowY}, {below.lr.x, belowY}, "ueberein", belowY},
      {"drag on the symbol's line", 1, {above.ul.x + 0.5f, aboveY}, {above.lr.x, aboveY}, "Produkt", aboveY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dragAfterClicks(c.clicks, c.from, c.to);
    const Json selection = details()["details"];
    EXPECT_EQ(selection["text"], c.text);
    // The highlight lies on the text's own line.
    for (const Json& r : selection["rects"]["0"]) {
      // The lines are 14 points, or about 18.7 pixels, apart, so a tolerance of 2 cannot accept a
      // highlight on the neighbouring line.
      EXPECT_NEAR((r[1].get<double>() + r[3].get<double>()) / 2, 3 + c.lineY * 4 / 3, 2);
    }
  }
}

TEST_F(PointerInput, SelectAllIsEveryPageUntilCleared) {
  open(kSamples / "pdflatex-4-pages.pdf");
  connection.send({{"_name", "selectAll"}});
  const Json selection = details()["details"];
  // Counts pages, since rects is keyed by page: each of the four has a highlight.
  EXPECT_EQ(selection["rects"].size(), 4u);
  const std::string text = selection["text"];
  EXPECT_EQ(text.rfind("Hello, here is some text", 0), 0u);
  // Up to the last page's last character (its page number, a line alone).
  const std::string lastPage = pageText(file_, 3);
  // The line break stays in, so the check also proves that the last line is separated from the
  // text before it.
  const std::string lastLine = lastPage.substr(lastPage.rfind('\n'));
  EXPECT_EQ(text.substr(text.size() - lastLine.size()), lastLine);
  EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Selection.IsEmpty"}}))["isEmpty"], false);
  EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Selection.Clear"}}))["_success"], true);
  EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Selection.IsEmpty"}}))["isEmpty"], true);
}

TEST_F(PointerInput, EveryLineIsHighlightedWhenLinesMixTextSizes) {
  TempFolder folder;
  // Each line's larger middle makes MuPDF give it three quads.
  TestPage page;
  page.resources = kHelveticaResources;
  page.content = "BT 72 760 Td ";
  constexpr int kLines = 20;
  // Td moves relative to the start of the current line, so each pass begins again at x = 72, 30
  // points lower. The last of the 20 baselines is at 760 - 19 * 30 = 190, still on the page.
  for (int i = 0; i < kLines; ++i) page.content += "/F1 12 Tf (aa) Tj /F1 24 Tf (BB) Tj /F1 12 Tf (cc) Tj 0 -30 Td ";
  page.content += "ET";
  writeTestPdf(folder / "mixed.pdf", {page});
  open(folder / "mixed.pdf");
  connection.send({{"_name", "selectAll"}});
  const Json rects = details()["details"]["rects"]["0"];
  for (int line = 0; line < kLines; ++line) {
    SCOPED_TRACE(line);
    // The line's baseline in page space.
    const double baseline = 3 + (792 - 760 + 30 * line) * 4.0 / 3;
    const auto covers = [&](const Json& r) { return r[1].get<double>() < baseline && baseline < r[3].get<double>(); };
    // Exactly three: fewer means part of the line has no highlight, more means a neighbouring
    // line's rectangle reaches over this baseline.
    EXPECT_EQ(std::count_if(rects.begin(), rects.end(), covers), 3);
  }
}

TEST_F(PointerInput, TextOffThePaperIsNeitherSelectedNorHighlighted) {
  TempFolder folder;
  // A narrow page: one word inside, one across its right edge, one wholly
  // beyond it.
  TestPage page;
  page.width = 200;
  page.resources = kHelveticaResources;
  page.content = "BT /F1 24 Tf 20 700 Td (Inside) Tj ET BT /F1 24 Tf 150 650 Td (Across) Tj ET "
                 "BT /F1 24 Tf 400 600 Td (Beyond) Tj ET";
  writeTestPdf(folder / "edges.pdf", {page});
  open(folder / "edges.pdf");
  connection.send({{"_name", "selectAll"}});
  // The frame is awaited straight after the selection, so that the pixels examined below include
  // the highlight.
  FramePtr frame = connection.waitForFrame();
  ASSERT_TRUE(frame);
  // Characters wholly past the edge go with the word beyond it.
  const std::string text = details()["details"]["text"];
  // Only the first three letters of "Across" are required, which leaves open where exactly the cut
  // falls among the letters close to the edge.
  EXPECT_EQ(text.rfind("Inside\nAcr", 0), 0u) << text;
  EXPECT_EQ(text.find("Beyond"), std::string::npos) << text;
  // No blue right of the paper: the view is wider than the page.
  const double paperRight = dimensions_["pageDimensions"][0]["x"].get<double>() + 5 + 200 * 4.0 / 3 -
                            metrics_["x"].get<double>();
  const uint8_t* pixels = ZELKFrame_GetBuffer(frame.get());
  int tintedBeyond = 0, tintedOn = 0;
  for (int y = 0; y < ZELKFrame_GetHeight(frame.get()); ++y) {
    for (int x = 0; x < ZELKFrame_GetWidth(frame.get()); ++x) {
      const uint8_t* p = pixels + static_cast<size_t>(y) * ZELKFrame_GetStride(frame.get()) + static_cast<size_t>(x) * 4;
      // Byte 0 of a pixel is blue and byte 2 red. White paper, black text and the greys between
      // have equal channels, so a lead of more than 40 marks the highlight. The extra pixel at the
      // edge allows for a column the paper covers only in part.
      if (p[0] > p[2] + 40) ++(x >= paperRight + 1 ? tintedBeyond : tintedOn);
    }
  }
  // Without this, the next check would also pass if no highlight were drawn at all.
  EXPECT_GT(tintedOn, 0);
  EXPECT_EQ(tintedBeyond, 0);
}

TEST_F(PointerInput, FramesShowTheSelectionOverTheText) {
  open(kSamples / "pdflatex-4-pages.pdf");
  const fz_quad word = quadOf(file_, 0, "meaning");
  // A point inside the word's box but between its letters' strokes.
  const auto [x, y] = viewPosition(0, {word.ul.x + 1, word.ul.y + 1});
  // Reads the three colour bytes at the same spot of whichever frame is given, so the two frames
  // can be compared directly.
  auto pixel = [&](const FramePtr& frame) {
    const uint8_t* p = ZELKFrame_GetBuffer(frame.get()) + static_cast<size_t>(y) * ZELKFrame_GetStride(frame.get()) +
                       static_cast<size_t>(x) * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  click(0, middle(word), 2);
  FramePtr selected = connection.waitForFrame();
  ASSERT_TRUE(selected);
  const auto tinted = pixel(selected);
  EXPECT_GT(tinted[0], tinted[2] + 40) << "blue over white paper";
  connection.waitForReply(connection.post({{"_name", "/Selection.Clear"}}));
  FramePtr cleared = connection.waitForFrame();
  ASSERT_TRUE(cleared);
  // Exact white also proves that the chosen point touches no letter, so the colour seen before
  // came from the highlight alone.
  EXPECT_EQ(pixel(cleared), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(PointerInput, ContentsLinkGoesToItsDestinationWithAFiniteZoomUnlessMoved) {
  open(kSamples / "pdflatex-outline.pdf");
  const fz_point link{140, 154};  // "1 Foo" of the contents
  pointer(kDown, 0, link);
  // The release lands 4 view pixels to the right of the press, which is enough to make this a drag
  // instead of a click on the link.
  pointer(kUp, 0, link, 1, 0, 4);
  EXPECT_EQ(namesUntilSettled(), std::vector<std::string>{});
  click(0, link);
  const Json go = connection.waitForMessage("navigateToDestination");
  // Page indices count from 0, so this is the second page.
  EXPECT_EQ(go["page"], 1);
  // The destination names no zoom: the view's is kept.
  EXPECT_EQ(go["zoom"], 1.0);
  EXPECT_NEAR(go["x"].get<double>(), 5 + 124.802 * 4 / 3, 0.5);
  EXPECT_NEAR(go["y"].get<double>(), 3 + 125.798 * 4 / 3, 0.5);
}

TEST_F(PointerInput, UriLinkNavigatesToItsAddress) {
  open(kSamples / "libre-office-link.pdf");
  click(0, {150, 63});
  EXPECT_EQ(connection.waitForMessage("navigate")["url"], "https://martin-thoma.com/");
}

TEST_F(PointerInput, LinkActionsAndDestinationsReadFromTheFile) {
  TempFolder folder;
  const auto file = folder / "links.pdf";
  // Page i is object 3 + 2 i; links stacked down the first page.
  auto link = [](int top, const std::string& target) {
    return "<< /Type /Annot /Subtype /Link /Rect [100 " + std::to_string(top - 20) + " 300 " + std::to_string(top) +
           "] " + target + " >>";
  };
  // The order is shared with cases below, which is read by the same index; a target added here
  // needs its expected event at the same place there. By the numbering above, 5 0 R is the second
  // page and 7 0 R the third, while 99 0 R is no object of the file.
  const std::vector<std::string> targets = {
      "/A << /S /Named /N /NextPage >>",
      "/A << /S /Named /N /LastPage >>",
      "/A << /S /Named /N /Print >>",
      "/A << /S /GoTo /D [5 0 R /XYZ 50 700 2] >>",
      "/Dest [7 0 R /Fit]",
      "/Dest [5 0 R /FitH 600]",
      "/Dest [7 0 R /XYZ null null 0]",
      "/Dest [99 0 R /Fit]",
      "/A << /S /Named /N /PrevPage >>",
      // The third page is turned a quarter: the file's top is its x.
      "/Dest [7 0 R /XYZ 50 500 3]",
      "/Dest [7 0 R /FitH 500]",
  };
  TestPage first;
  for (size_t i = 0; i < targets.size(); ++i) first.annots.push_back(link(780 - 40 * static_cast<int>(i), targets[i]));
  TestPage turned;
  turned.rotate = 90;
  writeTestPdf(file, {first, {}, turned});
  open(file);
  // File coordinates count up from the bottom, so /XYZ 50 700 gives x = 5 + 50 * 4 / 3 = 71.67 and
  // y = 3 + (792 - 700) * 4 / 3 = 125.67. On the turned page the axes swap: 50 500 gives x = 5 +
  // 500 * 4 / 3 = 671.67 and y = 3 + 50 * 4 / 3 = 69.67. A zoom that is absent or 0 keeps the
  // view's 1.0.
  const struct {
    std::string expected;  // the event, with only the keys that matter
  } cases[] = {
      {R"({"_name": "goToPage", "page": 1})"},
      {R"({"_name": "goToPage", "page": 2})"},
      {R"({"_name": "print"})"},
      {R"({"_name": "navigateToDestination", "page": 1, "zoom": 2.0, "x": 71.66666666666667, "y": 125.66666666666667})"},
      {R"({"_name": "navigateToDestination", "page": 2, "zoom": 1.0, "x": 5.0, "y": 3.0})"},
      {R"({"_name": "navigateToDestination", "page": 1, "zoom": 1.0, "x": 5.0, "y": 259.0})"},
      {R"({"_name": "navigateToDestination", "page": 2, "zoom": 1.0, "x": 5.0, "y": 3.0})"},
      {""},  // a page that does not exist
      {""},  // no page before the first
      {R"({"_name": "navigateToDestination", "page": 2, "zoom": 3.0, "x": 671.6666666666667, "y": 69.66666666666667})"},
      {R"({"_name": "navigateToDestination", "page": 2, "zoom": 1.0, "x": 671.6666666666667, "y": 3.0})"},
  };
  // The links only send events and the test never moves the view in response, so the first page
  // stays current. That is why the later PrevPage link still has nowhere to go.
  for (size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(targets[i]);
    // Page points from the top: the link's box is 20 points tall.
    click(0, {200, static_cast<float>(792 - 780 + 40 * i + 10)});
    const std::vector<std::string> names = namesUntilSettled();
    if (cases[i].expected.empty()) {
      EXPECT_EQ(names, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(names.size(), 1u);
    const Json expected = Json::parse(cases[i].expected);
    // The last message is the reply that namesUntilSettled waited for, and the single event
    // checked above is the one before it.
    const Json& got = connection.messages()[connection.messages().size() - 2];
    for (const auto& [key, value] : expected.items()) {
      // Numbers written with a decimal point in the expected event are compared with a tolerance,
      // the rest exactly. Coordinates therefore need the ".0" even when they are whole.
      if (value.is_number_float()) {
        EXPECT_NEAR(got[key].get<double>(), value.get<double>(), 0.01) << key;
      } else {
        EXPECT_EQ(got[key], value) << key;
      }
    }
  }
}

TEST_F(PointerInput, OwnCursorFollowsThePointerWhileTheApplicationSaysPointer) {
  open(kSamples / "libre-office-link.pdf");
  // Returns the latest cursor received so far, which may be older than the action if the action
  // changed nothing.
  auto cursorAfter = [&](const std::function<void()>& act) {
    act();
    namesUntilSettled();
    return connection.cursors().empty() ? std::string() : connection.cursors().back();
  };
  EXPECT_EQ(cursorAfter([&] { hover(0, {70, 63}); }), "ibeam");  // "This is a"
  EXPECT_EQ(cursorAfter([&] { hover(0, {150, 63}); }), "hand");
  EXPECT_EQ(cursorAfter([&] { hover(0, {300, 400}); }), "arrow");
  EXPECT_EQ(cursorAfter([&] { hover(0, {70, 63}); }), "ibeam");
  EXPECT_EQ(cursorAfter([&] { connection.send({{"_name", "/Cursor.Update"}, {"cursor", "Move"}}); }), "move");
  // The application's own cursor wins even over the link, where hovering gave the hand before.
  EXPECT_EQ(cursorAfter([&] { hover(0, {150, 63}); }), "move");
  // Returning to Pointer brings back the cursor for the place last hovered, without a new move.
  EXPECT_EQ(cursorAfter([&] { connection.send({{"_name", "/Cursor.Update"}, {"cursor", "Pointer"}}); }), "hand");
  EXPECT_EQ(cursorAfter([&] { pointer(kExit, 0, {150, 63}); }), "arrow");
}

TEST_F(PointerInput, FormFieldsShowTheirCursors) {
  open(kSamples / "libreoffice-form.pdf");
  auto cursorAt = [&](fz_point p) {
    hover(0, p);
    namesUntilSettled();
    return connection.cursors().back();
  };
  // Label text, then the text field right of "First Name".
  EXPECT_EQ(cursorAt({80, 127}), "ibeam");
  // An empty spot between the two text checks: the arrow makes sure that the last "ibeam" is a new
  // cursor and not the one left over from the label.
  EXPECT_EQ(cursorAt({300, 600}), "arrow");
  EXPECT_EQ(cursorAt({150, 127}), "ibeam");
}

}  // namespace
}  // namespace zelk::testing
