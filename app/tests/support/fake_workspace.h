/*
 * Plays a tab's life from public fields that a test sets beforehand. Loading completes at once,
 * and the flags decide whether it then counts as a success. Closing takes two steps: shouldClose()
 * gives the scripted answer, then willClose() records the disposition it is handed and either
 * finishes disposing or reports a failed save. The JSON state given at construction feeds the
 * sidebar, the saved properties and a reopened copy.
 */
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tabs/workspace.h"
#include "ui/foundation/future.h"
#include "ui/widgets/focus_manager.h"
#include "workspace/arena/sidebar/sidebar_data.h"

namespace folivra::testing {

// A document tab without a document. Its close answers as scripted: the
// user refuses, saves or discards; a save may fail; a pending answer waits
// for `pendingAnswer`. It loads at once when first selected.
class FakeWorkspace : public Workspace {
 public:
  enum class CloseAnswer { refuse, save, discard, pending };

  explicit FakeWorkspace(std::string url, nlohmann::json state = nlohmann::json::object())
      : url_(std::move(url)), state_(std::move(state)), sidebar_(*this, sidebarState(state_)) {}

  std::string url() const override { return url_; }
  bool hasLoadedSuccessfully() const override { return isLoaded() && loadSucceeds; }
  bool fileFailedToOpen() const override { return isLoaded() && fileMissing; }
  bool failedToOpen() const override { return isLoaded() && !loadSucceeds; }
  // The copy starts from the state first given, not from props(), so later sidebar changes and the
  // scripted flags are not carried over.
  WorkspacePtr openedAgain() const override { return std::make_shared<FakeWorkspace>(url_, state_); }
  ui::ValueNotifier<bool>& isEditingPages() override { return editingPages; }
  SidebarData& sidebar() override { return sidebar_; }
  ui::FocusNode* findFieldFocusNode() override { return &findFocus; }
  std::string title() const override { return url_.empty() ? "Untitled" : url_; }
  // Until the tab is loaded this is the given state unchanged; afterwards the url and the
  // sidebar's current state replace the entries of those names.
  nlohmann::json props() const override {
    nlohmann::json map = state_;
    if (isLoaded()) {
      map["url"] = url_;
      map["sidebar"] = sidebar_.state();
    }
    return map;
  }
  ui::Future<TabCloseDisposition> shouldClose() override {
    ++shouldCloseCount;
    switch (closeAnswer) {
      case CloseAnswer::refuse:
        return ui::Future<TabCloseDisposition>::fromValue(TabCloseDisposition::cancel);
      case CloseAnswer::save:
        return ui::Future<TabCloseDisposition>::fromValue(TabCloseDisposition::save);
      case CloseAnswer::discard:
        return ui::Future<TabCloseDisposition>::fromValue(TabCloseDisposition::discardChanges);
      case CloseAnswer::pending:
        break;
    }
    // A fresh completer for each pending close, so a test must complete pendingAnswer after this
    // call; completing it earlier would answer a future nobody holds.
    pendingAnswer = {};
    return pendingAnswer.future();
  }
  ui::Future<bool> willClose(TabCloseDisposition disposition) override {
    dispositions.push_back(disposition);
    // With saveFails set, save returns false and leaves the tab undisposed, while discardChanges
    // still closes it.
    if (!saveFails || disposition != TabCloseDisposition::save) {
      didFinishDisposing();
      return ui::Future<bool>::fromValue(true);
    }
    return ui::Future<bool>::fromValue(false);
  }

  CloseAnswer closeAnswer = CloseAnswer::discard;
  bool saveFails = false;
  bool loadSucceeds = true;
  bool fileMissing = false;  // with loadSucceeds false: the file could not be opened
  int shouldCloseCount = 0;
  int loads = 0;
  std::vector<TabCloseDisposition> dispositions;
  ui::Completer<TabCloseDisposition> pendingAnswer;
  ui::ValueNotifier<bool> editingPages{false};
  ui::FocusNode findFocus;

 protected:
  ui::Future<void> loadImpl() override {
    ++loads;
    return ui::Future<void>::fromValue();
  }

 private:
  // A missing entry or one that is not an object, such as {"sidebar": 3}, gives an empty object.
  static nlohmann::json sidebarState(const nlohmann::json& state) {
    auto found = state.find("sidebar");
    return found != state.end() && found->is_object() ? *found : nlohmann::json::object();
  }

  std::string url_;
  // Must stay declared before sidebar_, whose initializer reads it.
  nlohmann::json state_;
  SidebarData sidebar_;
};

}  // namespace folivra::testing
