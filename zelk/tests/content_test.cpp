/*
 * Drives an open document through JSON messages on a HostConnection and checks how edits to a
 * page's text blocks and images come out. A test usually calls open(), which learns the page's id,
 * takes element ids from load(), posts edits through request() or its wrappers, then looks at the
 * reply, at pixels of currentFrame() and at the saved file. Saved files are judged by qpdf,
 * poppler and Ghostscript instead of the program that wrote them. Coordinates in messages are page
 * space: 4/3 units per PDF point, y downwards, with the first page's corner at (5, 3), so the
 * point (72, 600) of a 792-point page is (101, 259). Page id, marker and frame offset are fixture
 * state, so pixel() has to follow the currentFrame() that returned its frame.
 */
#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "engine_harness.h"
#include "jpeg_encoding.h"
#include "mupdf_context.h"
#include "second_reader.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

// One frame pixel, its members in the byte order of the frame buffer. The predicates leave a
// margin around the pure colours, so that scaling and blending do not upset them, yet no pixel can
// satisfy two of them.
struct Shade {
  int b, g, r;
  bool white() const { return b > 250 && g > 250 && r > 250; }
  bool red() const { return r > 200 && g < 60 && b < 60; }
  bool blue() const { return b > 200 && g < 60 && r < 60; }
};

// A paragraph of two lines, then an inline image: red left half, blue right
// half, 144 × 72 points with its top-left corner at (72, 600).
const TestPage kContentPage{
    .content = "BT /F1 12 Tf 72 720 Td (First line of text) Tj 0 -14 Td (and its second line) Tj ET "
               "q 144 0 0 72 72 528 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /F /AHx ID FF00000000FF> EI Q",
    .resources = kHelveticaResources};

// Writes a PNG of `width` × `height` pixels of one colour (R, G, B, A), or
// of `colour` over `bottom` when a bottom half's colour is given.
void writePng(const std::filesystem::path& file, int width, int height, std::array<unsigned char, 4> colour,
              std::optional<std::array<unsigned char, 4>> bottom = std::nullopt) {
  fz_context* ctx = threadContext();
  // The last argument asks for an alpha channel, which makes four bytes per pixel and rows without
  // padding, so pixel i starts at i * 4. MuPDF keeps colours multiplied by their alpha, and the
  // caller's bytes go in unchanged: a caller wanting green 100 at half coverage passes {0, 50, 0,
  // 128}.
  fz_pixmap* pixmap = fz_new_pixmap(ctx, fz_device_rgb(ctx), width, height, nullptr, 1);
  for (int i = 0; i < width * height; ++i) {
    // Pixels count row by row from the top, so the second half of the indices is the bottom half
    // when the height is even: at 20 × 40 the change comes at pixel 400, the start of row 20.
    const auto& c = bottom && i >= width * height / 2 ? *bottom : colour;
    std::copy(c.begin(), c.end(), pixmap->samples + i * 4);
  }
  fz_save_pixmap_as_png(ctx, pixmap, file.c_str());
  fz_drop_pixmap(ctx, pixmap);
}

// The image placements MuPDF itself finds on a page, MuPDF page coordinates.
std::vector<fz_rect> muPdfImageBounds(const std::filesystem::path& file, int pageIndex) {
  fz_context* ctx = threadContext();
  std::vector<fz_rect> bounds;
  fz_document* doc = fz_open_document(ctx, file.c_str());
  fz_stext_options options{};
  // Without this flag the structured text device drops images, and the loop below would find no
  // image blocks.
  options.flags = FZ_STEXT_PRESERVE_IMAGES;
  fz_page* page = fz_load_page(ctx, doc, pageIndex);
  fz_stext_page* text = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
  fz_device* device = fz_new_stext_device(ctx, text, &options);
  // Runs the page's contents without its annotations. The identity matrix keeps the result in
  // points measured from the page's top, which the callers scale to page space.
  fz_run_page_contents(ctx, page, device, fz_identity, nullptr);
  // Closing the device finishes the blocks it is still building, so it comes before the walk over
  // them.
  fz_close_device(ctx, device);
  for (fz_stext_block* block = text->first_block; block; block = block->next) {
    if (block->type == FZ_STEXT_BLOCK_IMAGE) bounds.push_back(block->bbox);
  }
  // The rects were copied into the vector, so they outlast the text page that owns the blocks.
  fz_drop_device(ctx, device);
  fz_drop_stext_page(ctx, text);
  fz_drop_page(ctx, page);
  fz_drop_document(ctx, doc);
  return bounds;
}

// The pixels of an image file as MuPDF reads them: width, height, and the
// RGB of the top-left pixel (premultiplied by its alpha) and that alpha;
// none when it cannot read the file.
struct FileImage {
  int width = 0, height = 0;
  std::array<int, 3> topLeft{};
  // Stays 255, fully opaque, for a picture without an alpha channel.
  int alpha = 255;
};
std::optional<FileImage> readImage(const std::filesystem::path& file) {
  fz_context* ctx = threadContext();
  std::optional<FileImage> read;
  fz_image* image = nullptr;
  fz_pixmap* pixmap = nullptr;
  // fz_try is built on setjmp: a pointer assigned inside it has to be marked with fz_var, or its
  // value may be lost by the time the clean-up below reads it after an error.
  fz_var(image);
  fz_var(pixmap);
  fz_try(ctx) {
    image = fz_new_image_from_file(ctx, file.c_str());
    pixmap = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
    // The samples begin with the top row, so the first ones are the top-left pixel. n counts the
    // alpha channel too, which puts alpha at n - 1: index 3 for RGB with alpha.
    read = FileImage{pixmap->w,
                     pixmap->h,
                     {pixmap->samples[0], pixmap->samples[1], pixmap->samples[2]},
                     pixmap->alpha ? pixmap->samples[pixmap->n - 1] : 255};
  }
  fz_always(ctx) {
    // Runs after success and after failure. A pointer that was never assigned is still null, which
    // the drop functions accept.
    fz_drop_pixmap(ctx, pixmap);
    fz_drop_image(ctx, image);
  }
  // Handling the error here turns a failed read into an empty result, so that a test can assert on
  // it.
  fz_catch(ctx) { read.reset(); }
  return read;
}

// Holds one connection at a time and the state that goes with its open document. The helpers come
// in a fixed order: open() before any request, currentFrame() before pixel(), and close() before a
// test opens another document.
class Content : public ::testing::Test {
 protected:
  // Each test starts from its own one-page content.pdf and a green picture of 40 × 20 pixels. The
  // width of 40 matters beyond its looks: a later test searches saved files for it.
  void SetUp() override {
    ZELK_SetTesting(1);
    writeTestPdf(file_, {kContentPage});
    writePng(temp_ / "green.png", 40, 20, {0, 200, 0, 255});
  }
  // Harmless after a test that closed its document itself, as close() returns at once for a
  // connection without a handle.
  void TearDown() override { close(); }

  // Loads the file, remembers the id of its first page for request(), and asks for a first view.
  // Returns the dimensions message, from which the paste tests take the document's id.
  Json open(const std::filesystem::path& file, const std::string& password = "") {
    EXPECT_TRUE(connection_->openDocument(file, password));
    const Json dimensions = connection_->waitForLoad();
    EXPECT_EQ(dimensions.value("_name", ""), "documentDimensions");
    // Ids come from the document's own message and change when pages are reorganised, so a test
    // that reorganises has to set this again.
    pageId_ = dimensions["pageDimensions"][0]["id"];
    // The first frame to look at is one after this view.
    marker_ = 0;
    connection_->send(viewMessage(900, 1100, 1, 1, 0, marker_));
    return dimensions;
  }
  // Closes the document; the next open() makes a new connection.
  void close() {
    // Nothing was opened, or close() has already put a fresh connection here.
    if (!connection_->handle()) return;
    connection_->waitForReply(connection_->post({{"_name", "/Close"}}));
    connection_->close();
    // The closing ends with a callback, so the loop runs until it has arrived; only then may the
    // object that counts it be replaced.
    runUntil([&] { return connection_->closedCalls() > 0; });
    // The new connection starts with its own list of messages, so count() sees only what came
    // since the last close().
    connection_ = std::make_unique<HostConnection>();
  }

