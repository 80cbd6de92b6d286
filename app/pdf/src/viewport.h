#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/src/logger.h"
#include "fitting_type.h"
#include "pdf/src/editor_services.h"
#include "pdf/src/uri.h"
#include "pdf/src/viewport_frame.h"
#include "pdf/src/viewport_state.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/timer.h"
#include "ui/painting/geometry.h"

namespace ui {
class RenderBox;
enum class AxisDirection;
enum class ScrollIncrementType;
}  // namespace ui

namespace folivra {

class Document;
class Editor;
class PDFChannel;
class PDFPage;

// The view state of one open document: zoom, scroll position, fitting,
// two-up layout, view size, visible and most visible pages, and the
// conversions between page, document, zoomed document, view and global
// space. The local zoom and position lead while the user moves; the engine
// hears each change and answers with frames, whose position is adopted
// after two seconds of quiet. Loop thread only; made by the editor once its
// document has loaded.
class PDFViewport : public DocumentViewport, public Logging {
 public:
  static constexpr double kMinZoom = 0.25;
  static constexpr double kMaxZoom = 10;
  static constexpr double kLineScroll = 40;
  static constexpr double kPageScroll = 400;
  static constexpr std::chrono::milliseconds kResizeDelay{50};
  static constexpr std::chrono::milliseconds kMostVisibleInterval{500};
  static constexpr std::chrono::milliseconds kPositionSyncDelay{2000};

  // Sends nothing.
  PDFViewport(PDFChannel& channel, Document& document, const ViewportState& state);
  // The viewport of a loaded editor, in the state that `stateText` (a JSON
  // object's text, as stored) describes; text that is no object gives the
  // state of an empty object.
  static std::unique_ptr<PDFViewport> make(Editor& editor, const std::string& stateText);
  ~PDFViewport() override;
  PDFViewport(const PDFViewport&) = delete;
  PDFViewport& operator=(const PDFViewport&) = delete;

  // The document view's layout box, for the global conversions; only the
  // first call counts.
  void bindContext(const ui::RenderBox& box);
  ui::ValueNotifier<bool>& contextBound() { return contextBound_; }

  ViewportState state() const;

  // Zoom and fitting.
  double zoom() const { return zoom_; }
  // Held to [kMinZoom, kMaxZoom]; ends a fitting.
  void setZoom(double zoom) override;
  // A zoom that one step in (`in`) or out asked for, held like `setZoom`.
  // A fitting may have left the zoom outside the range; a step never moves it
  // the other way, so zooming out of a page fitted to 5 % keeps 5 % instead of
  // jumping up to 25 %. Pinch steps follow the same rule.
  void stepZoom(double zoom, bool in);
  FittingType fittingType() const { return fittingType_; }
  // Applies the fitting at once and keeps it while the view changes size.
  void setFittingType(FittingType type);
  // On their own these end a fitting, like any other zoom change.
  void fitToWidth();
  void fitToHeight();
  void fitToPage();
  bool twoUpView() const { return twoUpView_; }
  void setTwoUpView(bool value);

  // Position, in zoomed-document pixels; every change is clamped.
  ui::Offset position() const { return position_; }
  void setPosition(ui::Offset position);
  // Without raising positionNotifier: for the view that reports its own scroll.
  void setPositionWithoutNotification(ui::Offset position);
  // The position asked for, before clamping.
  ui::Offset scrollBy(ui::Offset delta);
  void scroll(ui::AxisDirection direction, ui::ScrollIncrementType increment);

  // The view: every layout reports its size; bursts are applied 50 ms after
  // the last size, the first size at once.
  void resize(ui::Size size, double pixelRatio);
  ui::Size viewSize() const { return viewSize_; }
  double pixelRatio() const { return pixelRatio_; }

  // Pinch, with points in view space and the gesture's scale since its start.
  void onZoomStart(ui::Offset point);
  void onZoomUpdate(ui::Offset point, double scale);
  void onZoomEnd(ui::Offset point, double scale);
  int pinchPhase() const { return pinchPhase_; }

