#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"
#include "ui/foundation/stream.h"
#include "window_commands.h"
#include "window_environment.h"
#include "window_tabs.h"

namespace folivra::testing {

// A tab that is a document tab when it has a URL.
class FakeTab : public WindowTab {
 public:
  explicit FakeTab(std::optional<std::string> documentURL = std::nullopt) : url_(std::move(documentURL)) {}
  std::optional<std::string> workspaceDocumentURL() const override { return url_; }

 private:
  std::optional<std::string> url_;
};

// How the fake tab model's close of every tab ends.
enum class CloseAllOutcome { userCancels, saved, discarded, pending };

// A tab model that records what the window asks of it. Closing every tab
// ends as scripted: a refusal answers false; a pending close waits for
// pendingClose; otherwise the last tab closes (didFinishClosingAllTabs) and
// true is answered.
class FakeTabModel : public WindowTabModel {
 public:
  FakeTabModel(TabModelCallbacks callbacks, nlohmann::json savedTabs)
      : callbacks(std::move(callbacks)), restoredTabs(std::move(savedTabs)) {}

  nlohmann::json save() override {
    ++saveCount;
    return tabs;
  }
  ui::Future<bool> shouldCloseAllTabs() override {
    ++closeAllCount;
    if (closeAllOutcome == CloseAllOutcome::userCancels) return ui::Future<bool>::fromValue(false);
    if (closeAllOutcome == CloseAllOutcome::pending) return pendingClose.future();
    tabs = nlohmann::json::array();  // what a save would see once the tabs are gone
    callbacks.didFinishClosingAllTabs();
    return ui::Future<bool>::fromValue(true);
  }
  void openWorkspaces(const std::vector<std::string>& urls) override { opened.push_back(urls); }
  void openWorkspaceWithNewDocumentInput(const nlohmann::json& inputs) override { newDocuments.push_back(inputs); }
  Workspace* selectedWorkspace() const override { return selected; }
  std::vector<std::string> filesShown(const Workspace* except) const override {
    std::vector<std::string> files;
    for (const auto& [url, tab] : shownFiles) {
      if (!tab || tab != except) files.push_back(url);
    }
    return files;
  }
  ui::Stream<WindowTabEvent> events() const override { return eventController.stream(); }
  void windowDidCancelClosing() override { ++cancelledCloses; }

  TabModelCallbacks callbacks;
  nlohmann::json restoredTabs;
  nlohmann::json tabs = nlohmann::json::array();  // what save() gives
  Workspace* selected = nullptr;  // the document tab shown; none for a Home tab
  // The files that document tabs show, each with its tab (any other tab: null).
  std::map<std::string, const Workspace*> shownFiles;
  CloseAllOutcome closeAllOutcome = CloseAllOutcome::saved;
  int saveCount = 0;
  int closeAllCount = 0;
  int cancelledCloses = 0;
  std::vector<std::vector<std::string>> opened;
  std::vector<nlohmann::json> newDocuments;
  ui::Completer<bool> pendingClose;
  ui::StreamController<WindowTabEvent> eventController;
};

class FakePlatform : public WindowPlatform {
 public:
  Brightness platformBrightness() const override { return brightness; }
  double devicePixelRatio() const override { return pixelRatio; }
  ui::Listenable& settingsChanges() override { return changes; }

  Brightness brightness = Brightness::light;
  double pixelRatio = 1.0;
  ui::ChangeNotifier changes;
};

// Records the hooks in the order they ran.
class FakeTracer : public WindowTracer {
 public:
  void start() override { calls.push_back("start"); }
  ui::Future<void> onShouldCloseWindow() override { return record("onShouldCloseWindow"); }
  ui::Future<void> onCancelCloseWindow() override { return record("onCancelCloseWindow"); }
  ui::Future<void> onWillCloseWindow() override { return record("onWillCloseWindow"); }
  void event(const std::string& path) override { calls.push_back("event " + path); }

  std::vector<std::string> calls;

 private:
  ui::Future<void> record(std::string call) {
    calls.push_back(std::move(call));
    return ui::Future<void>::fromValue();
  }
};

class FakeProcessor : public ProcessorConnection {
 public:
  ui::Future<void> init() override {
    ++inits;
    return ui::Future<void>::fromValue();
  }
  ui::Future<void> close() override {
    ++closes;
    return ui::Future<void>::fromValue();
  }
  int inits = 0;
  int closes = 0;
};

// An intent that is only its name.
class NamedIntent : public Intent {
 public:
  explicit NamedIntent(std::string name) : name_(std::move(name)) {}
  std::string typeName() const override { return name_; }
  std::string toString() const override { return name_ + " ( Native )"; }

 private:
  std::string name_;
};

// Knows the intents named in `known`; those in `enabled` have an action.
class FakeCommands : public WindowCommands {
 public:
  IntentPtr resolveIntent(const std::string& name, const nlohmann::json& params) override {
    resolvedParams.push_back(params);
    return known.contains(name) ? std::make_shared<NamedIntent>(name) : nullptr;
  }
  bool hasEnabledAction(const Intent& intent) override { return enabled.contains(intent.typeName()); }
  void dispatch(const IntentPtr& intent, ui::BuildContext* context) override {
    dispatched.push_back({intent->typeName(), context});
  }

  std::set<std::string> known;
  std::set<std::string> enabled;
  std::vector<nlohmann::json> resolvedParams;
  std::vector<std::pair<std::string, ui::BuildContext*>> dispatched;
};

}  // namespace folivra::testing
