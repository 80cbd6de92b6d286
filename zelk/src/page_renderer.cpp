#include "page_renderer.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cstring>

#include "mupdf_context.h"
#include "page_drawing.h"
#include "page_loading.h"
#include "page_overlay.h"

namespace zelk {
namespace {
// Display lists of recently shown pages; a screen shows only a few.
constexpr size_t kRecordedPages = 8;

// Copies B, G, R of a tile's pixmap and makes every pixel opaque: blending
// on the white paper can leave an alpha just below full, and frames are
// opaque throughout.
void copyOpaque(const fz_pixmap& pixmap, Tile& tile) {
  const int width = std::min(pixmap.w, tile.width), height = std::min(pixmap.h, tile.height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = pixmap.samples + static_cast<size_t>(y) * pixmap.stride;
    uint8_t* to = tile.pixels.data() + static_cast<size_t>(y) * tile.width * 4;
    for (int x = 0; x < width; ++x, from += 4, to += 4) {
      std::memcpy(to, from, 3);
      to[3] = 255;
    }
  }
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

PageRenderer::PageRenderer(std::shared_ptr<PdfFile> file)
    : file_(std::move(file)), cookie_(std::make_unique<CookieBox>()) {}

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
  {
    auto lock = file_->lock();
    fz_try(ctx) {
      fzPage = &loadPage(ctx, file_->document(), page.index)->super;
      recorded->bounds = fz_bound_page(ctx, fzPage);
      recorded->list = fz_new_display_list(ctx, recorded->bounds);
      device = fz_new_list_device(ctx, recorded->list);
      pdf_page* pdfPage = pdf_page_from_fz_page(ctx, fzPage);
      if (pdfPage) overlay = file_->overlay(pdf_to_num(ctx, pdfPage->obj));
      runPageForDisplay(ctx, fzPage, device, fz_identity, &cookie_->cookie, page.freeTexts, overlay.get());
      fz_close_device(ctx, device);
    }
    fz_always(ctx) {
      fz_drop_device(ctx, device);
      fz_drop_page(ctx, fzPage);
    }
    fz_catch(ctx) { ok = false; }
  }
  // An aborted recording is incomplete: it must not be kept.
  if (!ok || aborted()) return nullptr;
  recorded_.push_front(recorded);
  if (recorded_.size() > kRecordedPages) recorded_.pop_back();
  return recorded;
}

std::shared_ptr<const Tile> PageRenderer::renderTile(const VisiblePage& page, const PagePlacement& placement,
                                                     const TileKey& key) {
  auto recorded = record(page);
  if (!recorded || !recorded->list) return nullptr;
  fz_context* ctx = threadContext();
  const fz_irect area{key.column * kTileSize, key.row * kTileSize,
                      std::min((key.column + 1) * kTileSize, placement.width),
                      std::min((key.row + 1) * kTileSize, placement.height)};
  if (area.x1 <= area.x0 || area.y1 <= area.y0) return nullptr;
  // Page points to device pixels, with the page's top-left at (0, 0).
  const float pointScale = static_cast<float>(key.scale * kUnitsPerPoint);
  const fz_matrix ctm =
      fz_concat(fz_translate(-recorded->bounds.x0, -recorded->bounds.y0), fz_scale(pointScale, pointScale));
  // Allocated before MuPDF's error handling starts: a C++ exception must
  // not cross it.
  auto tile = std::make_shared<Tile>();
  tile->width = area.x1 - area.x0;
  tile->height = area.y1 - area.y0;
  tile->pixels.resize(static_cast<size_t>(tile->width) * tile->height * 4);
  fz_pixmap* pixmap = nullptr;
  fz_device* device = nullptr;
  fz_var(pixmap);
  fz_var(device);
  bool ok = true;
  fz_try(ctx) {
    pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_bgr(ctx), area, nullptr, 1);
    fz_clear_pixmap_with_value(ctx, pixmap, 0xff);
    device = fz_new_draw_device(ctx, fz_identity, pixmap);
    fz_run_display_list(ctx, recorded->list, device, ctm, fz_rect_from_irect(area), &cookie_->cookie);
    fz_close_device(ctx, device);
    copyOpaque(*pixmap, *tile);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, device);
    fz_drop_pixmap(ctx, pixmap);
  }
  fz_catch(ctx) { ok = false; }
  if (!ok || aborted()) return nullptr;
  if (key.dark) {
    for (size_t i = 0; i < tile->pixels.size(); i += 4) {
      for (size_t c = 0; c < 3; ++c) tile->pixels[i + c] = darkChannel(tile->pixels[i + c]);
    }
  }
  return tile;
}

}  // namespace zelk
