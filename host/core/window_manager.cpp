#include "host/core/window_manager.h"

#include <algorithm>

#include "host/core/config_store.h"
#include "host/core/json_geometry.h"
#include "host/core/window.h"
#include "host/core/window_context.h"
#include "host/os/event_loop.h"

namespace gui {

using nlohmann::json;

WindowManager::WindowManager(WindowContext& context, Random random) : context_(context), random_(random) {
  context_.nativeWindow.setObserver(this);
}

WindowManager::~WindowManager() {
  context_.nativeWindow.setObserver(nullptr);
  channelWindow_ = nullptr;
  windows_.clear();
}

void WindowManager::RestoreWindows(const std::vector<std::string>& pendingOpenList) {
  json records = json::array();
  const json prefs = context_.stores.Load("prefs");
  // A preference that is not a bool counts as its default, on.
  const auto startup = prefs.is_object() ? prefs.find("startupWithLastWindows") : prefs.end();
  if (!prefs.is_object() || startup == prefs.end() || !startup->is_boolean() || startup->get<bool>()) {
    records = context_.stores.Load("lastWindows");
  }
  // There is one native window, so one window object: the last record is the
  // window that closed last. Earlier records (a store from an older version
  // or another machine) could never be shown and are dropped.
  json record = records.is_array() && !records.empty() && records.back().is_object() ? records.back()
                                                                                     : json::object();
  if (!pendingOpenList.empty()) record["openURLs"] = pendingOpenList;
  NewWindow(record, true);
}

Window& WindowManager::NewWindow(const json& record, bool show) {
  windows_.push_back(std::make_unique<Window>(context_));
  Window& window = *windows_.back();
  window.index = static_cast<std::int32_t>(windows_.size() - 1);
  window.manager = this;
  PlaceWindow(window, record);
  if (show) window.Show();
  return window;
}

void WindowManager::PlaceWindow(Window& window, const json& record) {
  window.record = record.is_object() ? record : json::object();
  if (!window.SavedState().is_object()) window.SavedState() = json::object();
  window.AttachChannel();

  PlacementRequest placement;
  placement.workArea = context_.nativeWindow.workArea();
  placement.screenWorkAreas = context_.nativeWindow.screenWorkAreas();
  if (const auto rect = window.record.find("rect"); rect != window.record.end()) {
    placement.savedRect = ReadRect(*rect).value_or(Rect{});
  } else {
    if (context_.stores.Exists("windowDefaultSize")) {
      placement.defaultSize = ReadSize(context_.stores.Load("windowDefaultSize"));
    }
    placement.onlyWindow = windows_.size() == 1;
    if (!placement.onlyWindow) {
      if (Window* front = FrontWindow()) placement.frontOrigin = front->GetRect().origin();
    }
  }
  window.SetRect(PlaceWindowRect(placement, random_));
}

Window* WindowManager::FrontWindow() {
  std::stable_sort(windows_.begin(), windows_.end(),
                   [](const auto& a, const auto& b) { return a->GetOrderKey() < b->GetOrderKey(); });
  return windows_.empty() ? nullptr : windows_.front().get();
}

void WindowManager::HandOverOpenList(const std::vector<std::string>& paths) {
  if (Window* front = FrontWindow()) front->HandOverOpenList(paths);
}

void WindowManager::RecordClosedWindow(Window& window) {
  const Rect rect = window.GetRect();
  context_.stores.WriteFile(context_.stores.PathOf("windowDefaultSize"), SizeJson({rect.width, rect.height}));
  if (!closedWindows_.is_array()) closedWindows_ = json::array();
  closedWindows_.push_back({{"rect", RectJson(rect)}, {"flutter", window.SavedState()}});
}

void WindowManager::RemoveWindow(Window& window) {
  if (channelWindow_ == &window) channelWindow_ = nullptr;
  std::erase_if(windows_, [&](const auto& owned) { return owned.get() == &window; });
  // Every window object acts on the one native window, and only the one
  // holding the window channel can ever hear a "/Close": once none holds it
  // the others are orphans that would keep the program running unseen.
  // Deleted while the engine runs, they let go of their connections first.
  if (!channelWindow_) {
    for (const auto& orphan : windows_) orphan->DiscardConnections();
    windows_.clear();
  }
  SaveLastWindows();
  if (!windows_.empty()) return;
  if (context_.shutdownEngine) {
    context_.shutdownEngine();
  } else {
    context_.loop.quit();
  }
}

void WindowManager::SaveLastWindows() {
  if (closedWindows_.is_array() && !closedWindows_.empty()) {
    context_.stores.WriteFile(context_.stores.PathOf("lastWindows"), closedWindows_);
  }
  closedWindows_ = json::array();
}

void WindowManager::ForEachWindow(const std::function<void(Window&)>& function) {
  for (const auto& window : windows_) function(*window);
}

void WindowManager::onResized() {
  if (channelWindow_)
    channelWindow_->SendMessage({{"_name", "/Window.OnResized"}, {"maximized", channelWindow_->IsZoomed()}});
}

// The application decides whether and how its window closes: it asks about
// unsaved documents and keeps its tabs. Before it runs there is nothing to keep.
void WindowManager::onCloseRequested() { RequestClose(); }

void WindowManager::RequestClose() {
  if (channelWindow_ && channelWindow_->initialized) {
    channelWindow_->SendMessage({{"_name", "/Window.OnShouldClose"}});
  } else if (!channelWindow_ || !channelWindow_->closed) {
    context_.loop.quit();
  }
}

void WindowManager::onSystemMenuKey() {
  if (channelWindow_) channelWindow_->ShowSystemMenu(false);
}

// Before the application runs there is nobody to show the drag to, and
// files dropped then would be lost: the desktop is told they cannot drop.
bool WindowManager::takesFileDrops() const { return channelWindow_ && channelWindow_->initialized; }

void WindowManager::onFilesDragEntered(Point position) {
  InvokeDraggingIntent({{"intent", "DraggingEnteredIntent"}, {"position", {position.x, position.y}}});
}

void WindowManager::onFilesDragMoved(Point position) {
  InvokeDraggingIntent({{"intent", "DraggingUpdatedIntent"}, {"position", {position.x, position.y}}});
}

void WindowManager::onFilesDragExited() { InvokeDraggingIntent({{"intent", "DraggingExitedIntent"}}); }

void WindowManager::onFilesDropped(const std::vector<std::string>& paths) {
  InvokeDraggingIntent({{"intent", "PerformDragOperationIntent"}, {"urls", paths}});
}

void WindowManager::InvokeDraggingIntent(json message) {
  if (!takesFileDrops()) return;
  message["_name"] = "/InvokeAction";
  channelWindow_->SendMessage(std::move(message));
}

}  // namespace gui