  // Jumps, remembered for goBack and goForward.
  void goToPageAndXY(int pageIndex, double x, double y) override;
  void goToPage(int pageIndex) { goToPageAndXY(pageIndex, 0, 0); }
  void goToDestination(const std::optional<Destination>& destination);
  // Brings an element's rectangle (page space) into view unless it shows whole.
  void goToElement(int pageIndex, const ui::Rect& rectInPage);
  void goToElement(const PDFElement& element) override;
  // Scrolls just far enough that a rectangle (page space) shows whole; not
  // a jump: it is not remembered and keeps the fitting.
  void bringIntoView(int pageIndex, const ui::Rect& rectInPage);
  bool canGoBack() const { return !backList_.empty(); }
  bool canGoForward() const { return !forwardList_.empty(); }
  void goBack();
  void goForward();

  // "/Frame" and the engine's navigation requests.
  bool handleMessage(const NativeMessagePtr& message) override;
  // Asks the engine for a new frame.
  ui::Future<NativeMessagePtr> invalidate();

  // Geometry.
  ui::Size zoomedDocumentSize() const;
  // Scroll bars take no room, so this is the view size.
  ui::Size sizeExcludingScrollbars() const { return viewSize_; }
  ui::Offset spaceOnTopLeft() const;
  ui::Offset documentPosition() const { return position_ / zoom_; }
  ui::Rect globalRect() const;

  // Frames: `frame` and the frame conversions need didReceiveFirstFrame.
  ui::ValueNotifier<std::optional<ViewportFrame>>& frameNotifier() { return frameNotifier_; }
  bool didReceiveFirstFrame() const { return frameNotifier_.value().has_value(); }
  const ViewportFrame& frame() const { return *frameNotifier_.value(); }

  // Notifiers: the position and visible pages count their changes.
  ui::ValueNotifier<int>& positionNotifier() { return positionNotifier_; }
  ui::ValueNotifier<int>& visiblePagesNotifier() { return visiblePagesNotifier_; }
  ui::ValueNotifier<int>& mostVisiblePageNotifier() { return mostVisiblePageNotifier_; }
  int mostVisiblePage() const { return mostVisiblePageNotifier_.value(); }
  // Empty until frames following a change computed them.
  std::vector<std::shared_ptr<PDFPage>> visiblePages() const;
  std::vector<int> visiblePageIndexes() const override;
  ui::Listenable& visiblePagesChanges() override { return visiblePagesNotifier_; }
  int computeFirstVisiblePage() const;
  int computeLastVisiblePage() const;
  int getPageAtY(double y) const;

  // Conversions between page, document, view (the frame's) and global space.
  static ui::Offset pageToDocument(ui::Offset point, const PDFPage& page);
  static ui::Offset documentToPage(ui::Offset point, const PDFPage& page);
  static ui::Rect pageToDocumentRect(const ui::Rect& rect, const PDFPage& page);
  ui::Rect documentToViewportRect(const ui::Rect& rect) const;
  ui::Rect viewportToDocumentRect(const ui::Rect& rect) const;
  ui::Offset documentToViewport(ui::Offset point) const;
  ui::Offset viewportToDocument(ui::Offset point) const;
  ui::Rect pageToViewportRect(const ui::Rect& rect, const PDFPage& page) const;
  double viewportToDocumentHeight(double height) const { return height / frame().zoom; }
  ui::Offset globalToViewport(ui::Offset point) const;
  ui::Offset viewportToGlobal(ui::Offset point) const;
  ui::Offset globalToDocument(ui::Offset point) const { return viewportToDocument(globalToViewport(point)); }
  ui::Offset documentToGlobal(ui::Offset point) const { return viewportToGlobal(documentToViewport(point)); }
  ui::Offset pageToGlobal(ui::Offset point, const PDFPage& page) const {
    return documentToGlobal(pageToDocument(point, page));
  }
  // The page's paper inside its slot, document space.
  ui::Rect getPageInsetDimensions(int pageIndex) const;
  // The paper in view space from the local zoom and position.
  ui::Rect getPageScreenRect(int pageIndex) const;
  // The position that shows the page point at the view's top-left corner.
  ui::Offset convertPageOffsetToPosition(int pageIndex, ui::Offset point) const;