  // Posts one message to the content handler and waits for the reply to that very message. Every
  // message gets the same handler, which is why the paste tests, needing another, post theirs
  // directly.
  Json request(Json message) {
    message["_handler"] = "CONTENT";
    // The handler is overwritten, while a page id the caller has put in is kept.
    if (!message.contains("pageId")) message["pageId"] = pageId_;
    return connection_->waitForReply(connection_->post(std::move(message)));
  }
  // Returns the records of the current page, in content order; a reply's other fields are dropped.
  Json load() { return request({{"_name", "/Load"}})["data"]; }
  // Changes an image only, as the active type is fixed; the test that drags text blocks builds its
  // message itself.
  Json update(int64_t id, Json props) {
    return request({{"_name", "/Update"}, {"_activeType", "Image"}, {"id", id}, {"props", std::move(props)}});
  }
  // The type goes into the props as well as into the message. The reply carries the new element's
  // id and rect under data, props.
  Json insert(Json props) {
    props["type"] = "Image";
    return request({{"_name", "/Insert"}, {"_activeType", "Image"}, {"props", std::move(props)}});
  }
  // Copies the matching records in their order, so index 0 is the first of that type in the page's
  // content. An empty array comes back when there is none.
  static Json ofType(const Json& records, const std::string& type) {
    Json found = Json::array();
    for (const Json& r : records) {
      if (r["type"] == type) found.push_back(r);
    }
    return found;
  }

  // The frame of the state after everything sent so far.
  FramePtr currentFrame() {
    // Switches the view's vertical offset between 0 and 1. After open() it is 0, so the first call
    // asks for 1, the next for 0 again, and two neighbouring calls never ask for the same offset.
    marker_ = marker_ == 0 ? 1 : 0;
    connection_->send(viewMessage(900, 1100, 1, 1, 0, marker_));
    // Frames drawn for the earlier view may still be waiting. They carry the other offset and are
    // passed over until one shows the new one, which must have been drawn after the view message
    // and so after the edits sent before it.
    for (;;) {
      FramePtr frame = connection_->waitForFrame();
      // No frame came; a test that goes on to read pixels needs a frame that is not null.
      if (!frame) return nullptr;
      const Json metrics = Json::parse(ZELKFrame_GetMetrics(frame.get()));
      if (metrics["y"] == marker_) {
        // Kept for pixel(), which has to undo the offset of just this frame.
        frameX_ = metrics["x"];
        frameY_ = metrics["y"];
        return frame;
      }
    }
  }
  // The pixel at a page-space point of the first page, whose slot is at
  // the document's top-left corner, in the latest frame.
  Shade pixel(const FramePtr& frame, double x, double y) const {
    // Turns page space into frame coordinates. At offset 1 the page point (150, 300) is found in
    // row 299. The point has to lie inside the frame, as the address is computed from it directly.
    const double viewX = x - frameX_, viewY = y - frameY_;
    // Rows are a stride apart, which need not equal width times four, and each pixel takes four
    // bytes. The casts cut fractions off, so a point names the pixel it falls in.
    const uint8_t* p = ZELKFrame_GetBuffer(frame.get()) + static_cast<size_t>(viewY) * ZELKFrame_GetStride(frame.get()) +
                       static_cast<size_t>(viewX) * 4;
    return {p[0], p[1], p[2]};
  }
  // A colour expected at a page-space point of the first page.
  struct ColourCheck {
    double x, y;
    std::string colour;
  };
  // Expects each check's colour in `frame` and in `saved` (the same page
  // saved) as poppler and Ghostscript draw it; `saved` must pass qpdf.
  void expectColours(const FramePtr& frame, const std::filesystem::path& saved,
                     const std::vector<ColourCheck>& checks) const;
  // Counts the pixels in a page-space rect that are not white, sampling one per unit from the
  // top-left corner. Zero therefore means bare paper, and any drawing, an image included, counts
  // as ink.
  int inked(const FramePtr& frame, const Json& rect) const {
    int count = 0;
    for (double y = rect[1].get<double>(); y < rect[3].get<double>(); ++y) {
      for (double x = rect[0].get<double>(); x < rect[2].get<double>(); ++x) count += pixel(frame, x, y).white() ? 0 : 1;
    }
    return count;
  }
  // Counts the messages of one name that have arrived on the present connection.
  size_t count(const std::string& name) const {
    return std::count_if(connection_->messages().begin(), connection_->messages().end(),
                         [&](const Json& m) { return m.value("_name", "") == name; });
  }

  // Declared before file_, whose initialiser uses it, and before connection_, so it is destroyed
  // only after the connection.
  TempFolder temp_;
  std::filesystem::path file_ = temp_ / "content.pdf";
  std::unique_ptr<HostConnection> connection_ = std::make_unique<HostConnection>();
  // The page that request() addresses by default; tests with several pages switch it.
  int64_t pageId_ = 0;
  // The vertical offset last asked for, either 0 or 1.
  int marker_ = 0;
  double frameX_ = 0, frameY_ = 0;  // of the latest frame
};

// Where the inline image of kContentPage lies, page space: red on the left half,
// blue on the right.
const Json kImageRect = {pageX(72), pageY(600), pageX(216), pageY(528)};

TEST_F(Content, RecordsAreParagraphsAndImagePlacementsInContentOrder) {
  struct Case {
    std::filesystem::path file;
    size_t texts;
    size_t images;
  };
  // Covers a page with both kinds of record, one with text only, one from another producer, and
  // one with an image only.
  for (const Case& c : {Case{file_, 1, 1}, Case{kSamples / "pdflatex-4-pages.pdf", 2, 0},
                        Case{kSamples / "imagemagick-images.pdf", 1, 1}, Case{kSamples / "cmyk-image.pdf", 0, 1}}) {
    SCOPED_TRACE(c.file.filename().string());
    open(c.file);
    const Json records = load();
    EXPECT_EQ(ofType(records, "Text").size(), c.texts);
    const Json images = ofType(records, "Image");
    // One record per placement, exactly where MuPDF bounds the image.
    const auto bounds = muPdfImageBounds(c.file, 0);
    // Asserted and not merely expected, because the loop below uses one index for both lists.
    ASSERT_EQ(images.size(), bounds.size());
    ASSERT_EQ(images.size(), c.images);
    for (size_t i = 0; i < bounds.size(); ++i) {
      // MuPDF's points become page space by 4/3 per point plus the page's corner: an x0 of 72
      // gives 5 + 96 = 101, a y0 of 192 gives 3 + 256 = 259.
      const double expected[4] = {5 + bounds[i].x0 * 4.0 / 3, 3 + bounds[i].y0 * 4.0 / 3, 5 + bounds[i].x1 * 4.0 / 3,
                                  3 + bounds[i].y1 * 4.0 / 3};
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(images[i]["rect"][k].get<double>(), expected[k], 0.05);
    }
    // Text blocks cover their text: ink inside, and they carry their style.
    const FramePtr frame = currentFrame();
    for (const Json& text : ofType(records, "Text")) {
      // pixel() needs points inside the frame, and a rect that starts above the top edge would
      // lead it outside.
      if (text["rect"][1].get<double>() < 0) continue;  // text above the paper
      EXPECT_GT(inked(frame, text["rect"]), 0) << text;
      EXPECT_TRUE(text["textMetrics"]["face"].is_string());
      EXPECT_GT(text["textMetrics"]["fontSize"].get<double>(), 0);
      EXPECT_TRUE(text["color"].is_number_unsigned());
    }
    close();
  }
  // The two lines of kContentPage form one paragraph, before the image.
  open(file_);
  const Json records = load();
  EXPECT_EQ(records[0]["type"], "Text");
  // The baselines lie at 720 and, 14 points lower, at 706, in page space 99 and about 117.7. The
  // first is raised by 12 units for the height of the letters, and the wide tolerance leaves room
  // for how ascent and descent are measured.
  EXPECT_NEAR(records[0]["rect"][1].get<double>(), pageY(720) - 12, 8);
  EXPECT_NEAR(records[0]["rect"][3].get<double>(), pageY(706), 8);
  EXPECT_EQ(records[0]["textMetrics"]["face"], "Helvetica");
  // This is 0xFF000000, opaque black with alpha in the top byte; the page sets no colour, and PDF
  // text is then black.
  EXPECT_EQ(records[0]["color"], 4278190080u);
}

