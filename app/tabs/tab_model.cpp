#include "tabs/tab_model.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "base/src/background_worker.h"
#include "base/src/file_util.h"
#include "base/src/json_util.h"
#include "base/src/stack_trace.h"
#include "history.h"
#include "home/home_tab.h"
#include "prefs.h"
#include "ui/foundation/error_reporter.h"
#include "ui/foundation/event_loop.h"
#include "ui/foundation/timer.h"
#include "window.h"

namespace folivra {

using nlohmann::json;

namespace {

// While animations run, the close of every tab looks again this often.
constexpr auto kAnimationPoll = std::chrono::milliseconds(20);

bool alwaysShowTabs() {
  Prefs& prefs = Prefs::instance();
  return prefs.initialized() && prefs.alwaysShowTabs();
}

TabPtr restoreTab(const json& map, const TabModelEnvironment& environment) {
  if (!map.is_object()) return nullptr;
  std::string type = jsonGet<std::string>(map, "type", "");
  if (type == "home") return HomeTab::fromJSON(map);
  if (type == "workspace") return workspaceFromJSON(environment.workspaces, map);
  return nullptr;
}

// For each of `urls`, the spelling under which a tab would show its file:
// that of the first of `shown`, else of the URLs before it, that is the same
// file on disk; its own when none is, or when it is not on disk (its open
// then fails as any other). Reads the disk: call it off the main thread.
std::vector<std::string> spellingsOnDisk(const std::vector<std::string>& shown,
                                         const std::vector<std::string>& urls) {
  std::vector<std::string> spellings;
  for (auto url = urls.begin(); url != urls.end(); ++url) {
    std::error_code error;
    if (!std::filesystem::exists(*url, error) || error) {
      spellings.push_back(*url);
      continue;
    }
    auto same = [&](const std::string& other) { return isSameFileOnDisk(other, *url); };
    if (auto file = std::ranges::find_if(shown, same); file != shown.end()) {
      spellings.push_back(*file);
    } else if (auto earlier = std::find_if(urls.begin(), url, same); earlier != url) {
      spellings.push_back(*earlier);
    } else {
      spellings.push_back(*url);
    }
  }
  return spellings;
}

}  // namespace

TabModel::InitialTabs TabModel::restoreInitialTabs(const json& savedTabs, const TabModelEnvironment& environment) {
  if (environment.tracer) environment.tracer->event("restore_tabs");
  InitialTabs initial;
  try {
    if (savedTabs.is_array()) {
      for (const json& map : savedTabs) {
        try {
          TabPtr tab = restoreTab(map, environment);
          if (!tab) continue;
          initial.tabs.push_back(tab);
          if (jsonGet<bool>(map, "selected", false)) initial.selected = tab;
        } catch (const std::exception& error) {
          Logger::captureException(std::string(27, '*') + "\n" + error.what(), currentStackTrace());
        }
      }
    }
  } catch (const std::exception& error) {
    Logger::captureException(error, currentStackTrace());
    initial.tabs.clear();
  }
  if (initial.tabs.empty()) {
    initial.tabs.push_back(std::make_shared<HomeTab>());
    initial.selected = nullptr;
  }
  if (!initial.selected) initial.selected = initial.tabs.front();
  return initial;
}

TabModel::TabModel(TabModelCallbacks callbacks, const json& savedTabs, TabModelEnvironment environment)
    : TabModel(std::move(callbacks), restoreInitialTabs(savedTabs, environment), std::move(environment)) {}

TabModel::TabModel(TabModelCallbacks callbacks, InitialTabs initial, TabModelEnvironment&& environment)
    : callbacks_(std::move(callbacks)),
      environment_(std::move(environment)),
      shownSelection_(initial.selected),
      controller_([this] { return closing_; }, initial.tabs, initial.selected) {
  for (const TabPtr& tab : initial.tabs) adopt(tab);
  controller_.onDidSelect = [this](const std::optional<TabPtr>& tab) { onDidSelect(tab); };
  controller_.onDidInsert = [this](int, const std::vector<TabPtr>& tabs) {
    for (const TabPtr& tab : tabs) adopt(tab);
    addEvent(WindowTabEvent::Kind::insert, tabs);
    logDebug("insert " + toString());
    notify();
  };
  controller_.onDidDelete = [this](const std::vector<TabPtr>& tabs) {
    addEvent(WindowTabEvent::Kind::remove, tabs);
    logDebug("delete " + toString());
    notify();
  };
  controller_.onDidReplace = [this](const TabPtr& oldTab, const TabPtr& newTab) { onDidReplace(oldTab, newTab); };
  controller_.onAnimationEnd = [this] { animationEnds_.setValue(animationEnds_.value() + 1); };
  prefsListener_ = Prefs::instance().addListener([this] { notify(); });
  // A saved state may name one file twice, under two spellings (a linked
  // folder, "." or ".."): two tabs on it would each save over the other's
  // changes. Telling the spellings apart reads the disk, as an open does,
  // and the opens asked for meanwhile wait for the answer.
  std::vector<std::string> files;
  for (const TabPtr& tab : initial.tabs) {
    auto* workspace = dynamic_cast<Workspace*>(tab.get());
    if (workspace && !workspace->url().empty()) files.push_back(workspace->url());
  }
  if (files.size() > 1) {
    pendingOpens_.push_back({.urls = std::move(files), .restored = true});
    ui::unawaited(runOpens(), "TabModel.restore");
  }
}

TabModel::~TabModel() { dispose(); }

TabModelFactory TabModel::factory(TabModelEnvironment environment) {
  return [environment](TabModelCallbacks callbacks, const json& savedTabs) -> std::unique_ptr<WindowTabModel> {
    return std::make_unique<TabModel>(std::move(callbacks), savedTabs, environment);
  };
}

void TabModel::adopt(const TabPtr& tab) {
  tab->model_ = this;
  tab->modelAlive_ = lifetime_;
}

int TabModel::selectedIndex() const {
  TabPtr selected = selectedOrNull();
  return selected ? controller_.indexOfItem(selected) : -1;
}

int TabModel::indexOf(const TabData& tab) const {
  std::vector<TabPtr> all = tabs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].get() == &tab) return static_cast<int>(i);
  }
  return -1;
}

