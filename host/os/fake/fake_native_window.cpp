/*
 * Changes the recorded window state and passes events straight to the observer, within the same
 * call. Without an observer the state still changes, but events go nowhere and file drops are
 * refused.
 */
#include "host/os/fake/fake_native_window.h"

namespace gui {

bool FakeNativeWindow::create(const std::string& newTitle, Point origin, Size size) {
  title = newTitle;
  currentRect = {origin.x, origin.y, size.width, size.height};
  visible = true;
  return true;
}

void FakeNativeWindow::setRect(const Rect& rect) {
  // Stored before the observer is told, so that rect() already gives the new value inside
  // onResized.
  currentRect = rect;
  if (observer) observer->onResized();
}

void FakeNativeWindow::show() {
  visible = true;
  minimized = false;
}

void FakeNativeWindow::minimize() {
  minimized = true;
  // Minimizing forgets the maximized state, and show() does not bring it back.
  maximized = false;
  if (observer) observer->onResized();
}

void FakeNativeWindow::toggleMaximized() {
  maximized = !maximized;
  if (observer) observer->onResized();
}

bool FakeNativeWindow::beginSystemMove(Point pressed) {
  if (!systemMoveAvailable) return false;
  systemMoves.push_back(pressed);
  return true;
}

bool FakeNativeWindow::snapshotToJpeg(const std::string& path, int quality) {
  if (!snapshotSucceeds) return false;
  snapshots.push_back({path, quality});
  return true;
}

void FakeNativeWindow::requestClose() {
  if (observer) observer->onCloseRequested();
}

void FakeNativeWindow::pressAltSpace() {
  if (observer) observer->onSystemMenuKey();
}

bool FakeNativeWindow::dropFiles(const std::vector<std::string>& paths, Point at) {
  if (!observer || !observer->takesFileDrops()) return false;
  observer->onFilesDragEntered(at);
  // The move differs from the entry point by one pixel: entered at (10, 20), moved to (11, 20).
  observer->onFilesDragMoved({at.x + 1, at.y});
  observer->onFilesDropped(paths);
  return true;
}

}  // namespace gui
