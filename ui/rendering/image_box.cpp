/*
 * Sizes and paints boxes that show a bitmap or an SVG picture. Both kinds share one sizing rule,
 * used for layout and for natural size queries alike, so the two agree. They differ in painting:
 * the bitmap works out its own source and destination rectangles, while the SVG is drawn into the
 * whole box.
 */
#include "ui/rendering/image_box.h"

#include <cmath>

namespace ui {

namespace {
// The configured width and height are first brought within the parent's constraints, then the
// picture is fitted to the result. A 400 by 200 picture with only a width of 100 set comes out 100
// by 50.
Size pictureSize(const BoxConstraints& c, const PictureBoxConfig& config, Size intrinsic) {
  BoxConstraints tightened = BoxConstraints::tightFor(config.width, config.height).enforce(c);
  // An empty picture has no aspect ratio to keep, so the box becomes as small as it may.
  if (intrinsic.isEmpty()) return tightened.smallest();
  return tightened.constrainSizeAndAttemptToPreserveAspectRatio(intrinsic);
}
// The size for a given height (or width) of the other axis, unbounded.
Size naturalPictureSize(const PictureBoxConfig& config, Size intrinsic, double across, bool forWidth) {
  BoxConstraints c;
  // When asked for a width, `across` limits the height, and the other way round; a value that
  // isn't finite sets no limit.
  if (std::isfinite(across)) {
    if (forWidth) c = BoxConstraints{.maxHeight = across};
    else c = BoxConstraints{.maxWidth = across};
  }
  return pictureSize(c, config, intrinsic);
}
}  // namespace

Size RenderImage::naturalSize(double across, bool forWidth) const {
  return naturalPictureSize(config_, {double(image_.width()), double(image_.height())}, across, forWidth);
}

Size RenderSvg::naturalSize(double across, bool forWidth) const {
  return naturalPictureSize(config_, svg_ ? svg_->intrinsicSize() : Size{}, across, forWidth);
}

void RenderImage::configure(Image image, PictureBoxConfig config) {
  // Has to be compared before the move below, which empties `image`.
  bool sameImage = image.impl() == image_.impl();
  image_ = std::move(image);
  if (!sameImage || !(config == config_)) {
    config_ = config;
    markNeedsLayout();
  }
}

void RenderImage::performLayout() {
  setSize(pictureSize(constraints(), config_, {double(image_.width()), double(image_.height())}));
}

void RenderImage::paint(PaintingContext& context, Offset offset) {
  if (image_.isNull() || size().isEmpty()) return;
  Size input{double(image_.width()), double(image_.height())};
  FittedSizes sizes = applyBoxFit(config_.fit, input, size());
  // `src` is in image pixels and `dst` in canvas coordinates. If the fit takes 200 by 200 out of a
  // 400 by 200 image, centre alignment starts `src` at x = 100.
  Rect src = Rect::fromOffsetSize(config_.alignment.inscribe(sizes.source, input), sizes.source);
  Rect dst = Rect::fromOffsetSize(offset + config_.alignment.inscribe(sizes.destination, size()), sizes.destination);
  context.canvas().drawImageRect(image_, src, dst);
}

void RenderSvg::configure(std::shared_ptr<const SvgPicture> svg, PictureBoxConfig config) {
  // Pictures are compared by pointer, so an equal picture in another object still causes a layout.
  if (svg == svg_ && config == config_) return;
  svg_ = std::move(svg);
  config_ = config;
  markNeedsLayout();
}

void RenderSvg::performLayout() {
  setSize(pictureSize(constraints(), config_, svg_ ? svg_->intrinsicSize() : Size{}));
}

void RenderSvg::paint(PaintingContext& context, Offset offset) {
  if (svg_) context.canvas().drawSvg(svg_, Rect::fromOffsetSize(offset, size()), config_.color);
}

}  // namespace ui
