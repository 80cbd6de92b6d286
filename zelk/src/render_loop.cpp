#include "render_loop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "choice_list_painter.h"
#include "frame.h"
#include "guarded.h"
#include "host_link.h"
#include "idle_trim.h"
#include "mupdf_budget.h"
#include "page_renderer.h"
#include "tile_cache.h"
#include "wire.h"

namespace zelk {
namespace {

constexpr int32_t kTile = PageRenderer::kTileSize;

// Selected text shows through a translucent blue.
constexpr uint32_t kHighlight = 0x661e88e5;
// A caret is at least this many device pixels wide, however far out the
// zoom is.
constexpr int32_t kMinCaretPixels = 1;
// The selected find hit is framed in orange, apart from the selection's blue.
constexpr uint32_t kFindFrame = 0xffff8f00;
constexpr int32_t kFindFramePixels = 2;
// A focused form field without a caret is framed in the accent colour that
// marks the keyboard's focus elsewhere in the program, in both themes.
constexpr uint32_t kFocusFrame = 0xff3069fe;
constexpr int32_t kFocusFramePixels = 2;

struct Bgra {
  uint8_t b, g, r, a;
};

Bgra opaque(uint32_t argb) {
  return {static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb >> 16), 255};
}

// A picture being painted: clipped fills and copies into the frame's rows.
class Canvas {
 public:
  explicit Canvas(ZELKFrame& frame) : frame_(frame) {}

  int32_t width() const { return frame_.width; }
  int32_t height() const { return frame_.height; }

  void fill(int32_t left, int32_t top, int32_t right, int32_t bottom, Bgra colour) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, frame_.width);
    bottom = std::min(bottom, frame_.height);
    if (left >= right || top >= bottom) return;
    // One row pixel by pixel, the others copied from it.
    uint8_t* first = frame_.pixels.data() + static_cast<size_t>(top) * frame_.stride + left * 4;
    for (int32_t x = left; x < right; ++x) std::memcpy(first + (x - left) * 4, &colour, 4);
    for (int32_t y = top + 1; y < bottom; ++y) {
      std::memcpy(frame_.pixels.data() + static_cast<size_t>(y) * frame_.stride + left * 4, first,
                  static_cast<size_t>(right - left) * 4);
    }
  }

  // A frame `width` pixels wide just outside the rectangle.
  void frameOutside(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, Bgra colour) {
    fill(left - width, top - width, right + width, top, colour);
    fill(left - width, bottom, right + width, bottom + width, colour);
    fill(left - width, top, left, bottom, colour);
    fill(right, top, right + width, bottom, colour);
  }

  // A one-pixel outline just outside the rectangle.
  void frameAround(const PagePlacement& p, Bgra colour) {
    const int32_t l = p.left - 1, t = p.top - 1, r = p.left + p.width + 1, b = p.top + p.height + 1;
    fill(l, t, r, t + 1, colour);
    fill(l, b - 1, r, b, colour);
    fill(l, t, l + 1, b, colour);
    fill(r - 1, t, r, b, colour);
  }

  // Mixes `argb` by its alpha over what is painted.
  void blend(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t argb) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, frame_.width);
    bottom = std::min(bottom, frame_.height);
    const uint32_t alpha = argb >> 24;
    const uint32_t channels[3] = {argb & 0xff, (argb >> 8) & 0xff, (argb >> 16) & 0xff};
    for (int32_t y = top; y < bottom; ++y) {
      uint8_t* pixel = frame_.pixels.data() + static_cast<size_t>(y) * frame_.stride + left * 4;
      for (int32_t x = left; x < right; ++x, pixel += 4) {
        for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>((channels[c] * alpha + pixel[c] * (255 - alpha)) / 255);
      }
    }
  }

  void copy(const Tile& tile, int32_t left, int32_t top) {
    const int32_t x0 = std::max(left, 0), x1 = std::min(left + tile.width, frame_.width);
    const int32_t y0 = std::max(top, 0), y1 = std::min(top + tile.height, frame_.height);
    if (x0 >= x1) return;
    for (int32_t y = y0; y < y1; ++y) {
      std::memcpy(frame_.pixels.data() + static_cast<size_t>(y) * frame_.stride + x0 * 4,
                  tile.pixels.data() + (static_cast<size_t>(y - top) * tile.width + (x0 - left)) * 4,
                  static_cast<size_t>(x1 - x0) * 4);
    }
  }

 private:
  ZELKFrame& frame_;
};

