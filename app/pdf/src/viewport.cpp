/*
 * Holds the zoom, scroll position and fitting of one PDF view and keeps them in step with an
 * engine reached by JSON messages. Zoom changes run inside mightZoom, which tells the engine
 * before and after; plain scrolls go through updatePosition, which clamps and reports them. The
 * engine answers with frames, and setFrame then works out again which pages are visible if
 * anything changed since the last one. Positions are document points multiplied by the zoom, so a
 * change of zoom must rescale the position too.
 */
#include "pdf/src/viewport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/src/geometry_json.h"
#include "base/src/json_util.h"
#include "base/src/text_util.h"
#include "pdf/src/channel.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport_geometry.h"
#include "prefs.h"
#include "ui/rendering/render_box.h"
#include "ui/widgets/intents.h"

namespace folivra {

using nlohmann::json;

namespace {
double clampZoom(double zoom) { return std::clamp(zoom, PDFViewport::kMinZoom, PDFViewport::kMaxZoom); }

// The zoom a step in (`in`) or out from `from` towards `to` ends at: held to
// the range, except that a zoom a fitting left outside the range is never
// moved against the step; such a step keeps `from`.
double steppedZoom(double from, double to, bool in) {
  // If a fitting left the zoom below kMinZoom, a step out is held up to kMinZoom, which is larger
  // than `from`; returning `from` keeps a step out from zooming in.
  const double held = clampZoom(to);
  return (in ? held < from : held > from) ? from : held;
}

// The zoom a pinch step scaling by `factor` takes `from` to. A step that does
// not scale (a gesture usually ends so) goes neither way and keeps the zoom.
double pinchedZoom(double from, double factor) {
  return factor == 1 ? from : steppedZoom(from, from * factor, factor > 1);
}

int clampPageIndex(std::int64_t index, std::size_t pageCount) {
  // With no pages the upper bound below would be -1, under the lower bound, which std::clamp does
  // not allow.
  if (pageCount == 0) return 0;
  return static_cast<int>(std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(pageCount) - 1));
}

// The place of a document point relative to a page, as shares of its size,
// so that it can be found again when the page moves or changes size.
ui::Offset shareOfPage(ui::Offset point, const ui::Rect& page) {
  // A point at x 150 on a page with left 100 and width 200 has the share 0.25; on a page with left
  // 0 and width 400, pointOfShare puts it at x 100. A page without extent gives 0 instead of
  // dividing by zero.
  auto share = [](double offset, double extent) { return extent > 0 ? offset / extent : 0.0; };
  return {share(point.dx - page.left, page.width()), share(point.dy - page.top, page.height())};
}

ui::Offset pointOfShare(ui::Offset share, const ui::Rect& page) {
  return {page.left + share.dx * page.width(), page.top + share.dy * page.height()};
}

std::string utcTimeText() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}
}  // namespace

PDFViewport::PDFViewport(PDFChannel& channel, Document& document, const ViewportState& state)
    : channel_(channel),
      document_(document),
      zoom_(state.zoom),
      fittingType_(state.fit),
      twoUpView_(state.twoUpView),
      position_(state.position),
      // A stored index may come from another version of the file.
      mostVisiblePageNotifier_(clampPageIndex(state.mostVisiblePage, document.pages().size())) {
  refreshPageRects();
  pagesListener_ = document_.pagesVersion().addListener([this] {
    onLayoutChanged();
    // A page list rebuilt after the first needs a new picture of the new layout.
    if (document_.pagesVersion().value() > 1) ui::unawaited(invalidate());
  });
}

std::unique_ptr<PDFViewport> PDFViewport::make(Editor& editor, const std::string& stateText) {
  // Text that does not decode counts as an empty object, so the state is then built from no stored
  // fields. The editor must already have its channel, which is dereferenced below.
  auto decoded = jsonDecode(stateText);
  const ViewportState state = ViewportState::fromJSON(decoded ? *decoded : json::object());
  return std::make_unique<PDFViewport>(*editor.channel(), editor.document(), state);
}

// The listener captures `this`, so it must not outlive the viewport.
PDFViewport::~PDFViewport() { document_.pagesVersion().removeListener(pagesListener_); }

// The two lists run in parallel: the same index means the same page in both. They are a copy, so
// they still describe the old layout until this runs, which onLayoutChanged relies on.
void PDFViewport::refreshPageRects() {
  pageRects_.clear();
  pageIds_.clear();
  for (const auto& page : document_.pages()) {
    pageRects_.push_back(page->rect());
    pageIds_.push_back(page->pageId());
  }
}

