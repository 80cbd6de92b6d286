#pragma once

#include <memory>

#include "ui/widgets/framework.h"

namespace folivra {

class Editor;
class Mode;
class PDFElement;

// Whether the document view's lowest layer takes a gesture at its press
// rather than the engine: always in the content mode, with the mode's active
// tool, and over an element; so text selection, links, form fields and plain
// reading stay the engine's.
bool rootLayerTakesGesture(const Mode& mode, const PDFElement* elementUnderPress);

// The lowest layer of the document view, over the engine's texture. Every
// pointer event over the document that nothing above takes arrives here and
// is handled strictly in arrival order, each to its end: it goes to the
// engine, into the editor's insert session, or selects (and can at once
// drag) the element under the press. The layer also keeps the hovering
// element, draws the hover outline, the selected element's dashed body and
// draggable areas and a content insert session's placeholder, and opens the
// context menu on secondary clicks.
class DocumentScrollViewRootLayer : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    Editor* editor = nullptr;
  };
  explicit DocumentScrollViewRootLayer(Args args) : ui::StatefulWidget(args.key), editor(args.editor) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  Editor* editor;
};

}  // namespace folivra
