#include "host/os/linux/qt_image_codec.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>

namespace gui {

std::optional<std::string> QtImageCodec::toPng(std::string_view encoded) {
  if (encoded.empty()) return std::nullopt;
  QByteArray input = QByteArray::fromRawData(encoded.data(), qsizetype(encoded.size()));
  QBuffer source(&input);
  source.open(QIODevice::ReadOnly);
  QImageReader reader(&source);
  reader.setAllocationLimit(kAllocationLimitMb);
  const QImage image = reader.read();
  if (image.isNull() || image.width() == 0 || image.height() == 0) return std::nullopt;
  QByteArray output;
  QBuffer target(&output);
  target.open(QIODevice::WriteOnly);
  if (!QImageWriter(&target, "png").write(image)) return std::nullopt;
  return output.toStdString();
}

}  // namespace gui