void PDFViewport::onLayoutChanged() {
  // The page most in view under the old layout, and where the view's corner
  // lies on it. A position that already belongs to the new layout is kept.
  struct Anchor {
    std::int64_t pageId;
    int index;
    ui::Offset share;
  };
  std::optional<Anchor> anchor;
  // This must come before refreshPageRects, because the share is measured on the old rectangles.
  // There is no anchor before the first size, nor while layoutAwaited_ says that the position was
  // already meant for the coming layout.
  if (!firstSize_ && !layoutAwaited_ && !pageRects_.empty()) {
    const int index = computeMostVisiblePage();
    anchor = Anchor{pageIds_[index], index, shareOfPage(documentPosition(), pageRects_[index])};
  }
  layoutAwaited_ = false;
  refreshPageRects();
  mostVisiblePageNotifier_.setValue(clampPageIndex(mostVisiblePage(), pageRects_.size()));
  // Before the first size there is nothing to fit; the first size places the view.
  if (firstSize_ || pageRects_.empty()) return;

  // Tells mightZoom to leave fittingType_ alone, so the fitting carries over to the new layout.
  relayingOut_ = true;
  mightZoom([&] {
    int page;
    // Read before zoom_ changes below, since the same position stands for another document point
    // at another zoom.
    ui::Offset documentPoint = documentPosition();
    if (anchor) {
      auto found = std::find(pageIds_.begin(), pageIds_.end(), anchor->pageId);
      // A page that is gone is replaced by the one now at its old index, held to the new page
      // count.
      page = found != pageIds_.end() ? static_cast<int>(found - pageIds_.begin())
                                     : clampPageIndex(anchor->index, pageRects_.size());
      documentPoint = pointOfShare(anchor->share, pageRects_[page]);
    } else {
      page = computeMostVisiblePage();
    }
    // Sets zoom_ directly instead of using setZoomInternal, which would rescale the old position;
    // the place is already known as a document point and is scaled once, on the next line.
    if (auto zoom = fittingZoomFor(fittingType_, page)) zoom_ = *zoom;
    updatePosition(documentPoint * zoom_);
    if (anchor) mostVisiblePageNotifier_.setValue(page);
    ++changeCount_;
  });
  relayingOut_ = false;
}

void PDFViewport::bindContext(const ui::RenderBox& box) {
  // The first box stays bound and later calls are ignored. It is kept as a bare pointer, so it has
  // to live as long as coordinates are converted through it.
  if (contextBound_.value()) return;
  context_ = &box;
  contextBound_.setValue(true);
}

ViewportState PDFViewport::state() const {
  return {zoom_, position_, fittingType_, twoUpView_, mostVisiblePageNotifier_.value()};
}

// ---- Engine messages ----

json PDFViewport::viewportMessage() const {
  // Outside a pinch both optionals are empty and go out as zeros, together with phase 0.
  const ui::Offset centre = pinchCentre_.value_or(ui::Offset{});
  const ui::Offset vector = pinchVector_.value_or(ui::Offset{});
  return json{{"_name", "viewport"},
              {"userInitiated", true},
              {"zoom", zoom_},
              {"layoutOptions", {{"defaultPageOrientation", 0}, {"twoUpViewEnabled", twoUpView_}}},
              {"xOffset", position_.dx},
              {"yOffset", position_.dy},
              {"pinchPhase", pinchPhase_},
              {"pinchX", centre.dx},
              {"pinchY", centre.dy},
              {"pinchVectorX", vector.dx},
              {"pinchVectorY", vector.dy}};
}

void PDFViewport::sendViewport() { ui::unawaited(channel_.send(viewportMessage())); }

void PDFViewport::sendDidChangeView(bool withViewport) {
  json message{{"_name", "/DidChangeView"}, {"target", ""},
               {"zoom", zoom_},             {"pixelRatio", pixelRatio_},
               {"width", viewSize_.width},  {"height", viewSize_.height},
               {"x", position_.dx},         {"y", position_.dy}};
  // On a resize the zoom and layout travel inside the message with the new size, so the engine
  // gets them together.
  if (withViewport) message["viewport"] = viewportMessage();
  ui::unawaited(channel_.send(std::move(message)));
}

ui::Future<NativeMessagePtr> PDFViewport::invalidate() { return channel_.send(json{{"_name", "/Paint.Invalidate"}}); }

