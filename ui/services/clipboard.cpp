#include "ui/services/clipboard.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace ui {
namespace {

class MemoryClipboard final : public ClipboardPlatform {
 public:
  void setText(const std::string& text) override { text_ = text; }
  Future<std::optional<std::string>> getText() override {
    return Future<std::optional<std::string>>::fromValue(text_);
  }

 private:
  std::optional<std::string> text_;
};

class QtClipboard final : public ClipboardPlatform {
 public:
  void setText(const std::string& text) override {
    if (QGuiApplication::instance()) QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  }
  Future<std::optional<std::string>> getText() override {
    std::optional<std::string> text;
    if (QGuiApplication::instance()) {
      QString found = QGuiApplication::clipboard()->text();
      if (!found.isNull()) text = found.toStdString();
    }
    return Future<std::optional<std::string>>::fromValue(std::move(text));
  }
};

std::unique_ptr<ClipboardPlatform>& platform() {
  static std::unique_ptr<ClipboardPlatform> current = std::make_unique<MemoryClipboard>();
  return current;
}

}  // namespace

void Clipboard::setText(const std::string& text) { platform()->setText(text); }

Future<std::optional<std::string>> Clipboard::getText() { return platform()->getText(); }

void Clipboard::setPlatform(std::unique_ptr<ClipboardPlatform> next) {
  platform() = next ? std::move(next) : std::make_unique<MemoryClipboard>();
}

std::unique_ptr<ClipboardPlatform> qtClipboardPlatform() { return std::make_unique<QtClipboard>(); }

}  // namespace ui
