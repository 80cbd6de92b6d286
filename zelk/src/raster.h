#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "page_picture.h"
#include "pdf_file.h"

// The raster entry's document: one PDF file whose pages are drawn on
// request, on whatever thread asks.
struct ZELKRaster {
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
