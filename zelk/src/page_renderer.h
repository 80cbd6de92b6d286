#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "pdf_file.h"
#include "render_request.h"
#include "tile_cache.h"

namespace zelk {

// Renders tiles of pages on the render thread. Each page is first recorded
// once into a MuPDF display list (under the document's lock); tiles are then
// drawn from the list without the lock.
class PageRenderer {
 public:
  static constexpr int32_t kTileSize = 512;  // device px

  explicit PageRenderer(std::shared_ptr<PdfFile> file);
  ~PageRenderer();  // on the render thread
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  // The tile of `page` at `key`; null when aborted or the page is broken.
  std::shared_ptr<const Tile> renderTile(const VisiblePage& page, const PagePlacement& placement,
                                         const TileKey& key);
  // Any thread: makes the running and the next render stop soon.
  void abort();
  // Render thread: lets renders run again after abort().
  void resetAbort();
  bool aborted() const;
  // Drops the recorded pages; they are recorded again when next shown.
  void forgetPages() { recorded_.clear(); }
  // Drops one page's recording: its content changed.
  void forgetPage(int64_t pageId);

 private:
  struct RecordedPage;
  std::shared_ptr<RecordedPage> record(const VisiblePage& page);

  std::shared_ptr<PdfFile> file_;
  std::list<std::shared_ptr<RecordedPage>> recorded_;  // most recent first
  struct CookieBox;
  std::unique_ptr<CookieBox> cookie_;
};

}  // namespace zelk