// Returns whether the message was taken. A frame that cannot be decoded counts as not taken, while
// a "goToPage" with a missing or invalid page is taken and does nothing.
bool PDFViewport::handleMessage(const NativeMessagePtr& message) {
  const std::string& name = message->name();
  const json& map = message->map();
  auto number = [&](const char* key) { return jsonGet(map, key, 0.0); };
  if (name == "/Frame") {
    auto frame = ViewportFrame::decode(*message);
    if (!frame) return false;
    setFrame(*frame);
    return true;
  }
  if (name == "goToPage") {
    auto it = map.find("page");
    if (it != map.end() && it->is_number_integer()) {
      // Read as 64 bits and checked before the cast, so that a huge number cannot wrap round to a
      // valid page index.
      const auto page = jsonGet<std::int64_t>(map, "page", -1);
      if (isPageIndex(page)) goToPage(static_cast<int>(page));
    }
    return true;
  }
  if (name == "setScrollPosition") {
    setPosition({number("x"), number("y")});
    return true;
  }
  if (name == "scrollBy") {
    scrollBy({number("x"), number("y")});
    return true;
  }
  return false;
}

// ---- Zoom changes ----

template <class Change>
void PDFViewport::mightZoom(Change&& change) {
  // While this is set, updatePosition sends no scroll message of its own, as onZoomDidChange
  // reports zoom and position together. It is a plain flag, so calls must not nest: an inner one
  // would clear it too early.
  zooming_ = true;
  onZoomWillChange();
  change();
  onZoomDidChange();
  zooming_ = false;
  // A fitting holds while the view changes size or the pages their layout.
  if (!resizing_ && !relayingOut_) fittingType_ = FittingType::none;
  storePreferences();
}

void PDFViewport::onZoomWillChange() {
  logDebug("--> _onZoomWillChange");
  // A sync still waiting would replace the new zoom and position with those of an older frame.
  positionSyncTimer_.cancel();
  ui::unawaited(channel_.send(json{{"_name", "stopScrolling"}}));
  // onZoomStart sends nothing itself. The first update of a pinch passes here with phase 1 still
  // set, so the engine hears of the start before phase 2 or 3.
  if (pinchPhase_ == 1) sendViewport();
}

void PDFViewport::onZoomDidChange() {
  logDebug("--> _onZoomDidChange() with phase: " + std::to_string(pinchPhase_));
  if (resizing_) {
    sendDidChangeView(true);
  } else {
    sendViewport();
  }
}

void PDFViewport::storePreferences() const {
  Prefs& prefs = Prefs::instance();
  if (!prefs.initialized()) return;
  prefs.setViewportFittingType(fittingType_);
  prefs.setViewportZoom(zoom_);
}

void PDFViewport::setZoomInternal(double zoom) {
  if (zoom == zoom_) return;
  // Keeps the document point at the view's top left corner. At zoom 2, position (200,400) is the
  // point (100,200); at zoom 3 the position becomes (300,600), unless clamping moves it.
  const ui::Offset documentPoint = position_ / zoom_;
  zoom_ = zoom;
  updatePosition(documentPoint * zoom);
  ++changeCount_;
}

void PDFViewport::setZoom(double zoom) {
  // Comparisons with NaN are false, so clampZoom would let it through.
  if (std::isnan(zoom)) return;
  mightZoom([&] { setZoomInternal(clampZoom(zoom)); });
}

void PDFViewport::stepZoom(double zoom, bool in) {
  if (std::isnan(zoom)) return;
  const double held = clampZoom(zoom);
  // A step refused leaves everything as it was, the fitting too.
  if (steppedZoom(zoom_, zoom, in) != held) return;
  setZoom(held);
}

std::optional<double> PDFViewport::fittingZoomFor(FittingType type, int pageIndex) const {
  if (pageRects_.empty()) return std::nullopt;
  // The index is not checked here, so callers pass one that is valid for pageRects_.
  const ui::Rect& pageRect = pageRects_[pageIndex];
  const ui::Size documentSize{document_.width(), document_.height()};
  switch (type) {
    case FittingType::fitWidth:
      // The width fitted is that of the whole document, so the zoom is the same whichever page is
      // in view. Fitting the height depends on the page.
      return fittingZoom(viewSize_, documentSize, false, true);
    case FittingType::fitHeight:
      return fittingZoom(viewSize_, {0, pageRect.height()}, true, false);
    case FittingType::fitPage:
      return fittingZoom(viewSize_, {documentSize.width, pageRect.height()}, true, true);
    case FittingType::none:
      break;
  }
  return std::nullopt;
}