TabPtr TabModel::last() const {
  std::vector<TabPtr> all = tabs();
  return all.empty() ? nullptr : all.back();
}

std::string TabModel::toString() const {
  return "TabModel ( " + std::to_string(controller_.records().size()) + " -> " + std::to_string(length()) + " )";
}

Workspace* TabModel::selectedWorkspace() const { return dynamic_cast<Workspace*>(selectedOrNull().get()); }

bool TabModel::windowIsClosing() const {
  if (environment_.isWindowClosing) return environment_.isWindowClosing();
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  return window && window->isClosingOrLater();
}

void TabModel::addRecentDocument(const std::string& url) {
  if (url.empty()) return;
  if (environment_.addRecentDocument) {
    environment_.addRecentDocument(url);
  } else if (ApplicationWindow* window = ApplicationWindow::instanceOrNull(); window && window->historyManager()) {
    window->historyManager()->add(url);
  }
}

// --- Saving ---

json TabModel::save() {
  json list = json::array();
  for (const TabPtr& tab : tabs()) {
    auto* workspace = dynamic_cast<Workspace*>(tab.get());
    // A new document that was never saved cannot come back, and a file that
    // could not be opened would only come back as the same failure.
    if (workspace && (workspace->url().empty() || workspace->fileFailedToOpen())) continue;
    json map = tab->props();
    if (!map.is_object()) map = json::object();
    map["type"] = std::string(tab->kind());
    map["selected"] = tab->selected();
    list.push_back(std::move(map));
  }
  return list;
}

// --- Opening ---

void TabModel::createInternal(const TabPtr& tab) {
  // A single tab hides the tab bar, which comes in with an animation of its
  // own; the tab then appears at once.
  bool skipAnimation = !alwaysShowTabs() && length() == 1;
  controller_.insert({tab}, {.select = true, .skipAnimation = skipAnimation});
}

void TabModel::createWorkspaceInternal(const WorkspacePtr& workspace) {
  if (!workspace) return;
  addRecentDocument(workspace->url());
  TabPtr selected = selectedOrNull();
  if (dynamic_cast<HomeTab*>(selected.get())) {
    adopt(workspace);
    controller_.replace(selected, workspace);
  } else {
    createInternal(workspace);
  }
}

