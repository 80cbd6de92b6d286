#pragma once

#include <memory>

#include "ui/widgets/framework.h"

namespace folivra {

class Editor;

// The top layer of the document view: a small dark pill near the
// bottom-right corner with the current page number and the page count. It
// fades in whenever the current page changes and out a few seconds later.
// Under the pointer it widens to back and forward buttons over the
// viewport's history, and its number becomes a field that takes the page to
// go to. Shows nothing until the editor has its viewport.
class DocumentScrollViewIndicatorLayer : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    Editor* editor = nullptr;
  };
  explicit DocumentScrollViewIndicatorLayer(Args args);
  std::unique_ptr<ui::StateBase> createState() const override;

  Editor* editor;
};

}  // namespace folivra
