#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/pdf_connection.h"
#include "host/core/thumb_service.h"
#include "host/os/geometry.h"

namespace gui {

class ThumbDocument;
class WindowManager;
struct WindowContext;

// The channel between the application's window and its window object.
inline constexpr const char* kWindowChannel = "//window";

// The host's counterpart of one application window: it serves the window
// channel "//window", keeps the application's saved state for the window and
// the engine connections opened through it. Every window object acts on the
// program's one native window. Main thread only, unless a call says otherwise.
class Window final : public PDFConnection::Delegate, public ThumbTaskProvider {
 public:
  explicit Window(WindowContext& context);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Position in the manager's list when it was made; -1 until then.
  std::int32_t index = -1;
  // {"flutter": saved state, "rect": [x, y, width, height] when restored,
  //  "openURLs": files to open, until given out once}.
  nlohmann::json record;
  // Closing has begun: every further request is answered with {}.
  bool closed = false;
  // The application has sent "/Window.FlutterInit".
  bool initialized = false;
  WindowManager* manager = nullptr;
  std::vector<std::unique_ptr<PDFConnection>> connections;
  // Where the pointer went down to move the window, and where the window
  // then stood and at what size: the window system's move keeps that point
  // under the pointer, a move by hand (when the window system cannot move
  // windows) adds the pointer's offset from it.
  Point moveCursorStart;
  Point moveWindowOrigin;
  Size moveWindowSize;
  bool systemMove = false;
  // Started and not moved yet: the window system's move begins at the
  // first movement.
  bool movePending = false;

  // --- The window channel (window_dispatcher.cpp) ---

  // Answers one request of the application through `reply`: at once, or when
  // a service that waits for the user is done. A malformed request ends the
  // process.
  void Dispatch(std::string_view request, std::function<void(std::string reply)> reply);
  // Files to open: straight to a running application, else kept for the
  // next "/Window.FlutterInit".
  void HandOverOpenList(const std::vector<std::string>& paths);

  // --- Window operations on the native window ---

  std::int64_t GetNativeHandle() const;
  bool IsVisible() const;
  void SetTitle(const std::string& title);
  std::int32_t GetOrderKey() const { return 0; }
  Rect GetRect() const;
  void SetRect(const Rect& rect);
  // The state of an older release to migrate: nothing on this host.
  nlohmann::json GetLegacyState() const { return nlohmann::json::object(); }
  void Show();
  void Hide();
  void Minimize();
  bool IsZoomed() const;
  // Hands the move to the window system, keeping the screen point `pressed`
  // under the pointer; false when it cannot move windows.
  bool BeginSystemMove(Point pressed);
  // The window menu at the pointer, or at the window's top-left corner.
  void ShowSystemMenu(bool atPointer);
  // The user's own check for a new release.
  void CheckForUpdates();
  void ToggleZoom();
  // Quality 0..1; anything outside counts as the best quality.
  bool TakeSnapshot(const std::string& path, double quality);
  void ToggleFullScreen();
  // Cuts the point to whole pixels first.
  Point ConvertClientToScreen(Point point) const;

  // --- The channel ---

  // Takes over "//window": the application's requests come to this window.
  void AttachChannel();
  void DetachChannel();

  // --- Messages to the application ---

  void SendText(std::string_view text);
  // Any thread may ask, but only the main thread may send: ends the process otherwise.
  void SendTextOnMainThread(std::string_view text) override;
  void SendMessage(const nlohmann::json& message);

  // --- Thumbnails ---

  // A task for the document of the url, opened with the password; the
  // document stays held for the next request of the same url and password.
  std::unique_ptr<ThumbTask> CreateThumbTask(const std::string& url, const std::string& password) override;

  // --- Engine connections ---

  // Gives the new connection's id; throws when no connection can be made.
  std::int64_t CreateConnection(std::int64_t connectionType, const std::string& params);
  // Detaches and deletes every connection without asking the engine.
  void DiscardConnections();
  void OnConnectionClosed(PDFConnection* connection) override;

  // --- State ---

  // The application's saved state for this window (the record's "flutter").
  nlohmann::json& SavedState();
  // Expires when the window is deleted; results of other threads check it.
  std::weak_ptr<const bool> Liveness() const { return liveness_; }
  // Runs the closing posted by "/Close": answers "RE:/Close" and has the
  // manager keep the window's record and delete it.
  void Close(std::int64_t requestId);

 private:
  nlohmann::json HandleWindowMethod(const std::string& name, const nlohmann::json& request);
  nlohmann::json HandleSentryMethod(const std::string& name, const nlohmann::json& request);
  nlohmann::json FlutterInit();
  void Move(const std::string& phase);
  void HandlePopupMenu(const nlohmann::json& request, std::function<void(nlohmann::json)> reply);
  void Route(const std::string& name, const nlohmann::json& request,
             std::function<void(nlohmann::json)> reply);
  void PostClose(std::int64_t requestId);
  void PostCloseRequest();

  WindowContext& context_;
  bool hasChannel_ = false;
  std::shared_ptr<const bool> liveness_ = std::make_shared<const bool>(true);
  bool fullScreen_ = false;
  Rect rectBeforeFullScreen_;
  bool maximizedBeforeFullScreen_ = false;
  // The document of the last thumbnail request.
  std::shared_ptr<ThumbDocument> thumbDocument_;
};

}  // namespace gui