void TabModel::openHome() {
  if (windowIsClosing()) return;
  createInternal(std::make_shared<HomeTab>());
}

void TabModel::openHomeWithIntent(const Intent& intent) {
  if (windowIsClosing()) return;
  if (auto* home = dynamic_cast<HomeTab*>(selectedOrNull().get())) {
    home->switchModeWithIntent(intent);
  } else {
    createInternal(HomeTab::withIntent(intent));
  }
}

TabPtr TabModel::tabOnFile(const std::string& url) const {
  for (const TabPtr& tab : tabs()) {
    auto* workspace = dynamic_cast<Workspace*>(tab.get());
    if (workspace && isSameFile(workspace->url(), url)) return tab;
  }
  return nullptr;
}

std::vector<std::string> TabModel::filesOfTabs(const Workspace* except, bool withFailed) const {
  std::vector<std::string> files;
  for (const TabPtr& tab : tabs()) {
    auto* workspace = dynamic_cast<Workspace*>(tab.get());
    if (workspace && workspace != except && (withFailed || !workspace->failedToOpen()) &&
        !workspace->url().empty())
      files.push_back(workspace->url());
  }
  return files;
}

std::vector<std::string> TabModel::filesShown(const Workspace* except) const {
  return filesOfTabs(except, false);
}

BackgroundWorker* TabModel::fileWorker() const {
  if (environment_.fileWorker) return environment_.fileWorker;
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  return window ? &window->fileWorker() : nullptr;
}

void TabModel::openWorkspaces(const std::vector<std::string>& urls) {
  if (windowIsClosing() || !environment_.workspaces.withURL) return;
  // One open at a time, in order: each is compared with the tabs that the
  // opens before it made, so that two quick opens of one file make one tab.
  pendingOpens_.push_back({.urls = urls});
  if (pendingOpens_.size() == 1) ui::unawaited(runOpens(), "TabModel.openWorkspaces");
}

ui::Future<void> TabModel::runOpens() {
  std::weak_ptr<int> alive = lifetime_;
  while (!pendingOpens_.empty()) {
    const bool restored = pendingOpens_.front().restored;
    std::vector<std::string> urls;
    for (const std::string& url : pendingOpens_.front().urls) {
      if (!url.empty()) urls.push_back(url);
    }
    std::vector<std::string> spellings = urls;
    std::exception_ptr error;
    try {
      // The same spelling needs no disk; a link, "." or ".." to the file
      // does, and the main thread never waits for it. The restored tabs are
      // compared among themselves only.
      std::vector<std::string> shown = restored ? std::vector<std::string>() : filesOfTabs(nullptr, true);
      std::vector<std::string> unspelled;
      for (const std::string& url : urls) {
        auto spells = [&](const std::string& other) { return isSameFile(other, url); };
        if (std::ranges::none_of(shown, spells) && std::ranges::none_of(unspelled, spells))
          unspelled.push_back(url);
      }
      BackgroundWorker* worker = fileWorker();
      if (worker && !unspelled.empty() && (!shown.empty() || unspelled.size() > 1)) {
        std::function<std::vector<std::string>()> spell = [shown = std::move(shown), urls] {
          return spellingsOnDisk(shown, urls);
        };
        ui::Future<std::vector<std::string>> asked = worker->run(std::move(spell));
        spellings = co_await asked;
        if (alive.expired()) co_return;
      }
      // The window may have begun to close meanwhile.
      if (!windowIsClosing()) {
        if (restored) {
          closeRestoredDuplicates(urls, spellings);
        } else {
          openFiles(urls, spellings);
        }
      }
    } catch (...) {
      error = std::current_exception();
    }
    if (alive.expired()) co_return;
    pendingOpens_.pop_front();
    if (error) ui::reportError(error, "TabModel.openWorkspaces");
  }
}

