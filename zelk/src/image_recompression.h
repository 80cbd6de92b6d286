#pragma once

#include <functional>

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;

namespace zelk {

struct ImageRecompression {
  double quality = 0.8;  // (0, 1]: JPEG quality round(quality × 100)
  // Told the share done (0 to 1) after each page measured and each image;
  // gives true to stop.
  std::function<bool(double done)> stop;
};

// Re-encodes the document's images in memory as JPEG. Colour images drawn
// above 150 dpi (quality below 0.5) or 300 dpi anywhere are first shrunk to
// that resolution at their largest placement. Left as they are: 1-bit
// images and stencil masks, masks of other images, images with colour-key
// masks or colour spaces JPEG cannot hold, and any image whose new stream
// would not be smaller. An image that cannot be read is left as it is.
// False when `stop` asked to stop. The caller holds the file's lock.
bool recompressImages(fz_context* ctx, pdf_document* doc, const ImageRecompression& options);

// The resolution above which a colour image is shrunk at `quality`.
double downsamplingDpi(double quality);

}  // namespace zelk
