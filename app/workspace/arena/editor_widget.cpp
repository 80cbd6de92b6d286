#include "workspace/arena/editor_widget.h"

#include "pdf/src/editor.h"
#include "pdf/src/viewport.h"
#include "pdf/src/widgets/document_scroll_view.h"
#include "pdf/src/widgets/document_scroll_view_indicator_layer.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/key.h"
#include "ui/widgets/listenable_builder.h"
#include "workspace/arena/layers/root_layer.h"
#include "workspace/arena/para/para_editing_layer.h"

namespace folivra {

namespace {

// A layer's place until its layer is built: it takes no input.
ui::WidgetRef emptyLayer(const char* name) { return ui::SizedBox({.key = ui::ValueKey(name)}); }

class EditorWidgetState : public WorkspaceBoundState<EditorWidget> {
 public:
  ui::WidgetRef build(ui::BuildContext&) override {
    std::vector<ui::Listenable*> changes{&editor().modeNotifier(), &editor().selectionCounter()};
    if (PDFViewport* viewport = workspace().viewport()) changes.push_back(&viewport->frameNotifier());
    return ui::ListenableBuilder({
        .listenables = std::move(changes),
        .builder = [this](ui::BuildContext&, const ui::WidgetRef&) { return scrollView(); },
    });
  }

 protected:
  // Only changes of the selection switch: the state the view starts in does not.
  void onTabSelected() override {
    editor().requestFocus();
    ui::unawaited(editor().switchToForeground());
  }
  void onTabUnselected() override { ui::unawaited(editor().switchToBackground()); }

 private:
  // The keys keep each layer's state across rebuilds.
  ui::WidgetRef scrollView() {
    return DocumentScrollView({
        .editor = &editor(),
        .layers = {DocumentScrollViewRootLayer({.key = ui::ValueKey("RootLayer"), .editor = &editor()}),
                   emptyLayer("AnnotationLayer"),
                   ParaEditingLayer({.key = ui::ValueKey("ContentLayer"), .editor = &editor()}),
                   DocumentScrollViewIndicatorLayer({.key = ui::ValueKey("IndicatorLayer"), .editor = &editor()})},
    });
  }
};

}  // namespace

std::unique_ptr<ui::StateBase> EditorWidget::createState() const { return std::make_unique<EditorWidgetState>(); }

}  // namespace folivra