// Pixels of a width x height picture all of `colour`, written once: a 4K
// frame is 33 MB, too much to zero first and paint over.
std::vector<uint8_t> filledRows(int32_t width, int32_t height, Bgra colour) {
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  for (int32_t x = 0; x < width; ++x) std::memcpy(row.data() + static_cast<size_t>(x) * 4, &colour, 4);
  std::vector<uint8_t> pixels;
  pixels.reserve(row.size() * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) pixels.insert(pixels.end(), row.begin(), row.end());
  return pixels;
}

// A document-space rectangle in the frame's device pixels, clamped so that
// the integers cannot overflow.
struct DeviceRect {
  int32_t left, top, right, bottom;
};

DeviceRect toDevice(const Rect& r, const FrameGeometry& g) {
  auto device = [&g](double document, double offset) {
    return static_cast<int32_t>(std::clamp(std::lround((document * g.zoom - offset) * g.pixelRatio), -(1L << 24), 1L << 24));
  };
  return {device(r.x, g.x), device(r.y, g.y), device(r.right(), g.x), device(r.bottom(), g.y)};
}

// Highlights and caret, over the page tiles.
void paintOverlays(Canvas& canvas, const RenderRequest& request) {
  const FrameGeometry& g = request.geometry;
  for (const Rect& highlight : request.highlights) {
    const DeviceRect d = toDevice(highlight, g);
    canvas.blend(d.left, d.top, d.right, d.bottom, kHighlight);
  }
  for (const Rect& area : request.linkAreas) {
    const DeviceRect d = toDevice(area, g);
    canvas.blend(d.left, d.top, d.right, d.bottom, request.linkOverlay);
  }
  for (const Rect& area : request.findHit) {
    const DeviceRect d = toDevice(area, g);
    canvas.frameOutside(d.left, d.top, d.right, d.bottom, kFindFramePixels, opaque(kFindFrame));
  }
  if (request.focusFrame) {
    const DeviceRect d = toDevice(*request.focusFrame, g);
    canvas.frameOutside(d.left, d.top, d.right, d.bottom, kFocusFramePixels, opaque(kFocusFrame));
  }
  if (request.caret) {
    DeviceRect d = toDevice(*request.caret, g);
    d.right = std::max(d.right, d.left + kMinCaretPixels);
    // Drawn as the page's text is: black, or its dark mapping.
    const uint8_t ink = request.theme.dark ? darkChannel(0) : 0;
    canvas.fill(d.left, d.top, d.right, d.bottom, {ink, ink, ink, 255});
  }
  // Over everything else, as a drop-down stands over the page.
  if (request.choiceList) {
    const DeviceRect d = toDevice(request.choiceList->area, g);
    const int32_t left = std::max(d.left, 0), top = std::max(d.top, 0);
    const int32_t right = std::min(d.right, canvas.width()), bottom = std::min(d.bottom, canvas.height());
    const Tile list = paintChoiceList(*request.choiceList, {d.left, d.top, d.right - d.left, d.bottom - d.top},
                                      {left - d.left, top - d.top, right - left, bottom - top}, g.deviceScale(),
                                      request.theme.dark);
    if (!list.pixels.empty()) canvas.copy(list, left, top);
  }
}

}  // namespace

struct RenderLoop::FrameGate {
  std::mutex mutex;
  std::condition_variable opened;
  bool frameUnsettled = false;
  bool stopping = false;

  void settle() {
    {
      std::lock_guard lock(mutex);
      frameUnsettled = false;
    }
    opened.notify_one();
  }
  // False when stopping.
  bool waitOpen() {
    std::unique_lock lock(mutex);
    opened.wait(lock, [this] { return stopping || !frameUnsettled; });
    return !stopping;
  }
};

