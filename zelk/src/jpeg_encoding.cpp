#include "jpeg_encoding.h"

// jpeglib.h uses FILE without declaring it.
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace zelk {
namespace {

// The share of source cell [i, i + 1) inside [from, to), per new pixel:
// one list of (source index, weight) per destination index.
struct Span {
  int first = 0;
  std::vector<double> weights;  // for first, first + 1, ...
};

std::vector<Span> coverage(int sourceSize, int size) {
  std::vector<Span> spans(static_cast<size_t>(size));
  const double step = static_cast<double>(sourceSize) / size;
  for (int d = 0; d < size; ++d) {
    const double from = d * step;
    const double to = std::min<double>(sourceSize, (d + 1) * step);
    Span& span = spans[static_cast<size_t>(d)];
    span.first = static_cast<int>(from);
    for (int s = span.first; s < sourceSize && s < to; ++s) {
      const double overlap = std::min<double>(to, s + 1) - std::max<double>(from, s);
      span.weights.push_back(std::max(0.0, overlap) / (to - from));
    }
  }
  return spans;
}

// libjpeg reports fatal errors by calling this, which must not return.
struct ErrorManager {
  jpeg_error_mgr manager{};
  std::jmp_buf escape;
};

[[noreturn]] void jumpOut(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

}  // namespace

SampleGrid shrinkByArea(const SampleGrid& source, int width, int height) {
  SampleGrid result{width, height, source.components, {}};
  const size_t n = static_cast<size_t>(source.components);
  const auto columns = coverage(source.width, width);
  const auto rows = coverage(source.height, height);
  // Rows first into a wide buffer, then columns.
  std::vector<double> band(static_cast<size_t>(source.width) * n);
  result.samples.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * n);
  for (int y = 0; y < height; ++y) {
    std::fill(band.begin(), band.end(), 0.0);
    const Span& row = rows[static_cast<size_t>(y)];
    for (size_t k = 0; k < row.weights.size(); ++k) {
      const uint8_t* line = &source.samples[(static_cast<size_t>(row.first) + k) * source.width * n];
      for (size_t i = 0; i < band.size(); ++i) band[i] += row.weights[k] * line[i];
    }
    uint8_t* out = &result.samples[static_cast<size_t>(y) * width * n];
    for (int x = 0; x < width; ++x) {
      const Span& column = columns[static_cast<size_t>(x)];
      for (size_t c = 0; c < n; ++c) {
        double sum = 0;
        for (size_t k = 0; k < column.weights.size(); ++k) {
          sum += column.weights[k] * band[(static_cast<size_t>(column.first) + k) * n + c];
        }
        out[static_cast<size_t>(x) * n + c] = static_cast<uint8_t>(std::clamp(sum + 0.5, 0.0, 255.0));
      }
    }
  }
  return result;
}

std::optional<std::vector<uint8_t>> encodeJpeg(const SampleGrid& grid, int quality) {
  J_COLOR_SPACE space = JCS_UNKNOWN;
  switch (grid.components) {
    case 1: space = JCS_GRAYSCALE; break;
    case 3: space = JCS_RGB; break;
    case 4: space = JCS_CMYK; break;
    default: return std::nullopt;
  }
  if (grid.width <= 0 || grid.height <= 0) return std::nullopt;
  jpeg_compress_struct info{};
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jumpOut;
  // Owned by libjpeg's memory destination; freed here on every path.
  unsigned char* volatile bytes = nullptr;
  unsigned long volatile size = 0;
  if (setjmp(errors.escape) != 0) {
    jpeg_destroy_compress(&info);
    std::free(bytes);
    return std::nullopt;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, const_cast<unsigned char**>(&bytes), const_cast<unsigned long*>(&size));
  info.image_width = static_cast<JDIMENSION>(grid.width);
  info.image_height = static_cast<JDIMENSION>(grid.height);
  info.input_components = grid.components;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  // Readers of PDF take four-component DCT data as plain CMYK unless the
  // file says otherwise; the marker would make some of them invert it.
  if (space == JCS_CMYK) info.write_Adobe_marker = FALSE;
  jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t stride = static_cast<size_t>(grid.width) * static_cast<size_t>(grid.components);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&grid.samples[info.next_scanline * stride]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> result(bytes, bytes + size);
  std::free(bytes);
  return result;
}

}  // namespace zelk
