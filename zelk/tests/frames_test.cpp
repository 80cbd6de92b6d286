#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine_harness.h"
#include "second_reader.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

struct Pixel {
  int b, g, r, a;
  bool operator==(const Pixel&) const = default;
};

Pixel pixelAt(const ZELKFrame* frame, int x, int y) {
  const uint8_t* p = ZELKFrame_GetBuffer(frame) + static_cast<size_t>(y) * ZELKFrame_GetStride(frame) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

Json metricsOf(const ZELKFrame* frame) { return Json::parse(ZELKFrame_GetMetrics(frame)); }

// Waits for the frame whose metrics show `x` and `y`, dropping older ones.
FramePtr waitForFrameAt(HostConnection& connection, double x, double y) {
  for (;;) {
    FramePtr frame = connection.waitForFrame();
    if (!frame) return nullptr;
    const Json metrics = metricsOf(frame.get());
    if (metrics["x"] == x && metrics["y"] == y) return frame;
  }
}

// Scrolls a 400×300 view to `down` points below the top of page `page` of
// the loaded document and waits for the frame that draws it.
void scrollToPage(HostConnection& connection, const Json& loaded, size_t page, double down = 20) {
  const double y = loaded["pageDimensions"][page]["y"].get<double>() + down;
  connection.send(viewMessage(400, 300, 1, 1, 0, y));
  ASSERT_TRUE(waitForFrameAt(connection, 0, y));
}

// How often the engine has said the document's file changed.
int fileChangeReports(HostConnection& connection) {
  return static_cast<int>(
      std::count_if(connection.messages().begin(), connection.messages().end(),
                    [](const Json& m) { return m.value("_name", "") == "/Document.OnFileChanged"; }));
}

// The part `area` (device px, the paper's top-left at (0, 0)) of one page
// rendered by MuPDF alone at `scale` device px per point: B, G, R, A rows of
// the area's width × 4 bytes.
struct Reference {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

Reference renderWithMuPdf(const std::filesystem::path& file, int pageIndex, float scale, fz_irect area) {
  Reference out;
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  fz_register_document_handlers(ctx);
  fz_document* doc = fz_open_document(ctx, file.c_str());
  fz_page* page = fz_load_page(ctx, doc, pageIndex);
  const fz_rect bounds = fz_bound_page(ctx, page);
  const fz_matrix ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(scale, scale));
  // Without alpha, on white paper, as a page is shown.
  fz_pixmap* pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_bgr(ctx), area, nullptr, 0);
  fz_clear_pixmap_with_value(ctx, pixmap, 0xff);
  fz_device* device = fz_new_draw_device(ctx, fz_identity, pixmap);
  fz_run_page(ctx, page, device, ctm, nullptr);
  fz_close_device(ctx, device);
  fz_drop_device(ctx, device);
  out.width = pixmap->w;
  out.height = pixmap->h;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const uint8_t* from = pixmap->samples + static_cast<size_t>(y) * pixmap->stride + x * 3;
      uint8_t* to = out.pixels.data() + (static_cast<size_t>(y) * out.width + x) * 4;
      std::memcpy(to, from, 3);
      to[3] = 255;
    }
  }
  fz_drop_pixmap(ctx, pixmap);
  fz_drop_page(ctx, page);
  fz_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return out;
}

// Views inside the first page of a sample, each awaited in turn; the last
// frame is compared with MuPDF's own rendering of the same region. The
// view's tiles are drawn together in passes over the page, so the cases
// cover one pass, tiles kept from an earlier frame beside new ones, and a
// view whose tiles need several passes.
struct PixelCase {
  const char* name;
  double width, height, zoom;
  std::vector<std::pair<double, double>> views;  // x, y
};

