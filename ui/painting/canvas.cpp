/*
 * Turns each drawing call into a command value appended to the recorder's list; nothing is painted
 * until the finished picture is replayed. Calls that could have no visible effect, such as a null
 * image or a shadow without elevation, are mostly dropped before they reach the list. saveCount_
 * starts at 1 and follows the Save, SaveLayer and Restore commands, so endRecording can balance
 * the list before moving it into a Picture.
 */
#include "ui/painting/canvas.h"

#include "ui/painting/display_list.h"

namespace ui {

Canvas::Canvas() : recorder_(std::make_unique<Recorder>()) {}
// Defined here because the unique_ptr needs the complete Recorder type to delete it, and the
// header only declares it.
Canvas::~Canvas() = default;

void Canvas::save() {
  recorder_->commands.emplace_back(cmd::Save{});
  ++saveCount_;
}
void Canvas::saveLayer(std::optional<Rect> bounds, double opacity) {
  recorder_->commands.emplace_back(cmd::SaveLayer{bounds, std::clamp(opacity, 0.0, 1.0)});
  ++saveCount_;
}
void Canvas::restore() {
  // An unmatched restore is ignored, as on any canvas.
  if (saveCount_ <= 1) return;
  recorder_->commands.emplace_back(cmd::Restore{});
  --saveCount_;
}

void Canvas::translate(double dx, double dy) {
  // A zero translation would leave the transform as it is, so it is not recorded.
  if (dx != 0 || dy != 0) recorder_->commands.emplace_back(cmd::Transform{QTransform::fromTranslate(dx, dy)});
}
void Canvas::scale(double sx, double sy) { recorder_->commands.emplace_back(cmd::Transform{QTransform::fromScale(sx, sy)}); }
void Canvas::rotate(double radians) {
  recorder_->commands.emplace_back(cmd::Transform{QTransform().rotateRadians(radians)});
}
void Canvas::transform(const Matrix4& matrix) { recorder_->commands.emplace_back(cmd::Transform{toQTransform(matrix)}); }

void Canvas::clipRect(const Rect& rect, ClipOp op) {
  QPainterPath p;
  p.addRect(toQRect(rect));
  recorder_->commands.emplace_back(cmd::Clip{std::move(p), op});
}
void Canvas::clipRRect(const RRect& rrect, ClipOp op) { recorder_->commands.emplace_back(cmd::Clip{rrectPath(rrect), op}); }
// The command holds its own copy of the path, so the caller may change or drop its Path after the
// call.
void Canvas::clipPath(const Path& path, ClipOp op) { recorder_->commands.emplace_back(cmd::Clip{path.impl().path, op}); }

void Canvas::drawColor(Color color, BlendMode mode) { recorder_->commands.emplace_back(cmd::FillColor{color, mode}); }
void Canvas::drawLine(Offset p1, Offset p2, const Paint& paint) {
  recorder_->commands.emplace_back(cmd::DrawLine{toQPoint(p1), toQPoint(p2), paint});
}
void Canvas::drawRect(const Rect& rect, const Paint& paint) {
  recorder_->commands.emplace_back(cmd::DrawRect{toQRect(rect), paint});
}
void Canvas::drawRRect(const RRect& rrect, const Paint& paint) {
  // Without rounding the plain rectangle command does the job and no path has to be built.
  if (rrect.radius.isZero()) return drawRect(rrect.rect, paint);
  recorder_->commands.emplace_back(cmd::DrawPath{rrectPath(rrect), paint});
}
void Canvas::drawOval(const Rect& rect, const Paint& paint) {
  QPainterPath p;
  p.addEllipse(toQRect(rect));
  recorder_->commands.emplace_back(cmd::DrawPath{std::move(p), paint});
}
void Canvas::drawCircle(Offset center, double radius, const Paint& paint) {
  // The oval is given by its bounding box: radius 10 around (50, 50) becomes the rectangle from
  // (40, 40) to (60, 60).
  drawOval(Rect::fromCenter(center, 2 * radius, 2 * radius), paint);
}
void Canvas::drawPath(const Path& path, const Paint& paint) {
  recorder_->commands.emplace_back(cmd::DrawPath{path.impl().path, paint});
}
void Canvas::drawShadow(const Path& path, Color color, double elevation) {
  if (elevation <= 0 || color.alpha() == 0) return;
  // Each recorded shadow gets a cache of its own. Being behind a shared pointer to a mutable
  // object, it can be filled even though the finished picture is const.
  recorder_->commands.emplace_back(
      cmd::DrawShadow{path.impl().path, color, elevation, std::make_shared<RasterCache>()});
}
void Canvas::drawImageRect(const Image& image, const Rect& src, const Rect& dst, const Paint& paint) {
  if (image.isNull()) return;
  recorder_->commands.emplace_back(cmd::DrawImage{image, toQRect(src), toQRect(dst), paint});
}
void Canvas::drawSvg(std::shared_ptr<const SvgPicture> svg, const Rect& dst, std::optional<Color> tint) {
  if (!svg || dst.isEmpty()) return;
  recorder_->commands.emplace_back(cmd::DrawSvg{std::move(svg), toQRect(dst), tint, std::make_shared<RasterCache>()});
}
void Canvas::drawPicture(std::shared_ptr<const Picture> picture) {
  if (picture) recorder_->commands.emplace_back(cmd::DrawPicture{std::move(picture)});
}
void Canvas::drawLayer(std::shared_ptr<const PictureLayer> layer) {
  if (layer) recorder_->commands.emplace_back(cmd::DrawLayer{std::move(layer)});
}

// Each restore() appends a Restore and lowers saveCount_, so the loop ends at 1, ready for a new
// recording.
std::shared_ptr<const Picture> Canvas::endRecording() {
  // Close what the painter code left open so that replays stay balanced.
  while (saveCount_ > 1) restore();
  auto impl = std::make_shared<Picture::Impl>();
  impl->commands = std::move(recorder_->commands);
  // A moved-from vector has no guaranteed content, so it is cleared explicitly.
  recorder_->commands.clear();
  return std::make_shared<const Picture>(std::move(impl));
}

// A nested picture or layer counts as one command, and the restores added by endRecording count
// too.
int Picture::commandCount() const { return int(impl_->commands.size()); }

}  // namespace ui
