#include "image_recompression.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "jpeg_encoding.h"
#include "page_loading.h"
#include "pdf_file.h"

namespace zelk {
namespace {

// The lowest resolution each image is drawn at, by the image MuPDF loaded
// for it (MuPDF's store hands the same image to every use of one object
// while a reference is held).
struct PlacementDevice {
  fz_device super;
  std::unordered_map<const fz_image*, double>* lowestDpi;
};

void notePlacement(fz_context*, fz_device* device, fz_image* image, fz_matrix ctm, float, fz_color_params) {
  auto& lowest = *reinterpret_cast<PlacementDevice*>(device)->lowestDpi;
  // The image fills the unit square: the matrix's axes are its drawn sides.
  const double across = std::hypot(ctm.a, ctm.b) / 72.0;
  const double down = std::hypot(ctm.c, ctm.d) / 72.0;
  if (across <= 0 || down <= 0 || image->w <= 0 || image->h <= 0) return;
  const double dpi = std::min(image->w / across, image->h / down);
  const auto found = lowest.find(image);
  if (found == lowest.end()) {
    lowest.emplace(image, dpi);
  } else {
    found->second = std::min(found->second, dpi);
  }
}

bool isName(fz_context* ctx, pdf_obj* obj, std::initializer_list<pdf_obj*> names) {
  for (pdf_obj* name : names) {
    if (pdf_name_eq(ctx, obj, name)) return true;
  }
  return false;
}

// The colour space a re-encoded image is written in (its pixels decoded,
// an indexed palette expanded), with its component count; none when JPEG
// cannot hold it.
std::optional<std::pair<pdf_obj*, int>> plainColourSpace(fz_context* ctx, pdf_obj* space) {
  if (isName(ctx, space, {PDF_NAME(DeviceGray), PDF_NAME(G)})) return std::pair{space, 1};
  if (isName(ctx, space, {PDF_NAME(DeviceRGB), PDF_NAME(RGB)})) return std::pair{space, 3};
  if (isName(ctx, space, {PDF_NAME(DeviceCMYK), PDF_NAME(CMYK)})) return std::pair{space, 4};
  if (!pdf_is_array(ctx, space)) return std::nullopt;
  pdf_obj* family = pdf_array_get(ctx, space, 0);
  if (pdf_name_eq(ctx, family, PDF_NAME(ICCBased))) {
    const int n = pdf_dict_get_int(ctx, pdf_array_get(ctx, space, 1), PDF_NAME(N));
    if (n == 1 || n == 3 || n == 4) return std::pair{space, n};
    return std::nullopt;
  }
  if (pdf_name_eq(ctx, family, PDF_NAME(Indexed)) || pdf_name_eq(ctx, family, PDF_NAME(I))) {
    pdf_obj* base = pdf_array_get(ctx, space, 1);
    if (pdf_is_array(ctx, pdf_resolve_indirect(ctx, base)) &&
        pdf_name_eq(ctx, pdf_array_get(ctx, base, 0), PDF_NAME(Indexed))) {
      return std::nullopt;
    }
    return plainColourSpace(ctx, base);
  }
  return std::nullopt;
}

struct Candidate {
  int number = 0;
  fz_image* image = nullptr;  // held while pages are measured
};

// Image objects worth re-encoding, with the objects used as masks of others.
std::vector<Candidate> findImages(fz_context* ctx, pdf_document* doc) {
  std::vector<int> images;
  std::set<int> masks;
  const int count = pdf_xref_len(ctx, doc);
  for (int number = 1; number < count; ++number) {
    pdf_obj* ref = nullptr;
    fz_var(ref);
    fz_try(ctx) {
      ref = pdf_new_indirect(ctx, doc, number, 0);
      if (pdf_is_stream(ctx, ref) && pdf_name_eq(ctx, pdf_dict_get(ctx, ref, PDF_NAME(Subtype)), PDF_NAME(Image))) {
        images.push_back(number);
        for (pdf_obj* key : {PDF_NAME(SMask), PDF_NAME(Mask)}) {
          pdf_obj* mask = pdf_dict_get(ctx, ref, key);
          if (pdf_is_indirect(ctx, mask)) masks.insert(pdf_to_num(ctx, mask));
        }
      }
    }
    fz_always(ctx) { pdf_drop_obj(ctx, ref); }
    fz_catch(ctx) {}  // an unreadable object is left alone
  }
  std::vector<Candidate> result;
  for (const int number : images) {
    if (!masks.count(number)) result.push_back({number, nullptr});
  }
  return result;
}

// Loads each candidate and draws every page, noting each image's lowest
// resolution by object number. False when stopped.
bool measurePlacements(fz_context* ctx, pdf_document* doc, std::vector<Candidate>& candidates,
                       std::map<int, double>& lowestDpi, const ImageRecompression& options, double share) {
  for (Candidate& candidate : candidates) {
    pdf_obj* ref = nullptr;
    fz_var(ref);
    fz_try(ctx) {
      ref = pdf_new_indirect(ctx, doc, candidate.number, 0);
      candidate.image = pdf_load_image(ctx, doc, ref);
    }
    fz_always(ctx) { pdf_drop_obj(ctx, ref); }
    fz_catch(ctx) { candidate.image = nullptr; }
  }
  std::unordered_map<const fz_image*, double> byImage;
  // Nothing is drawn when the tree cannot be read: no image is shrunk.
  const int pages = std::max(realPageCount(doc), 0);
  for (int index = 0; index < pages; ++index) {
    if (options.stop(share * index / std::max(1, pages))) return false;
    pdf_page* page = nullptr;
    fz_device* device = nullptr;
    fz_var(page);
    fz_var(device);
    fz_try(ctx) {
      page = loadPage(ctx, doc, index);
      auto* placements = fz_new_derived_device(ctx, PlacementDevice);
      device = &placements->super;
      placements->lowestDpi = &byImage;
      device->fill_image = notePlacement;
      pdf_run_page(ctx, page, device, fz_identity, nullptr);
      fz_close_device(ctx, device);
    }
    fz_always(ctx) {
      fz_drop_device(ctx, device);
      fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    }
    fz_catch(ctx) {}  // a page that cannot be drawn measures nothing
  }
  for (const Candidate& candidate : candidates) {
    const auto found = byImage.find(candidate.image);
    if (candidate.image && found != byImage.end()) lowestDpi[candidate.number] = found->second;
  }
  return true;
}

// What an image object holds, read before its pixels are re-encoded.
struct ImageFacts {
  pdf_obj* colourSpace = nullptr;  // held
  int components = 0;
  int64_t length = 0;  // bytes of its stream as stored
};

// Decodes the image when it is one this re-encodes; null when it is not.
// MuPDF errors leave by longjmp: nothing in here owns C++ objects.
fz_pixmap* decodeCandidate(fz_context* ctx, pdf_document* doc, const Candidate& candidate, ImageFacts& facts) {
  pdf_obj* ref = nullptr;
  fz_pixmap* pixmap = nullptr;
  fz_var(ref);
  fz_var(pixmap);
  fz_try(ctx) {
    ref = pdf_new_indirect(ctx, doc, candidate.number, 0);
    const bool stencil = pdf_dict_get_bool(ctx, ref, PDF_NAME(ImageMask));
    const int bits = pdf_dict_get_int(ctx, ref, PDF_NAME(BitsPerComponent));
    const bool colourKey = pdf_is_array(ctx, pdf_dict_get(ctx, ref, PDF_NAME(Mask)));
    const auto space = plainColourSpace(ctx, pdf_dict_get(ctx, ref, PDF_NAME(ColorSpace)));
    if (candidate.image && !stencil && bits != 1 && !colourKey && space) {
      facts.length = pdf_to_int64(ctx, pdf_dict_get(ctx, ref, PDF_NAME(Length)));
      facts.components = space->second;
      int w = 0;
      int h = 0;
      pixmap = fz_get_pixmap_from_image(ctx, candidate.image, nullptr, nullptr, &w, &h);
      if (pixmap->alpha || pixmap->n != facts.components || pixmap->w <= 0 || pixmap->h <= 0) {
        fz_drop_pixmap(ctx, pixmap);
        pixmap = nullptr;
      } else {
        facts.colourSpace = pdf_keep_obj(ctx, space->first);
      }
    }
  }
  fz_always(ctx) { pdf_drop_obj(ctx, ref); }
  fz_catch(ctx) {
    fz_drop_pixmap(ctx, pixmap);
    pixmap = nullptr;
  }
  return pixmap;
}

// Puts the JPEG bytes in place of the image's stream.
void replaceStream(fz_context* ctx, pdf_document* doc, int number, const std::vector<uint8_t>& bytes,
                   const SampleGrid& grid, pdf_obj* colourSpace) {
  const unsigned char* data = bytes.data();
  const size_t size = bytes.size();
  const int width = grid.width;
  const int height = grid.height;
  pdf_obj* ref = nullptr;
  fz_buffer* buffer = nullptr;
  fz_var(ref);
  fz_var(buffer);
  fz_try(ctx) {
    ref = pdf_new_indirect(ctx, doc, number, 0);
    buffer = fz_new_buffer_from_copied_data(ctx, data, size);
    pdf_update_stream(ctx, doc, ref, buffer, 1);
    pdf_dict_put(ctx, ref, PDF_NAME(Filter), PDF_NAME(DCTDecode));
    pdf_dict_del(ctx, ref, PDF_NAME(DecodeParms));
    pdf_dict_del(ctx, ref, PDF_NAME(Decode));  // the pixels are decoded already
    pdf_dict_del(ctx, ref, PDF_NAME(SMaskInData));
    pdf_dict_put_int(ctx, ref, PDF_NAME(Width), width);
    pdf_dict_put_int(ctx, ref, PDF_NAME(Height), height);
    pdf_dict_put_int(ctx, ref, PDF_NAME(BitsPerComponent), 8);
    pdf_dict_put(ctx, ref, PDF_NAME(ColorSpace), colourSpace);
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, buffer);
    pdf_drop_obj(ctx, ref);
  }
  fz_catch(ctx) {}  // the image stays as it was
}

// Re-encodes one image object when that makes it smaller.
void recompress(fz_context* ctx, pdf_document* doc, const Candidate& candidate, std::optional<double> drawnDpi,
                double quality) {
  ImageFacts facts;
  fz_pixmap* pixmap = decodeCandidate(ctx, doc, candidate, facts);
  if (!pixmap) return;
  SampleGrid grid{pixmap->w, pixmap->h, facts.components, {}};
  const size_t row = static_cast<size_t>(grid.width) * static_cast<size_t>(grid.components);
  grid.samples.resize(row * static_cast<size_t>(grid.height));
  for (int y = 0; y < grid.height; ++y) {
    std::copy_n(pixmap->samples + static_cast<size_t>(y) * pixmap->stride, row, &grid.samples[y * row]);
  }
  fz_drop_pixmap(ctx, pixmap);
  const double limit = downsamplingDpi(quality);
  if (grid.components >= 3 && drawnDpi && *drawnDpi > limit) {
    const double scale = limit / *drawnDpi;
    grid = shrinkByArea(grid, std::max(1, static_cast<int>(std::lround(grid.width * scale))),
                        std::max(1, static_cast<int>(std::lround(grid.height * scale))));
  }
  const auto bytes = encodeJpeg(grid, static_cast<int>(std::lround(quality * 100)));
  if (bytes && static_cast<int64_t>(bytes->size()) < facts.length) {
    replaceStream(ctx, doc, candidate.number, *bytes, grid, facts.colourSpace);
  }
  pdf_drop_obj(ctx, facts.colourSpace);
}

}  // namespace

double downsamplingDpi(double quality) { return quality < 0.5 ? 150.0 : 300.0; }

bool recompressImages(fz_context* ctx, pdf_document* doc, const ImageRecompression& options) {
  std::vector<Candidate> candidates = findImages(ctx, doc);
  std::map<int, double> lowestDpi;
  // Measuring takes the first fifth of the work.
  constexpr double kMeasureShare = 0.2;
  const bool measured = measurePlacements(ctx, doc, candidates, lowestDpi, options, kMeasureShare);
  bool stopped = !measured;
  for (size_t i = 0; i < candidates.size() && !stopped; ++i) {
    const auto found = lowestDpi.find(candidates[i].number);
    recompress(ctx, doc, candidates[i], found == lowestDpi.end() ? std::nullopt : std::optional(found->second),
               options.quality);
    stopped = options.stop(kMeasureShare + (1 - kMeasureShare) * (i + 1) / candidates.size());
  }
  for (Candidate& candidate : candidates) fz_drop_image(ctx, candidate.image);
  return !stopped;
}

}  // namespace zelk