TEST(Frames, PixelsMatchMuPdfsOwnRenderingOfThePageRegion) {
  const auto file = kSamples / "pdflatex-4-pages.pdf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no sample PDFs";
  const PixelCase cases[] = {
      {"one view spanning several tiles", 700, 500, 1.5, {{100, 300}}},
      {"kept tiles beside new ones", 700, 500, 1.5, {{100, 300}, {130, 520}}},
      {"a view wider and taller than one pass draws", 1920, 1080, 3, {{300, 600}}},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    HostConnection connection;
    ASSERT_TRUE(connection.openDocument(file));
    ASSERT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
    // At pixel ratio 2 and these zooms a point is a whole number of device
    // px and the offsets put the paper's corner on whole device pixels, so
    // the two pictures align.
    const double ratio = 2;
    FramePtr frame;
    for (const auto& [x, y] : c.views) {
      connection.send(viewMessage(c.width, c.height, ratio, c.zoom, x, y));
      frame = waitForFrameAt(connection, x, y);
      ASSERT_TRUE(frame);
    }
    const int width = ZELKFrame_GetWidth(frame.get()), height = ZELKFrame_GetHeight(frame.get());
    ASSERT_EQ(width, c.width * ratio);
    ASSERT_EQ(height, c.height * ratio);
    const auto [x, y] = c.views.back();
    const int left = static_cast<int>((5 * c.zoom - x) * ratio);  // paper corner in the frame
    const int top = static_cast<int>((3 * c.zoom - y) * ratio);
    const Reference reference = renderWithMuPdf(file, 0, static_cast<float>(c.zoom * ratio * 4 / 3),
                                                {-left, -top, width - left, height - top});
    int compared = 0, differing = 0, inked = 0, translucent = 0;
    for (int fy = 0; fy < height; ++fy) {
      for (int fx = 0; fx < width; ++fx) {
        const uint8_t* want = reference.pixels.data() + (static_cast<size_t>(fy) * reference.width + fx) * 4;
        const Pixel got = pixelAt(frame.get(), fx, fy);
        ++compared;
        inked += want[0] < 128;
        differing += std::abs(got.b - want[0]) > 2 || std::abs(got.g - want[1]) > 2 || std::abs(got.r - want[2]) > 2;
        translucent += got.a != 255;
      }
    }
    EXPECT_EQ(reference.width * reference.height, compared);  // the view lies inside the paper
    EXPECT_GT(inked, 1000);  // and shows text, not blank paper
    EXPECT_LT(differing, compared / 1000);
    EXPECT_EQ(translucent, 0);
  }
}

class FrameLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    writeTestPdf(temp_ / "page.pdf", {TestPage{612, 792, 0, {}}});
    ASSERT_TRUE(connection_.openDocument(temp_ / "page.pdf"));
    ASSERT_EQ(connection_.waitForLoad().value("_name", ""), "documentDimensions");
  }
  TempFolder temp_;
  HostConnection connection_;
};

TEST_F(FrameLayout, NarrowDocumentIsCentredAndMetricsReportIt) {
  // Document 826 units wide in a 1200 px view at zoom 1: 187 px each side.
  connection_.send(viewMessage(1200, 800, 1, 1, 0, 40));
  FramePtr frame = waitForFrameAt(connection_, -187, 40);
  ASSERT_TRUE(frame);
  const Json expected = Json::parse(R"({"_name": "/Frame", "pixelRatio": 1.0, "zoom": 1.0, "x": -187.0, "y": 40.0,
      "extra": {"transforming": false, "spaceLeft": 187.0, "spaceTop": 0.0}})");
  EXPECT_EQ(metricsOf(frame.get()), expected);
  EXPECT_GE(ZELKFrame_GetStride(frame.get()), ZELKFrame_GetWidth(frame.get()) * 4);
  // Document point (dx, dy) shows at (dx × zoom − x, dy × zoom − y): the
  // paper's corner (5, 3) at (192, −37).
  EXPECT_EQ(pixelAt(frame.get(), 100, 100), (Pixel{0xe0, 0xe0, 0xe0, 255}));  // background
  EXPECT_EQ(pixelAt(frame.get(), 191, 100), (Pixel{0xbd, 0xbd, 0xbd, 255}));  // left border
  EXPECT_EQ(pixelAt(frame.get(), 192, 100), (Pixel{255, 255, 255, 255}));     // paper
  EXPECT_EQ(pixelAt(frame.get(), 192 + 816, 100), (Pixel{0xbd, 0xbd, 0xbd, 255}));  // right border
}

