// The engine against MuPDF alone doing the same work in the same run:
// opening plus the first frame, scrolling a 1920 x 1080 view at device
// pixel ratio 2, resident memory after scrolling a long manual, copying
// all text, finding, thumbnails, drawing an ink stroke and typing into a
// text block of the page.
//
// Each engine benchmark has a "MuPdfAlone" twin: the same document, view
// and positions, rendered straight from MuPDF into one frame-sized pixmap
// per position (pages loaded and drawn anew, no cache).
//
// The batch tasks (merge, split, compress) run instead against the
// command-line tools qpdf and mutool on the same inputs, each reporting its
// output's size beside its time.

#include <benchmark/benchmark.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine_harness.h"
#include "idle_trim.h"
#include "layout.h"
#include "test_pdfs.h"
#include "test_paths.h"

namespace {

using zelk::testing::HostConnection;
using zelk::testing::Json;
using zelk::testing::TempFolder;
namespace fs = std::filesystem;

const std::string kGeoTopo = std::string(test_paths::samplePdfs()) + "/GeoTopo-komprimiert.pdf";
// The long manual of Debian's octave-doc package (scripts/bench-setup).
const std::string kManual = "/usr/share/doc/octave/octave.pdf";

constexpr double kViewWidth = 1920, kViewHeight = 1080, kPixelRatio = 2, kZoom = 1;

bool readable(const std::string& path) { return std::ifstream(path).good(); }

long residentBytes() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * 4096;
}

// The most the process has held resident so far (the kernel's high-water
// mark); 0 when it cannot be read.
long peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  }
  return 0;
}

// The median and the 95th percentile of the frames' latencies, in ms.
void reportLatencies(benchmark::State& state, std::vector<double> latencies) {
  if (latencies.empty()) return;
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double fraction) {
    return 1000 * latencies[std::min(latencies.size() - 1, static_cast<size_t>(fraction * latencies.size()))];
  };
  state.counters["p50_ms"] = at(0.5);
  state.counters["p95_ms"] = at(0.95);
}

// Positions from the top through `pages` pages of a one-up layout, a
// quarter view apart: each step brings a strip of new content in.
std::vector<double> scrollPositions(const zelk::Layout& layout, size_t pages) {
  const double end = layout.slots[std::min(pages, layout.slots.size()) - 1].bottom() * kZoom;
  std::vector<double> positions;
  for (double y = 0; y + kViewHeight <= end; y += kViewHeight / 4) positions.push_back(std::floor(y));
  return positions;
}

// ---- MuPDF alone -----------------------------------------------------

struct MuPdf {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  MuPdf() { fz_register_document_handlers(ctx); }
  ~MuPdf() { fz_drop_context(ctx); }
};

struct MuDocument {
  fz_context* ctx;
  fz_document* doc;
  zelk::Layout layout;
  MuDocument(fz_context* c, const std::string& path) : ctx(c), doc(fz_open_document(c, path.c_str())) {
    // A viewer needs every page's size for its layout, as the engine does.
    std::vector<zelk::Size> papers;
    pdf_document* pdf = pdf_document_from_fz_document(ctx, doc);
    for (int i = 0, n = fz_count_pages(ctx, doc); i < n; ++i) {
      fz_rect box;
      fz_matrix ctm;
      pdf_page_obj_transform(ctx, pdf_lookup_page_obj(ctx, pdf, i), &box, &ctm);
      const fz_rect b = fz_transform_rect(box, ctm);
      papers.push_back({(b.x1 - b.x0) * zelk::kUnitsPerPoint, (b.y1 - b.y0) * zelk::kUnitsPerPoint});
    }
    layout = zelk::layOutPages(papers, false);
  }
  ~MuDocument() { fz_drop_document(ctx, doc); }

  // One frame of the view at scroll position y and `zoom`: background, then each
  // visible page loaded and drawn at its place.
  void renderView(fz_pixmap* frame, double y, double zoom = kZoom) {
    fz_clear_pixmap_with_value(ctx, frame, 0xe0);
    const double scale = zoom * kPixelRatio;
    const double spaceLeft = std::max(0.0, (kViewWidth - layout.width * zoom) / 2);
    for (size_t i = 0; i < layout.slots.size(); ++i) {
      const zelk::Rect paper = zelk::paperRect(layout.slots[i]);
      if (paper.bottom() * zoom <= y) continue;
      if (paper.y * zoom >= y + kViewHeight) break;
      const float left = static_cast<float>((paper.x * zoom + spaceLeft) * kPixelRatio);
      const float top = static_cast<float>((paper.y * zoom - y) * kPixelRatio);
      fz_page* page = fz_load_page(ctx, doc, static_cast<int>(i));
      const fz_rect bounds = fz_bound_page(ctx, page);
      const float s = static_cast<float>(scale * zelk::kUnitsPerPoint);
      const fz_matrix ctm =
          fz_concat(fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(s, s)), fz_translate(left, top));
      fz_clear_pixmap_rect_with_value(ctx, frame, 255, fz_round_rect(fz_transform_rect(bounds, ctm)));
      fz_device* device = fz_new_draw_device(ctx, fz_identity, frame);
      fz_run_page(ctx, page, device, ctm, nullptr);
      fz_close_device(ctx, device);
      fz_drop_device(ctx, device);
      fz_drop_page(ctx, page);
    }
  }
};

fz_pixmap* newFrame(fz_context* ctx) {
  return fz_new_pixmap(ctx, fz_device_bgr(ctx), static_cast<int>(kViewWidth * kPixelRatio),
                       static_cast<int>(kViewHeight * kPixelRatio), nullptr, 1);
}

// ---- the engine --------------------------------------------------------

Json viewAt(double y) { return zelk::testing::viewMessage(kViewWidth, kViewHeight, kPixelRatio, kZoom, 0, y); }

