#pragma once

#include <memory>

#include "ui/widgets/framework.h"

namespace folivra {

class TabModel;

// Fills the window below the title band with the selected tab's contents.
// Every tab keeps its page, once shown, for as long as it is open, so
// switching back shows it as it was without building it again.
class TabContentsContainer : public ui::StatefulWidget {
 public:
  explicit TabContentsContainer(TabModel& model, ui::Key key = {}) : ui::StatefulWidget(std::move(key)), model(&model) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  TabModel* model;
};

}  // namespace folivra
