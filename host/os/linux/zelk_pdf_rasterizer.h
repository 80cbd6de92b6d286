#pragma once

#include "host/os/pdf_rasterizer.h"

namespace gui {

// Pages drawn by the PDF engine's raster entry, which needs no started engine.
class ZelkPdfRasterizer final : public PdfRasterizer {
 public:
  std::unique_ptr<RasterDocument> open(const std::string& path, const std::string& password) override;
};

}  // namespace gui
