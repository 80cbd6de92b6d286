#pragma once

#include "workspace/workspace_bound_state.h"

namespace folivra {

// The page organizer of a document tab: the second page of its contents,
// shown while the tab edits its pages. Empty until the organizer's grid
// lands.
class PageOrganizer : public WorkspaceBoundWidget {
 public:
  explicit PageOrganizer(std::shared_ptr<EditorWorkspace> workspace, ui::Key key = {})
      : WorkspaceBoundWidget(std::move(key), std::move(workspace)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
};

}  // namespace folivra
