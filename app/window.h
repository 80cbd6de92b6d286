#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/src/background_worker.h"
#include "base/src/channel.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/error_reporter.h"
#include "ui/foundation/future.h"
#include "ui/foundation/locale.h"
#include "ui/foundation/timer.h"
#include "ui/painting/geometry.h"
#include "url_dragging.h"
#include "window_commands.h"
#include "window_environment.h"
#include "window_tabs.h"

namespace folivra {

class HistoryManager;

// The window's life, in this order. Closing or later refuses new work.
enum class WindowState { none, initing, inited, closing, closed, disposing, disposed };

enum class MoveWindowPhase { start, update, end };

// What the window object works with besides the host. Every part may be
// left out (tests); the window then does without it.
struct WindowParts {
  TabModelFactory makeTabModel;
  std::shared_ptr<WindowCommands> commands;
  std::shared_ptr<WindowPlatform> platform;
  std::shared_ptr<WindowTracer> tracer;
  std::shared_ptr<ProcessorConnection> processor;
};

// How "/OpenPanel.Open" lets the user choose.
struct OpenPanelOptions {
  std::vector<std::string> allowedFileTypes;
  bool allowsMultipleSelection = false;
  bool canChooseDirectories = false;
  bool canChooseFiles = true;
};

// The application's one window: it owns the window channel, the tab model
// and the recent documents; starts the application's services from the
// host's start reply; publishes brightness, locale and the window's frame
// state; handles the host's events; runs the close sequence; and is the way
// to the host's native services. Loop thread only.
class ApplicationWindow : public ui::ChangeNotifier {
 public:
  // The window of the run (made by start-up); throws std::logic_error when
  // there is none.
  static ApplicationWindow& instance();
  static ApplicationWindow* instanceOrNull();

  // Becomes the window of the run until destroyed. `messenger` must outlive it.
  ApplicationWindow(ui::BinaryMessenger& messenger, WindowParts parts);
  ~ApplicationWindow() override;

  // Starts the application from "/Window.FlutterInit", once; every call
  // ends by notifying the listeners.
  ui::Future<void> init();

  WindowState state() const { return state_; }
  bool isClosingOrLater() const { return state_ >= WindowState::closing; }
  WindowChannel& channel() { return channel_; }
  // Set by init.
  WindowTabModel* tabModel() const { return tabModel_.get(); }
  HistoryManager* historyManager() const { return history_.get(); }
  // How the window's commands are found and run; null when left out.
  WindowCommands* commands() const { return parts_.commands.get(); }
  // The selected tab when it is a document tab, else null.
  Workspace* workspace() const;
  // The tabs taken when closing began; null otherwise.
  const nlohmann::json* savedTabs() const { return savedTabs_.get(); }

  // The root screen's context, which dispatch from menus starts at; set by
  // the root screen while it is built.
  void setRootContext(ui::BuildContext* context) { rootContext_ = context; }
  bool isContextReady() const { return rootContext_ != nullptr; }
  // Dialogs over the whole window open from here; null until then.
  ui::BuildContext* rootContext() const { return rootContext_; }
  // A dialog or a menu stands over the window's page, where the tabs are.
  // The window's keys, drops and opens from the desktop would act beneath
  // it, on a tab it does not belong to: the keys pass to it, a drop is not
  // taken, and an open waits until nothing covers the page.
  bool isPageCovered() const;
  // Called by the root screen when a route over the page has gone.
  void didRemoveRoute();
  // Runs the window's small disk questions, one after another, off the
  // main thread.
  BackgroundWorker& fileWorker() { return fileWorker_; }

  // Null until computed; light while null.
  ui::ValueNotifier<std::optional<Brightness>>& brightnessNotifier() { return brightness_; }
  Brightness brightness() const { return brightness_.value().value_or(Brightness::light); }
  // Physical pixels per logical pixel of the display; 1 without a platform.
  double devicePixelRatio() const { return parts_.platform ? parts_.platform->devicePixelRatio() : 1.0; }
  // Null follows the system's languages.
  ui::ValueNotifier<std::optional<ui::Locale>>& localeNotifier() { return locale_; }
  ui::ValueNotifier<bool>& titlebarVisible() { return titlebarVisible_; }
  ui::ValueNotifier<bool>& maximized() { return maximized_; }
  ui::ValueNotifier<bool>& fullScreen() { return fullScreen_; }
  bool isFullScreen() const { return fullScreen_.value(); }
  // While files are dragged over the window. Shared, so that a screen that
  // follows it can let go of it after the drag has ended.
  const std::shared_ptr<URLDraggingSession>& urlDraggingSession() const { return urlDraggingSession_; }

  // Opens the documents in tabs of this window.
  void openURLs(const std::vector<std::string>& urls);
  // A tab with a new document made from the inputs.
  void openNewDocument(const nlohmann::json& inputs);
  void toggleTitlebar();
  // The four URL drag intents; other intents are ignored.
  void handleDraggingIntent(const Intent& intent);
  // The window's close button and the close-window command.
  ui::Future<void> closeWindow();

