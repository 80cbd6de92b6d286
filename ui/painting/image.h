#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/painting/color.h"
#include "ui/painting/geometry.h"

namespace ui {

// A decoded raster image. Cheap to copy: copies share the pixels.
class Image {
 public:
  Image();
  ~Image();
  Image(const Image&);
  Image& operator=(const Image&);

  static Image fromFile(const std::string& path);
  static Image fromEncoded(const std::vector<uint8_t>& bytes);
  // Premultiplied 32-bit BGRA pixels, rows of `bytesPerRow` bytes; copied.
  static Image fromPixels(int width, int height, const uint8_t* pixels, int bytesPerRow);
  static Image filled(int width, int height, Color color);

  bool isNull() const;
  int width() const;
  int height() const;
  // The colour at a pixel, unpremultiplied; transparent outside the image.
  Color pixelAt(int x, int y) const;
  bool savePng(const std::string& path) const;
  // `quality` from 0 to 100.
  bool saveJpeg(const std::string& path, int quality) const;

  struct Impl;
  const Impl* impl() const { return impl_.get(); }
  explicit Image(std::shared_ptr<const Impl> impl);

 private:
  std::shared_ptr<const Impl> impl_;
};

}  // namespace ui
