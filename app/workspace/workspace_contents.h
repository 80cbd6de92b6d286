#pragma once

#include "ui/widgets/key.h"
#include "workspace/workspace_bound_state.h"

namespace folivra {

// The body of a document tab. It starts loading the document when it is
// first built and shows, as the document opens: nothing, the password view
// while the engine waits for a password, the failure view when the document
// cannot be opened, or the work area: the arena, and the page organizer
// below it, the one shown chosen by the tab's "editing pages" flag.
class WorkspaceContents : public WorkspaceBoundWidget {
 public:
  // Without a key the workspace is the key: the contents of one tab never
  // take over the state (the pages, the password typed) of another's.
  explicit WorkspaceContents(const std::shared_ptr<EditorWorkspace>& workspace, ui::Key key = {})
      : WorkspaceBoundWidget(key ? std::move(key) : ui::ValueKey<const void*>(workspace.get()), workspace) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  // How long the work area takes to move between the arena and the organizer.
  static constexpr auto kPageTurnTime = std::chrono::milliseconds(300);
};

}  // namespace folivra
