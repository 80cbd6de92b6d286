/*
 * Replays recorded drawing commands onto a QPainter. Player visits the commands in order and keeps
 * a stack of frames: the bottom one is the caller's painter, and each saveLayer adds an offscreen
 * image that restore() blends back into the frame below. Shadows and tinted SVGs are rendered to
 * device-pixel images, which the command's RasterCache keeps until the device transform changes.
 * Picture::toImage() runs the same replay on a new image.
 */
#include <QtGui/QGuiApplication>
#include <QtSvg/QSvgRenderer>

#include <cmath>

#include "ui/painting/display_list.h"
#include "ui/painting/shadow_image_cache.h"
#include "ui/painting/svg_picture_impl.h"

namespace ui {

namespace {

// Cap and join are always set, because a new QPen starts with a square cap and a bevel join.
QPen penFor(const Paint& paint) {
  QPen pen(toQColor(paint.color));
  pen.setWidthF(paint.strokeWidth);
  pen.setCosmetic(paint.strokeWidth == 0);  // hairline, one device pixel
  pen.setCapStyle(paint.strokeCap == StrokeCap::round    ? Qt::RoundCap
                  : paint.strokeCap == StrokeCap::square ? Qt::SquareCap
                                                         : Qt::FlatCap);
  pen.setJoinStyle(paint.strokeJoin == StrokeJoin::round   ? Qt::RoundJoin
                   : paint.strokeJoin == StrokeJoin::bevel ? Qt::BevelJoin
                                                           : Qt::MiterJoin);
  return pen;
}

QPainter::CompositionMode compositionFor(BlendMode mode) {
  switch (mode) {
    case BlendMode::srcIn: return QPainter::CompositionMode_SourceIn;
    case BlendMode::src: return QPainter::CompositionMode_Source;
    case BlendMode::clear: return QPainter::CompositionMode_Clear;
    // Source-over leaves the switch and shares the final return with values outside the enum.
    case BlendMode::srcOver: break;
  }
  return QPainter::CompositionMode_SourceOver;
}

// Sets pen, brush and blending for one shape.
void applyPaint(QPainter& painter, const Paint& paint) {
  // Painter state carries over from one command to the next, so hint, blending, pen and brush are
  // all set anew for a shape.
  painter.setRenderHint(QPainter::Antialiasing, paint.isAntiAlias);
  painter.setCompositionMode(compositionFor(paint.blendMode));
  if (paint.style == PaintingStyle::stroke) {
    painter.setPen(penFor(paint));
    painter.setBrush(Qt::NoBrush);
  } else {
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(paint.color));
  }
}

// Three box blurs approximate a Gaussian blur of the alpha channel. The
// pixels are reached through one pointer: a scan line per pixel costs more
// than the blur itself.
void blurAlpha(QImage& image, int radius) {
  // Needs a 32-bit image. Only alpha survives: the pixels come out black, and the caller tints
  // them afterwards.
  if (radius <= 0) return;
  const int w = image.width(), h = image.height();
  QRgb* const pixels = reinterpret_cast<QRgb*>(image.bits());
  const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
  // Results overwrite the image in place, so a pass reads from this copy of the row or column.
  std::vector<int> line(std::max(w, h));
  auto pass = [&](bool horizontal) {
    const int outer = horizontal ? h : w, inner = horizontal ? w : h;
    const qsizetype step = horizontal ? 1 : stride;
    for (int o = 0; o < outer; ++o) {
      QRgb* const first = pixels + (horizontal ? o * stride : o);
      for (int i = 0; i < inner; ++i) line[i] = qAlpha(first[i * step]);
      int sum = 0;
      // A sliding sum keeps the cost independent of the radius. Pixels outside the image count as
      // transparent but still divide the sum. With radius 1 the window is 3, and alphas 0 0 255 0
      // 0 become 0 85 85 85 0.
      const int window = 2 * radius + 1;
      for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < inner) ? line[i] : 0;
      for (int i = 0; i < inner; ++i) {
        first[i * step] = qRgba(0, 0, 0, sum / window);
        // Moving on to i + 1 drops the pixel at i - radius and takes in the one at i + radius + 1.
        const int out = i - radius, in = i + radius + 1;
        if (out >= 0) sum -= line[out];
        if (in < inner) sum += line[in];
      }
    }
  };
  for (int i = 0; i < 3; ++i) {
    pass(true);
    pass(false);
  }
}

