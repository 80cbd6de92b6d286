#pragma once

// Private to the toolkit's .cpp files: the Qt forms of the painting types.
// Public headers never include this, so screens do not compile Qt.

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

#include "ui/painting/color.h"
#include "ui/painting/geometry.h"
#include "ui/painting/image.h"
#include "ui/painting/path.h"

namespace ui {

inline QColor toQColor(Color c) { return QColor::fromRgba(c.value); }
inline QRectF toQRect(const Rect& r) { return QRectF(r.left, r.top, r.width(), r.height()); }
inline QPointF toQPoint(Offset o) { return QPointF(o.dx, o.dy); }
inline Rect fromQRect(const QRectF& r) { return Rect::fromLTWH(r.x(), r.y(), r.width(), r.height()); }
inline QTransform toQTransform(const Matrix4& m) {
  return QTransform(m[0], m[1], m[3], m[4], m[5], m[7], m[12], m[13], m[15]);
}
QPainterPath rrectPath(const RRect& rrect);

struct Path::Impl {
  QPainterPath path;
};

struct Image::Impl {
  QImage image;
};

const QImage& qImageOf(const Image& image);
Image imageFromQImage(QImage image);

// Text layout and painting need a QGuiApplication; tests and tools that have
// none get a private one on first use.
void ensureGuiApplication();

}  // namespace ui