void PDFViewport::applyFitting(FittingType type, bool moveToPageTop) {
  if (type == FittingType::none || pageRects_.empty()) return;
  // Chosen before the zoom changes, since a new zoom alters how much of each page is in view.
  const int page = computeMostVisiblePage();
  auto zoom = fittingZoomFor(type, page);
  if (!zoom) return;
  setZoomInternal(*zoom);
  // The page top is scaled by the zoom just set. Fitting the width skips this and keeps the
  // reader's place, as does a resize, which passes false.
  if (moveToPageTop && type != FittingType::fitWidth) updatePosition({0, pageRects_[page].top * zoom_});
}

// Called directly, this fits once and the fitting ends with mightZoom. setFittingType is what
// makes it hold through later resizes.
void PDFViewport::fitToWidth() {
  mightZoom([&] { applyFitting(FittingType::fitWidth, true); });
}

void PDFViewport::fitToHeight() {
  mightZoom([&] { applyFitting(FittingType::fitHeight, true); });
}

void PDFViewport::fitToPage() {
  mightZoom([&] { applyFitting(FittingType::fitPage, true); });
}

void PDFViewport::setFittingType(FittingType type) {
  switch (type) {
    case FittingType::fitWidth:
      fitToWidth();
      break;
    case FittingType::fitHeight:
      fitToHeight();
      break;
    case FittingType::fitPage:
      fitToPage();
      break;
    case FittingType::none:
      break;
  }
  // The fit above ran through mightZoom, which reset the type and stored that, so the type is set
  // and stored again here. An end left waiting by an earlier jump is dropped, or it would cancel
  // this choice at the next resize.
  fittingType_ = type;
  endFittingAfterResize_ = false;
  if (Prefs::instance().initialized()) Prefs::instance().setViewportFittingType(type);
}

void PDFViewport::setTwoUpView(bool value) {
  if (value == twoUpView_) return;
  // Only the request goes out. The page rectangles stay as they are until the document's page list
  // changes and onLayoutChanged fits the view to it.
  twoUpView_ = value;
  sendViewport();
}

// ---- Position ----

void PDFViewport::updatePosition(ui::Offset requested) {
  const ui::Offset clamped = clampPosition(requested, zoomedDocumentSize(), viewSize_);
  // A scroll against the document's edge ends here, with no message and no notification.
  if (clamped == position_) return;
  position_ = clamped;
  if (notifyPosition_) positionNotifier_.setValue(positionNotifier_.value() + 1);
  // During a zoom change mightZoom reports the result and its callers count the change themselves.
  if (zooming_) return;
  onScrollTo();
  ++changeCount_;
}

void PDFViewport::onScrollTo() {
  // Each scroll restarts the wait, so the engine's position is taken over only after scrolling has
  // paused for kPositionSyncDelay.
  positionSyncTimer_.cancel();
  sendDidChangeView(false);
  positionSyncTimer_ = ui::Timer(kPositionSyncDelay, [this] { syncPositionWithFrame(); });
}

void PDFViewport::syncPositionWithFrame() {
  if (!didReceiveFirstFrame()) return;
  const ViewportFrame& engine = frame();
  // A frame's position counts from the view's corner, while position_ leaves out the space that
  // centres a small document: with 50 of space on the left, a frame at -50 gives 0. Assigned
  // directly, since updatePosition would send the engine its own position back.
  position_ = engine.position + engine.space;
  if (notifyPosition_) positionNotifier_.setValue(positionNotifier_.value() + 1);
  zoom_ = engine.zoom;
}

void PDFViewport::setPosition(ui::Offset position) { updatePosition(position); }

void PDFViewport::setPositionWithoutNotification(ui::Offset position) {
  // Only positionNotifier_ stays quiet; the engine is still told of the scroll.
  notifyPosition_ = false;
  updatePosition(position);
  notifyPosition_ = true;
}

ui::Offset PDFViewport::scrollBy(ui::Offset delta) {
  const ui::Offset requested = position_ + delta;
  updatePosition(requested);
  // Returns the position asked for, not the one reached. From 90 with a limit of 100, a delta of
  // 30 returns 120 while position_ stops at 100, so the difference is what the edge held back.
  return requested;
}

void PDFViewport::scroll(ui::AxisDirection direction, ui::ScrollIncrementType increment) {
  // Steps are in position units, so one step covers the same distance on screen at any zoom.
  const double step = increment == ui::ScrollIncrementType::line ? kLineScroll : kPageScroll;
  switch (direction) {
    case ui::AxisDirection::down:
      scrollBy({0, step});
      break;
    case ui::AxisDirection::up:
      scrollBy({0, -step});
      break;
    case ui::AxisDirection::left:
      scrollBy({-step, 0});
      break;
    case ui::AxisDirection::right:
      scrollBy({step, 0});
      break;
  }
}

