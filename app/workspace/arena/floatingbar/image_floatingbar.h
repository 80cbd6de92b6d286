#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdf/src/content/content_image.h"
#include "workspace/arena/floatingbar/floatingbar.h"

namespace folivra {

// The bar of a selected image of the page content: rotate back and
// forward, replace, crop, export and remove. The image does the work with
// the engine.
class ImageFloatingbar : public Floatingbar {
 public:
  static constexpr int kRotateStep = 90;

  explicit ImageFloatingbar(std::shared_ptr<ContentImage> image);
  std::unique_ptr<ui::StateBase> createState() const override;

  // The picture files a replacement may come from.
  static const std::vector<std::string>& replacementFileTypes();

  std::shared_ptr<ContentImage> image;
};

// The bar of an image being cropped: confirm or cancel the crop.
class ImageCropFloatingbar : public Floatingbar {
 public:
  explicit ImageCropFloatingbar(std::shared_ptr<ContentImage> image);
  std::unique_ptr<ui::StateBase> createState() const override;

  std::shared_ptr<ContentImage> image;
};

}  // namespace folivra