// Tries both ways to say where a picture goes: a rect is taken exactly as given, while a top-left
// corner alone takes the size from the picture and fits it to the paper.
TEST_F(Content, ImagesAreInsertedIntoARectOrFittedInsideThePaper) {
  open(file_);
  const Json rect = {300, 600, 380, 640};
  Json reply = insert({{"filePath", (temp_ / "green.png").string()}, {"rect", rect}});
  ASSERT_EQ(reply["_success"], true) << reply;
  // No tolerance here: a rect that was asked for has to come back unchanged. Json compares numbers
  // by value, so whole and fractional forms of one number are equal.
  EXPECT_EQ(reply["data"]["props"]["rect"], rect);
  const int64_t inserted = reply["data"]["props"]["id"];

  writePng(temp_ / "wide.png", 2000, 300, {0, 0, 255, 255});
  reply = insert({{"filePath", (temp_ / "wide.png").string()}, {"topLeft", {10, 10}}});
  ASSERT_EQ(reply["_success"], true) << reply;
  // 2000 px shrink to the paper's 816 units less 32 on each side, and the
  // corner moves 32 units inside the paper.
  const Json fitted = reply["data"]["props"]["rect"];
  // Paper of 612 points is 816 units wide, which leaves 816 - 64 = 752. The asked corner (10, 10)
  // becomes (5 + 32, 3 + 32) = (37, 35), and the height follows the width: 300 × 752 / 2000 =
  // 112.8.
  const double expected[4] = {37, 35, 37 + 752, 35 + 300 * 752.0 / 2000};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(fitted[k].get<double>(), expected[k], 0.05);

  const FramePtr frame = currentFrame();
  const Shade green = pixel(frame, 340, 620);
  EXPECT_TRUE(green.g > 150 && green.r < 60 && green.b < 60);
  EXPECT_TRUE(pixel(frame, 400, 80).blue());
  // Both are records of the page, after its own content.
  const Json records = load();
  // The paragraph and the inline image of the page, then the two pictures in the order they were
  // inserted.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2]["id"], inserted);
  EXPECT_EQ(records[3]["rect"], fitted);
}

// Each case opens the file afresh and applies its steps in turn, checking after each one both the
// rect in the reply and the colours in a new frame.
TEST_F(Content, ImageEditsShowInTheNextFrame) {
  struct Check {
    double x, y;
    std::string colour;  // "red", "blue", "green" or "white"
  };
  struct Step {
    Json props;
    std::vector<Check> pixels;
    std::optional<Json> rect;  // the reply's "rect", if it has one
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // The image's own rect, {101, 259, 293, 355}, shifted right by 300. The check at (150, 300)
  // makes sure that nothing stays behind at the old place.
  const Json moved = Json::array({401, 259, 593, 355});
  // The same top-left corner with both sides doubled, 192 × 96 to 384 × 192, so the colours now
  // meet at x = 293.
  const Json scaled = Json::array({101, 259, 485, 451});
  // The image's red part only: 197 is halfway between 101 and 293. Cropping hides the rest and
  // does not stretch what remains.
  const Json leftHalf = Json::array({101, 259, 197, 355});
  const std::string green = (temp_ / "green.png").string();
  const std::vector<Case> cases = {
      {"move", {Step{Json{{"rect", moved}}, {Check{450, 300, "red"}, Check{550, 300, "blue"}, Check{150, 300, "white"}}, moved}}},
      {"scale", {Step{Json{{"rect", scaled}}, {Check{150, 420, "red"}, Check{400, 420, "blue"}}, scaled}}},
      {"crop", {Step{Json{{"cropRegion", leftHalf}}, {Check{150, 300, "red"}, Check{250, 300, "white"}}, std::nullopt}}},
      {"turn back and forth",
       // Totals since loading: -90 turns clockwise, as seen; the second
       // turn is a half turn.
       {Step{Json{{"degrees", -90}}, {Check{197, 230, "red"}, Check{197, 380, "blue"}}, Json::array({149, 211, 245, 403})},
        Step{Json{{"degrees", 90}}, {Check{197, 380, "red"}, Check{197, 230, "blue"}}, Json::array({149, 211, 245, 403})}}},
      {"new pixels", {Step{Json{{"filePath", green}}, {Check{150, 300, "green"}, Check{250, 300, "green"}}, std::nullopt}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(file_);
    const Json image = ofType(load(), "Image")[0];
    // The checks of the steps are worked out from this starting place, so it is confirmed first.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(image["rect"][k].get<double>(), kImageRect[k].get<double>(), 0.05);
    for (const Step& step : c.steps) {
      // A turn keeps the centre, here (197, 307), and swaps the sides: 192 × 96 becomes 96 × 192
      // and reaches from (149, 211) to (245, 403). Both turns share that rect, and only the
      // colours tell them apart.
      const Json reply = update(image["id"], step.props);
      ASSERT_EQ(reply["_success"], true) << reply;
      const Json& echo = reply["data"]["props"];
      // The reply names a rect for a move, a resize and a turn, but none for a crop or for new
      // pixels, so its absence is checked as strictly as its value.
      EXPECT_EQ(echo.contains("rect"), step.rect.has_value()) << echo;
      if (step.rect) {
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(echo["rect"][k].get<double>(), (*step.rect)[k].get<double>(), 0.05);
      }
      const FramePtr frame = currentFrame();
      for (const auto& [x, y, colour] : step.pixels) {
        const Shade p = pixel(frame, x, y);
        // The last branch stands for green, which Shade has no predicate for because green.png is
        // darker than a pure colour, at 200.
        const bool matches = colour == "red"    ? p.red()
                             : colour == "blue" ? p.blue()
                             : colour == "white" ? p.white()
                                                 : p.g > 150 && p.r < 60 && p.b < 60;
        EXPECT_TRUE(matches) << colour << " at " << x << ", " << y << ": " << p.r << " " << p.g << " " << p.b;
      }
    }
    close();
  }
}

TEST_F(Content, ADeletedTextBlockLeavesThePageAndComesBack) {
  open(file_);
  const Json text = ofType(load(), "Text")[0];
  // Ink has to be there before the deletion, or finding none afterwards would prove nothing.
  ASSERT_GT(inked(currentFrame(), text["rect"]), 0);

  EXPECT_EQ(request({{"_name", "/Delete"}, {"_activeType", "Text"}, {"id", text["id"]}})["_success"], true);
  FramePtr frame = currentFrame();
  EXPECT_EQ(inked(frame, text["rect"]), 0);
  EXPECT_TRUE(pixel(frame, 150, 300).red());  // the image stays
  EXPECT_EQ(ofType(load(), "Text").size(), 0u);

  // The deleted block is addressed by the id it had before, along with the rect to be drawn again.
  const Json back = request({{"_name", "/Undelete"}, {"_activeType", "Text"}, {"id", text["id"]}, {"invalidRect", text["rect"]}});
  EXPECT_EQ(back["_success"], true) << back;
  EXPECT_GT(inked(currentFrame(), text["rect"]), 0);
  // Compares the whole record, so id, rect, colour and text metrics must all return as they were.
  EXPECT_EQ(ofType(load(), "Text")[0], text);
}

TEST_F(Content, DeletingAWholeTextObjectLeavesTheNextInPlace) {
  // The second text object places itself relative to the start of its own.
  const auto file = temp_ / "two-objects.pdf";
  // Td counts from the origin that BT sets, so the body stands at (72, 400) whatever came before.
  // Removing the heading must not upset that start, which a leftover or lost operator between the
  // two objects could do.
  writeTestPdf(file, {TestPage{.content = "BT /F1 24 Tf 72 720 Td (Heading one) Tj ET "
                                          "BT /F1 12 Tf 72 400 Td (Body words) Tj ET",
                               .resources = kHelveticaResources}});
  open(file);
  const Json texts = ofType(load(), "Text");
  ASSERT_EQ(texts.size(), 2u);
  ASSERT_EQ(request({{"_name", "/Delete"}, {"_activeType", "Text"}, {"id", texts[0]["id"]}})["_success"], true);
  const FramePtr frame = currentFrame();
  EXPECT_EQ(inked(frame, texts[0]["rect"]), 0);
  EXPECT_GT(inked(frame, texts[1]["rect"]), 0);
  // Exact equality with the earlier record: the body keeps its id and has not moved at all.
  EXPECT_EQ(ofType(load(), "Text"), Json::array({texts[1]}));
}

// Follows one deletion and one move through a shallow save, a full save and a reopening, and
// compares the records and the picture with those before.
TEST_F(Content, ShallowSavedAndSavedEditsReopenTheSame) {
  open(file_);
  const Json records = load();
  const Json text = ofType(records, "Text")[0], image = ofType(records, "Image")[0];
  const Json moved = {401, 259, 593, 355};
  ASSERT_EQ(request({{"_name", "/Delete"}, {"_activeType", "Text"}, {"id", text["id"]}})["_success"], true);
  ASSERT_EQ(update(image["id"], {{"rect", moved}})["_success"], true);
  // One shallow-dirty event per change, the document dirty once.
  EXPECT_EQ(count("/Document.OnPageContentShallowDirty"), 2u);
  EXPECT_EQ(count("/Document.OnDirtyChanged"), 1u);
  const Json shallow = request({{"_name", "/ShallowSave"}});
  EXPECT_EQ(shallow["_success"], true) << shallow;
  EXPECT_EQ(count("/Document.OnDirtyChanged"), 1u);  // the shallow save leaves the flag

  // Taken after the shallow save, so these records describe the state that is about to be written.
  const Json editedRecords = load();
  const auto saved = temp_ / "saved.pdf";
  const Json save = connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}, {"url", saved.string()}}));
  ASSERT_EQ(save["_success"], true) << save;
  // The saved file is opened next, and the fixture has room for one connection only.
  close();

  open(saved);
  const Json reopened = load();
  ASSERT_EQ(reopened.size(), editedRecords.size());
  // Ids are not compared, only type, place and order. Rects get a small tolerance because they
  // have been through the numbers written in the file.
  for (size_t i = 0; i < reopened.size(); ++i) {
    EXPECT_EQ(reopened[i]["type"], editedRecords[i]["type"]);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(reopened[i]["rect"][k].get<double>(), editedRecords[i]["rect"][k].get<double>(), 0.05);
    }
  }
  const FramePtr frame = currentFrame();
  EXPECT_EQ(inked(frame, text["rect"]), 0);
  EXPECT_TRUE(pixel(frame, 450, 300).red());
  EXPECT_TRUE(pixel(frame, 550, 300).blue());
  EXPECT_TRUE(pixel(frame, 150, 300).white());
}