// Waits for the frame showing position y; false on a hang or failure.
bool waitForFrameAt(HostConnection& connection, double y) {
  for (;;) {
    zelk::testing::FramePtr frame = connection.waitForFrame();
    if (!frame) return false;
    if (Json::parse(ZELKFrame_GetMetrics(frame.get()))["y"] == y) return true;
  }
}

// Waits for the finished frame at `zoom` (a scaled stand-in shown while
// the pages are drawn anew does not count); false on a hang or failure.
bool waitForFrameAtZoom(HostConnection& connection, double zoom) {
  for (;;) {
    zelk::testing::FramePtr frame = connection.waitForFrame();
    if (!frame) return false;
    const Json metrics = Json::parse(ZELKFrame_GetMetrics(frame.get()));
    if (metrics["zoom"] == zoom && !metrics.value("transforming", false)) return true;
  }
}

zelk::Layout layoutOf(const Json& dimensions) {
  zelk::Layout layout;
  layout.width = dimensions["width"];
  layout.height = dimensions["height"];
  for (const Json& page : dimensions["pageDimensions"]) {
    layout.slots.push_back({page["x"], page["y"], page["width"], page["height"]});
  }
  return layout;
}

// ---- open plus first frame ---------------------------------------------

void BM_OpenFirstFrame_Engine(benchmark::State& state, const std::string& path) {
  if (!readable(path)) return state.SkipWithError(("missing " + path + "; run scripts/bench-setup").c_str());
  for (auto _ : state) {
    auto connection = std::make_unique<HostConnection>();
    connection->openDocument(path);
    connection->send(viewAt(0));
    if (!waitForFrameAt(*connection, 0)) return state.SkipWithError("no frame");
    state.PauseTiming();
    connection.reset();  // closing is not part of opening
    state.ResumeTiming();
  }
}

void BM_OpenFirstFrame_MuPdfAlone(benchmark::State& state, const std::string& path) {
  if (!readable(path)) return state.SkipWithError(("missing " + path + "; run scripts/bench-setup").c_str());
  MuPdf mupdf;
  for (auto _ : state) {
    MuDocument document(mupdf.ctx, path);
    fz_pixmap* frame = newFrame(mupdf.ctx);
    document.renderView(frame, 0);
    fz_drop_pixmap(mupdf.ctx, frame);
  }
}

BENCHMARK_CAPTURE(BM_OpenFirstFrame_Engine, GeoTopo, kGeoTopo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenFirstFrame_MuPdfAlone, GeoTopo, kGeoTopo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenFirstFrame_Engine, Manual, kManual)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenFirstFrame_MuPdfAlone, Manual, kManual)->Unit(benchmark::kMillisecond);

// ---- scrolling -----------------------------------------------------------

