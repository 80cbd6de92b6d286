#pragma once

#include "workspace/workspace_bound_state.h"

namespace folivra {

// The work area of an opened document: the sidebar, the document view with
// the two mode bars over it and the find pad side by side, and the floating
// bar of the selected element above them. Its owner keeps it alive while
// the page organizer is shown.
class Arena : public WorkspaceBoundWidget {
 public:
  explicit Arena(std::shared_ptr<EditorWorkspace> workspace, ui::Key key = {})
      : WorkspaceBoundWidget(std::move(key), std::move(workspace)) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  // How the mode bars slide in and out.
  static constexpr auto kModebarSlideTime = std::chrono::milliseconds(160);
  static constexpr double kModebarShownTop = 4;
  static constexpr double kModebarHiddenTop = -40;
};

}  // namespace folivra
