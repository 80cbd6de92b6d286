/*
 * Brings the application up from the host's start reply, publishes the window's state and takes it
 * down in steps. init awaits the reply, sets up the preferences, and then starts the services and
 * builds the tab model and history. After that the host drives it: handleMessage turns channel
 * messages into state changes, closing or commands. Closing starts in shouldCloseWindow, and the
 * tab model's callbacks lead on to hiding and disposal. The coroutines hold a weak reference to
 * lifetime_ and test it after a wait before they touch members again, because the window can be
 * destroyed while they are suspended.
 */
#include "window.h"

#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "base/src/json_util.h"
#include "base/src/message_text.h"
#include "base/src/message_trace.h"
#include "base/src/stack_trace.h"
#include "history.h"
#include "l10n/localization_log.h"
#include "prefs.h"
#include "review_prompt.h"
#include "system.h"
#include "ui/foundation/event_loop.h"
#include "ui/widgets/navigator.h"

namespace folivra {

using nlohmann::json;

namespace {

// Not owned: the constructor sets it and the destructor clears it, so a second window can be made
// only after the first is gone.
ApplicationWindow* theWindow = nullptr;

// Documents of the start reply open this long after the start, once the
// restored tabs are in place.
constexpr auto kOpenURLsDelay = std::chrono::milliseconds(100);

// Errors that nobody awaited: the failed operation's name leads the report.
void logErrorFromLoop(std::exception_ptr error, std::string_view context) {
  std::string text = ui::describeError(error);
  if (!context.empty()) text = std::string(context) + ": " + text;
  Logger::captureException(text, currentStackTrace());
}

}  // namespace

ApplicationWindow& ApplicationWindow::instance() {
  if (!theWindow) throw std::logic_error("there is no application window");
  return *theWindow;
}

ApplicationWindow* ApplicationWindow::instanceOrNull() { return theWindow; }

ApplicationWindow::ApplicationWindow(ui::BinaryMessenger& messenger, WindowParts parts)
    : parts_(std::move(parts)), channel_(messenger) {
  // When this throws, the destructor of the half-made object does not run, so theWindow still
  // points to the first window.
  if (theWindow) throw std::logic_error("the application window exists already");
  theWindow = this;
  channelListener_ = channel_.addListener([this](const NativeMessagePtr& message) { handleMessage(message); });
  // The earlier reporter is kept so that the destructor can put it back.
  previousErrorReporter_ = ui::setErrorReporter(logErrorFromLoop);
  setLocalizationWarningSink([](std::string_view tag, std::string_view message) { Logger::warn(message, tag); });
}

ApplicationWindow::~ApplicationWindow() {
  // didFinishDisposingAllTabs may have removed this listener already and emptied the id; then
  // there is nothing left to take back.
  if (prefsListener_ && Prefs::instance().initialized()) Prefs::instance().removeListener(*prefsListener_);
  if (platformListener_ && parts_.platform) parts_.platform->settingsChanges().removeListener(*platformListener_);
  channel_.removeListener(channelListener_);
  setLocalizationWarningSink(nullptr);
  ui::setErrorReporter(std::move(previousErrorReporter_));
  // The history listens to the tab model, so it goes first.
  history_.reset();
  tabModel_.reset();
  theWindow = nullptr;
}

ui::Future<void> ApplicationWindow::init() {
  // Only the first call finds the state none. A second one, even while the first still waits for
  // the host, skips the block and just notifies.
  if (state_ == WindowState::none) {
    std::weak_ptr<int> alive = lifetime_;
    setState(WindowState::initing);
    NativeMessagePtr answer = co_await send("/Window.FlutterInit");
    if (alive.expired()) co_return;
    json reply = answer->map();

    System::instance().setup(reply, channel_);
    setState(WindowState::inited);

    // A missing key reads as null here, because operator[] on a non-const object inserts it; the
    // type check below then puts an empty object in its place.
    json prefs = reply["prefs"];
    Prefs::instance().init(jsonGet<std::string>(reply, "userName", ""),
                           prefs.is_object() ? std::move(prefs) : json::object(), channel_);
    MessageTrace::instance().decide(Prefs::instance().recordMessages());
    updateBrightnessAndLocale();

    if (parts_.processor) ui::unawaited(parts_.processor->init(), "Processor.init");
    if (parts_.tracer) parts_.tracer->start();
    ReviewPrompter::instance().start();

    // Must come before the tabs are read: it may replace reply["tabs"], and the tab model is made
    // from that value.
    migrateLegacyV3(reply);

    const json& tabs = reply["tabs"];
    if (parts_.makeTabModel) {
      TabModelCallbacks callbacks{
          [this] { ui::unawaited(didFinishClosingAllTabs(), "_didFinishClosingAllTabs"); },
          [this] { ui::unawaited(didFinishDisposingAllTabs(), "_didFinishDisposingAllTabs"); }};
      tabModel_ = parts_.makeTabModel(std::move(callbacks), tabs.is_array() ? tabs : json::array());
    }
    if (tabModel_) history_ = std::make_unique<HistoryManager>(channel_, *tabModel_);

    if (const json& open = reply["openURLs"]; open.is_array()) {
      std::vector<std::string> urls;
      for (const json& url : open) {
        if (url.is_string()) urls.push_back(url.get<std::string>());
      }
      // The lambda holds its own copy of the list, since the locals of this coroutine are gone
      // when the timer fires.
      if (!urls.empty()) openURLsTimer_ = ui::Timer(kOpenURLsDelay, [this, urls] { openURLs(urls); });
    }

    if (parts_.platform) {
      platformListener_ = parts_.platform->settingsChanges().addListener([this] { updateBrightnessAndLocale(); });
    }
    prefsListener_ = Prefs::instance().addListener([this] { updateBrightnessAndLocale(); });
  }
  Logger::debug("[Window] changed cause: init");
  notifyListeners();
}

bool ApplicationWindow::isPageCovered() const {
  const ui::NavigatorState* routes = rootContext_ ? ui::Navigator::of(*rootContext_) : nullptr;
  // Without a root context the page counts as uncovered, so drops and opens are not held back
  // before the root screen has set one.
  return routes && routes->canPop();
}

void ApplicationWindow::didRemoveRoute() {
  if (heldOpens_.empty()) return;
  // The route is still on its way out: the opens run on the next turn.
  std::weak_ptr<int> alive = lifetime_;
  ui::EventLoop::current().post([this, alive] {
    // If the page is covered again by now, the opens stay held until another route goes.
    if (alive.expired() || isPageCovered() || !parts_.commands) return;
    // The list is emptied before the first dispatch, so an open that is held again during the loop
    // goes into the new list and not into the one being walked.
    for (const IntentPtr& intent : std::exchange(heldOpens_, {})) parts_.commands->dispatch(intent, nullptr);
  });
}

Workspace* ApplicationWindow::workspace() const { return tabModel_ ? tabModel_->selectedWorkspace() : nullptr; }

void ApplicationWindow::updateBrightnessAndLocale() {
  Prefs& prefs = Prefs::instance();
  // Only the system mode follows the platform; in the other two a platform change computes the
  // same brightness again.
  switch (prefs.themeMode()) {
    case ThemeMode::system:
      brightness_.setValue(parts_.platform ? parts_.platform->platformBrightness() : Brightness::light);
      break;
    case ThemeMode::dark:
      brightness_.setValue(Brightness::dark);
      break;
    case ThemeMode::light:
      brightness_.setValue(Brightness::light);
      break;
  }
  locale_.setValue(prefs.locale());
}

// Takes over the state of the previous major release once: its dark theme and
// its tabs, which then replace the reply's own.
void ApplicationWindow::migrateLegacyV3(json& reply) {
  try {
    Prefs& prefs = Prefs::instance();
    if (prefs.hasMigratedLegacyV3() || !reply.contains("legacyV3")) return;
    Logger::warn("Migrate V3 prefs ...");
    const json& legacy = reply["legacyV3"];
    if (!legacy.is_object()) {
      Logger::warn("[Window] legacyV3 is not a map; the migration is skipped: " + maskedJsonText(legacy));
      return;
    }
    // On a const json, operator[] requires the key to exist, hence contains before the read.
    if (legacy.contains("isDark")) {
      const json& isDark = legacy["isDark"];
      if (!isDark.is_null() && !isDark.is_boolean()) throw TypeError("legacyV3 \"isDark\" is not a boolean");
      // Only true changes the theme; false and null leave the current mode.
      if (isDark.is_boolean() && isDark.get<bool>()) prefs.setThemeMode(ThemeMode::dark);
    }
    if (legacy.contains("tabs")) {
      // Throwing here skips didMigrateLegacyV3 and leaves the reply's own tabs in place, but a
      // dark theme taken over above stays set.
      if (!legacy["tabs"].is_array()) throw TypeError("legacyV3 \"tabs\" is not a list");
      reply["tabs"] = legacy["tabs"];
    }
    prefs.didMigrateLegacyV3();
  } catch (const std::exception& error) {
    Logger::captureException(error, currentStackTrace());
  }
}

// Documents open in this window also when the preference asks for a new
// window: this program has no way to open one.
void ApplicationWindow::openURLs(const std::vector<std::string>& urls) {
  if (tabModel_) tabModel_->openWorkspaces(urls);
}

void ApplicationWindow::openNewDocument(const json& inputs) {
  if (tabModel_) tabModel_->openWorkspaceWithNewDocumentInput(inputs);
}

void ApplicationWindow::toggleTitlebar() {
  if (parts_.tracer) parts_.tracer->event("/toggle_titlebar");
  titlebarVisible_.setValue(!titlebarVisible_.value());
}

void ApplicationWindow::handleDraggingIntent(const Intent& intent) {
  if (dynamic_cast<const DraggingEnteredIntent*>(&intent)) {
    // No overlay invites a drop that would not be taken.
    if (isPageCovered()) return;
    urlDraggingSession_ = std::make_shared<URLDraggingSession>();
  } else if (dynamic_cast<const DraggingUpdatedIntent*>(&intent)) {
    // There is no session when the drag entered over a covered page; its moves then only notify
    // the window's listeners.
    if (urlDraggingSession_) urlDraggingSession_->notifyListeners();
  } else if (dynamic_cast<const DraggingExitedIntent*>(&intent)) {
    urlDraggingSession_.reset();
  } else if (auto* drop = dynamic_cast<const PerformDragOperationIntent*>(&intent)) {
    // The session ends with the drop, whether or not its files are taken.
    urlDraggingSession_.reset();
    if (!isPageCovered()) openURLs(drop->urls);
  } else {
    // Other intents change nothing here, so the listeners are not told.
    return;
  }
  notifyListeners();
}

void ApplicationWindow::handleMessage(const NativeMessagePtr& message) {
  const json& name = (*message)["_name"];
  if (!name.is_string()) return;
  const std::string& event = name.get_ref<const std::string&>();
  if (event == "/Window.OnShouldClose") {
    ui::unawaited(shouldCloseWindow(), event);
  } else if (event == "/Window.FlutterDidCancelClosing") {
    // The host called the close off itself, so the state goes back without a message;
    // didCancelClosingWindow would send the same news to the host.
    leaveClosing();
  } else if (event == "/Window.OnEnterFullScreen") {
    fullScreen_.setValue(true);
  } else if (event == "/Window.OnExitFullScreen") {
    fullScreen_.setValue(false);
  } else if (event == "/Window.OnResized") {
    // A resize without a boolean "maximized" leaves the last known value.
    if (const json& maximized = (*message)["maximized"]; maximized.is_boolean()) maximized_.setValue(maximized.get<bool>());
  } else if (event == "/Menu.OnValidateItem") {
    validateMenuItem(*message);
  } else if (event == "/InvokeAction") {
    invokeAction(*message);
  }
}

void ApplicationWindow::validateMenuItem(const NativeMessage& message) {
  const json& name = message["intent"];
  if (!name.is_string() || !parts_.commands) return;
  IntentPtr intent = parts_.commands->resolveIntent(name.get<std::string>(), message.map());
  // A name that resolves to no intent gets no answer.
  if (!intent) return;
  fireAndForget("/Menu.SetItemEnabled", json{{"enabled", parts_.commands->hasEnabledAction(*intent)},
                                             {"menuItemId", message["menuItemId"]},
                                             {"intent", intent->toString()}});
}

void ApplicationWindow::invokeAction(const NativeMessage& message) {
  const json& name = message["intent"];
  if (!name.is_string() || !parts_.commands) return;
  IntentPtr intent = parts_.commands->resolveIntent(name.get<std::string>(), message.map());
  if (!intent) return;
  // A file opened from the desktop is still wanted once the dialog is done.
  if (dynamic_cast<const DocumentOpenIntent*>(intent.get()) && isPageCovered()) {
    // Kept in order of arrival until didRemoveRoute finds the page uncovered.
    heldOpens_.push_back(intent);
    return;
  }
  parts_.commands->dispatch(intent, nullptr);
}

void ApplicationWindow::saveAndHide(const json& tabs) {
  // The doubled braces matter: each inner pair becomes an object with one key, giving {"state":
  // {"tabs": [...]}}. With single braces, "tabs" and its value would become a two-element array.
  fireAndForget("/Window.SaveAndHide", json{{"state", {{"tabs", tabs}}}});
}

ui::Future<void> ApplicationWindow::closeWindow() { return shouldCloseWindow(); }

// Step one of closing: the tabs are saved as they are now, so that each of
// them comes back at the next start, and then closed one by one.
ui::Future<void> ApplicationWindow::shouldCloseWindow() {
  std::weak_ptr<int> alive = lifetime_;
  if (parts_.tracer) {
    co_await parts_.tracer->onShouldCloseWindow();
    if (alive.expired()) co_return;
  }
  // Tested after the wait, because another request may have begun closing in the meantime. A
  // request that comes before the host's start reply, or while closing already runs, ends here.
  if (state_ != WindowState::inited || !tabModel_) co_return;
  setState(WindowState::closing);
  savedTabs_ = std::make_unique<json>(tabModel_->save());
  bool allClosed = co_await tabModel_->shouldCloseAllTabs();
  // When every tab closed, nothing more is done here: the state stays closing, and the callbacks
  // that init gave the tab model carry the sequence on.
  if (alive.expired() || allClosed) co_return;
  Logger::warn("User cancel window closing!");
  co_await didCancelClosingWindow();
}

ui::Future<void> ApplicationWindow::didCancelClosingWindow() {
  std::weak_ptr<int> alive = lifetime_;
  if (parts_.tracer) {
    co_await parts_.tracer->onCancelCloseWindow();
    if (alive.expired()) co_return;
  }
  // Without this, a later close that begins with the last tab would find the old list in
  // didFinishClosingAllTabs and send that to the host.
  savedTabs_.reset();
  leaveClosing();
  fireAndForget("/Window.FlutterDidCancelClosing");
}

void ApplicationWindow::leaveClosing() {
  // A cancel that arrives in another state is ignored, so a window that is already closed does not
  // go back to inited.
  if (state_ != WindowState::closing) return;
  // Assigned directly because setState keeps the larger value: inited is 2 and closing is 3, so it
  // would stay at closing.
  state_ = WindowState::inited;
  if (tabModel_) tabModel_->windowDidCancelClosing();
}

// Step two: the last tab has closed; the host keeps the saved tabs for the
// next start and hides the window.
ui::Future<void> ApplicationWindow::didFinishClosingAllTabs() {
  std::weak_ptr<int> alive = lifetime_;
  Logger::warn("[Window] ********* _didFinishClosingAllTabs() *********");
  if (parts_.tracer) {
    co_await parts_.tracer->onWillCloseWindow();
    if (alive.expired()) co_return;
  }
  // Closing began with the last tab, not with a close request.
  if (!savedTabs_ && tabModel_) savedTabs_ = std::make_unique<json>(tabModel_->save());
  setState(WindowState::closed);
  // An empty list goes out when there is neither a saved copy nor a tab model to ask.
  saveAndHide(savedTabs_ ? *savedTabs_ : json::array());
}

// Step three: every tab has let go of its document; the connections close
// and the host removes the window.
ui::Future<void> ApplicationWindow::didFinishDisposingAllTabs() {
  std::weak_ptr<int> alive = lifetime_;
  Logger::warn("[Window] ********* _didFinishDisposingAllTabs() *********");
  setState(WindowState::disposing);
  if (prefsListener_) {
    Prefs::instance().removeListener(*prefsListener_);
    prefsListener_.reset();
  }
  if (parts_.processor) {
    // The processor's connection closes first, while this sequence has not yet closed the window's
    // own channel.
    co_await parts_.processor->close();
    if (alive.expired()) co_return;
  }
  co_await channel_.close();
  if (alive.expired()) co_return;
  setState(WindowState::disposed);
}

}  // namespace folivra
