#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "tabs/tab_data.h"
#include "ui/foundation/change_notifier.h"

namespace folivra {

class SidebarData;

}  // namespace folivra

namespace ui {
class FocusNode;
}  // namespace ui

namespace folivra {

// A document tab: one document with its editor, undo history, sidebar and
// find. It loads its document on its first selection.
class Workspace : public TabData {
 public:
  Workspace() : TabData(false) {}

  // The document's URL; "" for a new document that was never saved.
  virtual std::string url() const = 0;
  // The editor has loaded the document successfully.
  virtual bool hasLoadedSuccessfully() const = 0;
  // The file could not be opened at all (missing, unreadable, no PDF): the
  // tab is not kept for the next start.
  virtual bool fileFailedToOpen() const { return false; }
  // Whether the tab shows that its document could not be opened, for
  // whatever reason.
  virtual bool failedToOpen() const { return false; }
  // A fresh tab on the same file, to try it anew in the place of one that
  // failed to open it; none where the tab cannot.
  virtual std::shared_ptr<Workspace> openedAgain() const { return nullptr; }
  // True while the page organizer is shown.
  virtual ui::ValueNotifier<bool>& isEditingPages() = 0;
  virtual SidebarData& sidebar() = 0;
  // The focus of the tab's search field; null for a tab without find.
  virtual ui::FocusNode* findFieldFocusNode() { return nullptr; }
  // Tells of every change of the editor's mode; null without an editor.
  virtual ui::Listenable* modeListenable() { return nullptr; }

  std::string_view kind() const override { return "workspace"; }
  std::optional<std::string> workspaceDocumentURL() const override { return url(); }
  std::string toString() const override { return TabData::toString() + " " + url(); }
};

using WorkspacePtr = std::shared_ptr<Workspace>;

// How document tabs are made: for a URL with the tab's saved state (an
// object), and for a new document from the new-document inputs (a list).
struct WorkspaceFactory {
  std::function<WorkspacePtr(const std::string& url, const nlohmann::json& state)> withURL;
  std::function<WorkspacePtr(const nlohmann::json& inputs)> withNewDocument;
};

// The document tab of a saved tab map: made with its non-empty "url" and
// the map as its state; none, with a warning, without one.
WorkspacePtr workspaceFromJSON(const WorkspaceFactory& factory, const nlohmann::json& map);

}  // namespace folivra
