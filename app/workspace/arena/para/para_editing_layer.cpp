/*
 * Gives the selected text block a tap handler in content mode and, while an element is being
 * edited, stacks an editing view over the block's rectangle in the viewport. The handler runs a
 * coroutine that loads the paragraph if needed, switches the editor to editing and then sets the
 * caret. Both paths need a viewport that has received its first frame.
 */
#include "workspace/arena/para/para_editing_layer.h"

#include "pdf/src/content/content_text.h"
#include "pdf/src/editor.h"
#include "pdf/src/mode.h"
#include "pdf/src/para/para.h"
#include "pdf/src/viewport.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/key.h"
#include "ui/widgets/stack_widgets.h"
#include "workspace/arena/para/para_editing_view.h"

namespace folivra {

namespace {

PDFViewport* framedViewport(Editor& editor) {
  auto* viewport = dynamic_cast<PDFViewport*>(editor.viewport());
  return viewport && viewport->didReceiveFirstFrame() ? viewport : nullptr;
}

// The second tap on the selected block: loads it when needed, starts
// editing and puts the caret at the tapped place.
ui::Future<void> startEditingAt(Editor& editor, std::weak_ptr<PDFElement> weak, ui::Offset documentPoint) {
  auto text = std::dynamic_pointer_cast<ContentText>(weak.lock());
  Para* para = text ? paragraphOf(*text) : nullptr;
  if (!para || editor.editingElement()) co_return;
  if (!para->inited()) {
    const bool loaded = co_await para->init();
    // The wait leaves time for another selection or another edit to begin, so both are checked
    // again before the editor's state is touched.
    if (!loaded || weak.expired() || editor.selectedElement() != text || editor.editingElement()) co_return;
  }
  PDFViewport* viewport = framedViewport(editor);
  if (!viewport) co_return;
  editor.startEditSelectedElement();
  const ui::Rect block = viewport->pageToViewportRect(text->rect(), text->page());
  // The tap is made relative to the block's corner: a viewport point of (130, 90) with the block
  // at (100, 80) gives (30, 10).
  const ui::Offset local = viewport->documentToViewport(documentPoint) - block.topLeft();
  para->setSelection(ui::TextSelection::collapsed(para->getPositionForOffset(local).offset));
}

}  // namespace

Para* paragraphOf(ContentText& text) { return dynamic_cast<Para*>(&text.paragraph()); }

ui::WidgetRef ParaEditingLayer::build(ui::BuildContext&) const {
  ui::Widgets children;
  Editor& ed = *editor;
  auto text = std::dynamic_pointer_cast<ContentText>(ed.selectedElement());
  PDFViewport* viewport = framedViewport(ed);
  if (text && ed.mode().isContent() && paragraphOf(*text)) {
    // The block keeps the handler, so a shared pointer captured in it would make the block hold
    // itself alive.
    std::weak_ptr<PDFElement> weak = text;
    text->setTapHandler([&ed, weak](ui::Offset documentPoint) {
      ui::unawaited(startEditingAt(ed, weak, documentPoint), "ParaEditingLayer.startEditing");
    });
    if (ed.editingElement() && viewport) {
      const ui::Rect block = viewport->pageToViewportRect(text->rect(), text->page());
      children.push_back(ui::Positioned({
          .left = block.left,
          .top = block.top,
          .width = block.width(),
          .height = block.height(),
          .child = ParaEditingView({
              .key = ui::ValueKey(text->id()),
              .para = paragraphOf(*text),
              .onDismiss = [&ed] { ui::unawaited(ed.select(nullptr), "ParaEditingLayer.dismiss"); },
          }),
      }));
    }
  }
  return ui::Stack({.fit = ui::StackFit::expand, .children = std::move(children)});
}

}  // namespace folivra
