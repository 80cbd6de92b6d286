/*
 * Wraps Qt images in shared immutable handles. The loading and creating functions all go through
 * imageFromQImage, so failure shows up as a null Image, whose size is zero and whose saves return
 * false.
 */
#include "ui/painting/image.h"

#include "ui/painting/qt_types.h"

namespace ui {

Image::Image() = default;
Image::~Image() = default;
Image::Image(const Image&) = default;
Image& Image::operator=(const Image&) = default;
Image::Image(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

Image imageFromQImage(QImage image) {
  // A null QImage never gets an Impl, so for images made here isNull() only has to test the
  // pointer.
  if (image.isNull()) return Image();
  return Image(std::make_shared<const Image::Impl>(Image::Impl{std::move(image)}));
}

const QImage& qImageOf(const Image& image) {
  // Static so that the returned reference stays valid for a null image. Otherwise it lasts only
  // while some Image shares the pixels.
  static const QImage empty;
  return image.impl() ? image.impl()->image : empty;
}

Image Image::fromFile(const std::string& path) { return imageFromQImage(QImage(QString::fromStdString(path))); }

Image Image::fromEncoded(const std::vector<uint8_t>& bytes) {
  QImage image;
  image.loadFromData(bytes.data(), int(bytes.size()));
  return imageFromQImage(std::move(image));
}

Image Image::fromPixels(int width, int height, const uint8_t* pixels, int bytesPerRow) {
  // A pixel takes four bytes, so 10 pixels need rows of at least 40; longer rows may carry
  // padding.
  if (width <= 0 || height <= 0 || !pixels || bytesPerRow < width * 4) return Image();
  // The QImage constructor only refers to the caller's buffer. copy() gives the image its own
  // pixels, so the buffer may be freed afterwards.
  return imageFromQImage(QImage(pixels, width, height, bytesPerRow, QImage::Format_ARGB32_Premultiplied).copy());
}

Image Image::filled(int width, int height, Color color) {
  if (width <= 0 || height <= 0) return Image();
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(toQColor(color));
  return imageFromQImage(std::move(image));
}

bool Image::isNull() const { return !impl_; }
int Image::width() const { return impl_ ? impl_->image.width() : 0; }
int Image::height() const { return impl_ ? impl_->image.height() : 0; }

Color Image::pixelAt(int x, int y) const {
  if (!impl_ || !impl_->image.valid(x, y)) return Colors::transparent;
  return Color(impl_->image.pixelColor(x, y).rgba());
}

bool Image::savePng(const std::string& path) const {
  return impl_ && impl_->image.save(QString::fromStdString(path), "PNG");
}

bool Image::saveJpeg(const std::string& path, int quality) const {
  return impl_ && impl_->image.save(QString::fromStdString(path), "JPG", quality);
}

}  // namespace ui
