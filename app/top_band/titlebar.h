#pragma once

#include <chrono>
#include <memory>

#include "ui/widgets/framework.h"

namespace folivra {

class TopBand;

// The title band's upper row, 52 px: the application menu, the sidebar
// toggle, the view options, the two mode buttons and the tools menu, the
// new-tab slot, the search field with its history, and the caption
// buttons; every free stretch drags the window. The document controls act
// on the band's current tab and work only while the band is enabled.
class Titlebar : public ui::StatefulWidget {
 public:
  static constexpr double kSearchFieldWidth = 82;
  static constexpr double kWideSearchFieldWidth = 200;
  static constexpr auto kSearchFieldDuration = std::chrono::milliseconds(200);
  // What the history popup answers for its clear entry.
  static constexpr const char* kClearSearchHistory = "__CLEAR_SEARCH_HISTORY__";

  explicit Titlebar(TopBand& band, ui::Key key = {}) : StatefulWidget(std::move(key)), band(&band) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  TopBand* band;
};

}  // namespace folivra
