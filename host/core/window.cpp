#include "host/core/window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "host/core/json_text.h"
#include "host/core/main_thread_dispatcher.h"
#include "host/core/system_menu.h"
#include "host/core/thumb_document.h"
#include "host/core/window_context.h"
#include "host/core/window_manager.h"
#include "host/os/cursor.h"
#include "host/os/menu_presenter.h"
#include "host/os/native_window.h"
#include "host/os/updater.h"
#include "ui/services/binary_messenger.h"

namespace gui {

using nlohmann::json;

Window::Window(WindowContext& context) : context_(context) {}

// A window that closed detached its channel first. At the end of the process
// the messenger may be gone already, so the destructor leaves it alone: a
// message that still reached the handler would find the window expired.
Window::~Window() = default;

std::int64_t Window::GetNativeHandle() const { return context_.nativeWindow.nativeId(); }

bool Window::IsVisible() const { return context_.nativeWindow.isVisible(); }

void Window::SetTitle(const std::string& title) { context_.nativeWindow.setTitle(title); }

Rect Window::GetRect() const { return context_.nativeWindow.rect(); }

void Window::SetRect(const Rect& rect) {
  context_.nativeWindow.setRect(
      {std::trunc(rect.x), std::trunc(rect.y), std::trunc(rect.width), std::trunc(rect.height)});
}

void Window::Show() { context_.nativeWindow.show(); }

void Window::Hide() { context_.nativeWindow.hide(); }

void Window::Minimize() { context_.nativeWindow.minimize(); }

bool Window::IsZoomed() const { return context_.nativeWindow.isMaximized(); }

bool Window::BeginSystemMove(Point pressed) { return context_.nativeWindow.beginSystemMove(pressed); }

// The menu stays open while the loop runs on: the choice acts on this
// window object only if it is still there, and on the window's state of
// that moment. Close asks the application, as the window's close button does.
void Window::ShowSystemMenu(bool atPointer) {
  if (!context_.menuPresenter) return;
  const Point at = atPointer ? context_.cursor.position() : GetRect().origin();
  context_.menuPresenter->show(SystemMenu(IsZoomed()), at, [this, alive = Liveness()](std::string choice) {
    if (alive.expired() || closed) return;
    if (choice == kSystemMenuMinimize) {
      Minimize();
    } else if ((choice == kSystemMenuMaximize && !IsZoomed()) || (choice == kSystemMenuRestore && IsZoomed())) {
      ToggleZoom();
    } else if (choice == kSystemMenuClose && manager) {
      manager->RequestClose();
    }
  });
}

void Window::CheckForUpdates() {
  if (context_.updater) context_.updater->checkWithUserInterface();
}

void Window::ToggleZoom() { context_.nativeWindow.toggleMaximized(); }

bool Window::TakeSnapshot(const std::string& path, double quality) {
  const double percent = std::trunc(quality * 100);
  const int jpegQuality = percent >= 0 && percent <= 100 ? static_cast<int>(percent) : 100;
  return context_.nativeWindow.snapshotToJpeg(path, jpegQuality);
}

// Each window object keeps its own way back, though they share the native window.
void Window::ToggleFullScreen() {
  if (!fullScreen_) {
    rectBeforeFullScreen_ = GetRect();
    maximizedBeforeFullScreen_ = IsZoomed();
    context_.nativeWindow.setFullScreen(true);
    fullScreen_ = true;
    SendMessage({{"_name", "/Window.OnEnterFullScreen"}});
  } else {
    context_.nativeWindow.setFullScreen(false);
    // A maximised window is maximised again; its rectangle then is the work
    // area, and the size it had before maximising stays with the window system.
    if (maximizedBeforeFullScreen_) {
      if (!IsZoomed()) ToggleZoom();
    } else {
      context_.nativeWindow.setRect(rectBeforeFullScreen_);
    }
    fullScreen_ = false;
    SendMessage({{"_name", "/Window.OnExitFullScreen"}});
  }
}

Point Window::ConvertClientToScreen(Point point) const {
  return context_.nativeWindow.clientToScreen({std::trunc(point.x), std::trunc(point.y)});
}

void Window::AttachChannel() {
  if (manager) manager->SetChannelWindow(this);
  hasChannel_ = true;
  context_.messenger.setMessageHandler(
      kWindowChannel, [this, alive = Liveness()](ui::MessageBytes message, ui::BinaryReply reply) {
        auto replyText = [reply = std::move(reply)](const std::string& text) {
          reply(ui::MessageBytes(text.begin(), text.end()));
        };
        if (alive.expired()) return replyText("{}");
        Dispatch(std::string_view(reinterpret_cast<const char*>(message.data()), message.size()), replyText);
      });
}

void Window::DetachChannel() {
  // Every window object serves the same channel name with one handler: only
  // the window that receives the messages may take it away.
  const bool receivesMessages = manager && manager->ChannelWindow() == this;
  if (receivesMessages) manager->SetChannelWindow(nullptr);
  if (hasChannel_ && receivesMessages) context_.messenger.setMessageHandler(kWindowChannel, {});
  hasChannel_ = false;
}

void Window::SendText(std::string_view text) {
  if (hasChannel_) context_.messenger.send(kWindowChannel, ui::MessageBytes(text.begin(), text.end()), {});
}

void Window::SendTextOnMainThread(std::string_view text) {
  if (!context_.mainThread.IsMainThread()) std::abort();
  SendText(text);
}

void Window::SendMessage(const json& message) { SendText(CompactText(message)); }

std::unique_ptr<ThumbTask> Window::CreateThumbTask(const std::string& url, const std::string& password) {
  // A request with another password gets a document of its own: one opened
  // with the wrong password must not stand in for the right one, or the
  // other way round.
  if (!thumbDocument_ || thumbDocument_->url() != url || !thumbDocument_->opens(password))
    thumbDocument_ = std::make_shared<ThumbDocument>(url, password);
  auto task = std::make_unique<ThumbTask>();
  task->document = thumbDocument_;
  return task;
}

std::int64_t Window::CreateConnection(std::int64_t connectionType, const std::string& params) {
  if (!context_.makeConnection) throw std::runtime_error("engine connections are not available");
  connections.push_back(context_.makeConnection(*this));
  PDFConnection* connection = connections.back().get();
  try {
    return connection->Open(connectionType, params);
  } catch (...) {
    std::erase_if(connections, [connection](const auto& owned) { return owned.get() == connection; });
    throw;
  }
}

void Window::DiscardConnections() {
  auto discarded = std::move(connections);
  connections.clear();
  for (auto& connection : discarded) connection->Detach();
}

void Window::OnConnectionClosed(PDFConnection* connection) {
  std::erase_if(connections, [connection](const auto& owned) { return owned.get() == connection; });
}

json& Window::SavedState() { return record["flutter"]; }

void Window::Close(std::int64_t requestId) {
  if (!context_.mainThread.IsMainThread()) std::abort();
  if (closed) return;
  if (!connections.empty()) DiscardConnections();
  SendMessage({{"_name", "RE:/Close"}, {"_to", requestId}});
  closed = true;
  manager->RecordClosedWindow(*this);
  DetachChannel();
  manager->RemoveWindow(*this);  // deletes this window
}

}  // namespace gui