RenderLoop::RenderLoop(std::shared_ptr<PdfFile> file, std::shared_ptr<HostLink> host)
    : host_(std::move(host)),
      renderer_(std::make_unique<PageRenderer>(
          std::move(file), [host = host_] { host->message(encode(event("/Document.OnFileChanged"))); })),
      cache_(std::make_unique<TileCache>()),
      gate_(std::make_shared<FrameGate>()),
      thread_([this] { run(); }) {}

RenderLoop::~RenderLoop() { stop(); }

bool RenderLoop::makesObsolete(const RenderRequest& newer) const {
  if (!rendering_) return false;
  const RenderRequest& current = *rendering_;
  return newer.geometry.deviceScale() != current.geometry.deviceScale() ||
         newer.theme.dark != current.theme.dark;
}

void RenderLoop::request(RenderRequest request, bool inRequestOrder) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (!inRequestOrder) {
      if (makesObsolete(request)) renderer_->abort();
      pending_.clear();
    }
    pending_.push_back(std::move(request));
  }
  wake_.notify_one();
}

void RenderLoop::enterBackground() {
  {
    std::lock_guard lock(mutex_);
    pending_.clear();
    if (rendering_) renderer_->abort();
    dropCache_ = true;
  }
  wake_.notify_one();
}

void RenderLoop::invalidatePage(int64_t pageId) {
  std::lock_guard lock(mutex_);
  changedPages_.push_back(pageId);
}

std::optional<FrameGeometry> RenderLoop::deliveredGeometry() {
  std::lock_guard lock(mutex_);
  return delivered_;
}

void RenderLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    pending_.clear();
    if (renderer_) renderer_->abort();
  }
  {
    std::lock_guard lock(gate_->mutex);
    gate_->stopping = true;
  }
  gate_->opened.notify_one();
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void RenderLoop::run() {
  for (;;) {
    // Requests that come while the host is still busy with the last frame
    // are coalesced into the newest.
    if (!gate_->waitOpen()) break;
    RenderRequest request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || dropCache_ || !pending_.empty(); });
      if (stopping_) break;
      if (dropCache_) {
        cache_->clear();
        renderer_->forgetPages();
        dropCache_ = false;
      }
      // After the running render: tiles it drew from the old recording
      // go as well.
      for (const int64_t pageId : changedPages_) {
        cache_->dropPage(pageId);
        renderer_->forgetPage(pageId);
      }
      changedPages_.clear();
      if (pending_.empty()) continue;
      request = std::move(pending_.front());
      pending_.pop_front();
      rendering_ = request;
      renderer_->resetAbort();
    }
    std::unique_ptr<ZELKFrame> frame;
    // A frame that cannot be made (no memory, say) is skipped; the next
    // request renders afresh.
    runGuarded("rendering a frame", [&] {
      const MuPdfBudget::Operation operation;
      frame = compose(request);
    });
    noteEngineWork();
    {
      std::lock_guard lock(mutex_);
      rendering_.reset();
      if (stopping_) break;
    }
    if (!frame) continue;
    {
      std::lock_guard lock(gate_->mutex);
      gate_->frameUnsettled = true;
    }
    {
      // Before the hand-over: input the application sends once it shows
      // this frame is measured from it.
      std::lock_guard lock(mutex_);
      delivered_ = request.geometry;
    }
    auto deliver = [&] { host_->frame(frame.release(), [gate = gate_] { gate->settle(); }); };
    if (!runGuarded("delivering a frame", deliver)) gate_->settle();
  }
  // MuPDF objects go on the thread that made them.
  {
    std::lock_guard lock(mutex_);
    cache_.reset();
    renderer_.reset();
  }
  // What they held went back to this thread's heap: the next idle trim
  // must reach it, also when the last frame was drawn before the last trim.
  noteEngineWork();
}