// ---- View size ----

void PDFViewport::resize(ui::Size size, double pixelRatio) {
  // While a size waits, a new one is measured against it: a burst that
  // returns to the size in force leaves nothing to apply.
  const bool waiting = resizeTimer_.isActive();
  const bool asWaiting = waiting && size == pendingSize_ && pixelRatio == pendingPixelRatio_;
  const bool asApplied = size == viewSize_ && pixelRatio == pixelRatio_;
  if (asApplied) {
    // The size is back to the one in force, so the waiting resize is dropped. No resize will then
    // come to end a fitting that a jump left on, so it ends here.
    resizeTimer_.cancel();
    endFittingAfterResize();
  }
  if (asApplied || asWaiting) {
    logDebug("[resize] NotChanged, " + formatNumber(size.width) + "x" + formatNumber(size.height) + "/" +
             formatNumber(pixelRatio));
    return;
  }
  // The first size is applied without delay, because fitting and layout changes wait for it.
  if (firstSize_) {
    applySize(size, pixelRatio);
    return;
  }
  pendingSize_ = size;
  pendingPixelRatio_ = pixelRatio;
  resizeTimer_ = ui::Timer(kResizeDelay, [this] { applySize(pendingSize_, pendingPixelRatio_); });
}

void PDFViewport::applySize(ui::Size size, double pixelRatio) {
  viewSize_ = size;
  pixelRatio_ = pixelRatio;
  if (firstSize_ && twoUpView_) {
    // The engine lays the pages out one to a row until it hears otherwise,
    // while the zoom and position were kept for two to a row: they stand
    // until the engine's new layout arrives, and are fitted to it then.
    sendViewport();
    layoutAwaited_ = true;
  }
  onSizeChanged();
}

void PDFViewport::onSizeChanged() {
  // When the first size comes before the two-page layout, fitting or clamping against the present
  // pages would spoil the restored zoom and position. Only the size is then reported, and
  // onLayoutChanged places the view later.
  const bool placed = !(firstSize_ && layoutAwaited_);
  // Makes mightZoom keep the fitting and onZoomDidChange send the view size.
  resizing_ = true;
  mightZoom([&] {
    if (placed) {
      applyFitting(fittingType_, false);
      // A larger view may leave the old position outside the document.
      updatePosition(position_);
    }
    // Counted even if zoom and position stay, because the size alone can change which pages are
    // visible.
    ++changeCount_;
  });
  resizing_ = false;
  firstSize_ = false;
  endFittingAfterResize();
}

void PDFViewport::endFittingAfterResize() {
  // Clears the flag while reading it, so one jump ends the fitting only once.
  if (!std::exchange(endFittingAfterResize_, false)) return;
  fittingType_ = FittingType::none;
  storePreferences();
}

// ---- Pinch ----

void PDFViewport::onZoomStart(ui::Offset point) {
  pinchPhase_ = 1;
  lastPinchScale_ = 1;
  // The document point under the fingers, which applyPinchZoom keeps there.
  pinchAnchor_ = (point + position_) / zoom_;
  // A document no wider than the view is centred, and position_ does not include that space. The
  // anchor is therefore taken again once the document outgrows the view.
  anchorPending_ = !(zoomedDocumentSize().width > viewSize_.width);
  pinchStartPoint_ = point;
}

void PDFViewport::applyPinchZoom(double factor, ui::Offset point) {
  zoom_ = pinchedZoom(zoom_, factor);
  // With position (300,150) at zoom 2 and fingers at (100,50), the anchor is (200,100). A factor
  // of 1.5 gives zoom 3 and position (500,250), which puts the anchor back under the fingers
  // unless clamping prevents it.
  updatePosition(pinchAnchor_ * zoom_ - point);
}

void PDFViewport::onZoomUpdate(ui::Offset point, double scale) {
  // A scale the gesture cannot have would make the zoom NaN.
  if (!(scale > 0) || !std::isfinite(scale)) return;
  mightZoom([&] {
    pinchPhase_ = scale > 1 ? 3 : 2;
    pinchVector_ = point - pinchStartPoint_.value_or(point);
    // `scale` counts from the start of the gesture, so only the change since the last update is
    // applied: 1.2 followed by 1.5 gives a factor of 1.25.
    const double factor = scale / lastPinchScale_;
    const double zoom = pinchedZoom(zoom_, factor);
    // Uses the zoom this step will reach, so the centre sent matches the new zoom: the middle of
    // the view while the document fits in its width, the fingers after that.
    if (!(document_.width() * zoom > viewSize_.width)) {
      pinchCentre_ = ui::Offset{viewSize_.width / 2, viewSize_.height / 2};
    } else {
      pinchCentre_ = point;
      if (anchorPending_) {
        // position_ and zoom_ still hold their values from before this step and so belong
        // together.
        pinchAnchor_ = (point + position_) / zoom_;
        anchorPending_ = false;
      }
    }
    applyPinchZoom(factor, point);
    ++changeCount_;
    // Moves on even when the zoom was held at a limit, so turning the fingers back takes effect at
    // once.
    lastPinchScale_ = scale;
  });
}

