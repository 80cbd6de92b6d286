/*
 * Builds a tab's document view and ties its editor's foreground state to the selection of the tab.
 * The state wraps the scroll view in a listenable builder, so a change of mode, selection or frame
 * runs only that builder again, which makes the view with a new list of keyed layers. Selecting or
 * leaving the tab takes a separate path, through the two hooks, straight to the editor.
 */
#include "workspace/arena/editor_widget.h"

#include "pdf/src/editor.h"
#include "pdf/src/viewport.h"
#include "pdf/src/widgets/document_scroll_view.h"
#include "pdf/src/widgets/document_scroll_view_indicator_layer.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/key.h"
#include "ui/widgets/listenable_builder.h"
#include "workspace/arena/layers/annotation_layer.h"
#include "workspace/arena/layers/content_layer.h"
#include "workspace/arena/layers/root_layer.h"

namespace folivra {

namespace {

class EditorWidgetState : public WorkspaceBoundState<EditorWidget> {
 public:
  ui::WidgetRef build(ui::BuildContext&) override {
    std::vector<ui::Listenable*> changes{&editor().modeNotifier(), &editor().selectionCounter()};
    // The viewport may be null. The list is gathered once per build, so a viewport that appears
    // later is followed only after this state builds again.
    if (PDFViewport* viewport = workspace().viewport()) changes.push_back(&viewport->frameNotifier());
    return ui::ListenableBuilder({
        .listenables = std::move(changes),
        .builder = [this](ui::BuildContext&, const ui::WidgetRef&) { return scrollView(); },
    });
  }

 protected:
  // Only changes of the selection switch: the state the view starts in does not.
  void onTabSelected() override {
    // The focus is asked for right away, while the switch runs on without being waited for.
    editor().requestFocus();
    ui::unawaited(editor().switchToForeground());
  }
  void onTabUnselected() override { ui::unawaited(editor().switchToBackground()); }

 private:
  ui::WidgetRef scrollView() { return DocumentScrollView({.editor = &editor(), .layers = documentViewLayers(editor())}); }
};

}  // namespace

// The keys keep each layer's state across rebuilds.
ui::Widgets documentViewLayers(Editor& editor) {
  return {DocumentScrollViewRootLayer({.key = ui::ValueKey("RootLayer"), .editor = &editor}),
          DocumentScrollViewAnnotationLayer({.key = ui::ValueKey("AnnotationLayer"), .editor = &editor}),
          DocumentScrollViewContentLayer({.key = ui::ValueKey("ContentLayer"), .editor = &editor}),
          DocumentScrollViewIndicatorLayer({.key = ui::ValueKey("IndicatorLayer"), .editor = &editor})};
}

std::unique_ptr<ui::StateBase> EditorWidget::createState() const { return std::make_unique<EditorWidgetState>(); }

}  // namespace folivra