// Scrolls through `pages` pages, one frame per position, each awaited before
// the next position is sent (the latency of a frame is its wall time).
void scrollEngine(benchmark::State& state, const std::string& path, size_t pages, bool reportMemory) {
  if (!readable(path)) return state.SkipWithError(("missing " + path + "; run scripts/bench-setup").c_str());
  size_t frames = 0;
  double seconds = 0;
  std::vector<double> latencies;
  for (auto _ : state) {
    state.PauseTiming();
    if (reportMemory) state.counters["before_open_MiB"] = residentBytes() / 1048576.0;
    auto connection = std::make_unique<HostConnection>();
    connection->openDocument(path);
    const std::vector<double> positions = scrollPositions(layoutOf(connection->waitForLoad()), pages);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (double y : positions) {
      const auto asked = std::chrono::steady_clock::now();
      connection->send(viewAt(y));
      if (!waitForFrameAt(*connection, y)) return state.SkipWithError("no frame");
      latencies.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    frames += positions.size();
    if (reportMemory) state.counters["resident_MiB"] = residentBytes() / 1048576.0;
    state.PauseTiming();
    connection.reset();
    if (reportMemory) {
      // The engine gives its free heap back once it has been quiet a while.
      std::this_thread::sleep_for(zelk::kIdleTrimQuiet + std::chrono::milliseconds(500));
      state.counters["peak_MiB"] = peakResidentBytes() / 1048576.0;
      state.counters["after_close_MiB"] = residentBytes() / 1048576.0;
    }
    state.ResumeTiming();
  }
  state.counters["fps"] = frames / seconds;
  state.counters["latency_ms"] = 1000 * seconds / frames;
  reportLatencies(state, std::move(latencies));
}

void scrollMuPdf(benchmark::State& state, const std::string& path, size_t pages, bool reportMemory) {
  if (!readable(path)) return state.SkipWithError(("missing " + path + "; run scripts/bench-setup").c_str());
  auto mupdf = std::make_unique<MuPdf>();
  size_t frames = 0;
  double seconds = 0;
  std::vector<double> latencies;
  if (reportMemory) state.counters["before_open_MiB"] = residentBytes() / 1048576.0;
  for (auto _ : state) {
    MuDocument document(mupdf->ctx, path);
    const std::vector<double> positions = scrollPositions(document.layout, pages);
    fz_pixmap* frame = newFrame(mupdf->ctx);
    const auto start = std::chrono::steady_clock::now();
    for (double y : positions) {
      const auto asked = std::chrono::steady_clock::now();
      document.renderView(frame, y);
      latencies.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    frames += positions.size();
    fz_drop_pixmap(mupdf->ctx, frame);
    if (reportMemory) state.counters["resident_MiB"] = residentBytes() / 1048576.0;
  }
  if (reportMemory) {
    // Closing here is dropping the document (above) and the context.
    mupdf.reset();
    state.counters["peak_MiB"] = peakResidentBytes() / 1048576.0;
    state.counters["after_close_MiB"] = residentBytes() / 1048576.0;
  }
  state.counters["fps"] = frames / seconds;
  state.counters["latency_ms"] = 1000 * seconds / frames;
  reportLatencies(state, std::move(latencies));
}

void BM_Scroll100Pages_Engine(benchmark::State& state) { scrollEngine(state, kGeoTopo, 100, false); }
void BM_Scroll100Pages_MuPdfAlone(benchmark::State& state) { scrollMuPdf(state, kGeoTopo, 100, false); }
BENCHMARK(BM_Scroll100Pages_Engine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Scroll100Pages_MuPdfAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

// Resident memory after the whole manual: the engine's caches are bounded
// in bytes, so it must not grow with the page count. Resident memory is the
// process's: each twin means something only in a process of its own, which
// scripts/bench-report gives it (--benchmark_filter naming one twin).
void BM_ScrollWholeManual_Engine(benchmark::State& state) { scrollEngine(state, kManual, SIZE_MAX, true); }
void BM_ScrollWholeManual_MuPdfAlone(benchmark::State& state) { scrollMuPdf(state, kManual, SIZE_MAX, true); }
BENCHMARK(BM_ScrollWholeManual_Engine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScrollWholeManual_MuPdfAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- a zoom change -----------------------------------------------------

// The open GeoTopo view at its top, switched between 100 % and 150 %: the
// time from the new zoom to its finished frame.
constexpr double kZooms[] = {1.5, 1.0};

void BM_ZoomChange_Engine(benchmark::State& state) {
  HostConnection connection;
  connection.openDocument(kGeoTopo);
  connection.send(viewAt(0));
  if (!waitForFrameAt(connection, 0)) return state.SkipWithError("no frame");
  size_t step = 0;
  for (auto _ : state) {
    const double zoom = kZooms[step++ % 2];
    connection.send(zelk::testing::viewMessage(kViewWidth, kViewHeight, kPixelRatio, zoom, 0, 0));
    if (!waitForFrameAtZoom(connection, zoom)) return state.SkipWithError("no frame");
  }
}

void BM_ZoomChange_MuPdfAlone(benchmark::State& state) {
  MuPdf mupdf;
  MuDocument document(mupdf.ctx, kGeoTopo);
  fz_pixmap* frame = newFrame(mupdf.ctx);
  document.renderView(frame, 0);
  size_t step = 0;
  for (auto _ : state) document.renderView(frame, 0, kZooms[step++ % 2]);
  fz_drop_pixmap(mupdf.ctx, frame);
}
BENCHMARK(BM_ZoomChange_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomChange_MuPdfAlone)->Unit(benchmark::kMillisecond);

// ---- selecting and copying all text --------------------------------------

// "selectAll" then "/Selection.GetDetails" on the loaded manual: the text
// and line rectangles of every page, against MuPDF alone extracting each
// page's text and copying it out.
void BM_SelectAllDetailsManual_Engine(benchmark::State& state) {
  if (!readable(kManual)) return state.SkipWithError(("missing " + kManual + "; run scripts/bench-setup").c_str());
  HostConnection connection;
  connection.openDocument(kManual);
  connection.waitForLoad();
  size_t bytes = 0;
  for (auto _ : state) {
    connection.send({{"_name", "selectAll"}});
    const Json reply = connection.waitForReply(connection.post({{"_name", "/Selection.GetDetails"}}));
    bytes = reply["details"]["text"].get_ref<const std::string&>().size();
  }
  state.counters["text_MiB"] = bytes / 1048576.0;
  state.counters["resident_MiB"] = residentBytes() / 1048576.0;
}

void BM_SelectAllDetailsManual_MuPdfAlone(benchmark::State& state) {
  if (!readable(kManual)) return state.SkipWithError(("missing " + kManual + "; run scripts/bench-setup").c_str());
  MuPdf mupdf;
  fz_document* doc = fz_open_document(mupdf.ctx, kManual.c_str());
  const int pages = fz_count_pages(mupdf.ctx, doc);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text;
    for (int i = 0; i < pages; ++i) {
      fz_stext_page* page = fz_new_stext_page_from_page_number(mupdf.ctx, doc, i, nullptr);
      const fz_rect all = page->mediabox;
      char* copied = fz_copy_selection(mupdf.ctx, page, fz_make_point(all.x0, all.y0), fz_make_point(all.x1, all.y1), 0);
      text += copied;
      text += '\n';
      fz_free(mupdf.ctx, copied);
      fz_drop_stext_page(mupdf.ctx, page);
    }
    bytes = text.size();
  }
  fz_drop_document(mupdf.ctx, doc);
  state.counters["text_MiB"] = bytes / 1048576.0;
}

BENCHMARK(BM_SelectAllDetailsManual_Engine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SelectAllDetailsManual_MuPdfAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- content records -------------------------------------------------------

// Manual pages whose content records are read, one new page per iteration
// so that no page's model is reused.
constexpr int kContentPages = 50;

// "/Load" of a page's "CONTENT" store: paragraphs and image placements,
// against MuPDF alone making the same page's structured text.
void BM_ContentRecordsManual_Engine(benchmark::State& state) {
  if (!readable(kManual)) return state.SkipWithError(("missing " + kManual + "; run scripts/bench-setup").c_str());
  HostConnection connection;
  connection.openDocument(kManual);
  const Json dimensions = connection.waitForLoad();
  const Json& pages = dimensions["pageDimensions"];
  size_t page = 0, records = 0;
  for (auto _ : state) {
    const Json reply = connection.waitForReply(connection.post(
        {{"_name", "/Load"}, {"_handler", "CONTENT"}, {"pageId", pages[page++ % pages.size()]["id"]}}));
    records += reply["data"].size();
  }
  state.counters["records_per_page"] = static_cast<double>(records) / std::max<size_t>(page, 1);
}

void BM_ContentRecordsManual_MuPdfAlone(benchmark::State& state) {
  if (!readable(kManual)) return state.SkipWithError(("missing " + kManual + "; run scripts/bench-setup").c_str());
  MuPdf mupdf;
  fz_document* doc = fz_open_document(mupdf.ctx, kManual.c_str());
  const int pages = fz_count_pages(mupdf.ctx, doc);
  fz_stext_options options{};
  options.flags = FZ_STEXT_PRESERVE_IMAGES;
  int page = 0;
  size_t blocks = 0;
  for (auto _ : state) {
    fz_stext_page* text = fz_new_stext_page_from_page_number(mupdf.ctx, doc, page++ % pages, &options);
    for (fz_stext_block* block = text->first_block; block; block = block->next) ++blocks;
    fz_drop_stext_page(mupdf.ctx, text);
  }
  fz_drop_document(mupdf.ctx, doc);
  state.counters["blocks_per_page"] = static_cast<double>(blocks) / std::max(page, 1);
}

BENCHMARK(BM_ContentRecordsManual_Engine)->Unit(benchmark::kMillisecond)->Iterations(kContentPages);
BENCHMARK(BM_ContentRecordsManual_MuPdfAlone)->Unit(benchmark::kMillisecond)->Iterations(kContentPages);

// ---- find ---------------------------------------------------------------

// A word the manual uses on most of its pages.
const std::string kManualWord = "matrix";

// "/Find.Start" on the loaded manual until its first result, or until the
// last progress, against MuPDF alone extracting and searching page by page.
void findEngine(benchmark::State& state, bool whole) {
  if (!readable(kManual)) return state.SkipWithError(("missing " + kManual + "; run scripts/bench-setup").c_str());
  HostConnection connection;
  connection.openDocument(kManual);
  connection.waitForLoad();
  size_t hits = 0;
  for (auto _ : state) {
    const size_t from = connection.messages().size();
    connection.send({{"_name", "/Find.Stop"}});
    connection.send({{"_name", "/Find.Start"}, {"text", kManualWord}, {"caseSensitive", false}, {"contextLength", 48}});
    // Each message is looked at once: scanning them all again after every
    // task would charge the engine for the benchmark's own quadratic work.
    hits = 0;
    size_t scanned = from;
    zelk::testing::runUntil([&] {
      const auto& all = connection.messages();
      for (; scanned < all.size(); ++scanned) {
        const std::string name = all[scanned].value("_name", "");
        if (name == "/Find.Result" && !whole) {
          // Results are numbered from 0 in each search: those of the search
          // the last round stopped, still queued for the main thread, come
          // first and carry higher numbers.
          if (all[scanned].value("index", -1) != 0) continue;
          hits = 1;
          return true;
        }
        hits += name == "/Find.Result";
        if (name == "/Find.Progress" && all[scanned]["finded"] == all[scanned]["total"]) return true;
      }
      return false;
    });
  }
  connection.send({{"_name", "/Find.Stop"}});
  state.counters["hits"] = static_cast<double>(hits);
}

void findMuPdf(benchmark::State& state, bool whole) {
  if (!readable(kManual)) return state.SkipWithError(("missing " + kManual + "; run scripts/bench-setup").c_str());
  MuPdf mupdf;
  fz_document* doc = fz_open_document(mupdf.ctx, kManual.c_str());
  const int pages = fz_count_pages(mupdf.ctx, doc);
  std::vector<fz_quad> quads(4096);
  std::vector<int> marks(quads.size());
  size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (int i = 0; i < pages && (whole || hits == 0); ++i) {
      fz_stext_page* page = fz_new_stext_page_from_page_number(mupdf.ctx, doc, i, nullptr);
      const int count = fz_search_stext_page(mupdf.ctx, page, kManualWord.c_str(), marks.data(), quads.data(),
                                             static_cast<int>(quads.size()));
      for (int q = 0; q < count; ++q) hits += marks[static_cast<size_t>(q)] ? 1 : 0;
      fz_drop_stext_page(mupdf.ctx, page);
    }
  }
  fz_drop_document(mupdf.ctx, doc);
  state.counters["hits"] = static_cast<double>(hits);
}

void BM_FindFirstHitManual_Engine(benchmark::State& state) { findEngine(state, false); }
void BM_FindFirstHitManual_MuPdfAlone(benchmark::State& state) { findMuPdf(state, false); }
void BM_FindWholeManual_Engine(benchmark::State& state) { findEngine(state, true); }
void BM_FindWholeManual_MuPdfAlone(benchmark::State& state) { findMuPdf(state, true); }
BENCHMARK(BM_FindFirstHitManual_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFirstHitManual_MuPdfAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWholeManual_Engine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FindWholeManual_MuPdfAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- thumbnails -----------------------------------------------------------

// One 200 x 258 dark thumbnail of the manual's first page written as PNG,
// against MuPDF alone drawing the page and saving the same picture.
void BM_ThumbnailManual_Engine(benchmark::State& state) {
  if (!readable(kManual)) return state.SkipWithError(("missing " + kManual + "; run scripts/bench-setup").c_str());
  zelk::testing::TempFolder folder;
  HostConnection connection;
  connection.openDocument(kManual);
  connection.waitForLoad();
  const std::string output = (folder / "thumb.png").string();
  for (auto _ : state) {
    const Json reply = connection.waitForReply(connection.post(
        {{"_name", "/Thumb.Load"}, {"url", ""}, {"password", ""}, {"pageIndex", 0}, {"width", 200}, {"height", 258},
         {"output", output}, {"isDark", true}, {"darkExclusionValue", 0.16}}));
    if (reply["_success"] != true) return state.SkipWithError("the thumbnail failed");
  }
}

void BM_ThumbnailManual_MuPdfAlone(benchmark::State& state) {
  if (!readable(kManual)) return state.SkipWithError(("missing " + kManual + "; run scripts/bench-setup").c_str());
  zelk::testing::TempFolder folder;
  MuPdf mupdf;
  fz_context* ctx = mupdf.ctx;
  fz_document* doc = fz_open_document(ctx, kManual.c_str());
  const std::string output = (folder / "thumb.png").string();
  for (auto _ : state) {
    fz_page* page = fz_load_page(ctx, doc, 0);
    const fz_rect bounds = fz_bound_page(ctx, page);
    const fz_matrix ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0),
                                    fz_scale(200 / (bounds.x1 - bounds.x0), 258 / (bounds.y1 - bounds.y0)));
    fz_pixmap* pixmap = fz_new_pixmap(ctx, fz_device_rgb(ctx), 200, 258, nullptr, 0);
    fz_clear_pixmap_with_value(ctx, pixmap, 0xff);
    fz_device* device = fz_new_draw_device(ctx, ctm, pixmap);
    fz_run_page(ctx, page, device, fz_identity, nullptr);
    fz_close_device(ctx, device);
    fz_drop_device(ctx, device);
    fz_save_pixmap_as_png(ctx, pixmap, output.c_str());
    fz_drop_pixmap(ctx, pixmap);
    fz_drop_page(ctx, page);
  }
  fz_drop_document(ctx, doc);
}

BENCHMARK(BM_ThumbnailManual_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailManual_MuPdfAlone)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- drawing ink -----------------------------------------------------------

// A stroke of 500 points drawn point by point, as the application sends it
// while the pointer moves: each step changes the ink's list to the points
// so far and waits for the frame that shows it.
constexpr int kInkPoints = 500;

std::vector<std::pair<double, double>> inkStroke() {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < kInkPoints; ++i) {
    points.emplace_back(100 + i * 1.2, 300 + 80 * std::sin(i / 20.0));  // page space
  }
  return points;
}

// Opens `file` and shows its first page; `prepare` runs untimed, then
// `steps` changes are timed, each followed by the frame that shows it. The
// average step goes into "step_ms". `prepare` and `change` give false when
// the engine refuses.
void timeChangesWithFrames(benchmark::State& state, const std::string& file, int steps,
                           const std::function<bool(HostConnection&, int64_t pageId)>& prepare,
                           const std::function<bool(HostConnection&, int step)>& change) {
  size_t done = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto connection = std::make_unique<HostConnection>();
    connection->openDocument(file);
    const int64_t pageId = connection->waitForLoad()["pageDimensions"][0]["id"];
    connection->send(viewAt(0));
    if (!waitForFrameAt(*connection, 0)) return state.SkipWithError("no frame");
    if (!prepare(*connection, pageId)) return state.SkipWithError("the preparation failed");
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) {
      if (!change(*connection, i)) return state.SkipWithError("a change failed");
      // The view moves by one pixel each step, so that the awaited frame is
      // one rendered after the change.
      const double y = (i + 1) % 2;
      connection->send(viewAt(y));
      if (!waitForFrameAt(*connection, y)) return state.SkipWithError("no frame");
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done += steps;
    state.PauseTiming();
    connection.reset();
    state.ResumeTiming();
  }
  state.counters["step_ms"] = 1000 * seconds / done;
}

