#pragma once

#include <memory>
#include <optional>

#include "ui/painting/geometry.h"
#include "ui/painting/paint.h"
#include "ui/painting/path.h"
#include "ui/painting/picture.h"

namespace ui {

class Image;
class SvgPicture;

// Records drawing commands into a Picture. The state (transform, clip,
// opacity layers) nests with save/restore as on any canvas.
class Canvas {
 public:
  Canvas();
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void save();
  // Draws what follows into a group composited with `opacity` at restore.
  void saveLayer(std::optional<Rect> bounds, double opacity);
  void restore();
  int saveCount() const { return saveCount_; }

  void translate(double dx, double dy);
  void scale(double sx, double sy);
  void rotate(double radians);
  void transform(const Matrix4& matrix);

  void clipRect(const Rect& rect, ClipOp op = ClipOp::intersect);
  void clipRRect(const RRect& rrect, ClipOp op = ClipOp::intersect);
  void clipPath(const Path& path, ClipOp op = ClipOp::intersect);

  void drawColor(Color color, BlendMode mode = BlendMode::srcOver);
  void drawLine(Offset p1, Offset p2, const Paint& paint);
  void drawRect(const Rect& rect, const Paint& paint);
  void drawRRect(const RRect& rrect, const Paint& paint);
  void drawOval(const Rect& rect, const Paint& paint);
  void drawCircle(Offset center, double radius, const Paint& paint);
  void drawPath(const Path& path, const Paint& paint);
  // A soft shadow under `path` as an object raised by `elevation` casts it.
  void drawShadow(const Path& path, Color color, double elevation);
  void drawImageRect(const Image& image, const Rect& src, const Rect& dst, const Paint& paint = {});
  // The SVG fitted into `dst` (proportions kept, centred, clipped); with a
  // tint every drawn pixel takes the tint and keeps its coverage.
  void drawSvg(std::shared_ptr<const SvgPicture> svg, const Rect& dst, std::optional<Color> tint = std::nullopt);
  void drawPicture(std::shared_ptr<const Picture> picture);
  // Draws whatever picture the layer holds when the result is replayed.
  void drawLayer(std::shared_ptr<const PictureLayer> layer);

  // Ends recording; the canvas is empty afterwards.
  std::shared_ptr<const Picture> endRecording();

  struct Recorder;
  Recorder& recorder() { return *recorder_; }

 private:
  std::unique_ptr<Recorder> recorder_;
  int saveCount_ = 1;
};

}  // namespace ui