TEST_F(Content, PastedImagesArePlacedAtTheirOldSizeAndTextBlocksAreRefused) {
  const Json dimensions = open(file_);
  const Json records = load();
  // The pasted data is a reference to document, page and element and holds no pixels, so the
  // picture has to be taken from the document itself. It goes to the paste handler and therefore
  // not through request().
  auto paste = [&](const Json& record) {
    const Json reference = {{"documentId", dimensions["documentId"]}, {"pageId", pageId_}, {"id", record["id"]},
                            {"domain", "CONTENT"}};
    return connection_->waitForReply(connection_->post({{"_name", "/Paste"}, {"_handler", "PASTE"}, {"domain", "CONTENT"},
                                                        {"pageId", pageId_}, {"topLeft", {400, 500}}, {"data", reference}}));
  };
  const Json pasted = paste(ofType(records, "Image")[0]);
  ASSERT_EQ(pasted["_success"], true) << pasted;
  // Asking for a single id still gives a list, here with one record.
  const Json copy = request({{"_name", "/Load"}, {"id", pasted["id"]}})["data"][0];
  // The source measures 192 × 96 units, so from the corner (400, 500) the copy ends at (592, 596),
  // with its colours meeting at x = 496.
  EXPECT_EQ(copy["rect"], Json({400, 500, 592, 596}));
  const FramePtr frame = currentFrame();
  EXPECT_TRUE(pixel(frame, 420, 520).red());
  EXPECT_TRUE(pixel(frame, 580, 520).blue());
  EXPECT_EQ(paste(ofType(records, "Text")[0])["_errorCode"], 8);
}

TEST_F(Content, EditsTurnWithTheirPage) {
  open(file_);
  const Json image = ofType(load(), "Image")[0];
  // Moved before the page turns, so that the page carries an edit at that moment and not only its
  // original content.
  ASSERT_EQ(update(image["id"], {{"rect", {401, 259, 593, 355}}})["_success"], true);
  // A quarter turn clockwise: the page gets a new id, the element keeps its own.
  const Json reorganised = connection_->waitForReply(
      connection_->post({{"_name", "/Document.ReorganizePages"}, {"entries", {1 << 24}}, {"uris", Json::array()}}));
  ASSERT_EQ(reorganised["_success"], true) << reorganised;
  // The message brings the page's new id; requests with the old one would no longer mean this
  // page.
  const Json dimensions = connection_->waitForMessage("documentDimensions");
  pageId_ = dimensions["pageDimensions"][0]["id"];
  const Json turned = ofType(load(), "Image")[0];
  EXPECT_EQ(turned["id"], image["id"]);
  // The paper is 1056 units high. Measured from its corner the image spans x 396 to 588 and y 256
  // to 352. Turned clockwise, y becomes 1056 - y across, 704 to 800, and x runs downwards, 396 to
  // 588; adding the corner (5, 3) gives these numbers.
  const double expected[4] = {709, 399, 805, 591};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(turned["rect"][k].get<double>(), expected[k], 0.05);
  const FramePtr frame = currentFrame();
  EXPECT_TRUE(pixel(frame, 757, 420).red());  // the left half is on top now
  EXPECT_TRUE(pixel(frame, 757, 570).blue());
}

// Sends requests that have to fail and then checks that none has marked the page as changed. Code
// 3 answers a file that cannot be read as a picture, code 6 an argument that cannot be used.
TEST_F(Content, UnreadableImagesAndFailedExportsChangeNothing) {
  open(file_);
  const int64_t image = ofType(load(), "Image")[0]["id"];
  { std::ofstream(temp_ / "not-an-image.png") << "plain text"; }
  const std::string notImage = (temp_ / "not-an-image.png").string();
  EXPECT_EQ(insert({{"filePath", notImage}, {"rect", {10, 10, 50, 50}}})["_errorCode"], 3);
  EXPECT_EQ(insert({{"filePath", (temp_ / "missing.png").string()}, {"topLeft", {10, 10}}})["_errorCode"], 3);
  EXPECT_EQ(update(image, {{"filePath", notImage}})["_errorCode"], 3);
  const std::string green = (temp_ / "green.png").string();
  // A rect without width, and on the next line one without height: neither gives an image any area
  // to cover.
  EXPECT_EQ(insert({{"filePath", green}, {"rect", {300, 600, 300, 640}}})["_errorCode"], 6);
  EXPECT_EQ(insert({{"filePath", green}, {"rect", {300, 600, 380, 600}}})["_errorCode"], 6);
  EXPECT_EQ(count("/Document.OnPageContentShallowDirty"), 0u);

  const auto target = temp_ / "no-such-folder" / "image.png";
  const Json exported = request({{"_name", "/Export"}, {"_activeType", "Image"}, {"id", image},
                                 {"filePath", target.string()}, {"saveAsBMP", false}});
  EXPECT_EQ(exported["_success"], false);
  // A failed export must not create the folder it was asked to write into.
  EXPECT_FALSE(std::filesystem::exists(target.parent_path()));
  // Without a path there is nowhere to write, which counts as an unusable argument and not as a
  // failed write.
  EXPECT_EQ(request({{"_name", "/Export"}, {"_activeType", "Image"}, {"id", image}, {"saveAsBMP", false}})["_errorCode"], 6);
}

TEST_F(Content, ExportWritesTheImagesOwnPixelsInTheAskedFormat) {
  open(file_);
  const int64_t image = ofType(load(), "Image")[0]["id"];
  // A crop and a turn on the page change nothing of the image's own pixels.
  ASSERT_EQ(update(image, {{"cropRegion", {101, 259, 150, 300}}, {"degrees", 90}})["_success"], true);
  // One export: the target's name, the BMP switch, and the bytes a file of the expected format
  // starts with.
  struct Case {
    const char* name;
    bool saveAsBmp;
    std::string magic;
  };
  // The extension decides the format whatever its case, PNG is used when there is none, and the
  // BMP switch wins over the extension, as a.png with the switch set shows.
  for (const Case& c : {Case{"a.png", false, "\x89PNG"}, Case{"a.JPG", false, "\xff\xd8\xff"},
                        Case{"a.jpeg", false, "\xff\xd8\xff"}, Case{"a.bmp", false, "BM"},
                        Case{"a.png", true, "BM"}, Case{"no-extension", false, "\x89PNG"}}) {
    SCOPED_TRACE(std::string(c.name) + (c.saveAsBmp ? " as BMP" : ""));
    const auto target = temp_ / c.name;
    const Json reply = request({{"_name", "/Export"}, {"_activeType", "Image"}, {"id", image},
                                {"filePath", target.string()}, {"saveAsBMP", c.saveAsBmp}});
    ASSERT_EQ(reply["_success"], true) << reply;
    // Filled with zero bytes first, so a file shorter than its magic fails the comparison.
    std::string head(c.magic.size(), '\0');
    std::ifstream(target, std::ios::binary).read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, c.magic);
    const auto read = readImage(target);
    ASSERT_TRUE(read);
    // The stream holds 2 × 1 pixels. A size taken from the page, or from the cropped and turned
    // view of the image, would differ.
    EXPECT_EQ(read->width, 2);
    EXPECT_EQ(read->height, 1);
    // Red beside blue; JPEG's colour subsampling blurs two pixels together.
    if (c.magic != "\xff\xd8\xff") {
      EXPECT_EQ(read->topLeft, (std::array<int, 3>{255, 0, 0}));
    }
    // Clears the way for the next case, as a.png is written twice, and for the count of files
    // after the loop.
    std::filesystem::remove(target);
  }
  // Only what was asked for is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp_.operator/("")), {}), 2);

  // Written after that count, which expects only the two files made by SetUp().
  writePng(temp_ / "half.png", 4, 4, {0, 0, 255, 128});
  const Json inserted = insert({{"filePath", (temp_ / "half.png").string()}, {"rect", {10, 10, 50, 50}}});
  struct Alpha {
    int64_t id;
    bool alpha;
  };
  // The page's own RGB image has no alpha, while the picture just inserted is half transparent;
  // each must be reported for itself.
  for (const Alpha& a : {Alpha{image, false}, Alpha{inserted["data"]["props"]["id"], true}}) {
    const Json reply = request({{"_name", "/HasAlphaChannel"}, {"_activeType", "Image"}, {"id", a.id}});
    EXPECT_EQ(reply["alpha"], a.alpha) << reply;
  }
}