void BM_InkStroke500Points_Engine(benchmark::State& state) {
  if (!readable(kGeoTopo)) return state.SkipWithError(("missing " + kGeoTopo + "; run scripts/bench-setup").c_str());
  const auto stroke = inkStroke();
  int64_t pageId = 0, id = 0;
  Json points;
  timeChangesWithFrames(
      state, kGeoTopo, kInkPoints,
      [&](HostConnection& connection, int64_t page) {
        pageId = page;
        points = Json::array();
        const Json inserted = connection.waitForReply(connection.post(
            {{"_name", "/Insert"}, {"_handler", "ANNOTATION"}, {"_activeType", "Ink"}, {"pageId", pageId},
             {"props", {{"type", "Ink"}, {"rect", {100, 300, 101, 301}}, {"C", 4278190335u}, {"@thickness", 2}}}}));
        if (inserted["_success"] != true) return false;
        id = inserted["data"]["props"]["id"];
        return true;
      },
      [&](HostConnection& connection, int i) {
        points.push_back({stroke[i].first, stroke[i].second});
        return connection.waitForReply(connection.post({{"_name", "/Update"}, {"_handler", "ANNOTATION"},
                                                        {"_activeType", "Ink"}, {"pageId", pageId}, {"id", id},
                                                        {"props", {{"InkList", Json::array({points})}}}}))["_success"] == true;
      });
}

