// The window channel's dispatcher: parses each request of the application,
// routes it by name and writes the reply.

#include <cstdio>
#include <cstdlib>
#include <set>

#include "host/core/config_store.h"
#include "host/core/json_geometry.h"
#include "host/core/json_text.h"
#include "host/core/main_thread_dispatcher.h"
#include "host/core/native_menu_json.h"
#include "host/core/request_members.h"
#include "host/core/store_methods.h"
#include "host/core/system_facts.h"
#include "host/core/window.h"
#include "host/core/window_context.h"
#include "host/core/window_manager.h"
#include "host/os/cursor.h"
#include "host/os/menu_presenter.h"

namespace gui {

using nlohmann::json;

namespace {

// The methods that other parts of the host serve (ServiceTable). Until a part
// provides one, it answers as a failing service does.
const std::set<std::string, std::less<>> kServiceMethods = {
    "/Clipboard.Clear",
    "/Clipboard.Read",
    "/Clipboard.Write",
    "/Config.Delete",
    "/Config.Load",
    "/Config.Update",
    "/File.GetXAttr",
    "/File.IsWritableFile",
    "/File.Open",
    "/File.RemoveXAttr",
    "/File.SetXAttr",
    "/FileViewer.Open",
    "/GetAvailableFontFamilies",
    "/History.Add",
    "/History.Clear",
    "/History.Load",
    "/History.Remove",
    "/OpenPanel.Open",
    "/Print",
    "/SavePanel.Open",
};

// The application never sends such a request; going on would hide the fault.
[[noreturn]] void EndOnMalformedRequest(const json::exception& error) {
  std::fprintf(stderr, "[EXCEPTION] %s\n", error.what());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

void Window::Dispatch(std::string_view text, std::function<void(std::string)> reply) {
  if (closed) {
    reply("{}");
    return;
  }
  auto answer = [manager = manager, self = this, request = std::string(text), reply = std::move(reply)](
                    bool broadcast, const json& members) {
    reply(CompactText(members));
    if (!broadcast || members.contains("_error") || IsFailureReply(members) || !manager) return;
    manager->ForEachWindow([&](Window& window) {
      if (&window != self) window.SendText(request);
    });
  };
  try {
    const json request = json::parse(text);
    const std::string name = RequiredString(request, "_name");
    const bool broadcast = BoolOr(request, "broadcast", false);
    Route(name, request, [answer = std::move(answer), broadcast](json members) mutable {
      answer(broadcast, members.is_null() ? json::object() : members);
    });
  } catch (const json::exception& error) {
    EndOnMalformedRequest(error);
  }
}

void Window::Route(const std::string& name, const json& request, std::function<void(json)> reply) {
  try {
    if (name.starts_with("/Window")) return reply(HandleWindowMethod(name, request));
    if (name.starts_with("/Sentry")) return reply(HandleSentryMethod(name, request));
    if (name == "/Close") {
      const auto requestId = RequiredInteger(request, "_id");
      reply(json::object());
      return PostClose(requestId);
    }
    if (name == "/Application.Terminate") {
      reply(json::object());
      return PostCloseRequest();
    }
    if (name == "/RequestReview" || name == "/Test") return reply(json::object());
    if (name == "/Menu.SetItemEnabled") {
      RequiredInteger(request, "menuItemId");
      RequiredBool(request, "enabled");
      return reply(json::object());
    }
    if (name == "/LookUpDictionary") {
      RequiredString(request, "text");
      RequiredNumber(request, "fontSize");
      return reply(json::object());
    }
    if (name == "/Connection.Create") {
      const auto type = RequiredInteger(request, "connectionType");
      const auto params = RequiredString(request, "params");
      return reply({{"connectionId", CreateConnection(type, params)}});
    }
    // A copy: a malformed menu still fails through this reply.
    if (name == "/PopupMenu") return HandlePopupMenu(request, reply);
    if (name == "/Thumb.Load" || kServiceMethods.contains(name)) {
      if (const WindowService* service = context_.services.Find(name))
        return (*service)(request, *this, reply);
      // Thumbnails that cannot be made are never answered late either.
      if (name == "/Thumb.Load") return reply(json::object());
      return reply(FailureReply("\"" + name + "\" is not available"));
    }
    reply({{"_error", "unhandled"}});
  } catch (const json::exception&) {
    throw;
  } catch (const std::exception& error) {
    reply(FailureReply(error.what()));
  }
}

json Window::HandleWindowMethod(const std::string& name, const json& request) {
  if (name == "/Window.FlutterInit") return FlutterInit();
  if (name == "/Window.FlutterDidCancelClosing") {
    if (manager) manager->CancelClosing();
  } else if (name == "/Window.SaveAndHide") {
    const json& state = request.at("state");
    if (state.is_object()) SavedState() = state;
    Hide();
  } else if (name == "/Window.New") {
    const json& state = request.at("state");
    if (manager) manager->NewWindow({{"flutter", state}}, true);
  } else if (name == "/Window.Show") {
    Show();
  } else if (name == "/Window.Hide") {
    Hide();
  } else if (name == "/Window.Minimize") {
    Minimize();
  } else if (name == "/Window.Zoom") {
    ToggleZoom();
  } else if (name == "/Window.TakeSnapshot") {
    const auto path = RequiredString(request, "path");
    if (!TakeSnapshot(path, RequiredNumber(request, "quality"))) return {{"_success", false}};
  } else if (name == "/Window.ToggleFullScreen") {
    ToggleFullScreen();
  } else if (name == "/Window.SetTitlebarHeight") {
    RequiredNumber(request, "height");
  } else if (name == "/Window.Move") {
    Move(RequiredString(request, "phase"));
  } else if (name == "/Window.ShowSystemMenu") {
    ShowSystemMenu(RequiredBool(request, "atPointer"));
  } else if (name == "/Window.SetTitle") {
    SetTitle(RequiredString(request, "title"));
  } else if (name == "/Window.CheckForUpdates") {
    CheckForUpdates();
  }
  // The family's other names: nothing on this host.
  return json::object();
}

json Window::HandleSentryMethod(const std::string& name, const json& request) {
  if (name == "/Sentry.SetLastPDFDocumentURL") SetLastPDFDocumentURL(context_.stores, request);
  return json::object();
}

json Window::FlutterInit() {
  initialized = true;
  DiscardConnections();
  const json& saved = SavedState();
  json reply = saved.is_object() ? saved : json::object();
  reply["productIdentifier"] = ProductIdentifier();
  reply["deviceSN"] = context_.facts.MachineId();
  reply["appVersion"] = AppVersion();
  reply["windowIndex"] = index;
  reply["windowNumber"] = GetNativeHandle();
  reply["isNonSandboxed"] = true;
  reply["prefs"] = context_.stores.Load("prefs");
  reply["userName"] = context_.facts.UserName();
  reply["debugMode"] = false;
  // The files to open go out once.
  if (const auto openURLs = record.find("openURLs"); openURLs != record.end()) {
    reply["openURLs"] = std::move(*openURLs);
    record.erase("openURLs");
  }
  reply["legacyV3"] = GetLegacyState();
  const json& prefs = reply["prefs"];
  if (prefs.is_object() && prefs.contains("testing") && context_.enterEngineTestingMode) {
    context_.enterEngineTestingMode();
  }
  return reply;
}

// The window system's move waits for the pointer to move: begun at the
// press, it takes the pointer, and the second press of a double click on
// the title bar (which zooms the window) would never reach the program. It
// is begun from the press point, so the window catches up with the first
// movement instead of trailing the pointer by it.
void Window::Move(const std::string& phase) {
  if (phase == "start") {
    movePending = true;
    systemMove = false;
    moveCursorStart = context_.cursor.position();
    // Read once: the window's place comes from the window system, a round
    // trip each pointer move would pay on the main thread.
    const Rect start = GetRect();
    moveWindowOrigin = start.origin();
    moveWindowSize = {start.width, start.height};
  } else if (phase == "update") {
    if (movePending) {
      movePending = false;
      systemMove = BeginSystemMove(moveCursorStart);
    }
    if (systemMove) return;
    const Point cursor = context_.cursor.position();
    Size size = moveWindowSize;
    if (size.width <= 0 || size.height <= 0) {  // an update without a start
      const Rect rect = GetRect();
      size = {rect.width, rect.height};
    }
    SetRect({moveWindowOrigin.x + cursor.x - moveCursorStart.x, moveWindowOrigin.y + cursor.y - moveCursorStart.y,
             size.width, size.height});
  } else if (phase == "end") {
    movePending = false;
    moveWindowSize = {};
  }
}

void Window::HandlePopupMenu(const json& request, std::function<void(json)> reply) {
  const json& menu = request.at("menu");
  // The application's logical pixels are the native window's own
  // device-independent coordinates, which clientToScreen and the menu take:
  // scaling by the pixel ratio here would misplace menus on high-density screens.
  const auto position = request.find("position");
  const Point at = position == request.end() ? context_.cursor.position()
                                             : ConvertClientToScreen(ReadPoint(*position).value_or(Point{}));
  if (!context_.menuPresenter) return reply(FailureReply("popup menus are not available"));
  context_.menuPresenter->show(ParseNativeMenu(menu), at, [reply = std::move(reply)](std::string intent) {
    reply({{"intent", intent}});
  });
}

void Window::HandOverOpenList(const std::vector<std::string>& paths) {
  if (initialized) {
    SendMessage({{"_name", "/InvokeAction"}, {"intent", "DocumentOpenIntent"}, {"urls", paths}});
    return;
  }
  json& openURLs = record["openURLs"];
  if (!openURLs.is_array()) openURLs = json::array();
  for (const auto& path : paths) openURLs.push_back(path);
}

// The closing runs after this request's reply has gone out, and only while
// the window still exists.
void Window::PostClose(std::int64_t requestId) {
  context_.mainThread.Post([this, alive = Liveness(), requestId] {
    if (!alive.expired()) Close(requestId);
  });
}

// The application's own close protocol decides: it may ask about unsaved
// documents, and it saves the window's tabs before it closes the channel.
void Window::PostCloseRequest() {
  context_.mainThread.Post([this, alive = Liveness()] {
    if (!alive.expired() && !closed) SendMessage({{"_name", "/Window.OnShouldClose"}});
  });
}

}  // namespace gui