void PDFViewport::onZoomEnd(ui::Offset point, double scale) {
  // An unusable last scale becomes a factor of 1, which keeps the zoom.
  if (!(scale > 0) || !std::isfinite(scale)) scale = lastPinchScale_;
  mightZoom([&] {
    pinchPhase_ = 4;
    pinchCentre_ = point;
    applyPinchZoom(scale / lastPinchScale_, point);
    ++changeCount_;
  });
  // Phase 4 has gone out by now, so the pinch state can be cleared without the engine missing the
  // end.
  pinchPhase_ = 0;
  pinchVector_.reset();
  pinchCentre_.reset();
  pinchStartPoint_.reset();
  // mightZoom cancelled the waiting sync, so it is started again to take over where the engine
  // settles.
  positionSyncTimer_ = ui::Timer(kPositionSyncDelay, [this] { syncPositionWithFrame(); });
}

// ---- Jumps and history ----

bool PDFViewport::isPageIndex(std::int64_t index) const {
  if (index >= 0 && index < static_cast<std::int64_t>(pageRects_.size())) return true;
  logWarn("Invalid page index: " + std::to_string(index));
  return false;
}

void PDFViewport::goToPageAndXY(int pageIndex, double x, double y) {
  if (!isPageIndex(pageIndex)) return;
  // A jump ends the fitting; while a new size waits, only once that size
  // is fitted, or the view would keep the zoom of its old width (the page
  // cut off at the side after a panel opens beside it).
  const FittingType fitting = fittingType_;
  const bool sizeWaits = resizeTimer_.isActive() && fitting != FittingType::none;
  mostVisiblePageNotifier_.setValue(pageIndex);
  backList_.push_back(position_);
  // As in a browser, a new jump drops the places that goForward could have returned to.
  forwardList_.clear();
  mightZoom([&] {
    updatePosition(convertPageOffsetToPosition(pageIndex, {x, y}));
    ++changeCount_;
  });
  if (sizeWaits) {
    // mightZoom has just reset the type. It is put back so that the waiting size is still fitted,
    // and the flag ends it right after.
    fittingType_ = fitting;
    endFittingAfterResize_ = true;
  }
}

void PDFViewport::goToDestination(const std::optional<Destination>& destination) {
  if (!destination) return;
  goToPageAndXY(destination->page, destination->offset.dx, destination->offset.dy);
}

void PDFViewport::goToElement(int pageIndex, const ui::Rect& rectInPage) {
  if (!isPageIndex(pageIndex)) return;
  const ui::Rect& page = pageRects_[pageIndex];
  const ui::Rect inDocument = rectInPage.shift(page.topLeft());
  const ui::Rect view = viewportDocumentRect();
  // An element wholly in view causes no jump and no history entry.
  if (view.contains(inDocument.topLeft()) && view.contains(inDocument.bottomRight())) return;
  // Puts the element in the middle of a view as large as the page. On a 600 by 800 page, a centre
  // at (300,700) gives (0,300). The result may be negative near the page's top or left, and
  // updatePosition clamps the final position.
  const ui::Offset target = rectInPage.center() - ui::Offset{page.width() / 2, page.height() / 2};
  goToDestination(Destination{pageIndex, target, 1.0, true});
}

void PDFViewport::goToElement(const PDFElement& element) { goToElement(element.page().index(), element.rect()); }

void PDFViewport::bringIntoView(int pageIndex, const ui::Rect& rectInPage) {
  if (!isPageIndex(pageIndex)) return;
  const ui::Offset move =
      revealingMove(viewportDocumentRect(), rectInPage.shift(pageRects_[pageIndex].topLeft()));
  // The move is in document units and is scaled to position units. As a plain scroll it keeps the
  // fitting and adds nothing to the history.
  if (move != ui::Offset{}) scrollBy(move * zoom_);
}

void PDFViewport::goBack() { returnTo(backList_, forwardList_); }