TEST_F(Content, AHalfTransparentPictureIsExportedInItsOwnColours) {
  // Green 100 at half coverage: MuPDF holds it as 50 with alpha 128.
  writePng(temp_ / "half-green.png", 4, 4, {0, 50, 0, 128});
  open(file_);
  const Json inserted =
      insert({{"filePath", (temp_ / "half-green.png").string()}, {"rect", {10, 10, 50, 50}}});
  ASSERT_EQ(inserted["_success"], true) << inserted;
  const auto target = temp_ / "exported.png";
  const Json reply = request({{"_name", "/Export"},
                              {"_activeType", "Image"},
                              {"id", inserted["data"]["props"]["id"]},
                              {"filePath", target.string()},
                              {"saveAsBMP", false}});
  ASSERT_EQ(reply["_success"], true) << reply;
  const auto read = readImage(target);
  ASSERT_TRUE(read);
  EXPECT_NEAR(read->alpha, 128, 1);
  // Divided by its alpha once, 50 is stored as about 100, and readImage() multiplies it back to
  // 50. Divided twice it would be stored near 199 and read back as 100.
  EXPECT_NEAR(read->topLeft[1], 50, 1);  // not brightened to 100 by a second division by the alpha
}

// An image XObject, red over blue, 72 × 144 points with its top-left
// corner at (72, 648): page space 101..197 across, red 195..291 down, blue
// 291..387.
const TestPage kTallImagePage{
    .content = "q 72 0 0 144 72 504 cm /Im1 Do Q",
    .resources = "<< /XObject << /Im1 5 0 R >> >>"};
// The resources of the page name this as object 5, so it has to be the first extra object. Its two
// rows are one pixel each, red first and so on top. The length of 13 is twelve hex digits and the
// closing mark, and must follow any change to the data.
const std::string kRedOverBlue =
    "<< /Type /XObject /Subtype /Image /Width 1 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
    "/Filter /ASCIIHexDecode /Length 13 >>\nstream\nFF00000000FF>\nendstream";

// Names the mean colour of a small area so that frames and pictures from other readers can be
// compared as words. What fits no name becomes "other", which matches no expected colour.
std::string colourName(const std::vector<double>& rgb) {
  // A negative component stands for an area without any ink, that is, bare paper.
  if (rgb[0] < 0) return "white";
  if (rgb[0] > 200 && rgb[1] < 60 && rgb[2] < 60) return "red";
  if (rgb[2] > 200 && rgb[0] < 60 && rgb[1] < 60) return "blue";
  if (rgb[1] > 150 && rgb[0] < 60 && rgb[2] < 60) return "green";
  return "other";
}

void Content::expectColours(const FramePtr& frame, const std::filesystem::path& saved,
                            const std::vector<ColourCheck>& checks) const {
  // Structure first: a reader that quietly repairs a broken file could still draw the right
  // colours.
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  const auto poppler = second_reader::popplerPicture(saved.string(), 1);
  const auto ghostscript = second_reader::ghostscriptPicture(saved.string(), 1);
  for (const auto& [x, y, colour] : checks) {
    // Uses the offset that currentFrame() stored, so the frame passed in has to be the last one
    // fetched. It may be read after close(), which leaves that offset alone.
    const Shade p = pixel(frame, x, y);
    // White is passed on as the negative triple, so that the frame and the readers' pictures share
    // one set of names.
    EXPECT_EQ(colourName(p.white() ? std::vector<double>{-1, -1, -1}
                                   : std::vector<double>{double(p.r), double(p.g), double(p.b)}),
              colour)
        << "frame at " << x << ", " << y;
    // Goes from page space back to points: (149, 291) becomes (108, 216).
    const double px = drawnX(x), py = drawnY(y);
    // Averages a box of 4 × 4 points around the spot, so the readers' different smoothing hardly
    // matters. Check points therefore need to keep more than two points away from an edge between
    // colours.
    EXPECT_EQ(colourName(poppler.meanInkIn(px - 2, py - 2, px + 2, py + 2)), colour)
        << "poppler at " << x << ", " << y;
    EXPECT_EQ(colourName(ghostscript.meanInkIn(px - 2, py - 2, px + 2, py + 2)), colour)
        << "Ghostscript at " << x << ", " << y;
  }
}

// The image is red over blue, so a flip or a turn the wrong way shows at once. Every case is
// checked in the frame and, after a save, in two other readers.
TEST_F(Content, EditedImagesStayUprightInFramesAndForOtherReaders) {
  const auto file = temp_ / "tall.pdf";
  writeTestPdf(file, {kTallImagePage}, {.extraObjects = {kRedOverBlue}});
  // Taller than wide like the image it replaces, and of two colours, so replaced pixels can be
  // seen to be upright too.
  writePng(temp_ / "green-over-blue.png", 20, 40, {0, 200, 0, 255}, std::array<unsigned char, 4>{0, 0, 255, 255});
  struct Case {
    const char* name;
    Json props;
    std::vector<ColourCheck> checks;
  };
  // The quarter turn keeps the centre (149, 291): 96 × 192 becomes 192 × 96, from (53, 243) to
  // (245, 339), with red left of x = 149 and blue right of it. The untouched case shows that the
  // checks hold before any edit.
  const std::vector<Case> cases = {
      {"untouched", Json::object(), {{149, 240, "red"}, {149, 340, "blue"}}},
      {"move", {{"rect", {401, 195, 497, 387}}}, {{449, 240, "red"}, {449, 340, "blue"}, {149, 240, "white"}}},
      {"resize", {{"rect", {101, 195, 293, 579}}}, {{197, 280, "red"}, {197, 490, "blue"}}},
      {"crop to the top half", {{"cropRegion", {101, 195, 197, 291}}}, {{149, 240, "red"}, {149, 340, "white"}}},
      // Counter-clockwise, as seen: the top turns to the left.
      {"quarter turn", {{"degrees", 90}}, {{77, 291, "red"}, {221, 291, "blue"}}},
      {"new pixels", {{"filePath", (temp_ / "green-over-blue.png").string()}}, {{149, 240, "green"}, {149, 340, "blue"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(file);
    const Json image = ofType(load(), "Image")[0];
    if (!c.props.empty()) ASSERT_EQ(update(image["id"], c.props)["_success"], true);
    const FramePtr frame = currentFrame();
    const auto saved = temp_ / "saved.pdf";
    ASSERT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}, {"url", saved.string()}}))["_success"],
              true);
    // The frame was fetched before and is kept by its own pointer, so the document can be closed
    // before the saved file is read.
    close();
    expectColours(frame, saved, c.checks);
  }
}

TEST_F(Content, ACmykJpegShowsItsOwnColoursHereAndInOtherReaders) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  const auto file = temp_ / "tall.pdf";
  writeTestPdf(file, {kTallImagePage}, {.extraObjects = {kRedOverBlue}});
  const auto adobeYellow = temp_ / "adobe-yellow.jpg", plainYellow = temp_ / "plain-yellow.jpg";
  // Both files ask for full yellow ink and no other. The last argument says whether the marker of
  // inverted samples is written; overlooking it would turn yellow into its opposite.
  writeCmykJpeg(adobeYellow, {0, 0, 255, 0}, true);
  writeCmykJpeg(plainYellow, {0, 0, 255, 0}, false);
  const auto isYellow = [](const std::vector<double>& rgb) {
    return rgb[0] > 200 && rgb[1] > 200 && rgb[2] >= 0 && rgb[2] < 80;
  };
  struct Case {
    const char* name;
    bool replace;  // the file's pixels replace the page's image, or come as a new one
    const std::filesystem::path& yellow;  // with the marker of inverted samples, or plain
  };
  // Inserting and replacing are tried with both kinds of file, so each way into the page has to
  // treat the marker correctly.
  for (const Case& c :
       {Case{"inserted with the marker", false, adobeYellow},
        Case{"replacing with the marker", true, adobeYellow}, Case{"inserted plain", false, plainYellow},
        Case{"replacing plain", true, plainYellow}}) {
    SCOPED_TRACE(c.name);
    open(file);
    if (c.replace) {
      ASSERT_EQ(update(ofType(load(), "Image")[0]["id"], {{"filePath", c.yellow.string()}})["_success"],
                true);
    } else {
      // Exactly the rect of the page's image, red and blue, so one check point serves both ways
      // and the old image shows through if the new one is not on top.
      ASSERT_EQ(insert({{"filePath", c.yellow.string()}, {"rect", {101, 195, 197, 387}}})["_success"], true);
    }
    // The point lies near the middle of the rect, where the old image changes from red to blue.
    const Shade shown = pixel(currentFrame(), 149, 290);
    EXPECT_TRUE(shown.r > 200 && shown.g > 200 && shown.b < 80)
        << shown.r << " " << shown.g << " " << shown.b;
    const auto saved = temp_ / "saved.pdf";
    ASSERT_EQ(connection_->waitForReply(
                  connection_->post({{"_name", "/Document.Save"}, {"url", saved.string()}}))["_success"],
              true);
    close();
    EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
    // The same point for the readers; the mean of a small box is taken there, as in
    // expectColours().
    const double px = drawnX(149), py = drawnY(290);
    for (const auto& [reader, picture] :
         {std::pair{"poppler", second_reader::popplerPicture(saved.string(), 1)},
          std::pair{"Ghostscript", second_reader::ghostscriptPicture(saved.string(), 1)}}) {
      const auto ink = picture.meanInkIn(px - 2, py - 2, px + 2, py + 2);
      EXPECT_TRUE(isYellow(ink)) << reader << ": " << ink[0] << " " << ink[1] << " " << ink[2];
    }
  }
}

