#pragma once

#include <chrono>

#include "workspace/arena/sidebar/sidebar_page.h"

namespace folivra {

// The sidebar's annotations page: the document's annotations as cards
// grouped under their page, following the document's selection; a toolbar
// to remove, copy and export them (HTML, Markdown or text), a context menu,
// and the arrow keys to step through the cards.
class AnnotationContents : public SidebarBoundWidget {
 public:
  explicit AnnotationContents(std::shared_ptr<EditorWorkspace> workspace, ui::Key key = {});
  std::unique_ptr<ui::StateBase> createState() const override;

  // A click selects its annotation this much later; a right click opens
  // the menu this much later.
  static constexpr auto kClickDelay = std::chrono::milliseconds(100);
  static constexpr auto kSelectedScrollTime = std::chrono::milliseconds(160);
  static constexpr auto kPageScrollTime = std::chrono::milliseconds(120);
  // The page follows the document this long after it is set up.
  static constexpr auto kFirstFollowDelay = std::chrono::milliseconds(300);
  // The export's progress dialog shows at least this long.
  static constexpr auto kExportDelay = std::chrono::milliseconds(600);
  static constexpr double kProgressDialogSize = 200;
};

}  // namespace folivra
