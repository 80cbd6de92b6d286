#pragma once

#include <memory>

#include "top_band/top_band.h"
#include "ui/widgets/framework.h"

namespace folivra {

class TabModel;

// The title band above the tab contents: the title bar (52 px) over the tab
// strip (32 px), each sliding in and out with the band's animations, and
// the flying "+" while the strip comes or goes. It reports the title bar's
// height to the host at every step of the title bar's slide.
class TopBandWidget : public ui::StatefulWidget {
 public:
  TopBandWidget(TabModel& tabs, TopBandWindow window, ui::Key key = {})
      : StatefulWidget(std::move(key)), tabs(&tabs), window(std::move(window)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  TabModel* tabs;
  TopBandWindow window;
};

}  // namespace folivra