void TabModel::openFiles(const std::vector<std::string>& given, const std::vector<std::string>& spellings) {
  // A file that a tab already shows is shown there: two tabs on one file
  // would each save over the other's changes. The tabs are looked at again
  // now, as one may have closed while the disk was asked.
  std::vector<std::string> urls, files;
  TabPtr shown;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const std::string& file = spellings[i];
    if (TabPtr tab = tabOnFile(file)) {
      // One that could not open it tries anew in its place, also after a
      // wrong password or a damaged file.
      auto& workspace = static_cast<Workspace&>(*tab);
      if (workspace.failedToOpen()) {
        if (WorkspacePtr again = workspace.openedAgain()) {
          replace(workspace, again);
          tab = again;
        }
      }
      shown = tab;
      // The recent documents keep the file under the tab's spelling: one
      // entry for one file.
      addRecentDocument(static_cast<Workspace&>(*tab).url());
    } else if (std::ranges::none_of(files,
                                    [&](const std::string& other) { return isSameFile(other, file); })) {
      urls.push_back(given[i]);
      files.push_back(file);
    }
  }
  if (urls.empty()) {
    if (shown) select(shown);
    return;
  }
  if (urls.size() == 1) {
    createWorkspaceInternal(environment_.workspaces.withURL(urls.front(), json::object()));
    return;
  }
  std::vector<TabPtr> workspaces;
  for (const std::string& url : urls) {
    if (WorkspacePtr workspace = environment_.workspaces.withURL(url, json::object())) workspaces.push_back(workspace);
  }
  controller_.insert(workspaces, {.select = true, .skipAnimation = true});
  for (const std::string& url : urls) addRecentDocument(url);
}

void TabModel::closeRestoredDuplicates(const std::vector<std::string>& urls,
                                       const std::vector<std::string>& spellings) {
  // The first tab on a file is the one the user had first; it keeps the
  // file, and the selection when a later one had it. The tabs are looked at
  // as they are now, as one may have closed while the disk was asked.
  std::vector<std::pair<std::string, TabPtr>> kept;
  std::vector<TabPtr> duplicates;
  for (const TabPtr& tab : tabs()) {
    auto* workspace = dynamic_cast<Workspace*>(tab.get());
    if (!workspace || tab->hasClosed_) continue;
    const std::string url = workspace->url();
    auto given = std::ranges::find(urls, url);
    const std::string file =
        given == urls.end() ? url : spellings[static_cast<std::size_t>(given - urls.begin())];
    auto same = std::ranges::find_if(kept, [&](const auto& each) { return isSameFile(each.first, file); });
    if (same == kept.end()) {
      kept.emplace_back(file, tab);
      continue;
    }
    if (tab == selectedOrNull()) select(same->second);
    duplicates.push_back(tab);
  }
  // A restored tab has no changes of its own yet; should it have some, its
  // close asks as any other.
  for (const TabPtr& tab : duplicates) ui::unawaited(closeTab(tab), "TabModel.closeRestoredDuplicates");
}

void TabModel::openWorkspaceWithNewDocumentInput(const json& inputs) {
  if (windowIsClosing() || !environment_.workspaces.withNewDocument) return;
  createWorkspaceInternal(environment_.workspaces.withNewDocument(inputs));
}

// --- Selecting ---

void TabModel::select(const TabPtr& tab) { controller_.selectItem(tab); }

void TabModel::selectNextTab() {
  std::vector<TabPtr> all = tabs();
  if (all.empty()) return;
  auto count = static_cast<int>(all.size());
  select(all[static_cast<std::size_t>(((selectedIndex() + 1) % count + count) % count)]);
}

void TabModel::selectPrevTab() {
  std::vector<TabPtr> all = tabs();
  if (all.empty()) return;
  auto count = static_cast<int>(all.size());
  select(all[static_cast<std::size_t>(((selectedIndex() - 1) % count + count) % count)]);
}

void TabModel::onDidSelect(const std::optional<TabPtr>& given) {
  TabPtr tab = given.value_or(nullptr);
  logDebug("select " + (tab ? tab->toString() : std::string("null")));
  // No tab starts loading while the window closes; should the close be
  // called off, the tab selected then gets its selection.
  if (windowIsClosing()) return;
  runSelection(tab);
}

void TabModel::runSelection(const TabPtr& tab) {
  TabPtr previous = shownSelection_.lock();
  shownSelection_ = tab;
  traceSelection(tab);
  if (previous != tab) {
    if (previous) previous->didUnselect();
    if (tab) tab->didSelect();
  }
  notify();
}

void TabModel::windowDidCancelClosing() {
  // Notifications were dropped while the window was closing: the screens
  // still show the tabs as they were then.
  runSelection(selectedOrNull());
}

