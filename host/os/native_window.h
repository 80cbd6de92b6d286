#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/os/geometry.h"

namespace gui {

// The program's one top-level window: frameless, its title band drawn by the
// application. Every window object of the host acts on it. All calls are made
// on the main thread; rectangles are the outer frame in screen pixels.
class NativeWindow {
 public:
  // What the window reports to the host, on the main thread.
  class Observer {
   public:
    // The size or the maximised state changed.
    virtual void onResized() = 0;
    // The user asked the window manager to close the window (close button,
    // Alt+F4).
    virtual void onCloseRequested() = 0;
    // Alt+Space: the system menu is wanted at the window's corner.
    virtual void onSystemMenuKey() = 0;
    // Whether files dragged from another program can be dropped now: a
    // drop nobody can take is refused, so that the desktop shows it and the
    // files stay where they were.
    virtual bool takesFileDrops() const = 0;
    // Files dragged from another program: over the window at `position`
    // (the window's logical pixels), moved, gone out again, or dropped with
    // their paths.
    virtual void onFilesDragEntered(Point position) = 0;
    virtual void onFilesDragMoved(Point position) = 0;
    virtual void onFilesDragExited() = 0;
    virtual void onFilesDropped(const std::vector<std::string>& paths) = 0;

   protected:
    ~Observer() = default;
  };

  virtual ~NativeWindow() = default;

  // One observer at a time; null removes it.
  virtual void setObserver(Observer* observer) = 0;

  // Creates the window with origin and size in logical pixels, which it
  // scales by the screen that holds the origin. False when it cannot.
  virtual bool create(const std::string& title, Point origin, Size size) = 0;
  // Physical pixels per logical pixel on the window's screen.
  virtual double scale() const = 0;
  // The window system's identifier of the window; 0 before it exists.
  virtual std::int64_t nativeId() const = 0;

  virtual void setTitle(const std::string& title) = 0;
  // Where the window is: on X11 asked of the server, a round trip.
  virtual Rect rect() const = 0;
  virtual void setRect(const Rect& rect) = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void minimize() = 0;
  // Maximises the window, or restores it when it is maximised.
  virtual void toggleMaximized() = 0;
  virtual bool isMaximized() const = 0;
  virtual bool isVisible() const = 0;
  // Covers the whole screen (no work-area insets), or returns from that.
  virtual void setFullScreen(bool fullScreen) = 0;

  // The usable area (without panels and docks) of the screen nearest to the
  // window, and of every screen.
  virtual Rect workArea() const = 0;
  virtual std::vector<Rect> screenWorkAreas() const = 0;
  // A point of the client area (whole pixels) in screen pixels.
  virtual Point clientToScreen(Point point) const = 0;

  // Hands the move under the pointer to the window manager; returns at once.
  // `pressed` is where, in screen pixels, the pointer went down: the window
  // keeps that point under the pointer, even when the move is handed over
  // only after the pointer has left it. False when the window system cannot
  // move the window for us.
  virtual bool beginSystemMove(Point pressed) = 0;
  // Writes what the window shows as a JPEG file of quality 0..100.
  virtual bool snapshotToJpeg(const std::string& path, int quality) = 0;
};

}  // namespace gui