void PDFViewport::goForward() { returnTo(forwardList_, backList_); }

void PDFViewport::returnTo(std::vector<ui::Offset>& from, std::vector<ui::Offset>& to) {
  if (from.empty()) return;
  // The present place goes on the other list before the move, so that the opposite command can
  // return to it.
  to.push_back(position_);
  const ui::Offset target = from.back();
  from.pop_back();
  updatePosition(target);
  updateMostVisiblePage();
}

// ---- Frames and visible pages ----

void PDFViewport::setFrame(const ViewportFrame& frame) {
  frameNotifier_.setValue(frame);
  if (Logger::isEnabled(LogLevel::debug)) {
    const ui::Duration now = ui::EventLoop::current().now();
    std::optional<ui::Duration> since = lastFrameTime_;
    // The time is taken from the later of the last frame and the last send: with a frame at 100
    // ms, a send at 140 and now at 155, it logs 15 ms.
    if (auto sent = channel_.getSendTime("/DidChangeView")) since = since ? std::max(*since, *sent) : *sent;
    const auto takes = since ? std::chrono::duration_cast<std::chrono::milliseconds>(now - *since).count() : 0;
    logDebug("[" + utcTimeText() + "] FRAME: " + frame.toString() + ", takes: " + std::to_string(takes) + " ms");
  }
  lastFrameTime_ = ui::EventLoop::current().now();
  updateViewportDependences();
}

void PDFViewport::updateViewportDependences() {
  // Frames that follow no change of zoom, position, size or layout cost nothing further.
  if (changeCount_ == 0) return;
  changeCount_ = 0;
  const int first = computeFirstVisiblePage();
  const int last = computeLastVisiblePage();
  const bool changed = first != firstVisiblePage_ || last != lastVisiblePage_;
  firstVisiblePage_ = first;
  lastVisiblePage_ = last;
  if (changed) visiblePagesNotifier_.setValue(visiblePagesNotifier_.value() + 1);
  scheduleMostVisibleUpdate();
}

void PDFViewport::scheduleMostVisibleUpdate() {
  if (mostVisibleTimer_.isActive()) {
    // A running timer is not restarted, so steady scrolling cannot put the update off for ever.
    // Requests made meanwhile share one more run, started by onMostVisibleTimer.
    mostVisiblePending_ = true;
    return;
  }
  mostVisibleTimer_ = ui::Timer(kMostVisibleInterval, [this] { onMostVisibleTimer(); });
}

void PDFViewport::onMostVisibleTimer() {
  updateMostVisiblePage();
  if (!mostVisiblePending_) return;
  mostVisiblePending_ = false;
  mostVisibleTimer_ = ui::Timer(kMostVisibleInterval, [this] { onMostVisibleTimer(); });
}

void PDFViewport::updateMostVisiblePage() {
  const int page = computeMostVisiblePage();
  if (page == mostVisiblePageNotifier_.value()) return;
  logDebug("[" + std::to_string(++mostVisibleLogCount_) + "]][" + utcTimeText() +
           "] mostVisiblePage changed: " + std::to_string(page));
  mostVisiblePageNotifier_.setValue(page);
}

std::vector<int> PDFViewport::visiblePageIndexes() const {
  std::vector<int> indexes;
  const int count = static_cast<int>(pageRects_.size());
  // A counter of 0 means that no visible range has been found yet.
  if (visiblePagesNotifier_.value() == 0 || count == 0) return indexes;
  // The range may date from a longer document: a stored 7 to 9 with 5 pages left becomes just page
  // 4.
  const int first = std::clamp(firstVisiblePage_, 0, count - 1);
  const int last = std::clamp(lastVisiblePage_, first, count - 1);
  for (int i = first; i <= last; ++i) indexes.push_back(i);
  return indexes;
}

std::vector<std::shared_ptr<PDFPage>> PDFViewport::visiblePages() const {
  std::vector<std::shared_ptr<PDFPage>> pages;
  for (int index : visiblePageIndexes()) {
    if (index < static_cast<int>(document_.pages().size())) pages.push_back(document_.pages()[index]);
  }
  return pages;
}

// Worked out from the view's own zoom and position, which can be ahead of the last frame.
ui::Rect PDFViewport::viewportDocumentRect() const {
  const double left = position_.dx / zoom_;
  const double top = position_.dy / zoom_;
  return {left, top, left + viewSize_.width / zoom_, top + viewSize_.height / zoom_};
}

int PDFViewport::computeFirstVisiblePage() const { return pageAtY(pageRects_, viewportDocumentRect().top); }