 private:
  template <class Change>
  void mightZoom(Change&& change);
  void onZoomWillChange();
  void onZoomDidChange();
  void setZoomInternal(double zoom);
  void applyFitting(FittingType type, bool moveToPageTop);
  // The zoom of `type` with the page at `pageIndex` as the page fitted; none
  // for `none` and without pages.
  std::optional<double> fittingZoomFor(FittingType type, int pageIndex) const;
  void applyPinchZoom(double factor, ui::Offset point);
  void updatePosition(ui::Offset requested);
  void onScrollTo();
  void applySize(ui::Size size, double pixelRatio);
  void onSizeChanged();
  // Ends the fitting that a jump ended while a new size waited, once that
  // size was fitted.
  void endFittingAfterResize();
  void setFrame(const ViewportFrame& frame);
  void updateViewportDependences();
  void scheduleMostVisibleUpdate();
  void onMostVisibleTimer();
  void updateMostVisiblePage();
  void syncPositionWithFrame();
  void refreshPageRects();
  // A new page list: the fitting in force applies to the new layout, the
  // page most in view stays in view and the position stays inside.
  void onLayoutChanged();
  // Logs the warning for an index outside the page list.
  bool isPageIndex(std::int64_t index) const;
  // Goes to the last place of `from`, remembering the current one in `to`.
  void returnTo(std::vector<ui::Offset>& from, std::vector<ui::Offset>& to);

  ui::Rect viewportDocumentRect() const;
  std::span<const ui::Rect> pageRects() const { return pageRects_; }
  int computeMostVisiblePage() const;
  nlohmann::json viewportMessage() const;
  void sendViewport();
  void sendDidChangeView(bool withViewport);
  void storePreferences() const;

  PDFChannel& channel_;
  Document& document_;
  std::vector<ui::Rect> pageRects_;  // the document's page slots, kept in step with its pages
  std::vector<std::int64_t> pageIds_;  // the engine's ids of those pages, in the same order
  ui::ListenerId pagesListener_{};

  double zoom_;
  FittingType fittingType_;
  bool twoUpView_;
  ui::Offset position_;
  ui::Size viewSize_;
  double pixelRatio_ = 1;
  ui::ValueNotifier<std::optional<ViewportFrame>> frameNotifier_;
  ui::ValueNotifier<int> positionNotifier_{0};
  ui::ValueNotifier<int> visiblePagesNotifier_{0};
  ui::ValueNotifier<int> mostVisiblePageNotifier_;
  int firstVisiblePage_ = -1;
  int lastVisiblePage_ = -1;
  int changeCount_ = 0;
  bool notifyPosition_ = true;
  const ui::RenderBox* context_ = nullptr;
  ui::ValueNotifier<bool> contextBound_{false};

  bool zooming_ = false;
  bool resizing_ = false;
  bool endFittingAfterResize_ = false;
  bool relayingOut_ = false;
  bool firstSize_ = true;
  // The position and zoom belong to a layout that the engine has been asked
  // for and not yet sent.
  bool layoutAwaited_ = false;
  ui::Timer resizeTimer_;
  ui::Size pendingSize_;
  double pendingPixelRatio_ = 1;
  ui::Timer positionSyncTimer_;
  ui::Timer mostVisibleTimer_;
  bool mostVisiblePending_ = false;

  int pinchPhase_ = 0;
  double lastPinchScale_ = 1;
  std::optional<ui::Offset> pinchStartPoint_;
  ui::Offset pinchAnchor_;
  bool anchorPending_ = false;
  std::optional<ui::Offset> pinchCentre_;
  std::optional<ui::Offset> pinchVector_;

  std::vector<ui::Offset> backList_;
  std::vector<ui::Offset> forwardList_;
  std::optional<ui::Duration> lastFrameTime_;
  int mostVisibleLogCount_ = 0;
};

// The editor's viewport once its document shows; none before.
PDFViewport* pdfViewportOf(const Editor& editor);

}  // namespace folivra
