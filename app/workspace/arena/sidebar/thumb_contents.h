#pragma once

#include <chrono>

#include "pdf/src/thumb.h"
#include "workspace/arena/sidebar/sidebar_page.h"

namespace folivra {

// The sidebar's thumbnails page: one thumbnail per page of the document,
// the most visible page's marked. It follows the document while it shows,
// catches up when it shows again, and moves the document to a page when
// its thumbnail is clicked or with the arrow keys; Escape gives the keyboard
// back to the document. Only the thumbnails of rows in view are loaded.
class ThumbContents : public SidebarBoundWidget {
 public:
  explicit ThumbContents(std::shared_ptr<EditorWorkspace> workspace, ui::Key key = {});
  std::unique_ptr<ui::StateBase> createState() const override;

  // Every row has the height of a thumbnail, so the list can jump to any
  // row without laying out the ones before it.
  static constexpr double kRowHeight = kThumbHeight;
  // How long the list takes to bring the current page's row to its top.
  static constexpr auto kScrollTime = std::chrono::milliseconds(120);
};

}  // namespace folivra
