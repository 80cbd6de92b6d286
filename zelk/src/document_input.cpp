// The document connection's pointer input: hit testing, text selection,
// links and the engine's own cursor choice.

#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "cursor_names.h"
#include "document_connection.h"
#include "page_space.h"
#include "render_loop.h"
#include "text_context.h"

namespace zelk {
namespace {

// A press and release on one link this close together (view px) follow it.
constexpr double kLinkClickSlop = 4;

// Counts past three stay at lines, and a count of 0 or 1 selects by characters.
SelectUnit unitOfClicks(int clickCount) {
  if (clickCount >= 3) return SelectUnit::lines;
  if (clickCount == 2) return SelectUnit::words;
  return SelectUnit::characters;
}

const char* cursorOver(const PageHit& hit) {
  switch (hit.kind) {
    case PageHit::Kind::text: return "ibeam";
    case PageHit::Kind::link: return "hand";
    case PageHit::Kind::widget:
      switch (hit.widgetType) {
        case PDF_WIDGET_TYPE_TEXT: return "ibeam";
        case PDF_WIDGET_TYPE_BUTTON:
        case PDF_WIDGET_TYPE_CHECKBOX:
        case PDF_WIDGET_TYPE_RADIOBUTTON:
        case PDF_WIDGET_TYPE_COMBOBOX:
        case PDF_WIDGET_TYPE_LISTBOX: return "hand";
        default: return "arrow";
      }
    case PageHit::Kind::nothing: break;
  }
  return "arrow";
}

}  // namespace

// Null without an open file or for an index outside the pages, so callers test the result. The
// file's lock is held just for the lookup; the shared pointer keeps the facts usable afterwards,
// even once the cache is cleared.
std::shared_ptr<const PageFacts> DocumentConnection::pageFacts(int pageIndex) {
  if (!file_ || pageIndex < 0 || static_cast<size_t>(pageIndex) >= pageIds_.size()) return nullptr;
  auto lock = file_->lock();
  return pageFacts_.get(*file_, pageIndex);
}

// The returned function captures this connection and must not outlive it. It takes the file's lock
// at each call, through pageFacts.
TextSelection::Pages DocumentConnection::pageSource() {
  return [this](int pageIndex) { return pageFacts(pageIndex); };
}

// Finds the page under the event, or with `nearest` the closest one, then what lies there. A hit
// without a page comes back when no slot qualifies; one with a page but no facts keeps its kind
// and has no page point.
PageHit DocumentConnection::hitTest(const InputEvent& event, bool nearest) {
  PageHit hit;
  std::optional<FrameGeometry> shown;
  {
    std::lock_guard lock(renderMutex_);
    if (renderLoop_) shown = renderLoop_->deliveredGeometry();
  }
  // The frame last delivered is what the user points at, and the view may already have moved on;
  // the view's own geometry serves until there is such a frame.
  const FrameGeometry g = shown ? *shown : frameGeometry(view_, layout_.width);
  if (g.zoom <= 0) return hit;
  // From view pixels to layout units: at zoom 2 with the frame scrolled to x 300, an event at x
  // 100 lies at (100 + 300) / 2 = 200.
  const double x = (event.x + g.x) / g.zoom, y = (event.y + g.y) / g.zoom;
  // Starting from 0, no distance can be smaller, so just a slot that contains the point is taken,
  // through the second half of the test below. Starting from infinity, the closest slot wins, and
  // the earlier one on a tie.
  double best = nearest ? INFINITY : 0;
  for (size_t i = 0; i < layout_.slots.size(); ++i) {
    const Rect& slot = layout_.slots[i];
    // Zero within the slot's span, else the gap to its nearer edge: for a slot from 50 to 150, x
    // 170 gives max(-120, 0, 20) = 20.
    const double dx = std::max({slot.x - x, 0.0, x - slot.right()});
    const double dy = std::max({slot.y - y, 0.0, y - slot.bottom()});
    const double distance = std::hypot(dx, dy);
    if (distance < best || (distance == 0 && best == 0 && hit.pageIndex < 0)) {
      best = distance;
      hit.pageIndex = static_cast<int>(i);
      // Relative to the slot's corner; for a nearest page it may be negative or reach past the
      // page's size.
      hit.point = {x - slot.x, y - slot.y};
    }
    if (distance == 0) break;
  }
  if (!hit.onPage()) return hit;
  const auto facts = pageFacts(hit.pageIndex);
  if (!facts) return hit;
  hit.pagePoint = facts->fromPageSpace(hit.point);
  // The order decides what wins where things overlap: a widget over a link, a link over text. The
  // link index is set by the test itself and stays negative when there is no link.
  if (auto widget = facts->widgetAt(hit.pagePoint)) {
    hit.kind = PageHit::Kind::widget;
    hit.widgetType = *widget;
  } else if ((hit.linkIndex = facts->linkAt(hit.pagePoint)) >= 0) {
    hit.kind = PageHit::Kind::link;
  } else if (facts->textAt(hit.pagePoint)) {
    hit.kind = PageHit::Kind::text;
  }
  return hit;
}

void DocumentConnection::input(const InputEvent& event) {
  if (event.inputClass == InputEvent::key) return formsKeyInput(event);
  pointerInput(event);
}

void DocumentConnection::pointerInput(const InputEvent& event) {
  // Only moves with the primary button held extend: an up the application
  // never sent leaves hovers that select nothing.
  const bool dragging = selecting_ && event.inputType == InputEvent::move && event.button == InputEvent::primary;
  // A drag or a shift press beside the pages still extends the selection, towards the nearest
  // page; other events need a page under them.
  const PageHit hit = hitTest(event, dragging || (event.inputType == InputEvent::down && event.shift()));
  // Before the forms get the event, because one they take returns at once and would leave the
  // cursor stale.
  updateOwnCursor(event, hit);
  if (formsTakePointer(event, hit)) return;

  switch (event.inputType) {
    case InputEvent::down: {
      if (event.button != InputEvent::primary) return;
      // Forgets a link press whose release never arrived, so that a later release cannot follow
      // it.
      pressedLink_.reset();
      if (event.shift() && selection_.active() && hit.onPage()) {
        if (auto facts = pageFacts(hit.pageIndex)) selection_.extendTo(*facts, {hit.pageIndex, hit.pagePoint});
        selecting_ = true;
      } else if (hit.kind == PageHit::Kind::link) {
        // The link is followed at the release, if that still matches this press.
        pressedLink_ = PressedLink{hit.pageIndex, hit.linkIndex, event.x, event.y};
        selection_.clear();
      } else if (auto facts = hit.onPage() ? pageFacts(hit.pageIndex) : nullptr) {
        // On text a press starts where it is, by characters, words or
        // lines. Beside the text only a single press starts, at the
        // nearest character, so that a drag from the margin selects and a
        // drag that goes nowhere stays empty; a double or triple click off
        // the text selects no word or line far from it.
        std::optional<Point> start;
        if (hit.kind == PageHit::Kind::text) {
          start = hit.pagePoint;
        } else if (event.clickCount <= 1) {
          start = facts->characterEdgeBeside(hit.pagePoint);
        }
        if (start) {
          selection_.begin(*facts, {hit.pageIndex, *start}, unitOfClicks(event.clickCount));
          selecting_ = true;
        } else {
          selection_.clear();
        }
      } else {
        selection_.clear();
      }
      return render();
    }
    case InputEvent::move:
      if (!dragging || !hit.onPage()) return;
      if (auto facts = pageFacts(hit.pageIndex)) selection_.extendTo(*facts, {hit.pageIndex, hit.pagePoint});
      return render();
    case InputEvent::up: {
      selecting_ = false;
      // Taken out whatever happens next, so one press follows its link once at most.
      const auto pressed = std::exchange(pressedLink_, std::nullopt);
      // The release must be on the same link of the same page and near the press: from (100, 100),
      // a release at (103, 102) is 3.6 px away and follows, one at (103, 103) is 4.2 px away and
      // does not.
      if (!pressed || hit.kind != PageHit::Kind::link || hit.pageIndex != pressed->pageIndex ||
          hit.linkIndex != pressed->linkIndex ||
          std::hypot(event.x - pressed->x, event.y - pressed->y) >= kLinkClickSlop) {
        return;
      }
      // The facts are fetched again after the hit test, so the index is checked against this list
      // before use.
      if (auto facts = pageFacts(hit.pageIndex); facts && hit.linkIndex < static_cast<int>(facts->links().size())) {
        followLink(facts->links()[hit.linkIndex].target, hit.pageIndex);
      }
      return;
    }
    default:
      return;
  }
}

// Changes no view itself: it emits an event for the application to act on. Page numbers count from
// 0, and `fromPage` matters to the relative named targets alone.
void DocumentConnection::followLink(const LinkTarget& target, int fromPage) {
  const int lastPage = static_cast<int>(pageIds_.size()) - 1;
  switch (target.kind) {
    case LinkTarget::Kind::uri:
      return emit(event("navigate", {{"url", target.uri}}));
    case LinkTarget::Kind::destination:
      if (target.page < 0 || target.page > lastPage) return;
      // Without a zoom of its own a destination keeps the view's.
      return emit(event("navigateToDestination", {{"page", target.page},
                                                  {"zoom", target.zoom.value_or(view_.zoom)},
                                                  {"x", target.point.x},
                                                  {"y", target.point.y}}));
    case LinkTarget::Kind::named: {
      int page = -1;
      if (target.name == "NextPage") page = fromPage + 1;
      if (target.name == "PrevPage") page = fromPage - 1;
      if (target.name == "FirstPage") page = 0;
      if (target.name == "LastPage") page = lastPage;
      // A step off either end emits nothing: on the last of 10 pages "NextPage" gives 10, above
      // the last index 9. An unknown name leaves -1 and ends the same way.
      if (page >= 0 && page <= lastPage) return emit(event("goToPage", {{"page", page}}));
      if (target.name == "Print") return emit(event("print"));
      return;
    }
    case LinkTarget::Kind::none:
      return;
  }
}

void DocumentConnection::updateOwnCursor(const InputEvent& event, const PageHit& hit) {
  ownCursor_ = event.inputType == InputEvent::exit ? "arrow" : cursorOver(hit);
  // An open combo box list is a menu over the page.
  if (forms_ && forms_->choiceList() && hit.onPage() &&
      forms_->choiceList()->contains({hit.pageIndex, hit.point.x, hit.point.y})) {
    ownCursor_ = "arrow";
  }
  sendCursor();
}

void DocumentConnection::sendCursor() {
  const std::string chosen = hostCursorName(appCursor_, ownCursor_);
  // Pointer events come here each time, so the host hears of a cursor only when its name differs
  // from the last one sent.
  if (chosen == sentCursor_) return;
  sentCursor_ = chosen;
  host().cursor(chosen);
}

void DocumentConnection::selectAll() {
  // The forms come first; when they take the request, the document's own selection stays as it is.
  if (formsSelectAll()) return;
  selecting_ = false;
  selection_.selectAll(static_cast<int>(pageIds_.size()));
  render();
}

// Replies with the selected text, its pieces joined by line breaks, and the highlight rectangles
// in page space, keyed by page index as a text.
void DocumentConnection::selectionDetails(const Message& message) {
  std::string text;
  Json rects = Json::object();
  bool first = true;
  selection_.forEachPiece(pageSource(), [&](const TextSelection::Piece& piece) {
    std::string pageText = withoutUnmappedGlyphs(piece.page->copy(piece.from, piece.to));
    Json pageRects = Json::array();
    for (const Rect& r : piece.page->highlight(piece.from, piece.to)) {
      pageRects.push_back(rectJson(piece.page->toPageSpace(r)));
    }
    // A page that gives neither text nor rectangles adds no line break: "A", nothing, "B" reads
    // "A\nB". The flag, not the text's emptiness, marks the first piece, since a piece may have
    // rectangles but no text.
    if (pageText.empty() && pageRects.empty()) return true;
    if (!first) text += '\n';
    first = false;
    text += pageText;
    rects[std::to_string(piece.pageIndex)] = std::move(pageRects);
    return true;
  });
  reply(message, {{"details", {{"text", std::move(text)}, {"rects", std::move(rects)}}}});
}

void DocumentConnection::selectionIsEmpty(const Message& message) {
  reply(message, {{"isEmpty", selection_.empty(pageSource())}});
}

void DocumentConnection::clearSelection(const Message& message) {
  selecting_ = false;
  // Read before the clearing, which would hide whether the frame shows a highlight that must be
  // drawn away.
  const bool wasActive = selection_.active();
  selection_.clear();
  reply(message);
  if (wasActive) render();
}

// Rectangles in layout units, before zoom and scroll. Each page's index must be a valid one into
// the layout's slots.
std::vector<Rect> DocumentConnection::selectionHighlights(const std::vector<VisiblePage>& pages) {
  std::vector<Rect> highlights;
  if (!selection_.active()) return highlights;
  const auto source = pageSource();
  for (const VisiblePage& page : pages) {
    const auto piece = selection_.pieceOn(page.index, source);
    if (!piece) continue;
    const Rect& slot = layout_.slots[page.index];
    for (const Rect& r : piece->page->highlight(piece->from, piece->to)) {
      const Rect onPage = piece->page->toPageSpace(r);
      // Characters that reach past the paper are highlighted on it only.
      const double left = std::max(slot.x + onPage.x, page.paper.x);
      const double top = std::max(slot.y + onPage.y, page.paper.y);
      const double right = std::min(slot.x + onPage.right(), page.paper.right());
      const double bottom = std::min(slot.y + onPage.bottom(), page.paper.bottom());
      // A rectangle wholly off the paper ends up with its edges crossed or touching and is
      // dropped.
      if (left < right && top < bottom) highlights.push_back({left, top, right - left, bottom - top});
    }
  }
  return highlights;
}

// ---- Where forms come in ----

bool DocumentConnection::formsTakePointer(const InputEvent& event, const PageHit& hit) {
  if (!forms_) return false;
  // Left unset off the pages, and the forms are still told of the event. They get the point in
  // page space, not the page point the text selection uses.
  std::optional<PagePoint> at;
  if (hit.onPage()) at = PagePoint{hit.pageIndex, hit.point.x, hit.point.y};
  if (!forms_->pointer(event, at)) return false;
  // A down in a field is a down off the document's text: its selection goes.
  if (event.inputType == InputEvent::down) {
    // Without this, moves after the press could go on extending a selection begun earlier.
    selecting_ = false;
    pressedLink_.reset();
    if (selection_.active()) {
      selection_.clear();
      render();
    }
  }
  return true;
}

// False without forms, which lets selectAll go on to the document's text.
bool DocumentConnection::formsSelectAll() { return forms_ && forms_->selectAll(); }

void DocumentConnection::formsKeyInput(const InputEvent& event) {
  if (forms_) forms_->key(event);
}

}  // namespace zelk
