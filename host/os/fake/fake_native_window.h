#pragma once

#include <string>
#include <vector>

#include "host/os/native_window.h"

namespace gui {

// A native window for tests: it keeps what it is told, reports what tests
// configure, and lets tests raise the window's events.
class FakeNativeWindow final : public NativeWindow {
 public:
  struct Snapshot {
    std::string path;
    int quality = 0;
  };

  // Configured by tests.
  Rect workAreaRect{0, 0, 1920, 1040};
  std::vector<Rect> workAreas{{0, 0, 1920, 1040}};
  bool systemMoveAvailable = false;
  bool snapshotSucceeds = true;
  std::int64_t id = 0x5a17;

  // Recorded.
  Rect currentRect{15, 15, 1920, 1080};
  std::string title;
  bool visible = false;
  bool maximized = false;
  bool minimized = false;
  bool fullScreen = false;
  std::vector<Point> systemMoves;  // the press point each was begun with
  std::vector<Snapshot> snapshots;
  Observer* observer = nullptr;

  void setObserver(Observer* newObserver) override { observer = newObserver; }
  bool create(const std::string& newTitle, Point origin, Size size) override;
  double scale() const override { return 1.0; }
  std::int64_t nativeId() const override { return id; }
  void setTitle(const std::string& newTitle) override { title = newTitle; }
  Rect rect() const override { return currentRect; }
  void setRect(const Rect& rect) override;
  void show() override;
  void hide() override { visible = false; }
  void minimize() override;
  void toggleMaximized() override;
  bool isMaximized() const override { return maximized; }
  bool isVisible() const override { return visible; }
  // As on the window systems, full screen and back leave no other state.
  void setFullScreen(bool on) override {
    fullScreen = on;
    maximized = false;
  }
  Rect workArea() const override { return workAreaRect; }
  std::vector<Rect> screenWorkAreas() const override { return workAreas; }
  Point clientToScreen(Point point) const override {
    return {currentRect.x + point.x, currentRect.y + point.y};
  }
  bool beginSystemMove(Point pressed) override;
  bool snapshotToJpeg(const std::string& path, int quality) override;

  // The window's events, as the window system would raise them.
  void requestClose();
  void pressAltSpace();
  // A drag of files from another program: entered at `at`, moved, dropped;
  // false when the window refused it.
  bool dropFiles(const std::vector<std::string>& paths, Point at);
};

}  // namespace gui
