#pragma once

#include <memory>

#include "home/home_mode_widget.h"

namespace folivra {

// The start page: the Open and New buttons over the recent documents, shown
// as a grid of first-page covers; a click on a cover opens its document.
class DefaultModeContents : public HomeModeWidget {
 public:
  using HomeModeWidget::HomeModeWidget;
  // The wait between a click on a cover and the open command.
  static constexpr auto kOpenDelay = std::chrono::milliseconds(200);
  std::unique_ptr<ui::StateBase> createState() const override;
};

}  // namespace folivra