void BM_InkStroke500Points_MuPdfAlone(benchmark::State& state) {
  if (!readable(kGeoTopo)) return state.SkipWithError(("missing " + kGeoTopo + "; run scripts/bench-setup").c_str());
  const auto stroke = inkStroke();
  MuPdf mupdf;
  fz_context* ctx = mupdf.ctx;
  size_t steps = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MuDocument document(ctx, kGeoTopo);
    pdf_page* page = pdf_load_page(ctx, pdf_document_from_fz_document(ctx, document.doc), 0);
    pdf_annot* annot = pdf_create_annot(ctx, page, PDF_ANNOT_INK);
    const float blue[3] = {0, 0, 1};
    pdf_set_annot_color(ctx, annot, 3, blue);
    pdf_set_annot_border(ctx, annot, 2);
    const fz_rect bounds = pdf_bound_page(ctx, page);
    fz_pixmap* frame = newFrame(ctx);
    std::vector<fz_point> points;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kInkPoints; ++i) {
      // Page space to MuPDF's page coordinates, as the engine converts.
      points.push_back({static_cast<float>((stroke[i].first - 5) * 0.75 + bounds.x0),
                        static_cast<float>((stroke[i].second - 3) * 0.75 + bounds.y0)});
      const int count = static_cast<int>(points.size());
      pdf_set_annot_ink_list(ctx, annot, 1, &count, points.data());
      pdf_update_annot(ctx, annot);
      document.renderView(frame, (i + 1) % 2);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    steps += kInkPoints;
    state.PauseTiming();
    fz_drop_pixmap(ctx, frame);
    pdf_drop_annot(ctx, annot);
    fz_drop_page(ctx, &page->super);
    state.ResumeTiming();
  }
  state.counters["step_ms"] = 1000 * seconds / steps;
}