// A copy shows what the copied image shows: turned and cut as it is.
TEST_F(Content, APastedImageIsTurnedAndCutAsItsOriginal) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  const auto file = temp_ / "tall.pdf";
  writeTestPdf(file, {kTallImagePage}, {.extraObjects = {kRedOverBlue}});
  struct Case {
    const char* name;
    std::vector<Json> edits;  // in turn
    Json copyRect;            // pasted at (400, 500)
    std::vector<ColourCheck> checks;
  };
  // In the last case 101 to 245 is kept of a width of 53 to 245: 48 units of red and 96 of blue,
  // 144 in all. Pasted at x = 400, red ends at 448 and blue at 544. The points at y = 510 and 585
  // lie near the top and the bottom, so a copy that lost its turn is noticed.
  const std::vector<Case> cases = {
      // Counter-clockwise, as seen: the red top turns to the left.
      {"quarter turn", {{{"degrees", 90}}}, {400, 500, 592, 596}, {{420, 548, "red"}, {572, 548, "blue"}}},
      {"cropped to the red top",
       {{{"cropRegion", {101, 195, 197, 291}}}},
       {400, 500, 496, 596},
       {{448, 510, "red"}, {448, 585, "red"}}},
      // Turned to lie at [53, 243, 245, 339], red on the left, then cut to
      // half the red and all the blue.
      {"turned, then cropped",
       {{{"degrees", 90}}, {{"cropRegion", {101, 243, 245, 339}}}},
       {400, 500, 544, 596},
       {{410, 510, "red"}, {410, 585, "red"}, {520, 510, "blue"}, {520, 585, "blue"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json dimensions = open(file);
    const Json image = ofType(load(), "Image")[0];
    // Applied in the given order, which matters: the crop region of the last case is measured on
    // the image as already turned.
    for (const Json& edit : c.edits) ASSERT_EQ(update(image["id"], edit)["_success"], true);
    const Json reference = {{"documentId", dimensions["documentId"]},
                            {"pageId", pageId_},
                            {"id", image["id"]},
                            {"domain", "CONTENT"}};
    const Json pasted = connection_->waitForReply(connection_->post({{"_name", "/Paste"},
                                                                     {"_handler", "PASTE"},
                                                                     {"domain", "CONTENT"},
                                                                     {"pageId", pageId_},
                                                                     {"topLeft", {400, 500}},
                                                                     {"data", reference}}));
    ASSERT_EQ(pasted["_success"], true) << pasted;
    const Json copy = request({{"_name", "/Load"}, {"id", pasted["id"]}})["data"][0];
    // Checks the size of the visible part, not of the whole image: the cropped case is 96 units
    // high although the uncropped image has 192.
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(copy["rect"][k].get<double>(), c.copyRect[k].get<double>(), 0.5) << copy;
    const FramePtr frame = currentFrame();
    const auto saved = temp_ / "saved.pdf";
    ASSERT_EQ(connection_->waitForReply(
                  connection_->post({{"_name", "/Document.Save"}, {"url", saved.string()}}))["_success"],
              true);
    close();
    expectColours(frame, saved, c.checks);
  }
}

TEST_F(Content, AMovedSampleImageKeepsItsPicture) {
  const auto copy = temp_ / "cmyk-image.pdf";
  // Works on a copy because the save below goes to the opened file itself.
  std::filesystem::copy_file(kSamples / "cmyk-image.pdf", copy);
  const auto original = second_reader::popplerPicture(copy.string(), 1);
  open(copy);
  const Json image = ofType(load(), "Image")[0];
  // Both vertical edges move by the same 10 units, so the image is shifted and not scaled.
  Json moved = image["rect"];
  moved[0] = moved[0].get<double>() + 10;
  moved[2] = moved[2].get<double>() + 10;
  ASSERT_EQ(update(image["id"], {{"rect", moved}})["_success"], true);
  ASSERT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
  close();
  EXPECT_EQ(second_reader::qpdfProblems(copy.string()), "");
  const auto edited = second_reader::popplerPicture(copy.string(), 1);
  // Bands across the picture, from its top to its bottom, keep their colour
  // 7.5 points (10 units) further right.
  const double left = drawnX(image["rect"][0].get<double>()) + 10, right = drawnX(image["rect"][2].get<double>()) - 10;
  const double top = drawnY(image["rect"][1].get<double>()), bottom = drawnY(image["rect"][3].get<double>());
  // Six bands are compared one by one, so a picture turned upside down fails even if its overall
  // mean stays the same.
  for (int band = 0; band < 6; ++band) {
    const double y0 = top + (bottom - top) * band / 6, y1 = top + (bottom - top) * (band + 1) / 6;
    // The area measured in the edited picture is shifted by the distance the image moved. It
    // starts ten points inside the image's edges, which keeps their smoothing out of the mean.
    const auto before = original.meanInkIn(left, y0, right, y1), after = edited.meanInkIn(left + 7.5, y0, right + 7.5, y1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[k], before[k], 12) << "band " << band << " channel " << k;
  }
}

// The sample's flags are Type 3 glyphs that draw images of their own: an
// edit elsewhere on the page leaves them as they were, valid for readers
// that insist on a glyph's d0 or d1 coming first.
TEST_F(Content, RemovingAnImageBesideType3GlyphsChangesOnlyThatImage) {
  const auto copy = temp_ / "google-doc-document.pdf";
  std::filesystem::copy_file(kSamples / "google-doc-document.pdf", copy);
  // Drawn before the document is opened and saved in place, as the old look is gone from the file
  // afterwards.
  const auto original = second_reader::popplerPicture(copy.string(), 1);
  open(copy);
  const Json images = ofType(load(), "Image");
  ASSERT_FALSE(images.empty());
  auto area = [](const Json& image) {
    const Json& r = image["rect"];
    return (r[2].get<double>() - r[0].get<double>()) * (r[3].get<double>() - r[1].get<double>());
  };
  // The largest image is chosen by its area on the page, which makes its removal plain to see in
  // the comparison below.
  const Json largest = *std::max_element(images.begin(), images.end(),
                                         [&](const Json& a, const Json& b) { return area(a) < area(b); });
  ASSERT_EQ(request({{"_name", "/Delete"}, {"_activeType", "Image"}, {"id", largest["id"]}})["_success"], true);
  ASSERT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
  close();
  EXPECT_EQ(second_reader::qpdfProblems(copy.string()), "");
  std::string messages;
  const auto edited = second_reader::popplerPicture(copy.string(), 1, 72, &messages);
  // Poppler's messages are searched because glyphs with a misplaced d0 or d1 may still be drawn;
  // the picture alone would not show the fault.
  EXPECT_EQ(messages.find("d0/d1"), std::string::npos) << messages;
  const Json& gone = largest["rect"];
  const auto changed = second_reader::differingBounds(original, edited);
  // Without any difference the bounds mean nothing, so this is asserted before they are used.
  ASSERT_FALSE(changed.none()) << "the image is still drawn";
  // All that changed has to lie within the removed image's rect, give or take two points for
  // smoothing at its edges.
  EXPECT_GE(changed.left, drawnX(gone[0].get<double>()) - 2);
  EXPECT_GE(changed.top, drawnY(gone[1].get<double>()) - 2);
  EXPECT_LE(changed.right, drawnX(gone[2].get<double>()) + 2);
  EXPECT_LE(changed.bottom, drawnY(gone[3].get<double>()) + 2);
}

TEST_F(Content, ImageGeometryOutOfReachIsRefused) {
  const Json dimensions = open(file_);
  const Json image = ofType(load(), "Image")[0];
  const std::string green = (temp_ / "green.png").string();
  // The first rect has edges that a float can hold although they are far off any page; 1e300
  // exceeds the largest float, about 3.4e38, and would become infinite if narrowed.
  const std::vector<Json> inserts = {
      {{"filePath", green}, {"rect", {-1e38, 10, 1e38, 50}}},
      {{"filePath", green}, {"rect", {10, 10, 1e300, 50}}},
      {{"filePath", green}, {"topLeft", {1e300, 10}}},
  };
  for (const Json& props : inserts) EXPECT_EQ(insert(props)["_errorCode"], 6) << props;
  // Covers each way to change geometry: a rect, a crop region and an angle.
  const std::vector<Json> updates = {
      {{"rect", {-1e38, 259, 1e38, 355}}},
      {{"rect", {101, 259, 197, 1e300}}},
      {{"cropRegion", {101, 259, 1e300, 300}}},
      {{"degrees", 1e300}},
  };
  for (const Json& props : updates) EXPECT_EQ(update(image["id"], props)["_errorCode"], 6) << props;
  const Json reference = {{"documentId", dimensions["documentId"]}, {"pageId", pageId_}, {"id", image["id"]},
                          {"domain", "CONTENT"}};
  // A paste takes its corner from the message too, so the same limit has to hold there.
  const Json pasted = connection_->waitForReply(connection_->post({{"_name", "/Paste"}, {"_handler", "PASTE"},
                                                                   {"domain", "CONTENT"}, {"pageId", pageId_},
                                                                   {"topLeft", {1e300, 500}}, {"data", reference}}));
  EXPECT_EQ(pasted["_errorCode"], 6) << pasted;
  EXPECT_EQ(count("/Document.OnPageContentShallowDirty"), 0u);
  // Refusal must leave no trace: no change was announced above, and the rect equals the first one
  // exactly.
  EXPECT_EQ(ofType(load(), "Image")[0]["rect"], image["rect"]);
}

// A form XObject drawing many small squares, for pages whose rebuilt
// content draws a form of their own.
std::string squaresForm() {
  std::string content;
  for (int i = 0; i < 400; ++i) {
    // The remainders scatter the squares over x 300 to 549 and y 100 to 399 without a random
    // source: square 1 stands at (337, 153). Each entry takes 15 characters, so the stream is
    // about 6000 bytes, enough for needless further copies to show in a file's size.
    content += std::to_string(300 + (i * 37) % 250) + " " + std::to_string(100 + (i * 53) % 300) + " 7 7 re ";
  }
  // One fill paints all the squares, since re only adds to the path.
  content += "f";
  // The length is taken from the finished content, so it stays right when the squares change.
  return "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Length " + std::to_string(content.size()) +
         " >>\nstream\n" + content + "\nendstream";
}

// kTallImagePage, then squaresForm() (the second extra object) over it.
const TestPage kTallImageAndFormPage{.content = kTallImagePage.content + " /Fm1 Do",
                                     .resources = "<< /XObject << /Im1 5 0 R /Fm1 6 0 R >> >>"};

// Saves after one drag step and after fifty must give files of similar size. If each step left an
// object behind, such as another copy of the form, the second file would grow with the number of
// steps.
TEST_F(Content, DragStepsOfAnImageOrATextBlockDoNotGrowTheSavedFile) {
  const auto withForm = temp_ / "form.pdf";
  writeTestPdf(withForm, {kTallImageAndFormPage}, {.extraObjects = {kRedOverBlue, squaresForm()}});
  struct Case {
    std::filesystem::path source;
    std::string type;
  };
  for (const Case& c : {Case{kSamples / "google-doc-document.pdf", "Image"}, Case{withForm, "Image"},
                        Case{kSamples / "pdflatex-4-pages.pdf", "Text"}}) {
    SCOPED_TRACE(c.source.filename().string());
    // Saved in place, so that the save appends to the file what changed.
    auto savedAfter = [&](int steps) {
      // The name depends only on the number of steps, so the next source overwrites it.
      const auto copy = temp_ / ("drag-" + std::to_string(steps) + ".pdf");
      std::filesystem::copy_file(c.source, copy, std::filesystem::copy_options::overwrite_existing);
      open(copy);
      const Json element = ofType(load(), c.type)[0];
      Json rect = element["rect"];
      for (int i = 0; i < steps; ++i) {
        // Shifts the left and the right edge by two units, so the element moves without being
        // resized.
        for (int k : {0, 2}) rect[k] = rect[k].get<double>() + 2;
        EXPECT_EQ(request({{"_name", "/Update"}, {"_activeType", c.type}, {"id", element["id"]}, {"props", {{"rect", rect}}}})["_success"],
                  true);
        // A text block goes into the page's content at a shallow save.
        EXPECT_EQ(request({{"_name", "/ShallowSave"}})["_success"], true);
      }
      EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
      close();
      EXPECT_EQ(second_reader::qpdfProblems(copy.string()), "");
      return std::filesystem::file_size(copy);
    };
    const auto one = savedAfter(1), fifty = savedAfter(50);
    // Compared with the file after one step and not with the source, as the first edit may fairly
    // add rebuilt content. The factor of two leaves room for that, but not for fifty times the
    // form.
    EXPECT_LT(fifty, 2 * one) << one << " bytes after one step";
  }
}

// A picture the user inserts is written compressed also when the save only
// appends to the file: its raw pixels would multiply the file's size.
TEST_F(Content, AnInsertedPictureIsSavedCompressedInAnAppendingSave) {
  const auto file = temp_ / "insert-into.pdf";
  writeTestPdf(file, {kTallImageAndFormPage}, {.extraObjects = {kRedOverBlue, squaresForm()}});
  // Measured before the save, because the document is saved in place.
  const auto before = std::filesystem::file_size(file);
  writePng(temp_ / "plain.png", 300, 200, {0, 128, 0, 255});
  open(file);
  ASSERT_EQ(insert({{"filePath", (temp_ / "plain.png").string()}, {"rect", {300, 600, 450, 700}}})["_success"], true);
  ASSERT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
  close();
  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
  // Allows a tenth of the raw size, 18000 bytes, for everything the save appends. A picture of one
  // colour compresses far below that, while raw pixels would exceed it tenfold.
  EXPECT_LT(std::filesystem::file_size(file) - before, 300u * 200 * 3 / 10) << "raw pixels are 180000 bytes";
}

// A save appends to the bytes the document was opened from, which would
// still hold what the user took out of a page for anyone to dig up, as
// would an inserted picture's own object once it is deleted or replaced:
// such a save writes the file anew, with nothing of the removed text or
// picture left in any object. Where nothing was taken out the save still
// appends.
TEST_F(Content, WhatTheUserTookOutOfAPageIsGoneFromTheSavedFile) {
  // A tool that is not installed gives no expanded text, and nothing could be searched.
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  // The page's own text and the inline image's pixels, as kContentPage holds them.
  const std::vector<std::string> kText = {"First line of text", "and its second line"},
                                 kPixels = {"FF00000000FF"};
  // One edit and the strings that must be gone after it. An empty list also says that the old
  // bytes must remain at the front of the file.
  struct Case {
    std::string name;
    std::function<void(const Json& text, const Json& image)> edit;
    std::vector<std::string> removed;  // empty: the save appends
  };
  // Returns nothing because ASSERT macros need a void function; a failure inside leaves only this
  // lambda.
  auto remove = [&](const Json& element, const std::string& type) {
    ASSERT_EQ(request({{"_name", "/Delete"}, {"_activeType", type}, {"id", element["id"]}})["_success"],
              true);
  };
  const std::string green = (temp_ / "green.png").string();
  // "/Width 40" finds the object of green.png by its width. The picture that replaces it is 30
  // pixels wide, so a match could come only from the old one. The last two cases take nothing away
  // and so expect an appending save.
  const std::vector<Case> cases = {
      {"text deleted", [&](const Json& text, const Json&) { remove(text, "Text"); }, kText},
      {"image deleted", [&](const Json&, const Json& image) { remove(image, "Image"); }, kPixels},
      {"picture inserted and deleted",
       [&](const Json&, const Json&) {
         remove(insert({{"filePath", green}, {"rect", {300, 600, 340, 620}}})["data"]["props"], "Image");
       },
       {"/Width 40"}},
      {"picture inserted and replaced",
       [&](const Json&, const Json&) {
         const Json inserted = insert({{"filePath", green}, {"rect", {300, 600, 340, 620}}});
         writePng(temp_ / "grey.png", 30, 10, {90, 90, 90, 255});
         ASSERT_EQ(update(inserted["data"]["props"]["id"],
                          {{"filePath", (temp_ / "grey.png").string()}})["_success"],
                   true);
       },
       {"/Width 40"}},
      {"image replaced",
       [&](const Json&, const Json& image) {
         ASSERT_EQ(update(image["id"], {{"filePath", green}})["_success"], true);
       },
       kPixels},
      {"text deleted and brought back",
       [&](const Json& text, const Json&) {
         remove(text, "Text");
         ASSERT_EQ(request({{"_name", "/Undelete"}, {"_activeType", "Text"}, {"id", text["id"]}})["_success"],
                   true);
         // Something to save.
         ASSERT_EQ(insert({{"filePath", green}, {"rect", {300, 600, 340, 620}}})["_success"], true);
       },
       {}},
      {"image moved",
       [&](const Json&, const Json& image) {
         ASSERT_EQ(update(image["id"], {{"rect", {401, 259, 593, 355}}})["_success"], true);
       },
       {}},
  };
  // Every case starts from a copy of this file, so one reading serves all the comparisons.
  const std::string original = fileBytes(file_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto copy = temp_ / "removed-from.pdf";
    std::filesystem::copy_file(file_, copy, std::filesystem::copy_options::overwrite_existing);
    open(copy);
    const Json records = load();
    // The lambdas get the records as loaded, and with them the ids their requests need.
    c.edit(ofType(records, "Text")[0], ofType(records, "Image")[0]);
    const Json saved = connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}));
    ASSERT_EQ(saved["_success"], true) << saved;
    close();

    EXPECT_EQ(second_reader::qpdfProblems(copy.string()), "");
    // Searched in both forms: the raw bytes show what lies about outside any object, and the
    // expanded form shows what compression would hide.
    const std::string bytes = fileBytes(copy), expanded = second_reader::qpdfExpanded(copy.string());
    // An empty result would make each search below succeed without having looked at anything.
    ASSERT_FALSE(expanded.empty());
    // An appending save leaves the original bytes as an exact prefix, and a rewritten file does
    // not. The prefix must be there exactly when nothing was removed.
    EXPECT_EQ(bytes.compare(0, original.size(), original) == 0, c.removed.empty());
    for (const std::string& words : c.removed) {
      EXPECT_EQ(bytes.find(words), std::string::npos) << words;
      EXPECT_EQ(expanded.find(words), std::string::npos) << words;
    }
  }
}

