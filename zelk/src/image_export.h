#pragma once

// MuPDF's headers: include only from sources that use MuPDF themselves.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

typedef struct fz_context fz_context;
typedef struct fz_image fz_image;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;

namespace zelk {

enum class ImageFormat { png, jpeg, bmp };

// The format an exported image is written in: by the file's extension, BMP
// when asked for, PNG for any other or no extension.
ImageFormat exportFormat(const std::string& path, bool saveAsBmp);

// An image's own pixels: 8-bit RGB, or RGBA when it has a soft mask or
// alpha of its own, rows top first.
struct ImagePixels {
  int width = 0;
  int height = 0;
  bool alpha = false;
  std::vector<unsigned char> samples;
};

// Decodes the image; none when it cannot be. When the image reads from a
// document, the caller holds that document's lock.
std::optional<ImagePixels> imagePixels(fz_context* ctx, fz_image* image);

// Whether the image has a soft mask or an alpha channel. Same locking.
bool imageHasAlpha(fz_context* ctx, fz_image* image);

// Adds the image to `doc` as an image XObject, as pdf_add_image does, and
// gives a new reference to it; throws as MuPDF does. Caller holds the
// document's lock.
pdf_obj* addImageXObject(fz_context* ctx, pdf_document* doc, fz_image* image);

// The file's bytes in `format`; none when encoding fails. JPEG drops alpha.
std::optional<std::vector<unsigned char>> encodeImage(const ImagePixels& pixels, ImageFormat format);

}  // namespace zelk
