/*
 * Keeps a constant table with the name and the opened-document flag of each workspace command, and
 * hands it out whole or one entry at a time. A single entry is found by position, not by search,
 * so the table and the enum have to change together. Nothing needs setting up first, and both
 * functions return views of the same table.
 */
#include "workspace/workspace_commands.h"

#include <array>

namespace folivra {
namespace {

using C = WorkspaceCommand;

// Entries stand in the enum's order, because an enumerator's value is used as the index: zoom is 6
// and has the seventh entry. The name may differ from the enumerator, as in isTwoUpView.
constexpr std::array kCommands = {
    WorkspaceCommandInfo{C::print, "print", true},
    WorkspaceCommandInfo{C::showDocumentProperties, "showDocumentProperties", false},
    WorkspaceCommandInfo{C::changePassword, "changePassword", true},
    WorkspaceCommandInfo{C::compress, "compress", true},
    WorkspaceCommandInfo{C::fitToPage, "fitToPage", false},
    WorkspaceCommandInfo{C::fitToWidth, "fitToWidth", false},
    WorkspaceCommandInfo{C::zoom, "zoom", false},
    WorkspaceCommandInfo{C::zoomIn, "zoomIn", false},
    WorkspaceCommandInfo{C::zoomOut, "zoomOut", false},
    WorkspaceCommandInfo{C::twoUpView, "isTwoUpView", false},
    WorkspaceCommandInfo{C::choosePageToJump, "choosePageToJump", true},
    WorkspaceCommandInfo{C::goBack, "goBack", true},
    WorkspaceCommandInfo{C::goForward, "goForward", true},
    WorkspaceCommandInfo{C::scrollPageDown, "scrollPageDown", true},
    WorkspaceCommandInfo{C::scrollPageUp, "scrollPageUp", true},
    WorkspaceCommandInfo{C::jumpToFirstPage, "jumpToFirstPage", true},
    WorkspaceCommandInfo{C::jumpToLastPage, "jumpToLastPage", true},
    WorkspaceCommandInfo{C::jumpToPrevPage, "jumpToPrevPage", true},
    WorkspaceCommandInfo{C::jumpToNextPage, "jumpToNextPage", true},
    WorkspaceCommandInfo{C::goToDestination, "goToDestination", true},
    WorkspaceCommandInfo{C::toggleModeWithIntent, "toggleModeWithIntent", true},
    WorkspaceCommandInfo{C::addOutlineItemWithCurrentSelection, "addOutlineItemWithCurrentSelection", true},
    WorkspaceCommandInfo{C::toggleOrganizer, "toggleOrganizer", true},
    WorkspaceCommandInfo{C::activeArena, "activeArena", false},
};

}  // namespace

std::span<const WorkspaceCommandInfo> workspaceCommands() { return kCommands; }

const WorkspaceCommandInfo& workspaceCommandInfo(WorkspaceCommand command) {
  // The index is not checked, so the command must be one of the declared enumerators.
  return kCommands[static_cast<std::size_t>(command)];
}

}  // namespace folivra
