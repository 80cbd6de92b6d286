#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gui {

// A page's size in points, after its rotation.
struct PdfPageSize {
  double width = 0;
  double height = 0;
};

// One opened PDF document. It belongs to the thread that opened it: no two
// threads use it at once.
class RasterDocument {
 public:
  virtual ~RasterDocument() = default;

  virtual int pageCount() = 0;
  // Nothing when there is no such page.
  virtual std::optional<PdfPageSize> pageSize(int pageIndex) = 0;
  // The page scaled to fill exactly width x height pixels, as packed rows of
  // B, G, R, A bytes (opaque), top row first; nothing when there is no such
  // page, a side is outside 1 to kMaxRasterSide, or drawing failed.
  virtual std::optional<std::vector<std::uint8_t>> renderPage(int pageIndex, int width, int height) = 0;
  // Any thread, while the document exists: a drawing under way on another
  // thread ends soon (and gives nothing), and so does every later one.
  virtual void abort() = 0;
};

// The largest side, in pixels, that a page is drawn at.
inline constexpr int kMaxRasterSide = 2048;

// Opens PDF files for drawing their pages into memory, from any thread.
class PdfRasterizer {
 public:
  virtual ~PdfRasterizer() = default;

  // Nothing when the file cannot be read, is no PDF, or the password ("" for
  // none) does not open it. The password is not kept.
  virtual std::unique_ptr<RasterDocument> open(const std::string& path, const std::string& password) = 0;
};

}  // namespace gui
