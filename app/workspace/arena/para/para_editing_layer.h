#pragma once

#include "ui/widgets/framework.h"

namespace folivra {

class ContentText;
class Editor;
class Para;

// The document view's layer of the text block being edited: in the content
// mode, a second tap on the selected block starts editing it with the caret
// at the tap, and while it is edited the block's editing view stands at its
// rectangle in the viewport, so it follows zoom and scrolling. Elsewhere the
// layer takes no input. Rebuilt by the editor view on every change of the
// selection, the mode and the frame.
class ParaEditingLayer : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    Editor* editor = nullptr;
  };
  explicit ParaEditingLayer(Args args) : StatelessWidget(args.key), editor(args.editor) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;

  Editor* editor;
};

// The paragraph of a content text block, when the block has the paragraph
// model (tests may give it a double).
Para* paragraphOf(ContentText& text);

}  // namespace folivra
