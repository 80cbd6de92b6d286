/*
 * Draws single pages of one PDF file into rows the caller supplies. openRaster makes a MuPDF
 * context, opens the file under it and stores the page count; the size and render calls check
 * their page index against that count, then enter the context and lock the file.
 */
#include "raster.h"

#include <mupdf/fitz.h>

#include "mupdf_context.h"
#include "page_picture.h"

namespace {

// Room for the fonts and images of the few pages a thumbnail or a print
// draws; MuPDF loads again what falls out.
constexpr size_t kStoreBytes = size_t{32} << 20;

}  // namespace

ZELKRaster::~ZELKRaster() {
  if (!ctx) return;
  {
    // The file is released inside its own context's scope, which must end before that context is
    // dropped.
    zelk::PrivateContextScope scope(ctx);
    file.reset();
  }
  fz_drop_context(ctx);
}

namespace zelk {

std::unique_ptr<ZELKRaster> openRaster(const std::string& path, const std::string& password, int& errorCode) {
  auto raster = std::make_unique<ZELKRaster>();
  raster->ctx = newPrivateContext(kStoreBytes);
  if (!raster->ctx) {
    errorCode = static_cast<int>(OpenFailure::unreadable);
    return nullptr;
  }
  // Declared after `raster` and before `file`: on an early return the file goes first, still in
  // scope, and the scope ends before the destructor drops the context.
  PrivateContextScope scope(raster->ctx);
  OpenError error;
  auto file = openWithPassword(path, password, error);
  if (!file) {
    errorCode = static_cast<int>(error.code);
    return nullptr;
  }
  {
    auto lock = file->lock();
    // Pages as the document connection counts them.
    raster->pageCount = file->pageCount();
    if (raster->pageCount < 0) {
      errorCode = static_cast<int>(OpenFailure::notPdf);
      return nullptr;
    }
  }
  raster->file = std::move(file);
  return raster;
}

bool rasterPageSize(ZELKRaster& raster, int pageIndex, double& width, double& height) {
  if (pageIndex < 0 || pageIndex >= raster.pageCount) return false;
  PrivateContextScope scope(raster.ctx);
  auto lock = raster.file->lock();
  const auto points = raster.file->paperPoints(pageIndex);
  if (!points) return false;
  width = points->width;
  height = points->height;
  return true;
}

bool rasterRender(ZELKRaster& raster, int pageIndex, int32_t width, int32_t height, int darkValue, uint8_t* rows,
                  int32_t stride) {
  if (pageIndex < 0 || pageIndex >= raster.pageCount || stride < 0 || darkValue < -1 || darkValue > 255) {
    return false;
  }
  PrivateContextScope scope(raster.ctx);
  auto lock = raster.file->lock();
  // -1 means no dark value, while 0 is a real one and is passed on.
  return drawPage(*raster.file, pageIndex, width, height,
                  darkValue < 0 ? std::nullopt : std::optional<int>(darkValue), rows, static_cast<size_t>(stride),
                  &raster.stop);
}

}  // namespace zelk
