#pragma once

#include <chrono>

#include "workspace/workspace_bound_state.h"

namespace folivra {

// The column at the right of a document's work area that shows the hits of
// the tab's search (its Searcher) grouped by page: a header with the
// selected hit's number among all and previous and next buttons, a progress
// bar while the engine searches, and the hits with the match highlighted.
// A click on a hit selects it in the document; the list follows selections
// made with the keys or the buttons. Its left edge resizes it. It carries
// the search field at its top until the title bar does.
class Findpad : public WorkspaceBoundWidget {
 public:
  explicit Findpad(std::shared_ptr<EditorWorkspace> workspace, ui::Key key = {})
      : WorkspaceBoundWidget(std::move(key), std::move(workspace)) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  // How long the pad takes to open or close.
  static constexpr auto kOpenTime = std::chrono::milliseconds(300);
  // How long the list takes to bring the selected hit to its top.
  static constexpr auto kScrollTime = std::chrono::milliseconds(400);
  // The resizing edge, while the sidebar or the pad shows.
  static constexpr double kDividerWidth = 5;
};

}  // namespace folivra
