#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/src/logger.h"
#include "controls/table_view_controller.h"
#include "tabs/tab_data.h"
#include "tabs/workspace.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/stream.h"
#include "window_commands.h"
#include "window_tabs.h"

namespace folivra {

class BackgroundWorker;

// The crash-report trail's view of the tabs.
class TabTracer {
 public:
  virtual ~TabTracer() = default;
  virtual void event(const std::string& name) = 0;
  // The page the user is on, with its parameters (an object).
  virtual void page(const std::string& path, const nlohmann::json& params) = 0;
  // "" for none.
  virtual void setLastPDFDocumentURL(const std::string& url) = 0;
  virtual void setContext(const std::string& name, const nlohmann::json& context) = 0;
};

// What the tab model works with around it; every part may be left out.
struct TabModelEnvironment {
  WorkspaceFactory workspaces;
  // Whether the window is going away (closing or later); the window object's
  // answer when not given.
  std::function<bool()> isWindowClosing;
  // Puts a document first among the recent documents; the window's history
  // when not given.
  std::function<void(const std::string& url)> addRecentDocument;
  std::shared_ptr<TabTracer> tracer;
  // Where the disk is asked whether two spellings of a path are one file;
  // the window's file worker when not given. Without either, only the same
  // spelling is the same file.
  BackgroundWorker* fileWorker = nullptr;
};

// The window's ordered tabs with the one selected tab. It opens, selects,
// closes and saves tabs, restores them at start, and tells the window when
// the last tab has closed and when every closed tab has let go of its work.
// The tab strip shows its list controller, so order, selection and
// animations are the model's. Loop thread only.
class TabModel : public WindowTabModel, public ui::ChangeNotifier, public Logging {
 public:
  // Restores `savedTabs` (a list of saved tab maps); one Home tab when none
  // can be restored.
  TabModel(TabModelCallbacks callbacks, const nlohmann::json& savedTabs, TabModelEnvironment environment = {});
  ~TabModel() override;

  // The window's factory for tab models in this environment.
  static TabModelFactory factory(TabModelEnvironment environment);

  // --- Queries ---
  std::vector<TabPtr> tabs() const { return controller_.items(); }
  // The number of tabs once pending inserts and deletes are done.
  int length() const { return controller_.lengthIncludePending(); }
  TabPtr selectedOrNull() const { return controller_.selectedItem().value_or(nullptr); }
  int selectedIndex() const;
  int indexOf(const TabData& tab) const;
  TabPtr last() const;
  // Raised at the end of every insert, delete and reorder animation.
  ui::ValueNotifier<int>& animationEndCounter() { return animationEnds_; }
  UITableViewController<TabPtr>& controller() { return controller_; }
  std::string toString() const;
  // Whether opens wait for the disk to tell which files tabs already show;
  // their tabs open or are selected once it has. The restored tabs wait for
  // it likewise, to tell which of them show one file.
  bool isOpening() const { return !pendingOpens_.empty(); }

  // --- WindowTabModel ---
  nlohmann::json save() override;
  ui::Future<bool> shouldCloseAllTabs() override;
  void openWorkspaces(const std::vector<std::string>& urls) override;
  void openWorkspaceWithNewDocumentInput(const nlohmann::json& inputs) override;
  Workspace* selectedWorkspace() const override;
  std::vector<std::string> filesShown(const Workspace* except) const override;
  ui::Stream<WindowTabEvent> events() const override { return events_.stream(); }
  void windowDidCancelClosing() override;

  // --- Commands ---
  void select(const TabPtr& tab);
  // Cyclic: the next of the last is the first.
  void selectNextTab();
  void selectPrevTab();
  // A Home tab on the start page.
  void openHome();
  // Switches a selected Home tab to the intent's mode, else opens a Home
  // tab on it.
  void openHomeWithIntent(const Intent& intent);
  // Asks the tab, lets it go and removes it; false when it stays open. A tab
  // closes once: a request while its close runs answers with that close's
  // outcome, and one after it closed answers true.
  ui::Future<bool> closeTab(TabPtr tab);
  ui::Future<bool> closeSelectedTab();
  // Close in turn, from left to right, stopping at the first refusal.
  ui::Future<void> closeOthers(TabPtr tab);
  ui::Future<void> closeRightTabs(TabPtr tab);
  // Puts `newTab` in `oldTab`'s place, selected when that was; the old tab
  // then closes without asking.
  void replace(const TabData& oldTab, const TabPtr& newTab);

  // Called by a closed tab once it has let go of its work.
  void tabDidFinishDisposing(TabData& tab);

 private:
  // The restored tabs and the one to select.
  struct InitialTabs {
    std::vector<TabPtr> tabs;
    TabPtr selected;
  };
  static InitialTabs restoreInitialTabs(const nlohmann::json& savedTabs, const TabModelEnvironment& environment);
  TabModel(TabModelCallbacks callbacks, InitialTabs initial, TabModelEnvironment&& environment);

  bool windowIsClosing() const;
  void adopt(const TabPtr& tab);
  void createInternal(const TabPtr& tab);
  void createWorkspaceInternal(const WorkspacePtr& workspace);
  // The document tab on the file at `url`, also one that could not open
  // it; null when none is.
  TabPtr tabOnFile(const std::string& url) const;
  // The files of the document tabs but `except`; those that could not be
  // opened as well when `withFailed`.
  std::vector<std::string> filesOfTabs(const Workspace* except, bool withFailed) const;
  BackgroundWorker* fileWorker() const;
  // Runs the queued opens one after another.
  ui::Future<void> runOpens();
  // Opens `urls`, each looked up among the tabs under its spelling in
  // `spellings`: its own, or that of a shown file or earlier URL it is on disk.
  void openFiles(const std::vector<std::string>& urls, const std::vector<std::string>& spellings);
  // Closes each document tab that shows the file of a tab before it; `urls`
  // are the restored tabs' files, with their spellings as for openFiles.
  void closeRestoredDuplicates(const std::vector<std::string>& urls,
                               const std::vector<std::string>& spellings);
  void addRecentDocument(const std::string& url);
  ui::Future<bool> runClose(TabPtr tab);
  void closeTabInternal(const TabPtr& tab);
  TabPtr openNeighbour(const TabData& tab) const;
  ui::Future<void> closeTabs(std::vector<TabPtr> tabs);
  ui::Future<void> awaitUntilAnimationEnd();
  void onDidSelect(const std::optional<TabPtr>& tab);
  void runSelection(const TabPtr& tab);
  void onDidReplace(const TabPtr& oldTab, const TabPtr& newTab);
  void addEvent(WindowTabEvent::Kind kind, const std::vector<TabPtr>& tabs);
  void traceSelection(const TabPtr& tab);
  void notify();
  void dispose();

  TabModelCallbacks callbacks_;
  TabModelEnvironment environment_;
  bool closing_ = false;
  bool closed_ = false;
  bool disposed_ = false;
  std::vector<TabPtr> disposingTabs_;
  ui::StreamController<WindowTabEvent> events_;
  ui::ValueNotifier<int> animationEnds_{0};
  // The tab whose selection ran last (it loaded, and its screens know it
  // is selected); not held, so that a closed tab can go.
  std::weak_ptr<TabData> shownSelection_;
  UITableViewController<TabPtr> controller_;
  std::optional<ui::ListenerId> prefsListener_;
  bool notifyPending_ = false;
  // The opens asked for and not yet done, the running one first.
  struct PendingOpen {
    std::vector<std::string> urls;
    // Not an open but the restored tabs' files, each to be shown once; it
    // comes first of all.
    bool restored = false;
  };
  std::deque<PendingOpen> pendingOpens_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
