#include "host/os/linux/qt_image_codec.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>

namespace gui {
namespace {

std::optional<std::string> encodeAsPng(const QImage& image) {
  QByteArray output;
  QBuffer target(&output);
  target.open(QIODevice::WriteOnly);
  if (!QImageWriter(&target, "png").write(image)) return std::nullopt;
  return output.toStdString();
}

}  // namespace

std::optional<std::string> QtImageCodec::toPng(std::string_view encoded) {
  if (encoded.empty()) return std::nullopt;
  QByteArray input = QByteArray::fromRawData(encoded.data(), qsizetype(encoded.size()));
  QBuffer source(&input);
  source.open(QIODevice::ReadOnly);
  QImageReader reader(&source);
  reader.setAllocationLimit(kAllocationLimitMb);
  const QImage image = reader.read();
  if (image.isNull() || image.width() == 0 || image.height() == 0) return std::nullopt;
  return encodeAsPng(image);
}

std::optional<std::string> QtImageCodec::encodePng(const std::uint8_t* bgra, int width, int height) {
  if (!bgra || width <= 0 || height <= 0) return std::nullopt;
  // Format_RGB32 is stored as B, G, R, A bytes on little-endian machines;
  // the alpha byte is not read, the pixels are opaque.
  const QImage image(bgra, width, height, qsizetype(width) * 4, QImage::Format_RGB32);
  return encodeAsPng(image);
}

}  // namespace gui