void TabModel::traceSelection(const TabPtr& tab) {
  TabTracer* tracer = environment_.tracer.get();
  if (!tracer) return;
  if (auto* workspace = dynamic_cast<Workspace*>(tab.get())) {
    tracer->page("/workspace", json{{"doc", workspace->url()}});
    tracer->setLastPDFDocumentURL(workspace->url());
  } else if (auto* home = dynamic_cast<HomeTab*>(tab.get())) {
    tracer->page("/home/" + home->activeMode().id, json::object());
    tracer->setLastPDFDocumentURL("");
  }
  json items = json::array();
  for (const TabPtr& each : tabs()) {
    auto* workspace = dynamic_cast<Workspace*>(each.get());
    items.push_back(workspace ? workspace->url() : std::string("Home"));
  }
  tracer->setContext("Tabs", json{{"selected", selectedIndex()}, {"count", length()}, {"items", std::move(items)}});
}

// --- Controller events ---

void TabModel::addEvent(WindowTabEvent::Kind kind, const std::vector<TabPtr>& tabs) {
  events_.add(WindowTabEvent{kind, std::vector<std::shared_ptr<WindowTab>>(tabs.begin(), tabs.end())});
}

void TabModel::replace(const TabData& oldTab, const TabPtr& newTab) {
  for (const TabPtr& tab : tabs()) {
    if (tab.get() != &oldTab) continue;
    adopt(newTab);
    controller_.replace(tab, newTab);
    return;
  }
  logWarn("replace: " + oldTab.toString() + " is no longer a tab");
}

void TabModel::onDidReplace(const TabPtr& oldTab, const TabPtr& newTab) {
  addEvent(WindowTabEvent::Kind::insert, {newTab});
  addEvent(WindowTabEvent::Kind::remove, {oldTab});
  logDebug("replace " + oldTab->toString() + " -> " + newTab->toString());
  ui::unawaited(oldTab->willCloseAndNotify(TabCloseDisposition::discardChanges), "TabData.willClose");
  notify();
}

// --- Closing ---

ui::Future<bool> TabModel::closeTab(TabPtr tab) {
  // A second close button click, a key repeat, the window's close while a
  // save prompt is open: one close, one prompt.
  if (!tab) return ui::Future<bool>::fromValue(false);
  if (tab->hasClosed_) return ui::Future<bool>::fromValue(true);
  if (tab->runningClose_.isValid()) return tab->runningClose_;
  if (indexOf(*tab) < 0) return ui::Future<bool>::fromValue(false);
  // The close waits for the tab's answer before it ends, so it is still
  // running when noted here.
  tab->runningClose_ = runClose(tab);
  return tab->runningClose_;
}

