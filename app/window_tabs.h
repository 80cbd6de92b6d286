#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ui/foundation/future.h"
#include "ui/foundation/stream.h"

// What the window object and the recent documents need of the window's tabs.
// The window frame's tab model and tabs implement these.

namespace folivra {

class Workspace;  // a document tab

// One tab as the window sees it.
class WindowTab {
 public:
  virtual ~WindowTab() = default;
  // The URL of the document of a document tab ("" for a new document that
  // was never saved); none for any other tab.
  virtual std::optional<std::string> workspaceDocumentURL() const = 0;
};

// A change of the tab list, delivered after the change.
struct WindowTabEvent {
  enum class Kind { insert, remove };
  Kind kind;
  std::vector<std::shared_ptr<WindowTab>> tabs;
};

// The window's tabs, made by the window object during its start.
class WindowTabModel {
 public:
  virtual ~WindowTabModel() = default;

  // One saved tab object per tab that can be restored, in tab order.
  virtual nlohmann::json save() = 0;
  // Closes every tab in turn, each asking about unsaved changes; false at
  // the first refusal.
  virtual ui::Future<bool> shouldCloseAllTabs() = 0;
  // Every way of opening a file ends here: a file that a tab already shows,
  // under whatever spelling (a linked folder, "." or ".."), selects that tab
  // instead of opening a second one. Telling spellings apart reads the disk,
  // so the tabs may open or be selected a little later.
  virtual void openWorkspaces(const std::vector<std::string>& urls) = 0;
  // `inputs`: the list of new-document inputs.
  virtual void openWorkspaceWithNewDocumentInput(const nlohmann::json& inputs) = 0;
  // The selected tab when it is a document tab, else null.
  virtual Workspace* selectedWorkspace() const = 0;
  // The files that the document tabs other than `except` show; a new
  // document, and a tab that could not open its file, show none.
  virtual std::vector<std::string> filesShown(const Workspace* except = nullptr) const = 0;
  virtual ui::Stream<WindowTabEvent> events() const = 0;
  // The window is open again after a close that was called off: what the
  // tabs held back while it was closing happens now.
  virtual void windowDidCancelClosing() = 0;
};

// The window's side of the tab model: called when the last tab has closed
// (the tab still listed), and once every closed tab has been disposed.
struct TabModelCallbacks {
  std::function<void()> didFinishClosingAllTabs;
  std::function<void()> didFinishDisposingAllTabs;
};

// Makes the tab model over the saved tabs (a list): it restores them, or
// opens one Home tab when none can be restored.
using TabModelFactory =
    std::function<std::unique_ptr<WindowTabModel>(TabModelCallbacks callbacks, const nlohmann::json& savedTabs)>;

}  // namespace folivra
