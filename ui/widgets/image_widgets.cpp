/*
 * Connects the image widgets to their render objects: the first build creates one from the
 * widget's args, and later updates reconfigure it in place.
 */
#include "ui/widgets/image_widgets.h"

namespace ui {

// The base takes the key before the rest of `a` is moved, so args.key is left moved-from and
// shouldn't be read.
RawImage::RawImage(Args a) : LeafRenderObjectWidget(std::move(a.key)), args(std::move(a)) {}
std::unique_ptr<RenderObject> RawImage::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderImage>(args.image, args.config);
}
void RawImage::updateRenderObject(BuildContext&, RenderObject& r) const {
  static_cast<RenderImage&>(r).configure(args.image, args.config);
}

SvgImage::SvgImage(Args a) : LeafRenderObjectWidget(std::move(a.key)), args(std::move(a)) {}
PictureBoxConfig SvgImage::config() const {
  return {.width = args.width, .height = args.height, .color = args.color};
}
std::unique_ptr<RenderObject> SvgImage::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderSvg>(args.picture, config());
}
void SvgImage::updateRenderObject(BuildContext&, RenderObject& r) const {
  static_cast<RenderSvg&>(r).configure(args.picture, config());
}

}  // namespace ui