  // --- Host services ---

  // Sends {"_name": name} with the keys of `params`; the empty message when
  // the channel is closed or the host answered nothing.
  ui::Future<NativeMessagePtr> send(std::string name);
  ui::Future<NativeMessagePtr> send(std::string name, nlohmann::json params);

  // Window commands: sent, not awaited.
  void zoomWindow();
  void minimizeWindow();
  void toggleFullScreen();
  void showSystemMenu(bool atPointer = true);
  void moveWindow(MoveWindowPhase phase);
  void setTitlebarHeight(double height);
  void checkForUpdates();
  // Ends the program at once, without the close sequence.
  void terminate();
  // The password ("" for none) opens a protected file; the message log masks it.
  void printDocument(const std::string& url, const std::string& password = "");
  void showFileViewer(const std::string& url);
  void openFile(const std::string& url);

  // True for "" without asking; none when the host could not tell (a
  // failure, or a host without the service).
  ui::Future<std::optional<bool>> isWritableFile(std::string url);
  // The chosen paths; empty when cancelled.
  ui::Future<std::vector<std::string>> showOpenPanel(OpenPanelOptions options = {});
  // The chosen path; none when cancelled. Fails when the host could not
  // show the panel.
  ui::Future<std::optional<std::string>> showSavePanel(std::vector<std::string> allowedFileTypes,
                                                       std::optional<std::string> dir = std::nullopt,
                                                       std::optional<std::string> name = std::nullopt);
  // The clipboard's items, each a JSON object.
  ui::Future<std::vector<nlohmann::json>> readClipboard(bool formatsOnly);
  ui::Future<bool> isClipboardEmpty();
  void writeClipboard(nlohmann::json items);
  // The same, done once the host holds the items' contents: files they name
  // are no longer needed then.
  ui::Future<void> writeClipboardAndWait(nlohmann::json items);
  void clearClipboard();
  // Type 0: a document's editor, 1: the shared processor. The id names the
  // channel "//conn#<id>"; fails with TypeError when the host gives none.
  ui::Future<std::int64_t> createConnection(int type, const nlohmann::json& params);
  // A JPEG picture of the window; none when the host could not take it.
  ui::Future<std::optional<std::vector<std::uint8_t>>> takeSnapshot();
  // Shows the menu below `offset` (in the window, logical pixels; the host
  // converts to its pixels). A chosen item runs its action from `actions`,
  // else is dispatched from `context`; the result is then none. A chosen
  // name that no item's intent has is the result itself.
  ui::Future<std::optional<std::string>> popupNativeMenu(ui::BuildContext* context, ui::Offset offset,
                                                         std::shared_ptr<const NativeMenu> menu,
                                                         IntentActions actions = {});

 private:
  void fireAndForget(std::string name);
  void fireAndForget(std::string name, nlohmann::json params);
  // The state only moves on; a close called off goes back with
  // leaveClosing.
  void setState(WindowState state) { state_ = std::max(state_, state); }
  void leaveClosing();
  void updateBrightnessAndLocale();
  void migrateLegacyV3(nlohmann::json& reply);
  void handleMessage(const NativeMessagePtr& message);
  void validateMenuItem(const NativeMessage& message);
  void invokeAction(const NativeMessage& message);

  ui::Future<void> shouldCloseWindow();
  ui::Future<void> didCancelClosingWindow();
  ui::Future<void> didFinishClosingAllTabs();
  ui::Future<void> didFinishDisposingAllTabs();
  void saveAndHide(const nlohmann::json& tabs);

  WindowParts parts_;
  WindowChannel channel_;
  WindowState state_ = WindowState::none;
  std::unique_ptr<WindowTabModel> tabModel_;
  std::unique_ptr<HistoryManager> history_;
  std::unique_ptr<nlohmann::json> savedTabs_;
  ui::BuildContext* rootContext_ = nullptr;

  ui::ValueNotifier<std::optional<Brightness>> brightness_;
  ui::ValueNotifier<std::optional<ui::Locale>> locale_;
  ui::ValueNotifier<bool> titlebarVisible_{true};
  ui::ValueNotifier<bool> maximized_{false};
  ui::ValueNotifier<bool> fullScreen_{false};
  std::shared_ptr<URLDraggingSession> urlDraggingSession_;

  ui::ListenerId channelListener_{};
  std::optional<ui::ListenerId> prefsListener_;
  std::optional<ui::ListenerId> platformListener_;
  ui::Timer openURLsTimer_;
  // Opens from the desktop held back while the page was covered, in order.
  std::vector<IntentPtr> heldOpens_;
  ui::ErrorReporter previousErrorReporter_;
  BackgroundWorker fileWorker_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