TEST_F(FrameLayout, FrameSizeFollowsPixelRatioAndPinchMarksTransforming) {
  Json view = viewMessage(301, 200, 1.5, 2, 0, 0);
  view["viewport"] = {{"zoom", 2.0}, {"xOffset", 0.0}, {"yOffset", 0.0}, {"pinchPhase", 2},
                      {"layoutOptions", {{"twoUpViewEnabled", false}}}};
  connection_.send(view);
  FramePtr frame = waitForFrameAt(connection_, 0, 0);
  ASSERT_TRUE(frame);
  EXPECT_EQ(ZELKFrame_GetWidth(frame.get()), 452);  // round(301 × 1.5)
  EXPECT_EQ(ZELKFrame_GetHeight(frame.get()), 300);
  const Json metrics = metricsOf(frame.get());
  EXPECT_EQ(metrics["pixelRatio"], 1.5);
  EXPECT_EQ(metrics["zoom"], 2.0);
  EXPECT_EQ(metrics["extra"]["transforming"], true);
}

TEST_F(FrameLayout, DarkThemeMapsPaperAndUsesTheGivenColours) {
  connection_.send({{"_name", "/SetBrightness"},
                    {"isDark", true},
                    {"backgroundColor", "ff424242"},
                    {"pageBorderColor", "ff000000"},
                    {"grayScaleShift", "14"}});
  connection_.send(viewMessage(1200, 800, 1, 1, 0, 0));
  FramePtr frame = waitForFrameAt(connection_, -187, 0);
  ASSERT_TRUE(frame);
  EXPECT_EQ(pixelAt(frame.get(), 100, 100), (Pixel{0x42, 0x42, 0x42, 255}));
  EXPECT_EQ(pixelAt(frame.get(), 191, 100), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(pixelAt(frame.get(), 300, 100), (Pixel{40, 40, 40, 255}));  // white paper, darkened
}

TEST_F(FrameLayout, ForegroundAfterBackgroundRendersTheLatestView) {
  connection_.send(viewMessage(400, 300, 1, 1, 0, 0));
  ASSERT_TRUE(waitForFrameAt(connection_, 0, 0));
  const int64_t back = connection_.post({{"_name", "/LifeCycle.Set"}, {"state", "background"}});
  EXPECT_EQ(connection_.waitForReply(back)["_success"], true);
  connection_.send(viewMessage(400, 300, 1, 1, 0, 250));
  const int64_t front = connection_.post({{"_name", "/LifeCycle.Set"}, {"state", "foreground"}});
  EXPECT_EQ(connection_.waitForReply(front)["_success"], true);
  EXPECT_TRUE(waitForFrameAt(connection_, 0, 250));
  const int64_t bad = connection_.post({{"_name", "/LifeCycle.Set"}, {"state", "sideways"}});
  EXPECT_EQ(connection_.waitForReply(bad)["_errorCode"], 6);
}

TEST_F(FrameLayout, OutlandishViewValuesGiveBoundedFrames) {
  connection_.send(viewMessage(1e9, 10, 50, 1e9, 1e300, -1e300));
  connection_.send({{"_name", "/DidChangeView"}, {"width", "wide"}, {"pixelRatio", -1}, {"zoom", 0}});
  connection_.send({{"_name", "viewport"}, {"pinchPhase", 1e300}, {"layoutOptions", "none"}});
  connection_.send({{"_name", "/SetBrightness"}, {"backgroundColor", "red"}, {"isDark", "yes"}});
  FramePtr frame = connection_.waitForFrame();
  ASSERT_TRUE(frame);
  EXPECT_LE(ZELKFrame_GetWidth(frame.get()), 8192);
  EXPECT_LE(ZELKFrame_GetHeight(frame.get()), 8192);
  // The view lies far outside the document: background only.
  EXPECT_EQ(pixelAt(frame.get(), 0, 0), (Pixel{0xe0, 0xe0, 0xe0, 255}));
  const int64_t id = connection_.post({{"_name", "/LifeCycle.Set"}, {"state", "foreground"}});
  EXPECT_EQ(connection_.waitForReply(id)["_success"], true);
}

// Waits for the frame whose metrics show `y`, dropping older ones.
FramePtr waitForFrameAtY(HostConnection& connection, double y) {
  for (;;) {
    FramePtr frame = connection.waitForFrame();
    if (!frame || metricsOf(frame.get())["y"] == y) return frame;
  }
}

TEST_F(FrameLayout, FramesStayWithinTheSizeCapWhicheverMessageChangedTheView) {
  struct Case {
    const char* what;
    Json first;
    Json then;  // marked by its "y"
    int width, height;
  };
  auto change = [](Json fields) {
    fields["_name"] = "/DidChangeView";
    fields["y"] = 7.0;
    return fields;
  };
  const std::vector<Case> cases = {
      {"wide view, then only a higher ratio", viewMessage(3000, 100, 1, 1, 0, 0), change({{"pixelRatio", 8}}), 8192,
       273},
      {"largest view, then only a higher ratio", viewMessage(8192, 8192, 1, 1, 0, 0), change({{"pixelRatio", 8}}),
       8192, 8192},
      {"high ratio, then only a larger view", viewMessage(100, 100, 8, 1, 0, 0),
       change({{"width", 5000}, {"height", 100}}), 8192, 164},
      {"within the cap, unchanged", viewMessage(1000, 500, 1, 1, 0, 0), change({{"pixelRatio", 2}}), 2000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    connection_.send(c.first);
    connection_.send(c.then);
    FramePtr frame = waitForFrameAtY(connection_, 7);
    ASSERT_TRUE(frame);
    EXPECT_EQ(ZELKFrame_GetWidth(frame.get()), c.width);
    EXPECT_EQ(ZELKFrame_GetHeight(frame.get()), c.height);
    // The frame still covers the whole view, at the ratio it reports.
    const double ratio = metricsOf(frame.get())["pixelRatio"];
    const double viewWidth = c.then.contains("width") ? c.then["width"] : c.first["width"];
    EXPECT_EQ(ZELKFrame_GetWidth(frame.get()), std::lround(viewWidth * ratio));
  }
}

TEST(Frames, EveryPixelIsOpaqueOnAnnotatedPages) {
  const auto file = kSamples / "annotated_pdf.pdf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no sample PDFs";
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(file));
  ASSERT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
  connection.send(viewMessage(900, 1200, 1, 1, 0, 0));
  FramePtr frame = connection.waitForFrame();
  ASSERT_TRUE(frame);
  int translucent = 0;
  for (int y = 0; y < ZELKFrame_GetHeight(frame.get()); ++y) {
    for (int x = 0; x < ZELKFrame_GetWidth(frame.get()); ++x) translucent += pixelAt(frame.get(), x, y).a != 255;
  }
  EXPECT_EQ(translucent, 0);
}

TEST_F(FrameLayout, BackgroundDropsQueuedRendersAndForegroundRendersOnce) {
  connection_.waitForMessage("/DidFinishLoading");
  runPending();
  // The first frame waits for the main thread, which holds the renders
  // back; the next view is queued behind it when the tab goes to the back.
  connection_.send(viewMessage(400, 300, 1, 1, 0, 0));
  ASSERT_TRUE(waitForQueuedTasks(1));
  connection_.send(viewMessage(400, 300, 1, 1, 0, 100));
  const int64_t back = connection_.post({{"_name", "/LifeCycle.Set"}, {"state", "background"}});
  // Its reply queues behind the held frame: the tab is in the back before
  // the frame is taken.
  ASSERT_TRUE(waitForQueuedTasks(2));
  EXPECT_EQ(connection_.waitForReply(back)["_success"], true);
  connection_.send(viewMessage(400, 300, 1, 1, 0, 200));
  const int64_t front = connection_.post({{"_name", "/LifeCycle.Set"}, {"state", "foreground"}});
  EXPECT_EQ(connection_.waitForReply(front)["_success"], true);
  // The frame held back, then the foreground's only frame, of the latest view.
  std::vector<double> shown;
  ASSERT_TRUE(runUntil([&] {
    for (auto& frame : connection_.frames()) shown.push_back(metricsOf(frame.get())["y"].get<double>());
    connection_.frames().clear();
    return !shown.empty() && shown.back() == 200;
  }));
  EXPECT_EQ(shown, (std::vector<double>{0, 200}));
}

TEST_F(FrameLayout, InvalidateRendersAgain) {
  connection_.send(viewMessage(400, 300, 1, 1, 0, 0));
  ASSERT_TRUE(waitForFrameAt(connection_, 0, 0));
  connection_.send({{"_name", "/Paint.Invalidate"}});
  EXPECT_TRUE(waitForFrameAt(connection_, 0, 0));
}

// Another program writes the open file while some pages are still to be
// drawn: the first page drawn after that reports it, once; the document
// reads the new bytes through the cross-reference of the old ones. A new
// file put in its name's place (as editors and sync clients save) is a
// change too, though the opened one stays whole. A file written again with
// its own bytes, or moved away with nothing in its place, is no change to
// report.
TEST(Frames, APageDrawnAfterAnotherProgramWroteTheFileReportsItOnce) {
  namespace fs = std::filesystem;
  TempFolder temp;
  writeTestPdf(temp / "other.pdf", {{.width = 300, .content = {}}});
  const auto overwrite = [](const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path& file)> change;
    int reports;
  };
  const Case cases[] = {
      {"overwritten in place by another file",
       [&](const fs::path& file) { overwrite(file, fileBytes(temp / "other.pdf")); }, 1},
      {"overwritten in place with its own bytes",
       [&](const fs::path& file) { overwrite(file, fileBytes(file)); }, 0},
      {"replaced by a new file",
       [&](const fs::path& file) {
         fs::copy_file(temp / "other.pdf", temp / "new.pdf");
         fs::rename(temp / "new.pdf", file);
       },
       1},
      {"moved away", [&](const fs::path& file) { fs::rename(file, temp / "moved.pdf"); }, 0},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = temp / ("doc" + std::to_string(++index) + ".pdf");
    writeTestPdf(file, {TestPage{}, TestPage{}, TestPage{}});
    HostConnection connection;
    ASSERT_TRUE(connection.openDocument(file));
    const Json loaded = connection.waitForLoad();
    ASSERT_EQ(loaded.value("_name", ""), "documentDimensions");
    const auto showPage = [&](size_t page, double down = 20) {
      scrollToPage(connection, loaded, page, down);
    };
    const auto reports = [&] { return fileChangeReports(connection); };
    showPage(0);
    c.change(file);
    // Page 0 again, drawn from what was read before: no news.
    showPage(0, 40);
    EXPECT_EQ(reports(), 0);
    // The report is posted before the frame that drew the page.
    showPage(1);
    EXPECT_EQ(reports(), c.reports);
    showPage(2);
    EXPECT_EQ(reports(), c.reports);
  }
}