std::unique_ptr<ZELKFrame> RenderLoop::compose(const RenderRequest& request) {
  const FrameGeometry& g = request.geometry;
  auto frame = std::make_unique<ZELKFrame>();
  frame->width = g.pixelWidth;
  frame->height = g.pixelHeight;
  frame->stride = g.pixelWidth * 4;
  frame->pixels = filledRows(frame->width, frame->height, opaque(request.theme.background));
  frame->metrics = frameMetricsText(g);
  Canvas canvas(*frame);
  const uint8_t paperChannel = request.theme.dark ? darkChannel(255) : 255;
  std::vector<PagePlacement> placements;
  std::vector<TileGrid> grids;
  size_t shownBytes = 0;
  for (const VisiblePage& page : request.pages) {
    placements.push_back(placePage(page.paper, g));
    grids.push_back(shownTiles(placements.back(), frame->width, frame->height, kTile));
    shownBytes += tileBytes(grids.back(), placements.back(), kTile);
  }
  cache_->followView(shownBytes);
  for (size_t pageNumber = 0; pageNumber < request.pages.size(); ++pageNumber) {
    const VisiblePage& page = request.pages[pageNumber];
    const PagePlacement& placement = placements[pageNumber];
    canvas.frameAround(placement, opaque(request.theme.pageBorder));
    const TileGrid& grid = grids[pageNumber];
    if (grid.empty()) continue;
    const int32_t firstColumn = grid.firstColumn, lastColumn = grid.lastColumn;
    const int32_t firstRow = grid.firstRow, lastRow = grid.lastRow;
    const int32_t columns = lastColumn - firstColumn + 1;
    auto keyAt = [&](int32_t column, int32_t row) {
      return TileKey{page.id, g.deviceScale(), column, row, request.theme.dark, page.freeTexts};
    };
    // The tiles the cache lacks are drawn together, in one pass over the
    // rectangle that holds them all.
    std::vector<std::shared_ptr<const Tile>> tiles;
    int32_t missingLeft = lastColumn + 1, missingRight = firstColumn - 1;
    int32_t missingTop = lastRow + 1, missingBottom = firstRow - 1;
    for (int32_t row = firstRow; row <= lastRow; ++row) {
      for (int32_t column = firstColumn; column <= lastColumn; ++column) {
        tiles.push_back(cache_->find(keyAt(column, row)));
        if (tiles.back()) continue;
        missingLeft = std::min(missingLeft, column);
        missingRight = std::max(missingRight, column);
        missingTop = std::min(missingTop, row);
        missingBottom = std::max(missingBottom, row);
      }
    }
    if (missingLeft <= missingRight) {
      const std::vector<std::shared_ptr<const Tile>> drawn =
          renderer_->renderTiles(page, placement, keyAt(missingLeft, missingTop), missingRight, missingBottom);
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return nullptr;
      }
      if (renderer_->aborted()) return nullptr;
      const int32_t drawnColumns = missingRight - missingLeft + 1;
      for (int32_t row = missingTop; row <= missingBottom; ++row) {
        for (int32_t column = missingLeft; column <= missingRight; ++column) {
          std::shared_ptr<const Tile>& tile = tiles[static_cast<size_t>(row - firstRow) * columns + (column - firstColumn)];
          const std::shared_ptr<const Tile>& fresh =
              drawn[static_cast<size_t>(row - missingTop) * drawnColumns + (column - missingLeft)];
          if (tile || !fresh) continue;
          tile = fresh;
          cache_->insert(keyAt(column, row), fresh);
        }
      }
    }
    for (int32_t row = firstRow; row <= lastRow; ++row) {
      for (int32_t column = firstColumn; column <= lastColumn; ++column) {
        const auto& tile = tiles[static_cast<size_t>(row - firstRow) * columns + (column - firstColumn)];
        const int32_t left = placement.left + column * kTile, top = placement.top + row * kTile;
        if (tile) {
          canvas.copy(*tile, left, top);
        } else {
          // A part that cannot be drawn still shows as blank paper.
          canvas.fill(left, top, std::min(left + kTile, placement.left + placement.width),
                      std::min(top + kTile, placement.top + placement.height),
                      {paperChannel, paperChannel, paperChannel, 255});
        }
      }
    }
  }
  paintOverlays(canvas, request);
  return frame;
}

}  // namespace zelk
