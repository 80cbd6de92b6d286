#pragma once

#include <memory>

#include "ui/widgets/framework.h"

namespace folivra {

// The button that opens the application menu below itself. Commands chosen
// there run as if from the button, which reaches the window's own actions;
// cut, copy, paste and select all instead act where the keyboard focus is,
// so that they reach the document, the page organizer or a text field.
class AppMenuButton : public ui::StatefulWidget {
 public:
  explicit AppMenuButton(ui::Key key = {}) : StatefulWidget(std::move(key)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
};

}  // namespace folivra