int PDFViewport::computeLastVisiblePage() const {
  return lastPageInRect(pageRects_, viewportDocumentRect(), twoUpView_);
}

int PDFViewport::computeMostVisiblePage() const {
  return mostVisiblePageInRect(pageRects_, viewportDocumentRect(), twoUpView_);
}

int PDFViewport::getPageAtY(double y) const { return pageAtY(pageRects_, y); }

// ---- Geometry and conversions ----

ui::Size PDFViewport::zoomedDocumentSize() const { return ui::Size{document_.width(), document_.height()} * zoom_; }

ui::Offset PDFViewport::spaceOnTopLeft() const { return centringSpace(viewSize_, zoomedDocumentSize()); }

ui::Rect PDFViewport::globalRect() const {
  return ui::Rect::fromOffsetSize(viewportToGlobal({}), viewSize_);
}

ui::Offset PDFViewport::pageToDocument(ui::Offset point, const PDFPage& page) {
  return point + page.rect().topLeft();
}

ui::Offset PDFViewport::documentToPage(ui::Offset point, const PDFPage& page) {
  return point - page.rect().topLeft();
}

ui::Rect PDFViewport::pageToDocumentRect(const ui::Rect& rect, const PDFPage& page) {
  return rect.shift(page.rect().topLeft());
}

ui::Rect PDFViewport::documentToViewportRect(const ui::Rect& rect) const {
  // Uses the zoom and position of the engine's frame, not zoom_ and position_, so results match
  // that frame while a newer change is on its way. At zoom 2 and frame position 50, document x 100
  // lands at 150, and viewportToDocumentRect turns it back.
  const ViewportFrame& f = frame();
  return ui::Rect::fromLTWH(rect.left * f.zoom - f.position.dx, rect.top * f.zoom - f.position.dy,
                            rect.width() * f.zoom, rect.height() * f.zoom);
}

ui::Rect PDFViewport::viewportToDocumentRect(const ui::Rect& rect) const {
  const ViewportFrame& f = frame();
  return ui::Rect::fromLTWH((rect.left + f.position.dx) / f.zoom, (rect.top + f.position.dy) / f.zoom,
                            rect.width() / f.zoom, rect.height() / f.zoom);
}

ui::Offset PDFViewport::documentToViewport(ui::Offset point) const {
  return documentToViewportRect(ui::Rect::fromOffsetSize(point, {})).topLeft();
}

ui::Offset PDFViewport::viewportToDocument(ui::Offset point) const {
  return viewportToDocumentRect(ui::Rect::fromOffsetSize(point, {})).topLeft();
}

ui::Rect PDFViewport::pageToViewportRect(const ui::Rect& rect, const PDFPage& page) const {
  return documentToViewportRect(pageToDocumentRect(rect, page));
}

// This and viewportToGlobal need bindContext to have run, as they go through its box.
ui::Offset PDFViewport::globalToViewport(ui::Offset point) const { return context_->globalToLocal(point); }

ui::Offset PDFViewport::viewportToGlobal(ui::Offset point) const { return context_->localToGlobal(point); }

ui::Rect PDFViewport::getPageInsetDimensions(int pageIndex) const {
  return kPageInsets.deflateRect(pageRects_.at(pageIndex));
}

ui::Rect PDFViewport::getPageScreenRect(int pageIndex) const {
  // Also guards the index: the lookup inside throws for one out of range, before the unchecked
  // access below.
  const ui::Rect inset = getPageInsetDimensions(pageIndex);
  const double left = ((document_.width() - pageRects_[pageIndex].width()) / 2 + kPageInsets.left) * zoom_ +
                      spaceOnTopLeft().dx - position_.dx;
  const double top = inset.top * zoom_ - position_.dy;
  return ui::Rect::fromLTWH(left, top, inset.width() * zoom_, inset.height() * zoom_);
}

ui::Offset PDFViewport::convertPageOffsetToPosition(int pageIndex, ui::Offset point) const {
  if (pageRects_.empty()) return {};
  const ui::Rect& page = pageRects_[std::clamp(pageIndex, 0, static_cast<int>(pageRects_.size()) - 1)];
  // With a page top of 1000, a point at y 50 and zoom 2, the position is 2100. It is not clamped
  // here; updatePosition does that.
  return (page.topLeft() + point) * zoom_;
}

// Gives null when the editor has no viewport or one of another type, so callers must check.
PDFViewport* pdfViewportOf(const Editor& editor) { return dynamic_cast<PDFViewport*>(editor.viewport()); }

}  // namespace folivra
