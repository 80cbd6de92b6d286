// The window object's requests for the host's native services.

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "base/src/geometry_json.h"
#include "base/src/json_util.h"
#include "base/src/logger.h"
#include "base/src/path_util.h"
#include "l10n/text_direction.h"
#include "pdf/src/app_texts.h"
#include "window.h"

namespace folivra {

using nlohmann::json;

namespace {

// Popup menus open this far below the point they are anchored at.
constexpr double kPopupMenuDrop = 8;

// The file's bytes, or none when it cannot be read; the file is removed
// either way. Runs off the loop thread.
using SnapshotBytes = std::optional<std::vector<std::uint8_t>>;

SnapshotBytes readAndRemove(const std::string& path) {
  SnapshotBytes bytes;
  if (std::ifstream file{path, std::ios::binary}) {
    bytes.emplace(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return bytes;
}

// Request parameters are built outside the coroutines, whose braced JSON
// literals the compiler mistranslates.
json snapshotParams(const std::string& path, double quality) { return {{"path", path}, {"quality", quality}}; }

// The menu opens below the anchor; the host converts the logical position
// to its own pixels. A menu in a right-to-left language is laid out from the
// right, as the window is.
json popupMenuParams(const NativeMenu& menu, ui::Offset anchor) {
  json packed = menu.packMenu(true);
  if (textDirectionOf(resolvedAppLocale()) == ui::TextDirection::rtl) packed["rightToLeft"] = true;
  return {{"menu", std::move(packed)}, {"position", offsetToJson(anchor + ui::Offset{0, kPopupMenuDrop})}};
}

// Whether the packed menu the host was shown holds an enabled item, at any
// depth, that the host names `name`: the host's answer is trusted no further
// than what it was offered.
bool offersChoice(const json& packedMenu, std::string_view name) {
  if (!packedMenu.is_object()) return false;
  const auto items = packedMenu.find("items");
  if (items == packedMenu.end() || !items->is_array()) return false;
  for (const json& item : *items) {
    if (!item.is_object()) continue;
    if (auto submenu = item.find("submenu"); submenu != item.end() && offersChoice(*submenu, name)) return true;
    const auto intent = item.find("intent");
    const auto enabled = item.find("enabled");
    if (intent != item.end() && intent->is_string() && intent->get_ref<const std::string&>() == name &&
        (enabled == item.end() || *enabled != false))
      return true;
  }
  return false;
}

// Outside the coroutine: the compiler mishandles a lambda's captures inside
// an awaited expression.
ui::Future<SnapshotBytes> readAndRemoveOnWorker(BackgroundWorker& worker, const std::string& path) {
  return worker.run<SnapshotBytes>([path] { return readAndRemove(path); });
}

// Whether the host served the request: a reply that is neither the empty
// message, nor a failure, nor the mark of a method it does not handle.
bool hostAnswered(const NativeMessage& reply) {
  return !reply.isEmpty() && reply.success() && reply["_error"].is_null();
}

std::vector<std::string> stringItems(const json& list, const char* what) {
  std::vector<std::string> strings;
  for (const json& item : list) {
    if (!item.is_string()) throw TypeError(std::string(what) + " holds a value that is not a string");
    strings.push_back(item.get<std::string>());
  }
  return strings;
}

}  // namespace

ui::Future<NativeMessagePtr> ApplicationWindow::send(std::string name) { return send(std::move(name), json::object()); }

ui::Future<NativeMessagePtr> ApplicationWindow::send(std::string name, json params) {
  json request = params.is_object() ? std::move(params) : json::object();
  request["_name"] = std::move(name);
  return channel_.send(std::move(request));
}

void ApplicationWindow::fireAndForget(std::string name) { fireAndForget(std::move(name), json::object()); }

void ApplicationWindow::fireAndForget(std::string name, json params) {
  std::string context = name;
  ui::unawaited(send(std::move(name), std::move(params)), context);
}

void ApplicationWindow::zoomWindow() { fireAndForget("/Window.Zoom"); }
void ApplicationWindow::minimizeWindow() { fireAndForget("/Window.Minimize"); }
void ApplicationWindow::toggleFullScreen() { fireAndForget("/Window.ToggleFullScreen"); }
void ApplicationWindow::showSystemMenu(bool atPointer) {
  fireAndForget("/Window.ShowSystemMenu", {{"atPointer", atPointer}});
}

void ApplicationWindow::moveWindow(MoveWindowPhase phase) {
  static constexpr const char* kPhaseNames[] = {"start", "update", "end"};
  fireAndForget("/Window.Move", {{"phase", kPhaseNames[static_cast<int>(phase)]}});
}

void ApplicationWindow::setTitlebarHeight(double height) {
  fireAndForget("/Window.SetTitlebarHeight", {{"height", height}});
}

void ApplicationWindow::checkForUpdates() { fireAndForget("/Window.CheckForUpdates"); }
void ApplicationWindow::terminate() { fireAndForget("/Application.Terminate"); }
void ApplicationWindow::printDocument(const std::string& url, const std::string& password) {
  json request = {{"url", url}};
  if (!password.empty()) request["password"] = password;
  fireAndForget("/Print", std::move(request));
}
void ApplicationWindow::showFileViewer(const std::string& url) { fireAndForget("/FileViewer.Open", {{"url", url}}); }
void ApplicationWindow::openFile(const std::string& url) { fireAndForget("/File.Open", {{"url", url}}); }

ui::Future<std::optional<bool>> ApplicationWindow::isWritableFile(std::string url) {
  if (url.empty()) return ui::Future<std::optional<bool>>::fromValue(true);
  return send("/File.IsWritableFile", {{"url", url}}).then([](const NativeMessagePtr& reply) -> std::optional<bool> {
    if (!hostAnswered(*reply)) return std::nullopt;
    return (*reply)["writable"] == true;
  });
}

ui::Future<std::vector<std::string>> ApplicationWindow::showOpenPanel(OpenPanelOptions options) {
  return send("/OpenPanel.Open", {{"allowedFileTypes", options.allowedFileTypes},
                                  {"allowsMultipleSelection", options.allowsMultipleSelection},
                                  {"canChooseDirectories", options.canChooseDirectories},
                                  {"canChooseFiles", options.canChooseFiles}})
      .then([](const NativeMessagePtr& reply) {
        const json& items = (*reply)["items"];
        if (items.is_null()) return std::vector<std::string>();
        if (!items.is_array()) throw TypeError("\"items\" of /OpenPanel.Open is not a list");
        return stringItems(items, "\"items\" of /OpenPanel.Open");
      });
}

ui::Future<std::optional<std::string>> ApplicationWindow::showSavePanel(std::vector<std::string> allowedFileTypes,
                                                                        std::optional<std::string> dir,
                                                                        std::optional<std::string> name) {
  json params{{"allowedFileTypes", allowedFileTypes}};
  if (dir) params["dir"] = *dir;
  if (name) params["nameField"] = *name;
  return send("/SavePanel.Open", std::move(params)).then([](const NativeMessagePtr& reply) {
    // A closed channel ends the question as a cancel would; a host that
    // cannot show the panel is an error, not a choice of the user's.
    if (reply->isEmpty()) return std::optional<std::string>();
    if (!hostAnswered(*reply)) throw std::runtime_error("the save panel failed: " + reply->toString());
    const json& items = (*reply)["items"];
    if (items.is_null()) return std::optional<std::string>();
    if (!items.is_array()) throw TypeError("\"items\" of /SavePanel.Open is not a list");
    std::vector<std::string> paths = stringItems(items, "\"items\" of /SavePanel.Open");
    return paths.empty() ? std::optional<std::string>() : std::optional<std::string>(paths.front());
  });
}

ui::Future<std::vector<json>> ApplicationWindow::readClipboard(bool formatsOnly) {
  return send("/Clipboard.Read", {{"formatsOnly", formatsOnly}}).then([](const NativeMessagePtr& reply) {
    std::vector<json> items;
    const json& data = (*reply)["data"];
    if (!data.is_array()) return items;
    for (const json& item : data) {
      if (item.is_object()) items.push_back(item);
    }
    return items;
  });
}

ui::Future<bool> ApplicationWindow::isClipboardEmpty() {
  return readClipboard(true).then([](const std::vector<json>& items) { return items.empty(); });
}

void ApplicationWindow::writeClipboard(json items) { fireAndForget("/Clipboard.Write", {{"data", std::move(items)}}); }
ui::Future<void> ApplicationWindow::writeClipboardAndWait(json items) {
  return send("/Clipboard.Write", {{"data", std::move(items)}}).then([](const NativeMessagePtr&) {});
}
void ApplicationWindow::clearClipboard() { fireAndForget("/Clipboard.Clear"); }

ui::Future<std::int64_t> ApplicationWindow::createConnection(int type, const json& params) {
  return send("/Connection.Create", {{"connectionType", type}, {"params", jsonEncode(params)}})
      .then([](const NativeMessagePtr& reply) {
        const json& id = (*reply)["connectionId"];
        if (!id.is_number_integer()) throw TypeError("/Connection.Create gave no integer \"connectionId\"");
        return id.get<std::int64_t>();
      });
}

// The host writes the picture into a file of ours, which is read and removed
// off the loop thread.
ui::Future<SnapshotBytes> ApplicationWindow::takeSnapshot() {
  std::weak_ptr<int> alive = lifetime_;
  std::string path = generateUniqueTemporaryPath();
  double quality = devicePixelRatio() > 1 ? 0.2 : 0.4;
  NativeMessagePtr reply = co_await send("/Window.TakeSnapshot", snapshotParams(path, quality));
  if (alive.expired()) co_return std::nullopt;
  ui::Future<SnapshotBytes> reading = readAndRemoveOnWorker(fileWorker_, path);
  SnapshotBytes bytes = co_await reading;
  if (!reply->success()) co_return std::nullopt;
  co_return bytes;
}

ui::Future<std::optional<std::string>> ApplicationWindow::popupNativeMenu(ui::BuildContext* context, ui::Offset offset,
                                                                          std::shared_ptr<const NativeMenu> menu,
                                                                          IntentActions actions) {
  std::weak_ptr<int> alive = lifetime_;
  json params = popupMenuParams(*menu, offset);
  const json shown = params["menu"];
  NativeMessagePtr reply = co_await send("/PopupMenu", std::move(params));
  if (alive.expired()) co_return std::nullopt;
  const json& chosen = (*reply)["intent"];
  if (chosen.is_null()) co_return std::nullopt;
  if (!chosen.is_string()) throw TypeError("\"intent\" of /PopupMenu is not a string");
  const std::string& name = chosen.get_ref<const std::string&>();
  if (!offersChoice(shown, name)) {
    Logger::warn("[Window] /PopupMenu named no enabled item of the menu, ignored: " + name);
    co_return std::nullopt;
  }
  IntentPtr intent = menu->findIntent(name);
  if (!intent) co_return name;
  if (auto action = actions.find(intent->typeName()); action != actions.end()) {
    action->second(intent);
  } else if (isContextReady() && parts_.commands) {
    parts_.commands->dispatch(intent, context);
  }
  co_return std::nullopt;
}

}  // namespace folivra
