#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "pdf_file.h"
#include "render_request.h"
#include "tile_cache.h"

namespace zelk {

// Renders tiles of pages on the render thread. Each page is first recorded
// once into a MuPDF display list (under the document's lock); tiles are then
// drawn from the list without the lock.
//
// A page is recorded from what the file holds now, through the
// cross-reference read at opening: once another program has written into
// the file, that draws its bytes as this document's page. So each recording
// first looks whether the file is still as it was opened (a few KiB read,
// next to a page's parsing), and the first time it is not,
// `fileRewritten` runs, on the render thread.
class PageRenderer {
 public:
  static constexpr int32_t kTileSize = 512;  // device px

  PageRenderer(std::shared_ptr<PdfFile> file, std::function<void()> fileRewritten);
  ~PageRenderer();  // on the render thread
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  // The tiles of `page` from `first` to (lastColumn, lastRow), row by row,
  // drawn in passes over as many rows as kPassBytes allows: each pass runs
  // the page once, so an image spanning many tiles is decoded once, not once
  // per tile. An entry is null for a tile outside the page; all are null
  // when aborted (see aborted()) or the page is broken.
  std::vector<std::shared_ptr<const Tile>> renderTiles(const VisiblePage& page, const PagePlacement& placement,
                                                       const TileKey& first, int32_t lastColumn, int32_t lastRow);
  // The most pixels one pass draws into at once: about a 4K frame.
  static constexpr size_t kPassBytes = size_t{32} << 20;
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
  std::function<void()> fileRewritten_;
  bool rewriteNoticed_ = false;
  std::list<std::shared_ptr<RecordedPage>> recorded_;  // most recent first
  struct CookieBox;
  std::unique_ptr<CookieBox> cookie_;
};

}  // namespace zelk
