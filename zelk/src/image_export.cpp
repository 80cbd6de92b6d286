/*
 * Turns a MuPDF image into the bytes of a PNG, JPEG or BMP file, and adds images to a PDF. For
 * export, imagePixels decodes to straight 8-bit RGB or RGBA with tightly packed rows, and
 * encodeImage passes those samples to the encoder for the format that exportFormat chose. Adding
 * to a PDF bypasses this: the image goes to MuPDF as it is, and only the dictionary of certain
 * CMYK JPEGs is amended. MuPDF errors end as an empty result on the export path but are rethrown
 * when adding to a PDF.
 */
#include "image_export.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "jpeg_encoding.h"
#include "mupdf_context.h"

namespace zelk {
namespace {

constexpr int kJpegQuality = 90;

// Writes the low byte first whatever the machine's own byte order; bits above the lowest 16 are
// ignored.
void putLe16(std::vector<unsigned char>& out, uint32_t v) {
  out.push_back(v & 0xff);
  out.push_back((v >> 8) & 0xff);
}
void putLe32(std::vector<unsigned char>& out, uint32_t v) {
  putLe16(out, v & 0xffff);
  putLe16(out, v >> 16);
}

// 24-bit rows bottom first, each padded to 4 bytes, or 32-bit B, G, R, A.
std::vector<unsigned char> encodeBmp(const ImagePixels& p) {
  const int channels = p.alpha ? 4 : 3;
  // Rounds up to a multiple of 4: 5 RGB pixels take 15 bytes, and (15 + 3) & ~3 gives 16. Rows
  // with alpha are a multiple already.
  const uint32_t rowBytes = (static_cast<uint32_t>(p.width) * channels + 3u) & ~3u;
  const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(p.height);
  // The file header and the info header. No palette follows, so the pixels start at byte 54, the
  // offset written below.
  constexpr uint32_t kHeaders = 14 + 40;
  std::vector<unsigned char> out;
  out.reserve(kHeaders + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  putLe32(out, kHeaders + pixelBytes);
  putLe32(out, 0);
  putLe32(out, kHeaders);
  putLe32(out, 40);
  putLe32(out, static_cast<uint32_t>(p.width));
  // A positive height declares the rows bottom first, which the loop below must match.
  putLe32(out, static_cast<uint32_t>(p.height));
  putLe16(out, 1);
  putLe16(out, static_cast<uint32_t>(channels * 8));
  putLe32(out, 0);  // no compression
  putLe32(out, pixelBytes);
  // The unit is pixels per metre: 72 / 0.0254 is about 2835.
  putLe32(out, 2835);  // 72 dpi
  putLe32(out, 2835);
  putLe32(out, 0);
  putLe32(out, 0);
  for (int y = p.height - 1; y >= 0; --y) {
    const unsigned char* from = p.samples.data() + static_cast<size_t>(y) * p.width * channels;
    const size_t start = out.size();
    for (int x = 0; x < p.width; ++x, from += channels) {
      out.push_back(from[2]);
      out.push_back(from[1]);
      out.push_back(from[0]);
      if (p.alpha) out.push_back(from[3]);
    }
    // Fills the row's padding with zeros: one byte after the 15 of a row 5 RGB pixels wide.
    out.resize(start + rowBytes, 0);
  }
  return out;
}

// JPEG has no alpha: the samples go to the shared encoder as plain RGB.
std::optional<std::vector<unsigned char>> encodeJpegPixels(const ImagePixels& p) {
  // Alpha is skipped, not blended: a half transparent red pixel comes out as full red.
  const int channels = p.alpha ? 4 : 3;
  SampleGrid grid{p.width, p.height, 3, {}};
  grid.samples.resize(static_cast<size_t>(p.width) * p.height * 3);
  for (size_t i = 0, n = static_cast<size_t>(p.width) * p.height; i < n; ++i)
    std::copy_n(p.samples.data() + i * channels, 3, grid.samples.data() + i * 3);
  return zelk::encodeJpeg(grid, kJpegQuality);
}

std::optional<std::vector<unsigned char>> encodePng(const ImagePixels& p) {
  fz_context* ctx = threadContext();
  if (!ctx) return std::nullopt;
  fz_pixmap* pixmap = nullptr;
  fz_buffer* buffer = nullptr;
  // MuPDF reports errors by longjmp, so locals assigned inside fz_try need fz_var for the clean-up
  // to see their current values.
  fz_var(pixmap);
  fz_var(buffer);
  std::optional<std::vector<unsigned char>> bytes;
  const int channels = p.alpha ? 4 : 3;
  fz_try(ctx) {
    pixmap = fz_new_pixmap(ctx, fz_device_rgb(ctx), p.width, p.height, nullptr, p.alpha ? 1 : 0);
    // MuPDF's writer takes colour premultiplied by alpha and divides the
    // alpha out again; straight samples would come out brightened.
    for (int y = 0; y < p.height; ++y) {
      const unsigned char* from = p.samples.data() + static_cast<size_t>(y) * p.width * channels;
      unsigned char* to = pixmap->samples + static_cast<size_t>(y) * pixmap->stride;
      for (int x = 0; x < p.width; ++x, from += channels, to += channels) {
        const int a = p.alpha ? from[3] : 255;
        // Adding 127 rounds to the nearest value: 201 at alpha 128 is 100.9 and gives 101, where
        // plain division would give 100.
        for (int c = 0; c < 3; ++c) to[c] = static_cast<unsigned char>((from[c] * a + 127) / 255);
        if (p.alpha) to[3] = from[3];
      }
    }
    buffer = fz_new_buffer_from_pixmap_as_png(ctx, pixmap, fz_default_color_params);
    unsigned char* data = nullptr;
    const size_t length = fz_buffer_storage(ctx, buffer, &data);
    // Copied, because the buffer that owns the data is dropped just below.
    bytes.emplace(data, data + length);
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, buffer);
    fz_drop_pixmap(ctx, pixmap);
  }
  fz_catch(ctx) { bytes.reset(); }
  return bytes;
}

// Whether the JPEG data carries Adobe's APP14 marker among the segments
// before its first scan.
bool hasAdobeMarker(std::string_view jpeg) {
  if (!jpeg.starts_with("\xff\xd8")) return false;
  size_t at = 2;
  // Four bytes must remain: the two of the marker and the two of the segment's length.
  while (at + 4 <= jpeg.size() && jpeg[at] == '\xff') {
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    if (marker == 0xff) {  // a fill byte before the marker
      ++at;
      continue;
    }
    if (marker == 0xda || marker == 0xd9) return false;  // the scan or the end
    const size_t length = static_cast<size_t>(static_cast<unsigned char>(jpeg[at + 2]) << 8 |
                                              static_cast<unsigned char>(jpeg[at + 3]));
    // The length counts its own two bytes, so a smaller one is malformed, and `length - 2` below
    // would wrap around.
    if (length < 2) return false;
    // Looking at no more than the segment's own payload keeps a short segment from matching on
    // bytes of the next one.
    if (marker == 0xee && jpeg.substr(at + 4, std::min<size_t>(length - 2, 5)) == "Adobe") return true;
    // Steps over the marker and the segment: a length of 16 moves on by 18 bytes.
    at += 2 + length;
  }
  return false;
}

// The view borrows the buffer's memory, so it is valid only while the buffer is held and
// unchanged.
std::string_view bytesOf(fz_context* ctx, fz_buffer* buffer) {
  unsigned char* data = nullptr;
  const size_t size = fz_buffer_storage(ctx, buffer, &data);
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

// The BMP request wins over the extension. Case is ignored, so "a.JPEG" gives JPEG; a file named
// just ".jpg" has no extension for std::filesystem and gives PNG.
ImageFormat exportFormat(const std::string& path, bool saveAsBmp) {
  if (saveAsBmp) return ImageFormat::bmp;
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".jpg" || extension == ".jpeg") return ImageFormat::jpeg;
  if (extension == ".bmp") return ImageFormat::bmp;
  return ImageFormat::png;
}

std::optional<ImagePixels> imagePixels(fz_context* ctx, fz_image* image) {
  fz_pixmap* decoded = nullptr;
  fz_pixmap* rgb = nullptr;
  fz_pixmap* mask = nullptr;
  fz_var(decoded);
  fz_var(rgb);
  fz_var(mask);
  std::optional<ImagePixels> pixels;
  fz_try(ctx) {
    decoded = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
    if (decoded->colorspace && fz_colorspace_is_rgb(ctx, decoded->colorspace) && decoded->n == 3 + decoded->alpha) {
      // Takes a second reference, so that `rgb` and `decoded` can both be dropped at the end
      // whichever branch ran.
      rgb = fz_keep_pixmap(ctx, decoded);
    } else if (decoded->colorspace) {
      rgb = fz_convert_pixmap(ctx, decoded, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 1);
    } else {
      // A stencil mask holds only coverage: its pixels are black where it paints.
      rgb = fz_new_pixmap(ctx, fz_device_rgb(ctx), decoded->w, decoded->h, nullptr, 0);
      // Coverage 255 turns into 0, black, and coverage 0 into 255, white.
      for (int y = 0; y < decoded->h; ++y) {
        const unsigned char* from = decoded->samples + static_cast<size_t>(y) * decoded->stride;
        unsigned char* to = rgb->samples + static_cast<size_t>(y) * rgb->stride;
        for (int x = 0; x < decoded->w; ++x, from += decoded->n, to += 3) to[0] = to[1] = to[2] = 255 - from[0];
      }
    }
    if (image->mask) {
      mask = fz_get_pixmap_from_image(ctx, image->mask, nullptr, nullptr, nullptr, nullptr);
      if (mask->w != rgb->w || mask->h != rgb->h || mask->n != 1) {
        fz_drop_pixmap(ctx, mask);
        mask = nullptr;
      }
    }
    // Created after the last MuPDF call that can throw, since a longjmp out of the block would
    // skip the vector's destructor.
    ImagePixels out;
    out.width = rgb->w;
    out.height = rgb->h;
    out.alpha = rgb->alpha || mask;
    const int channels = out.alpha ? 4 : 3;
    out.samples.resize(static_cast<size_t>(out.width) * out.height * channels);
    for (int y = 0; y < out.height; ++y) {
      const unsigned char* from = rgb->samples + static_cast<size_t>(y) * rgb->stride;
      const unsigned char* alpha = mask ? mask->samples + static_cast<size_t>(y) * mask->stride : nullptr;
      unsigned char* to = out.samples.data() + static_cast<size_t>(y) * out.width * channels;
      for (int x = 0; x < out.width; ++x, from += rgb->n, to += channels) {
        // Example: colour 100 at alpha 128 becomes 100 * 255 / 128 = 199. Alpha 0 would divide by
        // zero and gives black; the cap at 255 covers a colour larger than its alpha.
        const int a = rgb->alpha ? from[3] : 255;
        // MuPDF keeps colour premultiplied by alpha; files keep it straight.
        for (int c = 0; c < 3; ++c) to[c] = a == 0 ? 0 : static_cast<unsigned char>(std::min(255, from[c] * 255 / a));
        // The image's own alpha and the mask multiply: 128 in both gives 64, while an opaque pixel
        // takes the mask's value.
        if (out.alpha) to[3] = static_cast<unsigned char>(alpha ? alpha[x] * a / 255 : a);
      }
    }
    pixels = std::move(out);
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, mask);
    fz_drop_pixmap(ctx, rgb);
    fz_drop_pixmap(ctx, decoded);
  }
  fz_catch(ctx) { pixels.reset(); }
  return pixels;
}

pdf_obj* addImageXObject(fz_context* ctx, pdf_document* doc, fz_image* image) {
  // Outside the fz_try: if this throws there is no reference to drop yet. After it, an error must
  // drop `added` before it is passed on.
  pdf_obj* added = pdf_add_image(ctx, doc, image);
  // A CMYK JPEG file with Adobe's APP14 marker (as Adobe's programs write
  // it) holds its samples inverted; copied into the PDF as they are, they
  // need a Decode array saying so, or every reader shows the picture in its
  // complementary colours. Without the marker the samples are plain, as PDF
  // readers take them by default.
  fz_try(ctx) {
    pdf_obj* dict = pdf_resolve_indirect(ctx, added);
    fz_compressed_buffer* jpeg = fz_compressed_image_buffer(ctx, image);
    // Applies only where the stream in the PDF is still JPEG data; a Decode array that is already
    // there is left alone.
    if (image->n == 4 && image->invert_cmyk_jpeg && jpeg && jpeg->buffer &&
        pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Filter)), PDF_NAME(DCTDecode)) &&
        !pdf_dict_get(ctx, dict, PDF_NAME(Decode)) && hasAdobeMarker(bytesOf(ctx, jpeg->buffer))) {
      // Builds [1 0 1 0 1 0 1 0], which maps each component's lowest sample to full ink and its
      // highest to none.
      pdf_obj* decode = pdf_dict_put_array(ctx, dict, PDF_NAME(Decode), 8);
      for (int i = 0; i < 4; ++i) {
        pdf_array_push_int(ctx, decode, 1);
        pdf_array_push_int(ctx, decode, 0);
      }
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, added);
    fz_rethrow(ctx);
  }
  return added;
}

// A mask answers at once; otherwise the whole image is decoded to find out, and one that cannot be
// decoded counts as having no alpha.
bool imageHasAlpha(fz_context* ctx, fz_image* image) {
  if (image->mask) return true;
  const auto pixels = imagePixels(ctx, image);
  return pixels && pixels->alpha;
}

std::optional<std::vector<unsigned char>> encodeImage(const ImagePixels& pixels, ImageFormat format) {
  // The encoders cast the dimensions to unsigned types, so zero and negative sizes are turned away
  // here.
  if (pixels.width <= 0 || pixels.height <= 0) return std::nullopt;
  switch (format) {
    case ImageFormat::bmp: return encodeBmp(pixels);
    case ImageFormat::jpeg: return encodeJpegPixels(pixels);
    case ImageFormat::png: return encodePng(pixels);
  }
  return std::nullopt;
}

}  // namespace zelk
