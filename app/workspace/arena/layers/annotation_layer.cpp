#include "workspace/arena/layers/annotation_layer.h"

#include <map>
#include <vector>

#include "base/src/dash_painter.h"
#include "pdf/src/annotation/annotation_text.h"
#include "pdf/src/annotation/annotation_text_markup.h"
#include "pdf/src/bucket.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/face_manager.h"
#include "pdf/src/mode.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/key.h"
#include "ui/widgets/listenable_builder.h"
#include "ui/widgets/stack_widgets.h"
#include "workspace/arena/layers/layer_geometry.h"

namespace folivra {

namespace {

constexpr ui::Color kMarkupOutlineColor{0xFF448AFF};
// How far the dotted frame lies outside each text rectangle.
constexpr double kMarkupOutlineMargin = 2;

ui::WidgetRef emptyLayer() { return ui::Stack({.fit = ui::StackFit::expand}); }

// One free text's field. It follows every edit of the annotation, whose box
// grows with its text, and the face list: until it has loaded, a face named
// as the file names it ("Helvetica-Bold") is no family the screen knows.
class AnnTextView : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    Editor* editor = nullptr;
    std::shared_ptr<AnnotationText> annotation;
  };
  explicit AnnTextView(Args args) : ui::StatelessWidget(args.key), args_(std::move(args)) {}

  ui::WidgetRef build(ui::BuildContext&) const override {
    Editor* editor = args_.editor;
    std::shared_ptr<AnnotationText> annotation = args_.annotation;
    return ui::ListenableBuilder({
        .listenables = {annotation.get(), &FaceManager::instance()},
        .builder = [editor, annotation](ui::BuildContext&, const ui::WidgetRef&) -> ui::WidgetRef {
          // Until it is selected the click belongs to the root layer, which selects it.
          const bool selected = editor->selectedElement() == annotation;
          return ui::IgnorePointer({.ignoring = !selected, .child = annotation->buildTextField()});
        },
    });
  }

 private:
  Args args_;
};

class AnnotationLayerState : public ui::State<DocumentScrollViewAnnotationLayer> {
 public:
  void dispose() override {
    for (auto& [store, waiting] : waitingPages_)
      if (!waiting.storeAlive.expired()) store->removeListener(waiting.listener);
    waitingPages_.clear();
  }

  ui::WidgetRef build(ui::BuildContext&) override {
    // The stores' lists change without a new frame or selection too: an
    // undo or redo takes a free text away or brings it back, unselected,
    // and the engine's frame, which leaves free texts out, stays the same.
    return ui::ListenableBuilder({
        .listenables = {&editor().loadPhase(), &editor().document().annotationsVersion()},
        .builder = [this](ui::BuildContext&, const ui::WidgetRef&) { return buildLayer(); },
    });
  }

 private:
  // A visible page whose annotations have not loaded: the listener the layer
  // put on its store.
  struct WaitingPage {
    const PDFPage* page = nullptr;
    std::weak_ptr<int> storeAlive;
    ui::ListenerId listener{};
  };

  Editor& editor() const { return *widget().editor; }

  ui::WidgetRef buildLayer() {
    Editor& ed = editor();
    if (!ed.loaded()) return emptyLayer();
    const Mode& mode = ed.mode();
    if (!mode.isNone() && !mode.isAnnotation()) return emptyLayer();
    // A failed load has no pages in view.
    PDFViewport* viewport = framedViewport(ed);
    if (!viewport) return emptyLayer();
    ui::Widgets children = markupOutlines(*viewport);
    for (ui::WidgetRef& view : freeTextViews(*viewport)) children.push_back(std::move(view));
    return ui::Stack({.fit = ui::StackFit::expand, .children = std::move(children)});
  }

  ui::Widgets markupOutlines(const PDFViewport& viewport) const {
    ui::Widgets outlines;
    auto markup = std::dynamic_pointer_cast<AnnotationTextMarkup>(editor().selectedElement());
    if (!markup || !markup->storeAlive()) return outlines;
    for (const ui::Rect& textRect : markup->textRects()) {
      const ui::Rect rect = viewport.documentToViewportRect(PDFViewport::pageToDocumentRect(textRect, markup->page()))
                                .inflate(kMarkupOutlineMargin);
      outlines.push_back(ui::Positioned({
          .left = rect.left,
          .top = rect.top,
          .width = rect.width(),
          .height = rect.height(),
          .child = ui::IgnorePointer({.child = ui::CustomPaint({
                                          .painter = std::make_shared<DashPainter>(DashPainter::Args{
                                              .strokeWidth = 1,
                                              .dashPattern = {4, 4},
                                              .color = kMarkupOutlineColor,
                                              .borderType = BorderType::Rect,
                                              .strokeCap = ui::StrokeCap::butt,
                                          }),
                                      })}),
      }));
    }
    return outlines;
  }

  ui::Widgets freeTextViews(const PDFViewport& viewport) {
    ui::Widgets views;
    for (const std::shared_ptr<PDFPage>& page : viewport.visiblePages()) {
      BucketBase& store = page->annotations();
      if (!store.isLoaded()) {
        waitFor(*page, store);
        continue;
      }
      for (const BucketBase::ElementPtr& element : store.elementsNow()) {
        auto annotation = std::dynamic_pointer_cast<AnnotationText>(element);
        if (!annotation) continue;
        if (FaceManager& faces = FaceManager::instance(); faces.state() == LoadState::none)
          ui::unawaited(faces.ensureLoaded(), "AnnotationLayer.faces");
        // The box in view pixels, a little wider so that a caret after the
        // longest line stays in the field; the field's height is its own.
        const ui::Rect box = annotation->textFieldContainerRect();
        views.push_back(ui::Positioned({
            .key = ui::ValueKey<const void*>(annotation.get()),
            .left = box.left,
            .top = box.top,
            .width = box.width(),
            .child = AnnTextView({.editor = &editor(), .annotation = std::move(annotation)}),
        }));
      }
    }
    return views;
  }

  // One listener per waiting page: it rebuilds the layer once the page's
  // store reports, then goes.
  void waitFor(const PDFPage& page, BucketBase& store) {
    auto found = waitingPages_.find(&store);
    if (found != waitingPages_.end()) {
      if (!found->second.storeAlive.expired()) return;
      // A store at the address of one that has gone.
      waitingPages_.erase(found);
    }
    const ui::ListenerId listener = store.addListener([this, &store] { onWaitingPageReported(store); });
    waitingPages_[&store] = WaitingPage{&page, store.lifetime(), listener};
  }

  void onWaitingPageReported(BucketBase& store) {
    auto found = waitingPages_.find(&store);
    if (found == waitingPages_.end()) return;
    const PDFPage* page = found->second.page;
    store.removeListener(found->second.listener);
    waitingPages_.erase(found);
    if (!mounted()) return;
    PDFViewport* viewport = framedViewport(editor());
    if (!viewport) return;
    for (const std::shared_ptr<PDFPage>& visible : viewport->visiblePages())
      if (visible.get() == page) {
        setState();
        return;
      }
  }

  std::map<BucketBase*, WaitingPage> waitingPages_;
};

}  // namespace

std::unique_ptr<ui::StateBase> DocumentScrollViewAnnotationLayer::createState() const {
  return std::make_unique<AnnotationLayerState>();
}

}  // namespace folivra
