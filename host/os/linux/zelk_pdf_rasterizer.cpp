/*
 * Opens PDF files through zelk's raster functions and draws their pages into byte vectors. A
 * successful open wraps the raster handle in a document object, which closes it when destroyed; a
 * nonzero status from zelk becomes an empty optional.
 */
#include "host/os/linux/zelk_pdf_rasterizer.h"

#include "zelk.h"

namespace gui {
namespace {

class ZelkRasterDocument final : public RasterDocument {
 public:
  explicit ZelkRasterDocument(ZELKRaster* raster) : raster_(raster) {}
  ~ZelkRasterDocument() override { ZELK_RasterClose(raster_); }
  // A copy would close the same handle a second time.
  ZelkRasterDocument(const ZelkRasterDocument&) = delete;
  ZelkRasterDocument& operator=(const ZelkRasterDocument&) = delete;

  int pageCount() override { return ZELK_RasterPageCount(raster_); }

  std::optional<PdfPageSize> pageSize(int pageIndex) override {
    PdfPageSize size;
    if (ZELK_RasterPageSize(raster_, pageIndex, &size.width, &size.height) != 0) return std::nullopt;
    return size;
  }

  std::optional<std::vector<std::uint8_t>> renderPage(int pageIndex, int width, int height) override {
    // Checked before any arithmetic: a negative side would turn into a huge size. At the limit,
    // 2048 x 2048, the stride is 8192 and the buffer 16,777,216 bytes.
    if (width < 1 || height < 1 || width > kMaxRasterSide || height > kMaxRasterSide) return std::nullopt;
    const std::int32_t stride = width * 4;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    if (ZELK_RasterRenderPage(raster_, pageIndex, width, height, -1, rows.data(), stride) != 0) return std::nullopt;
    return rows;
  }

  void abort() override { ZELK_RasterAbort(raster_); }

 private:
  ZELKRaster* raster_;
};

}  // namespace

std::unique_ptr<RasterDocument> ZelkPdfRasterizer::open(const std::string& path, const std::string& password) {
  ZELKRaster* raster = ZELK_RasterOpen(path.c_str(), password.c_str(), nullptr);
  if (!raster) return nullptr;
  return std::make_unique<ZelkRasterDocument>(raster);
}

}  // namespace gui
