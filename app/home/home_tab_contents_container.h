#pragma once

#include <memory>

#include "home/home_tab.h"
#include "tabs/tab_bound_state.h"

namespace folivra {

// The page of a Home tab: the list of home modes on the left and a card with
// the active mode's page on the right. It follows the tab's mode, and every
// mode's page keeps its state in this tab while others are shown.
class HomeTabContentsContainer : public TabBoundWidget {
 public:
  static constexpr double kModeListWidth = 160;
  static constexpr double kContentWidth = 600;

  explicit HomeTabContentsContainer(std::shared_ptr<HomeTab> tab, ui::Key key = {})
      : TabBoundWidget(std::move(key), tab), homeTab(std::move(tab)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  const std::shared_ptr<HomeTab> homeTab;
};

}  // namespace folivra
