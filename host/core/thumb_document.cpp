/*
 * Reuses the open document while the file's time and size still match the stamp of the last
 * opening.
 */
#include "host/core/thumb_document.h"

#include "host/os/pdf_rasterizer.h"

namespace gui {

RasterDocument* ThumbDocument::Open(PdfRasterizer& rasterizer) {
  std::error_code noTime, noSize;
  // Taken before the opening, so that a file rewritten meanwhile no longer matches at the next
  // call.
  const Stamp stamp{std::filesystem::last_write_time(url_, noTime), std::filesystem::file_size(url_, noSize)};
  if (noTime || noSize) {
    document_.reset();
    return nullptr;
  }
  if (document_ && stamp == stamp_) return document_.get();
  document_ = rasterizer.open(url_, password_);
  stamp_ = stamp;
  return document_.get();
}

}  // namespace gui
