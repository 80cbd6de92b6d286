#include "ui/services/clipboard.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <cstdint>

#include "ui/foundation/event_loop.h"
#include "ui/services/x_clipboard_reader.h"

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

// The desktop's clipboard. Its text is kept here and read again whenever
// the clipboard changes hands, so that a paste and a menu asking whether
// there is text to paste get it at once. Text another program holds on an
// X desktop is read off the window's thread: that program may be slow to
// answer, or never answer. The program's own text and the other window
// systems' are read through Qt.
class QtClipboard final : public ClipboardPlatform {
 public:
  QtClipboard() {
    if (!QGuiApplication::instance()) return;
    if (QGuiApplication::platformName() == "xcb") reader_ = std::make_unique<XClipboardReader>(qgetenv("DISPLAY").toStdString());
    changed_ = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [this](QClipboard::Mode mode) {
      if (mode == QClipboard::Clipboard) refresh();
    });
    refresh();
  }
  ~QtClipboard() override { QObject::disconnect(changed_); }

  void setText(const std::string& text) override {
    if (QGuiApplication::instance()) QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  }
  Future<std::optional<std::string>> getText() override { return text_; }

 private:
  void refresh() {
    const std::uint64_t read = ++reads_;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!reader_ || clipboard->ownsClipboard()) {
      std::optional<std::string> text;
      if (const QString found = clipboard->text(); !found.isNull()) text = found.toStdString();
      finish(read, std::move(text));
      return;
    }
    if (!pending_ || pending_->isCompleted()) {
      pending_.emplace();
      text_ = pending_->future();
    }
    // Only the last read counts: the clipboard may change hands again while
    // one is under way.
    reader_->read([alive = std::weak_ptr<int>(alive_), self = this, read, loop = &EventLoop::current()](
                      std::optional<std::string> text) {
      loop->post([alive, self, read, text = std::move(text)]() mutable {
        if (!alive.expired()) self->finish(read, std::move(text));
      });
    });
  }

  void finish(std::uint64_t read, std::optional<std::string> text) {
    if (read != reads_) return;
    if (pending_ && !pending_->isCompleted()) pending_->complete(text);
    text_ = Future<std::optional<std::string>>::fromValue(std::move(text));
  }

  std::unique_ptr<XClipboardReader> reader_;
  QMetaObject::Connection changed_;
  std::uint64_t reads_ = 0;
  std::optional<Completer<std::optional<std::string>>> pending_;
  Future<std::optional<std::string>> text_ = Future<std::optional<std::string>>::fromValue(std::nullopt);
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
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
