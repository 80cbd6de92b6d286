#pragma once

#include <span>
#include <string_view>

namespace folivra {

// The document commands of a tab.
enum class WorkspaceCommand {
  print,
  showDocumentProperties,
  changePassword,
  compress,
  fitToPage,
  fitToWidth,
  zoom,
  zoomIn,
  zoomOut,
  twoUpView,
  choosePageToJump,
  goBack,
  goForward,
  scrollPageDown,
  scrollPageUp,
  jumpToFirstPage,
  jumpToLastPage,
  jumpToPrevPage,
  jumpToNextPage,
  goToDestination,
  toggleModeWithIntent,
  addOutlineItemWithCurrentSelection,
  toggleOrganizer,
  activeArena,
};

struct WorkspaceCommandInfo {
  WorkspaceCommand command;
  std::string_view name;
  // Does nothing until the document has opened. The view commands have no
  // such condition: their callers run them only on an opened document.
  bool needsOpenedDocument;
};

// Every command, in the order above.
std::span<const WorkspaceCommandInfo> workspaceCommands();
const WorkspaceCommandInfo& workspaceCommandInfo(WorkspaceCommand command);

}  // namespace folivra
