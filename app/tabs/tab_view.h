#pragma once

#include <chrono>
#include <memory>

#include "tabs/tab_data.h"
#include "ui/foundation/event_loop.h"
#include "ui/widgets/framework.h"

namespace folivra {

class NativeMenuData;
class TabModel;

// One tab of the strip: its title, its colour (selected, hovered or
// plain), the close button while the pointer is over it, and its context
// menu on a secondary click.
class TabView : public ui::StatefulWidget {
 public:
  static constexpr auto kAnimationDuration = std::chrono::milliseconds(160);

  // `duration`: of the colour change; zero while every tab closes.
  TabView(TabModel& tabs, TabPtr tab, ui::Duration duration, ui::Key key = {})
      : StatefulWidget(std::move(key)), tabs(&tabs), tab(std::move(tab)), duration(duration) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  TabModel* tabs;
  TabPtr tab;
  ui::Duration duration;
};

// The tab's context menu: show its file, close it, the others or those to
// its right, or open a new tab.
std::shared_ptr<const NativeMenuData> buildTabContextMenu(const TabPtr& tab);

}  // namespace folivra
