#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/painting/geometry.h"

namespace ui {

// A parsed SVG document, drawn by Canvas::drawSvg. Shared and immutable.
class SvgPicture {
 public:
  // Null with `error` set when the file is missing or not a valid SVG.
  static std::shared_ptr<const SvgPicture> load(const std::string& path, std::string* error = nullptr);
  static std::shared_ptr<const SvgPicture> fromBytes(const std::string& bytes, std::string* error = nullptr);
  ~SvgPicture();

  Size intrinsicSize() const;

  struct Impl;
  const Impl& impl() const { return *impl_; }
  explicit SvgPicture(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui
