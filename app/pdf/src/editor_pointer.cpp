// What lies under the pointer, and the insert sessions that take it.

#include <cstdlib>

#include "pdf/src/bucket.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/insert_session.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"
#include "ui/foundation/event_loop.h"

namespace folivra {

PDFViewport* Editor::framedViewport() const {
  auto* viewport = dynamic_cast<PDFViewport*>(viewport_.get());
  return viewport && viewport->didReceiveFirstFrame() ? viewport : nullptr;
}

PDFPage* Editor::getPageAtIndex(int index) const {
  const Document::PageList& pages = document_->pages();
  if (index < 0 || static_cast<std::size_t>(index) >= pages.size()) return nullptr;
  return pages[static_cast<std::size_t>(index)].get();
}

PDFPage* Editor::getPageAtDocumentPosition(ui::Offset point) const {
  PDFViewport* viewport = framedViewport();
  if (!viewport) return nullptr;
  const int index = viewport->getPageAtY(point.dy);
  PDFPage* page = getPageAtIndex(index);
  if (!page || !viewport->twoUpView()) return page;
  // A height alone names the left page of a two-up row: the right page's
  // elements could never be hit, drawn on or pasted onto.
  PDFPage* partner = getPageAtIndex(index % 2 == 0 ? index + 1 : index - 1);
  const auto spansX = [&](const PDFPage& p) { return p.rect().left <= point.dx && point.dx <= p.rect().right; };
  return partner && !spansX(*page) && spansX(*partner) ? partner : page;
}

PDFPage* Editor::getPageAtGlobalOffset(ui::Offset point) const {
  PDFViewport* viewport = framedViewport();
  // Window coordinates mean nothing before the view has been laid out.
  if (!viewport || !viewport->contextBound().value()) return nullptr;
  return getPageAtDocumentPosition(viewport->globalToDocument(point));
}

bool Editor::liesUnderEngineList(ui::Offset documentPoint, const PDFPage& page) const {
  // Only where the engine takes presses: a tool's press is the tool's.
  if (!(mode().isNone() || mode().isAnnotation()) || mode().activeType()) return false;
  const ui::Offset pagePoint = PDFViewport::documentToPage(documentPoint, page);
  const auto covers = [&](const std::optional<std::pair<int, ui::Rect>>& list) {
    return list && list->first == page.index() && list->second.contains(pagePoint);
  };
  if (covers(engineChoiceList_)) return true;
  return covers(closedEngineChoiceList_) &&
         ui::EventLoop::current().now() - engineChoiceListClosedAt_ < kMultiClickInterval;
}

std::shared_ptr<PDFElement> Editor::getElementAtViewportPosition(ui::Offset globalPoint) const {
  PDFViewport* viewport = framedViewport();
  if (!viewport || !viewport->contextBound().value()) return nullptr;
  return getElementAtDocumentPosition(viewport->globalToDocument(globalPoint));
}

std::shared_ptr<PDFElement> Editor::getElementAtDocumentPosition(ui::Offset point) const {
  PDFPage* page = getPageAtDocumentPosition(point);
  // The engine's open combo box list lies over everything on the page.
  if (!page || liesUnderEngineList(point, *page)) return nullptr;
  BucketBase& store = page->activeBucket();
  if (!store.isLoaded()) {
    logWarn("bucket#" + std::to_string(page->index()) + " isn't loaded yet!");
    return nullptr;
  }
  // The content store already lets a link above its own elements win, and
  // the annotation store hides links outside the content mode.
  std::shared_ptr<PDFElement> candidate = store.getElementAtPointNow(point);
  if (!candidate) return nullptr;
  const Mode& current = mode();
  const ElementTypePtr& active = current.activeType();
  if (current.isNone() || !active || active == candidate->type()) return candidate;
  logDebug("[" + toString() + "] skip: " + candidate->toString());
  return nullptr;
}

bool Editor::openNewInsertSession(std::shared_ptr<InsertSession> session) {
  if (currentInsertSession_) {
    const ui::Duration since = ui::EventLoop::current().now() - currentInsertSession_->lastEventTime();
    if (std::abs(since.count()) < std::chrono::duration_cast<ui::Duration>(kInsertSessionGuard).count()) return false;
  }
  currentInsertSession_ = std::move(session);
  return true;
}

}  // namespace folivra