BENCHMARK(BM_InkStroke500Points_Engine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InkStroke500Points_MuPdfAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- typing into a text block ------------------------------------------------

// One paragraph of 2,000 characters: 40 lines of 50 in 10 pt Courier, so
// that every line is as wide as the next and they make one block.
constexpr int kTypingSteps = 50;

fs::path writeLongParagraph(const TempFolder& folder) {
  std::string content = "BT /F1 10 Tf 12 TL 72 740 Td ";
  for (int line = 0; line < 40; ++line) {
    std::string text;
    for (int i = 0; text.size() < 50; ++i) text += std::string("word") + char('a' + (line + i) % 26) + ' ';
    text.resize(49);
    content += "(" + text + "x) Tj T* ";
  }
  content += "ET";
  const fs::path file = folder / "paragraph.pdf";
  zelk::testing::writeTestPdf(
      file, {{.content = content, .resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >>"}});
  return file;
}

// Each step inserts one character in the middle of the block and waits for
// the reply and the frame that shows it.
void BM_TypeIntoParagraph2000_Engine(benchmark::State& state) {
  TempFolder folder;
  const fs::path file = writeLongParagraph(folder);
  Json block;
  timeChangesWithFrames(
      state, file.string(), kTypingSteps,
      [&](HostConnection& connection, int64_t pageId) {
        const Json records = connection.waitForReply(
            connection.post({{"_name", "/Load"}, {"_handler", "CONTENT"}, {"pageId", pageId}}))["data"];
        if (records.empty() || records[0]["type"] != "Text") return false;
        block = {{"_handler", "CONTENT"}, {"_activeType", "Text"}, {"pageId", pageId}, {"id", records[0]["id"]}};
        Json message = block;
        message["_name"] = "/LoadData";
        const Json loaded = connection.waitForReply(connection.post(message));
        // The block must be the 2,000 characters written.
        return loaded["data"]["para"]["delta"]["chars"]["codes"].size() >= 2000;
      },
      [&](HostConnection& connection, int i) {
        Json message = block;
        message["_name"] = "/Edit";
        message["command"] = {{"name", "INSERT"}, {"start", 1000}, {"codes", {'a' + i % 26}}};
        return connection.waitForReply(connection.post(message))["_success"] == true;
      });
}

// MuPDF alone draws the same page into a frame once per step.
void BM_TypeIntoParagraph2000_MuPdfAlone(benchmark::State& state) {
  TempFolder folder;
  const fs::path file = writeLongParagraph(folder);
  MuPdf mupdf;
  fz_context* ctx = mupdf.ctx;
  size_t steps = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MuDocument document(ctx, file.string());
    fz_pixmap* frame = newFrame(ctx);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTypingSteps; ++i) document.renderView(frame, (i + 1) % 2);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    steps += kTypingSteps;
    state.PauseTiming();
    fz_drop_pixmap(ctx, frame);
    state.ResumeTiming();
  }
  state.counters["step_ms"] = 1000 * seconds / steps;
}

BENCHMARK(BM_TypeIntoParagraph2000_Engine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TypeIntoParagraph2000_MuPdfAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

namespace {

// ---- saving and reorganising ---------------------------------------------
// Saving after one new annotation (an incremental save) and after a new
// password (a full rewrite), and reversing the manual's pages, against
// MuPDF alone doing the same on a fresh copy.

const std::string kSaveCopy = "/tmp/folivra-bench-save.pdf";

void addSquareEngine(HostConnection& connection, int64_t pageId) {
  connection.waitForReply(connection.post({{"_name", "/Insert"}, {"_handler", "ANNOTATION"}, {"pageId", pageId},
                                           {"_activeType", "Square"},
                                           {"props", {{"type", "Square"}, {"rect", {100, 100, 200, 160}}}}}));
}

void BM_Save_Engine(benchmark::State& state, bool full) {
  if (!readable(kGeoTopo)) return state.SkipWithError(("missing " + kGeoTopo + "; run scripts/bench-setup").c_str());
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(kGeoTopo, kSaveCopy, std::filesystem::copy_options::overwrite_existing);
    auto connection = std::make_unique<HostConnection>();
    connection->openDocument(kSaveCopy);
    const Json dimensions = connection->waitForLoad();
    addSquareEngine(*connection, dimensions["pageDimensions"][0]["id"]);
    if (full) connection->waitForReply(connection->post({{"_name", "/Document.SetPassword"}, {"password", "pw"}}));
    state.ResumeTiming();
    connection->waitForReply(connection->post({{"_name", "/Document.Save"}, {"url", kSaveCopy}}));
    state.PauseTiming();
    connection.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove(kSaveCopy);
}

void BM_Save_MuPdfAlone(benchmark::State& state, bool full) {
  if (!readable(kGeoTopo)) return state.SkipWithError(("missing " + kGeoTopo + "; run scripts/bench-setup").c_str());
  MuPdf mupdf;
  fz_context* ctx = mupdf.ctx;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(kGeoTopo, kSaveCopy, std::filesystem::copy_options::overwrite_existing);
    pdf_document* doc = pdf_open_document(ctx, kSaveCopy.c_str());
    pdf_page* page = pdf_load_page(ctx, doc, 0);
    pdf_annot* annot = pdf_create_annot(ctx, page, PDF_ANNOT_SQUARE);
    pdf_set_annot_rect(ctx, annot, fz_make_rect(72, 72, 150, 120));
    pdf_update_annot(ctx, annot);
    pdf_write_options options = pdf_default_write_options;
    if (full) {
      options.do_garbage = 1;
      options.do_compress = 1;
      options.do_encrypt = PDF_ENCRYPT_AES_256;
      std::strcpy(options.upwd_utf8, "pw");
      std::strcpy(options.opwd_utf8, "pw");
    } else {
      options.do_incremental = 1;
    }
    state.ResumeTiming();
    pdf_save_document(ctx, doc, kSaveCopy.c_str(), &options);
    state.PauseTiming();
    pdf_drop_annot(ctx, annot);
    fz_drop_page(ctx, &page->super);
    pdf_drop_document(ctx, doc);
    state.ResumeTiming();
  }
  std::filesystem::remove(kSaveCopy);
}

// Saving the manual after one text block of its first page was rewritten:
// the block goes into the page's content with its font, then the file is
// saved incrementally, as MuPDF alone saves it.
void BM_SaveEditedBlockManual_Engine(benchmark::State& state) {
  if (!readable(kManual)) return state.SkipWithError(("missing " + kManual + "; run scripts/bench-setup").c_str());
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(kManual, kSaveCopy, std::filesystem::copy_options::overwrite_existing);
    auto connection = std::make_unique<HostConnection>();
    connection->openDocument(kSaveCopy);
    const int64_t pageId = connection->waitForLoad()["pageDimensions"][0]["id"];
    const Json records = connection->waitForReply(
        connection->post({{"_name", "/Load"}, {"_handler", "CONTENT"}, {"pageId", pageId}}))["data"];
    Json block;
    for (const Json& record : records) {
      if (record["type"] == "Text") {
        block = {{"_handler", "CONTENT"}, {"_activeType", "Text"}, {"pageId", pageId}, {"id", record["id"]}};
        break;
      }
    }
    if (block.is_null()) return state.SkipWithError("no text block on the manual's first page");
    Json edit = block;
    edit["_name"] = "/Edit";
    edit["command"] = {{"name", "REPLACE"}, {"start", 0}, {"codes", {'E', 'd', 'i', 't', 'e', 'd'}}};
    connection->waitForReply(connection->post(edit));
    state.ResumeTiming();
    const Json saved = connection->waitForReply(connection->post({{"_name", "/Document.Save"}, {"url", kSaveCopy}}));
    state.PauseTiming();
    if (saved["_success"] != true) return state.SkipWithError(saved.dump().c_str());
    connection.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove(kSaveCopy);
}

void BM_SaveEditedBlockManual_MuPdfAlone(benchmark::State& state) {
  if (!readable(kManual)) return state.SkipWithError(("missing " + kManual + "; run scripts/bench-setup").c_str());
  MuPdf mupdf;
  fz_context* ctx = mupdf.ctx;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(kManual, kSaveCopy, std::filesystem::copy_options::overwrite_existing);
    pdf_document* doc = pdf_open_document(ctx, kSaveCopy.c_str());
    pdf_write_options options = pdf_default_write_options;
    options.do_incremental = 1;
    state.ResumeTiming();
    pdf_save_document(ctx, doc, kSaveCopy.c_str(), &options);
    state.PauseTiming();
    pdf_drop_document(ctx, doc);
    state.ResumeTiming();
  }
  std::filesystem::remove(kSaveCopy);
}

BENCHMARK(BM_SaveEditedBlockManual_Engine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveEditedBlockManual_MuPdfAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_CAPTURE(BM_Save_Engine, Incremental, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save_MuPdfAlone, Incremental, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save_Engine, Full, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save_MuPdfAlone, Full, true)->Unit(benchmark::kMillisecond);

void BM_ReverseManual_Engine(benchmark::State& state) {
  if (!readable(kManual)) return state.SkipWithError(("missing " + kManual + "; run scripts/bench-setup").c_str());
  for (auto _ : state) {
    state.PauseTiming();
    auto connection = std::make_unique<HostConnection>();
    connection->openDocument(kManual);
    const size_t pages = connection->waitForLoad()["pageDimensions"].size();
    Json entries = Json::array();
    for (size_t i = pages; i-- > 0;) entries.push_back(i);
    state.ResumeTiming();
    connection->waitForReply(connection->post({{"_name", "/Document.ReorganizePages"}, {"entries", entries}}));
    state.PauseTiming();
    connection.reset();
    state.ResumeTiming();
  }
}

void BM_ReverseManual_MuPdfAlone(benchmark::State& state) {
  if (!readable(kManual)) return state.SkipWithError(("missing " + kManual + "; run scripts/bench-setup").c_str());
  MuPdf mupdf;
  fz_context* ctx = mupdf.ctx;
  for (auto _ : state) {
    state.PauseTiming();
    pdf_document* doc = pdf_open_document(ctx, kManual.c_str());
    const int pages = pdf_count_pages(ctx, doc);
    state.ResumeTiming();
    // The same steps: every page moved to the end in reverse order, then
    // the old list removed.
    std::vector<pdf_obj*> objects;
    for (int i = 0; i < pages; ++i) objects.push_back(pdf_keep_obj(ctx, pdf_lookup_page_obj(ctx, doc, i)));
    for (int i = pages; i-- > 0;) pdf_insert_page(ctx, doc, pdf_count_pages(ctx, doc), objects[i]);
    pdf_delete_page_range(ctx, doc, 0, pages);
    state.PauseTiming();
    for (pdf_obj* object : objects) pdf_drop_obj(ctx, object);
    pdf_drop_document(ctx, doc);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_ReverseManual_Engine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReverseManual_MuPdfAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- batch tasks: the engine against the command-line tools -------------
//
// The work happens off the calling thread (in the engine's task threads or
// a child process), so these benchmarks count real time.

// The medium quality of the compress dialog.
constexpr double kCompressQuality = 0.6;

// A file's size, or the sum of a folder's files.
double mebibytes(const fs::path& path) {
  uintmax_t bytes = 0;
  if (fs::is_directory(path)) {
    for (const auto& entry : fs::recursive_directory_iterator(path)) bytes += entry.is_regular_file() ? entry.file_size() : 0;
  } else if (fs::exists(path)) {
    bytes = fs::file_size(path);
  }
  return static_cast<double>(bytes) / 1048576.0;
}

// The program's path in PATH; empty when it is not installed.
std::string installedProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (size_t start = 0; start <= folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Runs a program with a fixed argument list, no shell between; its exit
// status, -1 when it did not start or did not exit.
int runProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One run of the tool per iteration. `output` (a file, or with
// `outputFolder` a folder made anew) is removed before each run and
// measured after the last.
void toolBenchmark(benchmark::State& state, std::vector<std::string> arguments, const fs::path& output,
                   bool outputFolder = false) {
  const std::string tool = arguments[0];
  arguments[0] = installedProgram(tool);
  if (arguments[0].empty()) return state.SkipWithError((tool + " is not installed; run scripts/bench-setup").c_str());
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(output);
    if (outputFolder) fs::create_directory(output);
    state.ResumeTiming();
    if (runProgram(arguments) != 0) return state.SkipWithError((tool + " failed").c_str());
  }
  state.counters["output_MiB"] = mebibytes(output);
}

// One task per iteration on a processor connection, from the start request
// to the end event. Its output is removed before each run (split makes its
// folder itself) and measured after the last.
void engineTaskBenchmark(benchmark::State& state, Json request, const fs::path& output) {
  HostConnection processor;
  if (!processor.open(1, "{}")) return state.SkipWithError("no processor connection");
  request["_name"] = "/Task.Start";
  request["output"] = output.string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(output);
    state.ResumeTiming();
    if (processor.waitForReply(processor.post(request))["_success"] != true) return state.SkipWithError("refused");
    const Json end = processor.waitForAny({"/Task.OnFinished", "/Task.OnCancled"});
    if (end["_success"] != true) return state.SkipWithError(("the task failed: " + end.dump()).c_str());
  }
  state.counters["output_MiB"] = mebibytes(output);
}

bool haveMergeInputs(benchmark::State& state) {
  for (const std::string& path : {kManual, kGeoTopo}) {
    if (!readable(path)) {
      state.SkipWithError(("missing " + path + "; run scripts/bench-setup").c_str());
      return false;
    }
  }
  return true;
}

void BM_MergeManualGeoTopo_Engine(benchmark::State& state) {
  if (!haveMergeInputs(state)) return;
  TempFolder temp;
  engineTaskBenchmark(state,
                      {{"taskType", "Merge"},
                       {"entries", {{{"url", kManual}, {"password", ""}}, {{"url", kGeoTopo}, {"password", ""}}}}},
                      temp / "merged.pdf");
}

void BM_MergeManualGeoTopo_Qpdf(benchmark::State& state) {
  if (!haveMergeInputs(state)) return;
  TempFolder temp;
  const fs::path output = temp / "merged.pdf";
  toolBenchmark(state, {"qpdf", "--warning-exit-0", "--empty", "--pages", kManual, kGeoTopo, "--", output}, output);
}

void BM_MergeManualGeoTopo_Mutool(benchmark::State& state) {
  if (!haveMergeInputs(state)) return;
  TempFolder temp;
  const fs::path output = temp / "merged.pdf";
  toolBenchmark(state, {"mutool", "merge", "-o", output, kManual, kGeoTopo}, output);
}

BENCHMARK(BM_MergeManualGeoTopo_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeManualGeoTopo_Qpdf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeManualGeoTopo_Mutool)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kSplitPages = 100;

void BM_SplitManual100Pages_Engine(benchmark::State& state) {
  if (!readable(kManual)) return state.SkipWithError(("missing " + kManual + "; run scripts/bench-setup").c_str());
  ZELKRaster* raster = ZELK_RasterOpen(kManual.c_str(), "", nullptr);
  const int pages = raster ? ZELK_RasterPageCount(raster) : 0;
  ZELK_RasterClose(raster);
  Json ranges = Json::array();
  for (int first = 0; first < pages; first += kSplitPages) ranges.push_back({first, std::min(first + kSplitPages, pages)});
  TempFolder temp;
  engineTaskBenchmark(state, {{"taskType", "Split"}, {"url", kManual}, {"password", ""}, {"ranges", ranges}},
                      temp / "parts");
}

void BM_SplitManual100Pages_Qpdf(benchmark::State& state) {
  if (!readable(kManual)) return state.SkipWithError(("missing " + kManual + "; run scripts/bench-setup").c_str());
  TempFolder temp;
  const fs::path folder = temp / "parts";
  toolBenchmark(state,
                {"qpdf", "--warning-exit-0", "--split-pages=" + std::to_string(kSplitPages), kManual, folder / "octave.pdf"},
                folder, true);
}

BENCHMARK(BM_SplitManual100Pages_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplitManual100Pages_Qpdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file to compress: the manual, or 60 pages of photos drawn at
// 200 dpi written into `temp`; empty after a skip.
std::string compressInput(benchmark::State& state, bool photos, const TempFolder& temp) {
  if (photos) {
    const fs::path file = temp / "photos.pdf";
    zelk::testing::writePhotoFile(file, {}, std::vector<double>(60, 2.0));
    return file;
  }
  if (!readable(kManual)) {
    state.SkipWithError(("missing " + kManual + "; run scripts/bench-setup").c_str());
    return {};
  }
  return kManual;
}

void BM_Compress_Engine(benchmark::State& state, bool photos) {
  TempFolder temp;
  const std::string input = compressInput(state, photos, temp);
  if (input.empty()) return;
  state.counters["input_MiB"] = mebibytes(input);
  engineTaskBenchmark(state, {{"taskType", "Compress"}, {"url", input}, {"password", ""}, {"quality", kCompressQuality}},
                      temp / "small.pdf");
}

void BM_Compress_Qpdf(benchmark::State& state, bool photos) {
  TempFolder temp;
  const std::string input = compressInput(state, photos, temp);
  if (input.empty()) return;
  const fs::path output = temp / "small.pdf";
  toolBenchmark(state, {"qpdf", "--warning-exit-0", "--object-streams=generate", input, output}, output);
}

void BM_Compress_Mutool(benchmark::State& state, bool photos) {
  TempFolder temp;
  const std::string input = compressInput(state, photos, temp);
  if (input.empty()) return;
  const fs::path output = temp / "small.pdf";
  toolBenchmark(state, {"mutool", "clean", "-gz", input, output}, output);
}

BENCHMARK_CAPTURE(BM_Compress_Engine, Photos, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Compress_Qpdf, Photos, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Compress_Mutool, Photos, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Compress_Engine, Manual, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Compress_Qpdf, Manual, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Compress_Mutool, Manual, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
