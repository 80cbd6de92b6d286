/*
 * Loads SVG documents from a file or from memory. Both routes end in make(), which parses the
 * bytes once and returns a shared picture, or null with an error text if the caller asked for one.
 */
#include "ui/painting/svg_picture.h"

#include <QtCore/QFile>
#include <QtSvg/QSvgRenderer>

#include "ui/painting/svg_picture_impl.h"

namespace ui {

namespace {
std::shared_ptr<const SvgPicture> make(const QByteArray& bytes, std::string* error) {
  auto impl = std::make_unique<SvgPicture::Impl>();
  if (bytes.isEmpty() || !impl->renderer.load(bytes) || !impl->renderer.isValid()) {
    if (error) *error = "not a valid SVG document";
    return nullptr;
  }
  return std::make_shared<const SvgPicture>(std::move(impl));
}
}  // namespace

SvgPicture::SvgPicture(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SvgPicture::~SvgPicture() = default;

std::shared_ptr<const SvgPicture> SvgPicture::load(const std::string& path, std::string* error) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString().toStdString();
    return nullptr;
  }
  // An empty file opens without error and is turned down in make().
  return make(file.readAll(), error);
}

std::shared_ptr<const SvgPicture> SvgPicture::fromBytes(const std::string& bytes, std::string* error) {
  return make(QByteArray::fromStdString(bytes), error);
}

Size SvgPicture::intrinsicSize() const {
  QRectF box = impl_->renderer.viewBoxF();
  // drawSvg() fits the icon by these proportions, so an empty view box gives way to the renderer's
  // default size.
  if (box.isEmpty()) box = QRectF(QPointF(), impl_->renderer.defaultSize());
  return {box.width(), box.height()};
}

}  // namespace ui
