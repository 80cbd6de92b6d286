/*
 * Passes MIME-typed bytes to and from Qt's application clipboard, keeping no state of its own, so
 * what is read is what the clipboard holds at the time of the call.
 */
#include "host/os/linux/qt_system_clipboard.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace gui {

void QtSystemClipboard::clear() { QGuiApplication::clipboard()->clear(); }

void QtSystemClipboard::write(const std::vector<ClipboardEntry>& entries) {
  if (entries.empty()) return clear();
  auto* data = new QMimeData;
  for (const auto& [mimeType, bytes] : entries) {
    // The explicit length copies the bytes whole, zeros among them included.
    data->setData(QString::fromStdString(mimeType), QByteArray(bytes.data(), qsizetype(bytes.size())));
  }
  // The clipboard owns the data from here on.
  QGuiApplication::clipboard()->setMimeData(data);
}

std::vector<std::string> QtSystemClipboard::formats() {
  std::vector<std::string> formats;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return formats;
  for (const QString& format : data->formats()) formats.push_back(format.toStdString());
  return formats;
}

std::optional<std::string> QtSystemClipboard::read(const std::string& mimeType) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  const QString type = QString::fromStdString(mimeType);
  // An absent type gives nullopt; a type present with no bytes gives an empty string.
  if (!data || !data->hasFormat(type)) return std::nullopt;
  const QByteArray bytes = data->data(type);
  return bytes.toStdString();
}

}  // namespace gui