ui::Future<bool> TabModel::runClose(TabPtr tab) {
  std::weak_ptr<int> alive = lifetime_;
  bool closedTab = false;
  std::exception_ptr error;
  try {
    TabCloseDisposition disposition = co_await tab->shouldClose();
    if (!alive.expired() && disposition != TabCloseDisposition::cancel) {
      bool accepted = co_await tab->willCloseAndNotify(disposition);
      if (!alive.expired() && accepted && indexOf(*tab) >= 0) {
        closeTabInternal(tab);
        closedTab = true;
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  // A refused or failed close leaves the tab to be asked again.
  tab->runningClose_ = {};
  if (error) std::rethrow_exception(error);
  co_return closedTab;
}

void TabModel::closeTabInternal(const TabPtr& tab) {
  tab->hasClosed_ = true;
  disposingTabs_.push_back(tab);
  // The count of the list as it will be once the controller's queued
  // inserts and deletes are done.
  if (length() == 1) {
    // The last tab stays listed, so that the window saves it.
    closed_ = true;
    if (callbacks_.didFinishClosingAllTabs) callbacks_.didFinishClosingAllTabs();
  } else {
    // Without an open neighbour on screen, the others are still queued to
    // come in; the first of them takes the selection when it does.
    if (selectedOrNull() == tab) {
      if (TabPtr neighbour = openNeighbour(*tab)) select(neighbour);
    }
    controller_.deleteItems({tab});
  }
  logDebug("closed " + tab->toString() + " " + toString());
}

// The nearest listed tab to the right that has not closed, else the nearest
// to the left; null when there is none.
TabPtr TabModel::openNeighbour(const TabData& tab) const {
  std::vector<TabPtr> all = tabs();
  auto index = indexOf(tab);
  if (index < 0) return nullptr;
  for (auto i = static_cast<std::size_t>(index) + 1; i < all.size(); ++i) {
    if (!all[i]->hasClosed_) return all[i];
  }
  for (auto i = static_cast<std::size_t>(index); i-- > 0;) {
    if (!all[i]->hasClosed_) return all[i];
  }
  return nullptr;
}

ui::Future<bool> TabModel::closeSelectedTab() {
  TabPtr selected = selectedOrNull();
  if (!selected) co_return false;
  co_return co_await closeTab(selected);
}

ui::Future<void> TabModel::closeTabs(std::vector<TabPtr> tabs) {
  std::weak_ptr<int> alive = lifetime_;
  for (const TabPtr& tab : tabs) {
    bool closedTab = co_await closeTab(tab);
    if (alive.expired() || !closedTab) co_return;
  }
}

ui::Future<void> TabModel::closeOthers(TabPtr tab) {
  // A tab closed meanwhile (its menu's command comes late) keeps the others.
  if (!tab || indexOf(*tab) < 0) return ui::Future<void>::fromValue();
  std::vector<TabPtr> others = tabs();
  std::erase(others, tab);
  return closeTabs(std::move(others));
}

ui::Future<void> TabModel::closeRightTabs(TabPtr tab) {
  std::vector<TabPtr> all = tabs();
  int index = tab ? indexOf(*tab) : -1;
  if (index < 0 || index + 1 >= static_cast<int>(all.size())) return ui::Future<void>::fromValue();
  return closeTabs(std::vector<TabPtr>(all.begin() + index + 1, all.end()));
}

ui::Future<void> TabModel::awaitUntilAnimationEnd() {
  std::weak_ptr<int> alive = lifetime_;
  while (!alive.expired() && controller_.isAttached() && controller_.isAnimating()) co_await ui::delay(kAnimationPoll);
}

ui::Future<bool> TabModel::shouldCloseAllTabs() {
  std::weak_ptr<int> alive = lifetime_;
  closing_ = true;
  co_await awaitUntilAnimationEnd();
  if (alive.expired()) co_return false;
  for (const TabPtr& tab : tabs()) {
    co_await awaitUntilAnimationEnd();
    if (alive.expired()) co_return false;
    // The close was called off meanwhile.
    bool goOn = windowIsClosing();
    if (goOn) {
      goOn = co_await closeTab(tab);
      if (alive.expired()) co_return false;
    }
    if (!goOn) {
      closing_ = false;
      co_return false;
    }
  }
  co_return true;
}

// --- Disposal ---

void TabModel::tabDidFinishDisposing(TabData& tab) {
  // The model's hold may be the tab's last: the tab goes when this ends.
  TabPtr disposed;
  std::erase_if(disposingTabs_, [&](const TabPtr& each) {
    if (each.get() != &tab) return false;
    disposed = each;
    return true;
  });
  logDebug("disposed " + tab.toString());
  notify();
  if (disposingTabs_.empty() && closed_ && !disposed_) {
    if (callbacks_.didFinishDisposingAllTabs) callbacks_.didFinishDisposingAllTabs();
    dispose();
  }
}

void TabModel::dispose() {
  if (disposed_) return;
  disposed_ = true;
  controller_.onWillSelect = nullptr;
  controller_.onDidSelect = nullptr;
  controller_.onDidInsert = nullptr;
  controller_.onDidReplace = nullptr;
  controller_.onDidDelete = nullptr;
  controller_.onAnimationEnd = nullptr;
  if (prefsListener_) Prefs::instance().removeListener(*prefsListener_);
  prefsListener_.reset();
  events_.close();
}

// Listeners hear of changes on the next turn of the event loop, and not at
// all once the window is going away.
void TabModel::notify() {
  if (windowIsClosing() || notifyPending_ || disposed_) return;
  notifyPending_ = true;
  std::weak_ptr<int> alive = lifetime_;
  ui::EventLoop::current().post([this, alive] {
    if (alive.expired()) return;
    notifyPending_ = false;
    if (!windowIsClosing()) notifyListeners();
  });
}

}  // namespace folivra
