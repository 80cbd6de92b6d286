#pragma once

// Private: the commands a Canvas records and their replay onto a QPainter.

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "ui/painting/canvas.h"
#include "ui/painting/qt_types.h"
#include "ui/painting/text_painter.h"

namespace ui {

// A raster made for one device transform, reused while it stays the same.
struct RasterCache {
  QTransform deviceTransform;
  QImage image;
  QPointF origin;  // device position of the image's top left pixel
  bool valid = false;
};

namespace cmd {
struct Save {};
struct SaveLayer {
  std::optional<Rect> bounds;
  double opacity;
};
struct Restore {};
struct Transform {
  QTransform matrix;
};
struct Clip {
  QPainterPath path;
  ClipOp op;
};
struct FillColor {
  Color color;
  BlendMode mode;
};
struct DrawLine {
  QPointF from, to;
  Paint paint;
};
struct DrawRect {
  QRectF rect;
  Paint paint;
};
struct DrawPath {
  QPainterPath path;
  Paint paint;
};
struct DrawShadow {
  QPainterPath path;
  Color color;
  double elevation;
  std::shared_ptr<RasterCache> cache;
};
struct DrawImage {
  Image image;
  QRectF src, dst;
  Paint paint;
};
struct DrawSvg {
  std::shared_ptr<const SvgPicture> svg;
  QRectF dst;
  std::optional<Color> tint;
  std::shared_ptr<RasterCache> cache;
};
struct DrawText {
  std::shared_ptr<const TextPainter::Layout> layout;
  QPointF offset;
};
struct DrawPicture {
  std::shared_ptr<const Picture> picture;
};
struct DrawLayer {
  std::shared_ptr<const PictureLayer> layer;
};
}  // namespace cmd

using Command = std::variant<cmd::Save, cmd::SaveLayer, cmd::Restore, cmd::Transform, cmd::Clip, cmd::FillColor,
                             cmd::DrawLine, cmd::DrawRect, cmd::DrawPath, cmd::DrawShadow, cmd::DrawImage,
                             cmd::DrawSvg, cmd::DrawText, cmd::DrawPicture, cmd::DrawLayer>;

struct Picture::Impl {
  std::vector<Command> commands;
};

struct Canvas::Recorder {
  std::vector<Command> commands;
};

// Plays the picture onto `painter` within its current state.
void replayPicture(const Picture& picture, QPainter& painter);

// Draws the laid-out text with its top left corner at `offset`.
void paintTextLayout(const TextPainter::Layout& layout, QPainter& painter, QPointF offset);

}  // namespace ui
