#pragma once

#include <memory>

#include "ui/widgets/framework.h"

namespace folivra {

class ContentText;
class Editor;
class Para;

// The document view's layer above the annotation layer, active in the
// content mode only. A second click on the same text block opens it for
// editing with the caret under the pointer, however long after the first;
// while a block is edited its paragraph editing view stands on the block,
// and while an image is cropped the crop box and its (invisible) handles
// stand on the image. Elsewhere it takes no input. Rebuilt with the editor
// view and on every change of the selection.
class DocumentScrollViewContentLayer : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    Editor* editor = nullptr;
  };
  explicit DocumentScrollViewContentLayer(Args args) : ui::StatefulWidget(args.key), editor(args.editor) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  Editor* editor;
};

// The paragraph of a content text block, when the block has the paragraph
// model (tests may give it a double).
Para* paragraphOf(ContentText& text);

}  // namespace folivra
