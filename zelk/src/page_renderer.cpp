#include "page_renderer.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cstring>

#include "mupdf_budget.h"
#include "mupdf_context.h"
#include "page_drawing.h"
#include "page_loading.h"
#include "page_overlay.h"

namespace zelk {
namespace {
// Display lists of recently shown pages; a screen shows only a few.
constexpr size_t kRecordedPages = 8;

// Copies B, G, R of the tile's part of a pass's pixmap, whose top-left is
// at device pixel (x, y) of the page, and makes every pixel opaque: blending
// on the white paper can leave an alpha just below full, and frames are
// opaque throughout.
void copyOpaque(const fz_pixmap& pixmap, int32_t x, int32_t y, Tile& tile) {
  const uint8_t* origin = pixmap.samples + static_cast<size_t>(y - pixmap.y) * pixmap.stride +
                          static_cast<size_t>(x - pixmap.x) * 4;
  // Into room reserved beforehand, so nothing here allocates (or throws), and
  // the pixels are written once rather than zeroed first.
  for (int row = 0; row < tile.height; ++row) {
    const uint8_t* from = origin + static_cast<size_t>(row) * pixmap.stride;
    tile.pixels.insert(tile.pixels.end(), from, from + static_cast<size_t>(tile.width) * 4);
  }
  for (size_t alpha = 3; alpha < tile.pixels.size(); alpha += 4) tile.pixels[alpha] = 255;
}

}  // namespace

struct PageRenderer::CookieBox {
  fz_cookie cookie{};
};

struct PageRenderer::RecordedPage {
  int64_t pageId = 0;
  bool freeTexts = false;
  fz_rect bounds{};
  fz_display_list* list = nullptr;
  ~RecordedPage() { fz_drop_display_list(threadContext(), list); }
};

PageRenderer::PageRenderer(std::shared_ptr<PdfFile> file, std::function<void()> fileRewritten)
    : file_(std::move(file)),
      fileRewritten_(std::move(fileRewritten)),
      cookie_(std::make_unique<CookieBox>()) {}

PageRenderer::~PageRenderer() = default;

void PageRenderer::abort() {
  // MuPDF polls this plain int; the atomic store keeps our side well-defined.
  __atomic_store_n(&cookie_->cookie.abort, 1, __ATOMIC_RELAXED);
}

bool PageRenderer::aborted() const { return __atomic_load_n(&cookie_->cookie.abort, __ATOMIC_RELAXED) != 0; }

void PageRenderer::resetAbort() { __atomic_store_n(&cookie_->cookie.abort, 0, __ATOMIC_RELAXED); }

void PageRenderer::forgetPage(int64_t pageId) {
  recorded_.remove_if([pageId](const auto& page) { return page->pageId == pageId; });
}

std::shared_ptr<PageRenderer::RecordedPage> PageRenderer::record(const VisiblePage& page) {
  for (auto it = recorded_.begin(); it != recorded_.end(); ++it) {
    if ((*it)->pageId == page.id && (*it)->freeTexts == page.freeTexts) {
      recorded_.splice(recorded_.begin(), recorded_, it);
      return recorded_.front();
    }
  }
  fz_context* ctx = threadContext();
  auto recorded = std::make_shared<RecordedPage>();
  recorded->pageId = page.id;
  recorded->freeTexts = page.freeTexts;
  fz_page* fzPage = nullptr;
  fz_device* device = nullptr;
  fz_var(fzPage);
  fz_var(device);
  // Outside MuPDF's error handling, which would skip its destructor.
  std::shared_ptr<const PageOverlay> overlay;
  bool ok = true;
  bool changed = false;
  {
    auto lock = file_->lock();
    // Under the lock: a save puts its own file in the name's place.
    changed = !rewriteNoticed_ && file_->fileChanged();
    fz_try(ctx) {
      fzPage = &loadPage(ctx, file_->document(), page.index)->super;
      recorded->bounds = fz_bound_page(ctx, fzPage);
      recorded->list = fz_new_display_list(ctx, recorded->bounds);
      device = fz_new_list_device(ctx, recorded->list);
      pdf_page* pdfPage = pdf_page_from_fz_page(ctx, fzPage);
      if (pdfPage) overlay = file_->overlay(pdf_to_num(ctx, pdfPage->obj));
      const std::optional<FieldScroll>& scroll = file_->fieldScroll();
      runPageForDisplay(ctx, fzPage, device, fz_identity, &cookie_->cookie, page.freeTexts, overlay.get(),
                        scroll ? &*scroll : nullptr);
      fz_close_device(ctx, device);
    }
    fz_always(ctx) {
      fz_drop_device(ctx, device);
      fz_drop_page(ctx, fzPage);
    }
    fz_catch(ctx) { ok = false; }
  }
  if (changed) {
    rewriteNoticed_ = true;
    if (fileRewritten_) fileRewritten_();
  }
  // An aborted recording is incomplete: it must not be kept.
  if (!ok || aborted()) return nullptr;
  recorded_.push_front(recorded);
  if (recorded_.size() > kRecordedPages) recorded_.pop_back();
  return recorded;
}

std::vector<std::shared_ptr<const Tile>> PageRenderer::renderTiles(const VisiblePage& page,
                                                                   const PagePlacement& placement,
                                                                   const TileKey& first, int32_t lastColumn,
                                                                   int32_t lastRow) {
  const int32_t columns = std::max(0, lastColumn - first.column + 1), rows = std::max(0, lastRow - first.row + 1);
  std::vector<std::shared_ptr<const Tile>> tiles(static_cast<size_t>(columns) * rows);
  auto recorded = record(page);
  if (!recorded || !recorded->list || tiles.empty()) return tiles;
  fz_context* ctx = threadContext();
  // Page points to device pixels, with the page's top-left at (0, 0).
  const float pointScale = static_cast<float>(first.scale * kUnitsPerPoint);
  const fz_matrix ctm =
      fz_concat(fz_translate(-recorded->bounds.x0, -recorded->bounds.y0), fz_scale(pointScale, pointScale));
  const int32_t left = first.column * kTileSize;
  const int32_t right = std::min((lastColumn + 1) * kTileSize, placement.width);
  if (right <= left) return tiles;
  const size_t rowBytes = static_cast<size_t>(right - left) * kTileSize * 4;
  const int32_t rowsPerPass = static_cast<int32_t>(std::max<size_t>(1, kPassBytes / rowBytes));
  for (int32_t passRow = first.row; passRow <= lastRow; passRow += rowsPerPass) {
    const int32_t passLastRow = std::min(lastRow, passRow + rowsPerPass - 1);
    const fz_irect area{left, passRow * kTileSize, right,
                        std::min((passLastRow + 1) * kTileSize, placement.height)};
    if (area.y1 <= area.y0) break;
    // The tiles are allocated before MuPDF's error handling starts: a C++
    // exception must not cross it.
    std::vector<std::pair<size_t, std::shared_ptr<Tile>>> cut;
    for (int32_t row = passRow; row <= passLastRow; ++row) {
      for (int32_t column = first.column; column <= lastColumn; ++column) {
        auto tile = std::make_shared<Tile>();
        tile->width = std::min((column + 1) * kTileSize, area.x1) - column * kTileSize;
        tile->height = std::min((row + 1) * kTileSize, area.y1) - row * kTileSize;
        if (tile->width <= 0 || tile->height <= 0) continue;
        tile->pixels.reserve(static_cast<size_t>(tile->width) * tile->height * 4);
        cut.emplace_back(static_cast<size_t>(row - first.row) * columns + (column - first.column), std::move(tile));
      }
    }
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    fz_var(pixmap);
    fz_var(device);
    bool ok = true;
    // The glyphs of Type 3 fonts are drawn from their procedures, which
    // MuPDF runs without the cookie.
    AllocationWatch watch;
    startAllocationWatch(watch, &cookie_->cookie);
    fz_try(ctx) {
      pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_bgr(ctx), area, nullptr, 1);
      fz_clear_pixmap_with_value(ctx, pixmap, 0xff);
      device = fz_new_draw_device(ctx, fz_identity, pixmap);
      fz_run_display_list(ctx, recorded->list, device, ctm, fz_rect_from_irect(area), &cookie_->cookie);
      fz_close_device(ctx, device);
      for (auto& [index, tile] : cut) {
        const int32_t column = first.column + static_cast<int32_t>(index % columns);
        const int32_t row = first.row + static_cast<int32_t>(index / columns);
        copyOpaque(*pixmap, column * kTileSize, row * kTileSize, *tile);
      }
    }
    fz_always(ctx) {
      endAllocationWatch(ctx, watch);
      fz_drop_device(ctx, device);
      fz_drop_pixmap(ctx, pixmap);
    }
    fz_catch(ctx) { ok = false; }
    if (!ok || aborted()) return std::vector<std::shared_ptr<const Tile>>(tiles.size());
    for (auto& [index, tile] : cut) {
      if (first.dark) {
        for (size_t i = 0; i < tile->pixels.size(); i += 4) {
          for (size_t c = 0; c < 3; ++c) tile->pixels[i + c] = darkChannel(tile->pixels[i + c]);
        }
      }
      tiles[index] = std::move(tile);
    }
  }
  return tiles;
}

}  // namespace zelk