// Saved to another file, or in a protected file, whose earlier revision
// anyone with the password could read, the removed text is gone as well.
TEST_F(Content, RemovedTextLeavesNoEarlierRevisionInACopyOrAProtectedFile) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  const std::string kWords = "First line of text";
  // Source and target may be the same path, which makes it a save in place; the protected file is
  // treated so.
  auto deleteTextAndSave = [&](const std::filesystem::path& source, const std::string& password,
                               const std::filesystem::path& target) {
    open(source, password);
    const Json text = ofType(load(), "Text")[0];
    ASSERT_EQ(request({{"_name", "/Delete"}, {"_activeType", "Text"}, {"id", text["id"]}})["_success"], true);
    const Json saved =
        connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}, {"url", target.string()}}));
    ASSERT_EQ(saved["_success"], true) << saved;
    close();
  };

  const auto copy = temp_ / "saved-as.pdf";
  deleteTextAndSave(file_, "", copy);
  EXPECT_EQ(second_reader::qpdfProblems(copy.string()), "");
  EXPECT_EQ(fileBytes(copy).find(kWords), std::string::npos);
  EXPECT_EQ(second_reader::qpdfExpanded(copy.string()).find(kWords), std::string::npos);

  // Protected by the program itself, then edited in place.
  const auto isProtected = temp_ / "protected.pdf";
  std::filesystem::copy_file(file_, isProtected);
  open(isProtected);
  ASSERT_EQ(connection_->waitForReply(
                connection_->post({{"_name", "/Document.SetPassword"}, {"password", "pw"}}))["_success"],
            true);
  ASSERT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
  close();
  // The state with the password but with the text still in it, which the later save must not keep
  // as an earlier revision.
  const std::string protectedBytes = fileBytes(isProtected);
  // Shows that the search can see through the protection while the words are there; otherwise not
  // finding them later would mean nothing.
  ASSERT_NE(second_reader::qpdfExpanded(isProtected.string(), "pw").find(kWords), std::string::npos);
  deleteTextAndSave(isProtected, "pw", isProtected);
  EXPECT_EQ(second_reader::qpdfProblems(isProtected.string(), "pw"), "");
  // The file must not begin with its old bytes, which would be an appended revision.
  EXPECT_NE(fileBytes(isProtected).compare(0, protectedBytes.size(), protectedBytes), 0);
  // Only the expanded form is searched for the words, as the strings in the protected file itself
  // are encrypted.
  const std::string expanded = second_reader::qpdfExpanded(isProtected.string(), "pw");
  ASSERT_FALSE(expanded.empty());
  EXPECT_EQ(expanded.find(kWords), std::string::npos);
  EXPECT_EQ(second_reader::popplerText(isProtected.string(), 1, nullptr, "pw").find("second line"),
            std::string::npos);
}