// Saved as another file, the document is that file. Another program
// writing the file it was opened from changes nothing of it: no report, and
// it still saves. Writing the file it was saved as is reported.
TEST(Frames, AfterSaveAsTheSavedFileIsTheOneWatched) {
  namespace fs = std::filesystem;
  TempFolder temp;
  writeTestPdf(temp / "other.pdf", {{.width = 300, .content = {}}});
  const std::string other = fileBytes(temp / "other.pdf");
  const auto overwrite = [&](const fs::path& file) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << other;
  };
  const fs::path opened = temp / "opened.pdf", saved = temp / "saved.pdf", again = temp / "again.pdf";
  writeTestPdf(opened, {{.width = 600, .content = {}},
                        {.width = 500, .content = {}},
                        {.width = 400, .content = {}},
                        {.width = 350, .content = {}}});
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(opened));
  const Json loaded = connection.waitForLoad();
  ASSERT_EQ(loaded.value("_name", ""), "documentDimensions");
  const auto showPage = [&](size_t page) { scrollToPage(connection, loaded, page); };
  const auto reports = [&] { return fileChangeReports(connection); };
  const auto saveAs = [&](const fs::path& file) {
    return connection.waitForReply(connection.post({{"_name", "/Document.Save"}, {"url", file.string()}}));
  };
  showPage(0);
  // A change of its own, which every save writes after the opened bytes.
  const Json inserted = connection.waitForReply(
      connection.post({{"_name", "/Insert"},
                       {"_handler", "ANNOTATION"},
                       {"pageId", loaded["pageDimensions"][0]["id"]},
                       {"_activeType", "Square"},
                       {"props", {{"type", "Square"}, {"rect", {100, 100, 200, 160}}}}}));
  ASSERT_EQ(inserted["_success"], true) << inserted;
  ASSERT_EQ(saveAs(saved)["_success"], true);
  overwrite(opened);
  showPage(1);
  EXPECT_EQ(reports(), 0);
  const Json savedAgain = saveAs(again);
  EXPECT_EQ(savedAgain["_success"], true) << savedAgain;
  EXPECT_EQ(pageWidths(again), (std::vector<double>{600, 500, 400, 350}));
  EXPECT_EQ(second_reader::qpdfProblems(again.string()), "");
  EXPECT_EQ(second_reader::popplerPageCount(again.string()), 4);
  overwrite(again);
  showPage(2);
  EXPECT_EQ(reports(), 1);
}

