/*
 * Draws a page into the caller's pixel rows and writes such rows out as a PNG file. drawPage lets
 * MuPDF paint, then finishes the pixels in a pass of its own; a StopFlag shares its MuPDF cookie
 * with that drawing so another thread can end it. writePng encodes in memory before
 * writeFileReplacing touches the disk, so a failed encoding leaves the target alone. MuPDF errors
 * end here as a false or empty result.
 */
#include "page_picture.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <vector>

#include "common/replacement_file.h"
#include "mupdf_context.h"
#include "page_drawing.h"
#include "page_loading.h"
#include "page_overlay.h"
#include "pdf_file.h"
#include "theme.h"

namespace zelk {

struct StopFlag::Cookie {
  // Zeroed, so a new flag starts out unraised. Nothing lowers it again, so a raised flag also
  // refuses later drawings.
  fz_cookie cookie{};
};

// Defined here because Cookie is complete only in this file. Copies of a StopFlag share one
// cookie, so raising one raises them all.
std::shared_ptr<StopFlag::Cookie> StopFlag::makeCookie() { return std::make_shared<Cookie>(); }

// MuPDF polls this plain int; the atomic accesses keep our side well-defined.
void StopFlag::raise() { __atomic_store_n(&cookie_->cookie.abort, 1, __ATOMIC_RELAXED); }

bool StopFlag::raised() const { return __atomic_load_n(&cookie_->cookie.abort, __ATOMIC_RELAXED) != 0; }

void* StopFlag::cookie() { return &cookie_->cookie; }

bool drawPage(PdfFile& file, int pageIndex, int width, int height, std::optional<int> darkValue, uint8_t* rows,
              size_t stride, StopFlag* stop) {
  if (stop && stop->raised()) return false;
  // Each pixel takes four bytes: a width of 100 needs a stride of at least 400.
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide || !rows ||
      stride < static_cast<size_t>(width) * 4) {
    return false;
  }
  fz_context* ctx = threadContext();
  if (!ctx) return false;
  fz_page* page = nullptr;
  fz_pixmap* pixmap = nullptr;
  fz_device* device = nullptr;
  // MuPDF reports errors by longjmp; without fz_var, the pointers set inside fz_try could be stale
  // in the cleanup.
  fz_var(page);
  fz_var(pixmap);
  fz_var(device);
  // Outside MuPDF's error handling, which would skip its destructor.
  std::shared_ptr<const PageOverlay> overlay;
  bool ok = true;
  fz_try(ctx) {
    if (pageIndex < 0 || pageIndex >= pdf_count_pages(ctx, file.document())) fz_throw(ctx, FZ_ERROR_GENERIC, "no such page");
    page = &loadPage(ctx, file.document(), pageIndex)->super;
    const fz_rect bounds = fz_bound_page(ctx, page);
    const float paperWidth = bounds.x1 - bounds.x0, paperHeight = bounds.y1 - bounds.y0;
    // Written as a negation so that a NaN size is refused too, before the divisions below.
    if (!(paperWidth > 0) || !(paperHeight > 0)) fz_throw(ctx, FZ_ERROR_GENERIC, "empty page");
    // Moves the page's corner to the origin, then scales. With bounds from x = 10 to 210 and a
    // width of 400 the scale is 2, so x = 110 becomes (110 - 10) * 2 = 200.
    const fz_matrix ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0),
                                    fz_scale(static_cast<float>(width) / paperWidth,
                                             static_cast<float>(height) / paperHeight));
    // MuPDF draws straight into the caller's rows.
    pixmap = fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), width, height, nullptr, 1,
                                     static_cast<int>(stride), rows);
    // Sets colour and alpha alike to full: opaque white paper.
    fz_clear_pixmap_with_value(ctx, pixmap, 0xff);
    device = fz_new_draw_device(ctx, ctm, pixmap);
    // Pictures of the page always show its free texts.
    pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page);
    // Overlays are looked up by the page's object number, not its index.
    if (pdfPage) overlay = file.overlay(pdf_to_num(ctx, pdfPage->obj));
    // The page runs with the identity matrix and the draw device does the scaling, so text is
    // still in page coordinates, as the overlay's positions are.
    runPageForDisplay(ctx, page, device, fz_identity, stop ? static_cast<fz_cookie*>(stop->cookie()) : nullptr, true,
                      overlay.get());
    // Closing finishes the drawing and may throw, so it belongs inside fz_try; dropping alone
    // would not do.
    fz_close_device(ctx, device);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, device);
    fz_drop_pixmap(ctx, pixmap);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) { ok = false; }
  // A stopped drawing is a part of the page only.
  if (!ok || (stop && stop->raised())) return false;
  for (int y = 0; y < height; ++y) {
    uint8_t* pixel = rows + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x, pixel += 4) {
      // Blending on the white paper can leave alpha just below full.
      pixel[3] = 255;
      // Maps the finished picture, images included; alpha is left out.
      if (darkValue) {
        for (int c = 0; c < 3; ++c) pixel[c] = darkChannel(pixel[c], *darkValue);
      }
    }
  }
  return true;
}

namespace {

// The PNG's bytes, or none when MuPDF could not encode them.
std::optional<std::vector<unsigned char>> encodePng(int width, int height, const uint8_t* rows, size_t stride) {
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = rows + static_cast<size_t>(y) * stride;
    unsigned char* to = rgb.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x, from += 4, to += 3) {
      // Reverses the colour order and drops alpha: 10, 20, 30, 255 becomes 30, 20, 10.
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  }
  fz_context* ctx = threadContext();
  if (!ctx) return std::nullopt;
  std::vector<unsigned char> bytes;
  fz_pixmap* pixmap = nullptr;
  fz_buffer* buffer = nullptr;
  fz_var(pixmap);
  fz_var(buffer);
  unsigned char* data = nullptr;
  size_t length = 0;
  bool ok = true;
  fz_try(ctx) {
    // The pixmap only borrows `rgb`, which therefore has to outlive it.
    pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), width, height, nullptr, 0, width * 3, rgb.data());
    buffer = fz_new_buffer_from_pixmap_as_png(ctx, pixmap, fz_default_color_params);
    length = fz_buffer_storage(ctx, buffer, &data);
  }
  fz_catch(ctx) { ok = false; }
  // `data` points into the buffer, so it is copied before the drop, and outside fz_try, which a
  // C++ exception must not cross.
  if (ok) bytes.assign(data, data + length);
  fz_drop_buffer(ctx, buffer);
  fz_drop_pixmap(ctx, pixmap);
  if (!ok) return std::nullopt;
  return bytes;
}

}  // namespace

bool writeFileReplacing(const std::string& path, const std::vector<unsigned char>& bytes) {
  folivra::ReplacementFile file(path);
  // The order matters: the old file is replaced only after every byte has been written.
  return file.made() && folivra::writeAll(file.descriptor(), bytes.data(), bytes.size()) &&
         file.replace(path);
}

bool writePng(const std::string& path, int width, int height, const uint8_t* rows, size_t stride,
              std::string& error) {
  const auto bytes = encodePng(width, height, rows, stride);
  if (!bytes) return error = "the picture could not be encoded", false;
  if (!writeFileReplacing(path, *bytes)) return error = "the picture could not be written", false;
  return true;
}

}  // namespace zelk
