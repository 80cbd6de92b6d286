#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/core/window_placement.h"
#include "host/os/native_window.h"

namespace gui {

class Window;
struct WindowContext;

// Keeps the host's window objects: makes them (from the windows saved at the
// end of the last run, later on request), places the native window for each,
// runs the closing of a window and keeps the stores "windowDefaultSize" and
// "lastWindows". When the last window object has closed, the engine shuts
// down, which ends the program. It also hears the native window's events and
// passes them to the window that the application talks to. Main thread only.
class WindowManager final : private NativeWindow::Observer {
 public:
  explicit WindowManager(WindowContext& context, Random random = Random());
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Makes the one window object at start: from the last saved window when the
  // preference "startupWithLastWindows" allows it and that record is an
  // object, else a fresh one. Files named at start go to it.
  void RestoreWindows(const std::vector<std::string>& pendingOpenList);
  Window& NewWindow(const nlohmann::json& record, bool show);
  // Gives the window its record, attaches its channel and places the native window.
  void PlaceWindow(Window& window, const nlohmann::json& record);
  Window* FrontWindow();
  // Files to open once the program runs: to the front window.
  void HandOverOpenList(const std::vector<std::string>& paths);

  // The steps of a window's closing (Window::Close). Removing the window that
  // holds the window channel removes every window object: the program ends.
  void RecordClosedWindow(Window& window);
  void RemoveWindow(Window& window);
  void SaveLastWindows();
  // The application kept its window open after all: nothing to undo here.
  void CancelClosing() {}

  // What the window manager's close request does (also the window menu's
  // Close and an update's request to end): the application's close
  // protocol decides, or, before the application runs, the program quits.
  void RequestClose();

  void ForEachWindow(const std::function<void(Window&)>& function);
  const std::vector<std::unique_ptr<Window>>& Windows() const { return windows_; }

  // The window whose channel was attached last: it receives the application's
  // requests and the native window's events.
  Window* ChannelWindow() const { return channelWindow_; }
  void SetChannelWindow(Window* window) { channelWindow_ = window; }

 private:
  void onResized() override;
  void onCloseRequested() override;
  void onSystemMenuKey() override;
  bool takesFileDrops() const override;
  void onFilesDragEntered(Point position) override;
  void onFilesDragMoved(Point position) override;
  void onFilesDragExited() override;
  void onFilesDropped(const std::vector<std::string>& paths) override;
  // Hands a drag of files to the application as the intent of that name.
  void InvokeDraggingIntent(nlohmann::json message);

  WindowContext& context_;
  Random random_;
  std::vector<std::unique_ptr<Window>> windows_;
  // Records of the windows closed since "lastWindows" was last written.
  nlohmann::json closedWindows_;
  Window* channelWindow_ = nullptr;
};

}  // namespace gui