// After a save in place the document is the file it saved, whichever file
// it goes on reading from: the save itself is no change, another program
// writing into the saved file or putting a new one in its place is.
TEST(Frames, AfterASaveInPlaceTheSavedFileIsTheOneWatched) {
  namespace fs = std::filesystem;
  TempFolder temp;
  writeTestPdf(temp / "other.pdf", {{.width = 300, .content = {}}});
  struct Case {
    const char* what;
    std::function<void(const fs::path& file)> change;
  };
  const Case cases[] = {
      {"overwritten in place",
       [&](const fs::path& file) {
         std::ofstream(file, std::ios::binary | std::ios::trunc) << fileBytes(temp / "other.pdf");
       }},
      {"replaced by a new file",
       [&](const fs::path& file) {
         fs::copy_file(temp / "other.pdf", temp / "new.pdf", fs::copy_options::overwrite_existing);
         fs::rename(temp / "new.pdf", file);
       }},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = temp / ("doc" + std::to_string(++index) + ".pdf");
    writeTestPdf(file, {TestPage{}, TestPage{}, TestPage{}, TestPage{}});
    HostConnection connection;
    ASSERT_TRUE(connection.openDocument(file));
    const Json loaded = connection.waitForLoad();
    ASSERT_EQ(loaded.value("_name", ""), "documentDimensions");
    scrollToPage(connection, loaded, 0);
    const Json inserted = connection.waitForReply(
        connection.post({{"_name", "/Insert"},
                         {"_handler", "ANNOTATION"},
                         {"pageId", loaded["pageDimensions"][0]["id"]},
                         {"_activeType", "Square"},
                         {"props", {{"type", "Square"}, {"rect", {100, 100, 200, 160}}}}}));
    ASSERT_EQ(inserted["_success"], true) << inserted;
    ASSERT_EQ(connection.waitForReply(connection.post({{"_name", "/Document.Save"}}))["_success"], true);
    EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
    EXPECT_EQ(second_reader::popplerPageCount(file.string()), 4);
    scrollToPage(connection, loaded, 1);
    EXPECT_EQ(fileChangeReports(connection), 0) << "its own save";
    c.change(file);
    scrollToPage(connection, loaded, 2);
    EXPECT_EQ(fileChangeReports(connection), 1);
    scrollToPage(connection, loaded, 3);
    EXPECT_EQ(fileChangeReports(connection), 1);
  }
}

}  // namespace
}  // namespace zelk::testing