// Draws an image made in device pixels at `origin` regardless of the transform.
void drawDeviceImage(QPainter& painter, const QImage& image, QPointF origin) {
  painter.save();
  painter.resetTransform();
  // Even with the transform reset, Qt scales by the device pixel ratio. At a ratio of 2 an origin
  // of 30 pixels is drawn at 15, which lands on pixel 30 again.
  double dpr = painter.device()->devicePixelRatioF();
  painter.drawImage(QPointF(origin.x() / dpr, origin.y() / dpr), image);
  painter.restore();
}

// The blurred, tinted coverage of `key.shape`, made once per key.
QImage shadowImage(const ShadowImageKey& key, QSize size) {
  ShadowImageCache& shared = ShadowImageCache::shared();
  if (std::optional<QImage> kept = shared.find(key)) return *kept;
  // At least 1 × 1, since a painter cannot begin on a null image.
  QImage mask(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(key.shape, Qt::black);
  }
  // A blur of 8 gives radius 5, so three passes spread the edge by 15 pixels, within the 16 that
  // drawShadow() adds around the shape. The + 1 still softens the edge when the blur is 0.
  blurAlpha(mask, key.blur / 2 + 1);
  // Tint: keep the blurred coverage, take the shadow colour.
  QPainter tint(&mask);
  tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
  tint.fillRect(mask.rect(), QColor::fromRgba(key.color));
  tint.end();
  // Set only now: the shape is already in device pixels, and a painter on an image with a ratio of
  // 2 would scale it again.
  mask.setDevicePixelRatio(key.devicePixelRatio);
  shared.insert(key, mask);
  return mask;
}

void drawShadow(QPainter& painter, const cmd::DrawShadow& c) {
  RasterCache& cache = *c.cache;
  QTransform device = painter.deviceTransform();
  if (!cache.valid || cache.deviceTransform != device) {
    // The square root of the area scale is the length scale: a zoom of 2 has determinant 4 and
    // gives 2. A mirrored transform has a negative determinant, hence abs().
    double scale = std::sqrt(std::abs(device.determinant()));
    // Elevation sets both blur and drop: 4 at scale 2 blurs by 4 pixels and moves the shape 4
    // pixels down.
    int blur = int(std::ceil(c.elevation * 0.5 * scale));
    QPainterPath shape = device.map(c.path).translated(0, c.elevation * 0.5 * scale);
    QRectF bounds = shape.boundingRect().adjusted(-2 * blur, -2 * blur, 2 * blur, 2 * blur);
    // Rounds outwards, so bounds that start at 10.25 give a left edge of 10 and the shape keeps
    // its quarter pixel inside the image.
    QRect pixels = bounds.toAlignedRect();
    // Relative to its own top left pixel, the same shape found elsewhere
    // (another recording, another place) blurs to the same picture.
    ShadowImageKey key{shape.translated(-pixels.topLeft()), blur, toQColor(c.color).rgba(),
                       painter.device()->devicePixelRatioF()};
    cache = {device, shadowImage(key, pixels.size()), pixels.topLeft(), true};
  }
  drawDeviceImage(painter, cache.image, cache.origin);
}

