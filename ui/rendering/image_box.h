#pragma once

#include <memory>
#include <optional>

#include "ui/painting/box_fit.h"
#include "ui/painting/image.h"
#include "ui/painting/svg_picture.h"
#include "ui/rendering/render_box.h"

namespace ui {

// Sizes of picture boxes: the given width and height, else the content's
// own size, kept within the constraints.
struct PictureBoxConfig {
  std::optional<double> width;
  std::optional<double> height;
  BoxFit fit = BoxFit::contain;
  Alignment alignment = Alignment::center();
  std::optional<Color> color;  // a tint: every drawn pixel takes it
  friend bool operator==(const PictureBoxConfig&, const PictureBoxConfig&) = default;
};

class RenderImage : public RenderBox {
 public:
  RenderImage(Image image, PictureBoxConfig config) : image_(std::move(image)), config_(config) {}
  void configure(Image image, PictureBoxConfig config);

 protected:
  void performLayout() override;
  void paint(PaintingContext& context, Offset offset) override;
  bool hitTestSelf(Offset) override { return true; }
  // The size it takes when nothing limits it, so that rows of icons and
  // text measure whole.
  double computeMinIntrinsicWidth(double height) const override { return naturalSize(height).width; }
  double computeMaxIntrinsicWidth(double height) const override { return naturalSize(height).width; }
  double computeMinIntrinsicHeight(double width) const override { return naturalSize(width, false).height; }
  double computeMaxIntrinsicHeight(double width) const override { return naturalSize(width, false).height; }

 private:
  Size naturalSize(double across, bool forWidth = true) const;
  Image image_;
  PictureBoxConfig config_;
};

// An SVG fitted into its box (proportions kept), tinted when a colour is set.
class RenderSvg : public RenderBox {
 public:
  RenderSvg(std::shared_ptr<const SvgPicture> svg, PictureBoxConfig config) : svg_(std::move(svg)), config_(config) {}
  void configure(std::shared_ptr<const SvgPicture> svg, PictureBoxConfig config);

 protected:
  void performLayout() override;
  void paint(PaintingContext& context, Offset offset) override;
  bool hitTestSelf(Offset) override { return true; }
  // The size it takes when nothing limits it, so that rows of icons and
  // text measure whole.
  double computeMinIntrinsicWidth(double height) const override { return naturalSize(height).width; }
  double computeMaxIntrinsicWidth(double height) const override { return naturalSize(height).width; }
  double computeMinIntrinsicHeight(double width) const override { return naturalSize(width, false).height; }
  double computeMaxIntrinsicHeight(double width) const override { return naturalSize(width, false).height; }

 private:
  Size naturalSize(double across, bool forWidth = true) const;
  std::shared_ptr<const SvgPicture> svg_;
  PictureBoxConfig config_;
};

}  // namespace ui
