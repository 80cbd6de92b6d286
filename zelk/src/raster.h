#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "page_picture.h"
#include "pdf_file.h"

typedef struct fz_context fz_context;

// The raster entry's document: one PDF file whose pages are drawn on
// request, on whatever thread asks (its file's lock takes the requests one
// at a time, which its MuPDF context needs). It keeps what it loads
// in a store of its own: MuPDF compares a font it looks up with every
// stored one of the same contents, and for two documents' fonts it reads
// the one document's cross-reference table with the other's object
// numbers, growing it on the wrong thread, and under the store's lock, which
// then blocks the document being saved or drawn for good.
struct ZELKRaster {
  ZELKRaster() = default;
  ~ZELKRaster();
  ZELKRaster(const ZELKRaster&) = delete;
  ZELKRaster& operator=(const ZELKRaster&) = delete;

  fz_context* ctx = nullptr;
  std::shared_ptr<zelk::PdfFile> file;
  int pageCount = 0;
  // Raised by ZELK_RasterAbort, from any thread; never lowered.
  zelk::StopFlag stop;
};

namespace zelk {

// Opens a raster document; null with `errorCode` 2 to 5 on failure.
std::unique_ptr<ZELKRaster> openRaster(const std::string& path, const std::string& password, int& errorCode);
bool rasterPageSize(ZELKRaster& raster, int pageIndex, double& width, double& height);
bool rasterRender(ZELKRaster& raster, int pageIndex, int32_t width, int32_t height, int darkValue, uint8_t* rows,
                  int32_t stride);

}  // namespace zelk
