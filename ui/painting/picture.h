#pragma once

#include <memory>

#include "ui/painting/geometry.h"
#include "ui/painting/image.h"

namespace ui {

// A recorded list of drawing commands; replaying it draws the same thing.
class Picture {
 public:
  struct Impl;
  explicit Picture(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  const Impl& impl() const { return *impl_; }
  int commandCount() const;

  // Rasterises the picture into a width × height (logical pixels) image.
  Image toImage(int width, int height, double devicePixelRatio = 1.0, Color background = {}) const;

 private:
  std::shared_ptr<const Impl> impl_;
};

// A slot holding a picture that can be replaced. Pictures that draw the slot
// show its current content, so a repainted part does not re-record its parents.
class PictureLayer {
 public:
  void setPicture(std::shared_ptr<const Picture> picture) { picture_ = std::move(picture); }
  const std::shared_ptr<const Picture>& picture() const { return picture_; }

 private:
  std::shared_ptr<const Picture> picture_;
};

}  // namespace ui
