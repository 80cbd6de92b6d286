/*
 * Runs a second editor, made from an already open one, and lets a controller outside the widget
 * steer it. The state creates that editor, lends the controller a bare pointer to it, and loads it
 * with a view state computed from the backend's viewport. Once loading succeeds, page changes of
 * the new viewport flow back through the controller's callback. On dispose the pointer is taken
 * back before the editor is handed off to close, so controller calls outside that span find null
 * and do nothing.
 */
#include "workspace/arena/viewer.h"

#include <algorithm>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"
#include "pdf/src/viewport_state.h"
#include "pdf/src/widgets/document_scroll_view.h"
#include "ui/widgets/intents.h"

namespace folivra {

namespace {

// Holds the editor until its connection has closed.
ui::Future<void> closeEditor(std::shared_ptr<Editor> editor) { co_await editor->close(); }

}  // namespace

PDFViewerController::PDFViewerController(std::shared_ptr<Editor> backend, std::optional<Destination> initialDestination,
                                         std::function<void(int)> onPage)
    : backend_(std::move(backend)), initialDestination_(std::move(initialDestination)), onPage_(std::move(onPage)) {}

// Null before the state starts and after it is disposed, and also when the editor has no viewport,
// so callers check the result each time.
PDFViewport* PDFViewerController::viewport() const { return editor_ ? pdfViewportOf(*editor_) : nullptr; }

void PDFViewerController::goTo(int pageIndex) {
  if (PDFViewport* view = viewport()) view->goToPage(pageIndex);
}

void PDFViewerController::scroll(ui::AxisDirection direction, ui::ScrollIncrementType increment) {
  if (PDFViewport* view = viewport()) view->scroll(direction, increment);
}

void PDFViewerController::handlePointerEvent(const ui::PointerEvent& event) {
  if (editor_) editor_->handlePointerEvent(event);
}

std::optional<Destination> PDFViewerController::getDestination(ui::Offset globalPosition) const {
  PDFViewport* view = viewport();
  if (!view) return std::nullopt;
  PDFPage* page = editor_->getPageAtGlobalOffset(globalPosition);
  if (!page) return std::nullopt;
  // The viewer reads the file as last saved, which may hold pages the open
  // document no longer has: a place on one of those leads nowhere in it.
  if (page->index() >= static_cast<int>(backend_->document().pages().size())) return std::nullopt;
  // The page under a height is that of its row; the paper itself must be
  // under the point.
  const ui::Offset point = view->globalToDocument(globalPosition);
  if (!view->getPageInsetDimensions(page->index()).contains(point)) return std::nullopt;
  return Destination{.page = page->index(), .offset = PDFViewport::documentToPage(point, *page), .zoom = 1, .fit = true};
}

// Without a backend viewport the result is a plain fit-to-width state, and the initial destination
// is not looked at.
std::string PDFViewerState::initialViewportState() const {
  ViewportState state;
  state.fit = FittingType::fitWidth;
  const PDFViewport* backend = pdfViewportOf(backendEditor());
  if (!backend) return state.toJSON().dump();
  state.zoom = backend->zoom();
  state.position = backend->position();
  const std::optional<Destination>& destination = widget().controller->initialDestination();
  const auto& pages = backendEditor().document().pages();
  if (destination && !pages.empty()) {
    // The destination's page is clamped to the pages there are: with 10 pages, `last` is 9, so
    // page 14 becomes 9 and page -1 becomes 0. A place at document point (100, 400) under zoom 1.5
    // then gives position (150, 600).
    const int last = static_cast<int>(pages.size()) - 1;
    const PDFPage& page = *pages[static_cast<std::size_t>(std::clamp(destination->page, 0, last))];
    // The position is in zoomed pixels, as the editor's saved states hold it.
    state.position = PDFViewport::pageToDocument(destination->offset, page) * state.zoom;
  }
  return state.toJSON().dump();
}

// The load listener is added before `load` is called, so that no phase change of this load goes by
// unheard.
void PDFViewerState::initState() {
  PDFViewerController& controller = *widget().controller;
  editor_ = backendEditor().createFrontend();
  controller.editor_ = editor_.get();
  loadListener_ = editor_->loadPhase().addListener([this] { onLoadPhase(); });
  ui::unawaited(editor_->load(initialViewportState()), "PDFViewer.load");
}

// Runs at every phase change, but `listenedViewport_` lets the listener be added only once. That
// pointer also tells dispose whether there is a page listener to remove.
void PDFViewerState::onLoadPhase() {
  if (!editor_->success() || listenedViewport_) return;
  listenedViewport_ = pdfViewportOf(*editor_);
  if (!listenedViewport_) return;
  pageListener_ = listenedViewport_->mostVisiblePageNotifier().addListener([this] {
    const std::function<void(int)>& onPage = widget().controller->onPage_;
    if (onPage) onPage(listenedViewport_->mostVisiblePage());
  });
  if (mounted()) setState();
}

// Both listeners go while `editor_` still points to the editor, since the move below empties it.
// The closing coroutine then owns this reference until the close completes, after the state itself
// may be gone.
void PDFViewerState::dispose() {
  if (listenedViewport_) listenedViewport_->mostVisiblePageNotifier().removeListener(pageListener_);
  editor_->loadPhase().removeListener(loadListener_);
  widget().controller->editor_ = nullptr;
  ui::unawaited(closeEditor(std::move(editor_)), "PDFViewer.close");
}

ui::WidgetRef PDFViewerState::build(ui::BuildContext&) {
  return DocumentScrollView({.editor = editor_.get()});
}

std::unique_ptr<ui::StateBase> PDFViewer::createState() const { return std::make_unique<PDFViewerState>(); }

}  // namespace folivra