TEST_F(Content, ACopyOfAnEditedPageKeepsItsPictureWhenTheOriginalChangesAgain) {
  const auto file = temp_ / "tall.pdf";
  writeTestPdf(file, {kTallImageAndFormPage}, {.extraObjects = {kRedOverBlue, squaresForm()}});
  open(file);
  // Switches the page that the requests address and keeps the image's size, 96 × 192, so that only
  // its left edge varies. The switch stays in force afterwards.
  auto moveImage = [&](int64_t page, double left) {
    pageId_ = page;
    const Json image = ofType(load(), "Image")[0];
    EXPECT_EQ(update(image["id"], {{"rect", {left, 195, left + 96, 387}}})["_success"], true) << left;
  };
  // Edited before the copy is made, so that both pages start from content that has already been
  // rebuilt.
  moveImage(pageId_, 401);
  // Naming page 0 twice yields the original and a copy of it, each under a new id.
  const Json reorganised = connection_->waitForReply(
      connection_->post({{"_name", "/Document.ReorganizePages"}, {"entries", {0, 0}}, {"uris", Json::array()}}));
  ASSERT_EQ(reorganised["_success"], true) << reorganised;
  const Json pages = connection_->waitForMessage("documentDimensions")["pageDimensions"];
  const int64_t original = pages[0]["id"], copy = pages[1]["id"];
  // Each page edited while the other holds edits of its own; the copy's
  // last step is the application's undo, its earlier rect sent back.
  moveImage(copy, 251);
  moveImage(original, 101);
  moveImage(copy, 401);
  moveImage(original, 101);
  // moveImage() last left the original selected, so the copy has to be chosen again.
  pageId_ = copy;
  EXPECT_EQ(ofType(load(), "Image")[0]["rect"][0], 401);
  const auto saved = temp_ / "saved.pdf";
  ASSERT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}, {"url", saved.string()}}))["_success"],
            true);
  close();
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  // The middles follow from the last moves: 101 + 48 = 149 for the original and 401 + 48 = 449 for
  // the copy.
  struct Expected {
    int page;
    double x;  // page space, the image's middle
  };
  for (const auto& [page, x] : {Expected{1, 149}, Expected{2, 449}}) {
    std::string messages;
    const auto picture = second_reader::popplerPicture(saved.string(), page, 72, &messages);
    // Any complaint from poppler counts, as a page naming a resource it does not have may
    // otherwise only lose part of its picture.
    EXPECT_EQ(messages, "") << page;
    EXPECT_EQ(colourName(picture.meanInkIn(drawnX(x) - 2, drawnY(240) - 2, drawnX(x) + 2, drawnY(240) + 2)), "red") << page;
    EXPECT_EQ(colourName(picture.meanInkIn(drawnX(x) - 2, drawnY(340) - 2, drawnX(x) + 2, drawnY(340) + 2)), "blue") << page;
    // These are the middles of all the places the image has been, 299 coming from the move to 251.
    // Ink at one that is not the page's own would mean a leftover drawing or an edit that reached
    // the other page.
    for (double other : {149.0, 299.0, 449.0}) {
      if (other != x) EXPECT_EQ(picture.inkIn(drawnX(other) - 20, drawnY(200), drawnX(other) + 20, drawnY(380)), 0) << page;
    }
    // The form's squares, drawn through the page's own copy of the form.
    EXPECT_GT(picture.inkIn(300, 400, 550, 680), 1000) << page;
  }
}

}  // namespace
}  // namespace zelk::testing
