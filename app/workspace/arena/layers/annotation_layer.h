#pragma once

#include <memory>

#include "ui/widgets/framework.h"

namespace folivra {

class Editor;

// The document view's layer above the root layer, in the viewing and
// annotation modes only. The engine leaves free texts out of its frames
// there, so this layer shows each free text of the visible pages as a live
// text field over its box, typed into in place; it also outlines the text
// rectangles of a selected highlight, underline or strikeout. A free text
// that is not selected lets the pointer through, so that the first click
// reaches the root layer and selects it. Rebuilt with the editor view,
// whenever an annotation is added to or taken from a page's list, and
// again when a visible page's annotations finish loading.
class DocumentScrollViewAnnotationLayer : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    Editor* editor = nullptr;
  };
  explicit DocumentScrollViewAnnotationLayer(Args args) : ui::StatefulWidget(args.key), editor(args.editor) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  Editor* editor;
};

}  // namespace folivra
