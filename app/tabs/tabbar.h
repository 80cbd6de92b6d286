#pragma once

#include <memory>

#include "ui/widgets/framework.h"

namespace folivra {

class TopBand;

// The tab strip, the lower row of the title band: the left bar (the view
// options' place while the title bar is hidden), the tabs in equal widths
// over the tab model's list controller (click selects, drag reorders), and
// the new-tab button at the right end.
class Tabbar : public ui::StatefulWidget {
 public:
  static constexpr double kMinTabWidth = 100;
  static constexpr double kLeftBarWidth = 48;

  explicit Tabbar(TopBand& band, ui::Key key = {}) : StatefulWidget(std::move(key)), band(&band) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  // Every tab's width in a strip `width` wide with a left bar of
  // `leftBarWidth` and `count` tabs: an equal share, at least 100 px.
  static double tabWidth(double width, double leftBarWidth, int count);

  TopBand* band;
};

}  // namespace folivra