// Centres the content in the box at the largest size that keeps its proportions: 24 × 24 in 100 ×
// 40 becomes 40 × 40 with 30 free on either side. Empty content has no proportions and takes the
// whole box.
QRectF fitContain(QSizeF content, const QRectF& box) {
  if (content.isEmpty()) return box;
  QSizeF fitted = content.scaled(box.size(), Qt::KeepAspectRatio);
  return QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

void drawSvg(QPainter& painter, const cmd::DrawSvg& c) {
  QSvgRenderer& renderer = c.svg->impl().renderer;
  Size intrinsic = c.svg->intrinsicSize();
  QRectF target = fitContain(QSizeF(intrinsic.width, intrinsic.height), c.dst);
  painter.save();
  painter.setClipRect(c.dst, Qt::IntersectClip);
  // Without a tint the renderer draws straight to the target, and the raster cache is not touched.
  if (!c.tint) {
    renderer.render(&painter, target);
    painter.restore();
    return;
  }
  RasterCache& cache = *c.cache;
  QTransform device = painter.deviceTransform();
  if (!cache.valid || cache.deviceTransform != device) {
    QRectF deviceRect = device.mapRect(target);
    QRect pixels = deviceRect.toAlignedRect();
    // The tint needs an image of its own: source-in on the target would also recolour what is
    // already painted there.
    QImage image(pixels.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Through the whole device transform, so that a rotated or mirrored icon
    // keeps its turn; its bounding box alone would draw it upright.
    p.setTransform(device * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
    renderer.render(&p, target);
    // The fill is given in image pixels, so the icon's transform must go first.
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), toQColor(*c.tint));
    p.end();
    image.setDevicePixelRatio(painter.device()->devicePixelRatioF());
    cache = {device, std::move(image), pixels.topLeft(), true};
  }
  drawDeviceImage(painter, cache.image, cache.origin);
  painter.restore();
}

// Replays commands; saveLayer groups go through an offscreen image.
class Player {
 public:
  // The root frame borrows its painter and is not a layer, so restore() never pops it.
  explicit Player(QPainter& root) { frames_.push_back({&root, nullptr, {}, {}, 1, false}); }

  // Frames above the root are layers, so each call undoes a save or closes a layer until only the
  // root is left.
  ~Player() {
    while (frames_.size() > 1) restore();
  }

  void play(const Picture& picture) {
    // Nested pictures call play() again on the same stack, so the levels at entry are noted and
    // unwinding stops there.
    int depth = int(frames_.size()), saves = savesInFrame();
    for (const Command& command : picture.impl().commands) std::visit([this](const auto& c) { (*this)(c); }, command);
    // A picture never leaves state behind for its caller.
    while (int(frames_.size()) > depth || savesInFrame() > saves) restore();
  }

  void operator()(const cmd::Save&) {
    p().save();
    // The count tells restore() whether to undo a painter state or to close the layer.
    ++frames_.back().saves;
  }
  void operator()(const cmd::SaveLayer& c) {
    QPainter& outer = p();
    double dpr = outer.device()->devicePixelRatioF();
    QRect deviceBounds(QPoint(), QSize(outer.device()->width() * dpr, outer.device()->height() * dpr));
    // Only the part inside the bounds gets an image, with one extra pixel on each side.
    if (c.bounds) deviceBounds &= outer.deviceTransform().mapRect(toQRect(*c.bounds)).toAlignedRect().adjusted(-1, -1, 1, 1);
    Frame frame;
    frame.image = std::make_unique<QImage>(deviceBounds.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    frame.image->fill(Qt::transparent);
    frame.image->setDevicePixelRatio(dpr);
    frame.owned = std::make_unique<QPainter>(frame.image.get());
    // A new painter inherits nothing. Hints and transform are copied, while the outer clip takes
    // effect when the layer is drawn back.
    frame.owned->setRenderHints(outer.renderHints());
    // The shift is in logical units: at a ratio of 2 a layer that starts at pixel 100 moves by
    // -50.
    frame.owned->setTransform(outer.transform() * QTransform::fromTranslate(-deviceBounds.x() / dpr, -deviceBounds.y() / dpr));
    frame.painter = frame.owned.get();
    frame.origin = deviceBounds.topLeft();
    frame.opacity = c.opacity;
    frame.isLayer = true;
    frames_.push_back(std::move(frame));
  }
  void operator()(const cmd::Restore&) { restore(); }
  // Combining makes the matrix act in the current local coordinates instead of replacing the
  // transform.
  void operator()(const cmd::Transform& c) { p().setTransform(c.matrix, true); }
  void operator()(const cmd::Clip& c) {
    QPainter& painter = p();
    if (c.op == ClipOp::intersect) {
      painter.setClipPath(c.path, Qt::IntersectClip);
      return;
    }
    // Clip-out: keep everything of the current clip except the path.
    QPainterPath everything;
    // Clip paths are in local coordinates, so the huge square is mapped back through the
    // transform: at scale 2 it spans -500000 to 500000.
    everything.addRect(painter.transform().inverted().mapRect(QRectF(-1e6, -1e6, 2e6, 2e6)));
    painter.setClipPath(everything.subtracted(c.path), Qt::IntersectClip);
  }
  void operator()(const cmd::FillColor& c) {
    QPainter& painter = p();
    painter.save();
    painter.setCompositionMode(compositionFor(c.mode));
    // The fill ignores the current transform but still respects the clip.
    painter.resetTransform();
    painter.fillRect(QRectF(0, 0, painter.device()->width(), painter.device()->height()), toQColor(c.color));
    painter.restore();
  }
  void operator()(const cmd::DrawLine& c) {
    // A line has no area to fill, so a copy of the paint is forced to stroke and the recorded
    // command stays as it was.
    Paint paint = c.paint;
    paint.style = PaintingStyle::stroke;
    applyPaint(p(), paint);
    p().drawLine(c.from, c.to);
  }
  void operator()(const cmd::DrawRect& c) {
    applyPaint(p(), c.paint);
    p().drawRect(c.rect);
  }
  void operator()(const cmd::DrawPath& c) {
    applyPaint(p(), c.paint);
    p().drawPath(c.path);
  }
  void operator()(const cmd::DrawShadow& c) { drawShadow(p(), c); }
  void operator()(const cmd::DrawImage& c) {
    QPainter& painter = p();
    painter.setCompositionMode(compositionFor(c.paint.blendMode));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(c.dst, qImageOf(c.image), c.src);
  }
  void operator()(const cmd::DrawSvg& c) { drawSvg(p(), c); }
  void operator()(const cmd::DrawText& c) {
    // An earlier shape may have left another blend mode on the painter.
    p().setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintTextLayout(*c.layout, p(), c.offset);
  }
  void operator()(const cmd::DrawPicture& c) { play(*c.picture); }
  void operator()(const cmd::DrawLayer& c) {
    if (c.layer->picture()) play(*c.layer->picture());
  }

 private:
  // One drawing target: the caller's painter, or a layer with its own image and the place of that
  // image in the outer device's pixels.
  struct Frame {
    QPainter* painter;
    std::unique_ptr<QPainter> owned;
    std::unique_ptr<QImage> image;
    QPoint origin;
    double opacity;
    bool isLayer;
    int saves = 0;
  };

  QPainter& p() { return *frames_.back().painter; }
  int savesInFrame() const { return frames_.back().saves; }

  void restore() {
    Frame& top = frames_.back();
    // Saves made inside a layer are undone before the layer itself closes.
    if (top.saves > 0) {
      top.painter->restore();
      --top.saves;
      return;
    }
    if (!top.isLayer) return;
    // The painter must finish before its image is read, and before Frame's destruction, which
    // frees the image first.
    top.owned->end();
    // Moved out before the pop, so the image survives while p() already gives the outer painter.
    Frame done = std::move(top);
    frames_.pop_back();
    QPainter& outer = p();
    outer.save();
    // Opacities multiply: 0.5 inside 0.5 shows the layer at 0.25.
    outer.setOpacity(outer.opacity() * done.opacity);
    outer.setCompositionMode(QPainter::CompositionMode_SourceOver);
    drawDeviceImage(outer, *done.image, done.origin);
    outer.restore();
  }

  std::vector<Frame> frames_;
};

}  // namespace

void replayPicture(const Picture& picture, QPainter& painter) {
  painter.save();
  // The temporary Player is destroyed at the end of this statement, so open layers are drawn
  // before the caller's state returns.
  Player(painter).play(picture);
  painter.restore();
}

Image Picture::toImage(int width, int height, double devicePixelRatio, Color background) const {
  // Written as a negation so that a NaN ratio is refused too.
  if (width <= 0 || height <= 0 || !(devicePixelRatio > 0)) return Image();
  ensureGuiApplication();
  // Rounds up so that a partial pixel keeps its place: 101 at a ratio of 1.5 needs 152.
  QImage image(int(std::ceil(width * devicePixelRatio)), int(std::ceil(height * devicePixelRatio)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(toQColor(background));
  {
    // The scope ends the painter before the image is moved away.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    replayPicture(*this, painter);
  }
  return imageFromQImage(std::move(image));
}

void ensureGuiApplication() {
  if (QGuiApplication::instance()) return;
  // Without a display (tests, tools) the offscreen platform serves.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt keeps references to argc and argv for the application's lifetime, so they are static.
  static int argc = 1;
  static char name[] = "folivra";
  static char* argv[] = {name, nullptr};
  // Lives for the process; it must outlive every font and image.
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

}  // namespace ui
