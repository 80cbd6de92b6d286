#pragma once

#include <chrono>

#include "workspace/workspace_bound_state.h"

namespace folivra {

// The column at the left of a document's work area: a tab bar of three
// icon buttons over the page of the active tab (outline, thumbnails,
// annotation list), opening and closing to the width of the document's
// SidebarData, with a resizing edge on its right. The pages are built the
// first time the sidebar shows and kept from then on.
class Sidebar : public WorkspaceBoundWidget {
 public:
  explicit Sidebar(std::shared_ptr<EditorWorkspace> workspace, ui::Key key = {})
      : WorkspaceBoundWidget(std::move(key), std::move(workspace)) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  // How long the sidebar takes to open or close.
  static constexpr auto kOpenTime = std::chrono::milliseconds(300);
  // How long the pages take to turn to the active tab.
  static constexpr auto kPageTurnTime = std::chrono::milliseconds(200);
  // How the active tab's button changes look.
  static constexpr auto kButtonRaiseTime = std::chrono::milliseconds(200);
  static constexpr auto kIconTintTime = std::chrono::milliseconds(300);

  static constexpr double kTabBarWidth = 196;
  static constexpr double kTabBarHeight = 36;
  static constexpr double kTabButtonWidth = 56;
  static constexpr double kTabButtonHeight = 24;
};

}  // namespace folivra
