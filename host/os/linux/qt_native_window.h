#pragma once

#include <functional>
#include <memory>

#include "host/os/native_window.h"
#include "ui/painting/image.h"

class QPoint;
class QWindow;

namespace gui {

// The program's top window on Qt: the toolkit's window, made frameless. The
// window manager moves and resizes it (startSystemMove, startSystemResize
// from the resize borders inside the window), and its close button and
// Alt+Space go to the host's observer instead of closing or reaching the
// application. Qt's logical pixels are the host's pixels.
class QtNativeWindow final : public NativeWindow {
 public:
  // The window is not owned and must outlive this object. `content` draws
  // what the window shows, for snapshots.
  QtNativeWindow(QWindow* window, std::function<ui::Image()> content);
  ~QtNativeWindow() override;

  void setObserver(Observer* observer) override;
  bool create(const std::string& title, Point origin, Size size) override;
  double scale() const override;
  std::int64_t nativeId() const override;
  void setTitle(const std::string& title) override;
  Rect rect() const override;
  void setRect(const Rect& rect) override;
  void show() override;
  void hide() override;
  void minimize() override;
  void toggleMaximized() override;
  bool isMaximized() const override;
  bool isVisible() const override;
  void setFullScreen(bool fullScreen) override;
  Rect workArea() const override;
  std::vector<Rect> screenWorkAreas() const override;
  Point clientToScreen(Point point) const override;
  bool beginSystemMove(Point pressed) override;
  bool snapshotToJpeg(const std::string& path, int quality) override;

 private:
  class FrameEvents;

  // The window's top-left corner on the screen in Qt's logical pixels, as
  // the window system has it now.
  QPoint origin() const;

  QWindow* window_;
  std::function<ui::Image()> content_;
  std::unique_ptr<FrameEvents> events_;
};

}  // namespace gui
