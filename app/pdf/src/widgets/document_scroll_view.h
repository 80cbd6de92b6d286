#pragma once

#include <memory>

#include "ui/widgets/framework.h"

namespace folivra {

class Editor;

// The surface one open document is shown on: the engine connection's
// texture, stretched to fill the view, under the layers the editor view
// passes in (bottom to top). The editor's viewport owns zoom and position;
// this view keeps its scrollable and scroll bar in step with it, reports
// every layout size to it, turns touch-pad pinches into its zoom steps and
// the sideways part of a scroll into its sideways moves.
// Shows nothing until the editor has loaded.
class DocumentScrollView : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    Editor* editor = nullptr;
    ui::Widgets layers;
  };
  explicit DocumentScrollView(Args args);
  std::unique_ptr<ui::StateBase> createState() const override;

  Editor* editor;
  ui::Widgets layers;
};

}  // namespace folivra
