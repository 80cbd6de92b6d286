#include "pdf/src/widgets/document_scroll_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "actions/standard_key_map.h"
#include "base/src/resize_border.h"
#include "base/src/safe_scroll_physics.h"
#include "pdf/src/editor.h"
#include "pdf/src/viewport.h"
#include "pdf/src/widgets/document_view_actions.h"
#include "ui/embedding/texture.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/binding.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/listenable_builder.h"
#include "ui/widgets/scroll_notification.h"
#include "ui/widgets/scrollable.h"
#include "ui/widgets/scrollbar.h"
#include "ui/widgets/text.h"
#include "window.h"

namespace folivra {

namespace {

class DocumentScrollViewState : public ui::State<DocumentScrollView> {
 public:
  void initState() override {
    loadListener_ = editor().loadPhase().addListener([this] { setState(); });
  }

  void dispose() override {
    editor().loadPhase().removeListener(loadListener_);
    if (controller_) {
      controller_->removeListener(controllerListener_);
      if (viewport_) viewport_->positionNotifier().removeListener(positionListener_);
      controller_.reset();
    }
  }

  ui::WidgetRef build(ui::BuildContext& context) override {
    // The layout step gives the engine the window's brightness for the page
    // colours; depending on the theme, which follows that brightness, runs
    // it again when the brightness changes.
    ui::Theme::of(context);
    viewport_ = editor().success() ? dynamic_cast<PDFViewport*>(editor().viewport()) : nullptr;
    if (!viewport_) return ui::SizedBox::shrink();
    if (!controller_) startFollowing();
    return keyboardHandling(ui::NotificationListener<ui::ScrollNotification>({
        .onNotification = [this](const ui::ScrollNotification& report) { return trackScrolling(report); },
        .child = ui::LayoutBuilder({.builder = [this](ui::BuildContext& context, const ui::BoxConstraints& c) {
          reportLayout(context, c);
          return scrollable();
        }}),
    }));
  }

 private:
  Editor& editor() const { return *widget().editor; }

  // Keys reach the editor's own handling first (its focus scope), then the
  // key map, whose intents the editor's actions answer. The scope takes the
  // focus when first shown, so keys reach the document from the start.
  ui::WidgetRef keyboardHandling(ui::WidgetRef child) {
    return ui::Actions({
        .actions = actions_,
        .child = ui::Shortcuts({
            .shortcuts = standardKeyMap(),
            .debugLabel = "DocumentView",
            .child = ui::FocusScope({.node = &editor().focusNode(), .autofocus = true, .child = std::move(child)}),
        }),
    });
  }

  void startFollowing() {
    actions_ = editorActions(editor());
    controller_ = std::make_unique<ui::ScrollController>(
        ui::ScrollController::Args{.initialScrollOffset = viewport_->position().dy});
    controllerListener_ = controller_->addListener([this] { moveViewportSilently(); });
    positionListener_ = viewport_->positionNotifier().addListener([this] { followViewport(); });
  }

  // The scrollable moved (scroll bar, touch-pad pan): the viewport follows
  // without notifying, so the move does not come back here.
  void moveViewportSilently() {
    ui::ScrollPosition* position = controller_->position();
    if (!position || !viewport_) return;
    viewport_->setPositionWithoutNotification({viewport_->position().dx, position->pixels()});
  }

  // The viewport moved (wheel, keys, go-to-page): the scroll offset follows
  // without reports or listeners, which would echo the move back.
  void followViewport() {
    for (ui::ScrollPosition* position : controller_->positions()) position->correctPixels(viewport_->position().dy);
  }

  // Whether the scrollable has taken the current gesture as a scroll decides
  // if a touch-pad gesture pans or zooms.
  bool trackScrolling(const ui::ScrollNotification& report) {
    if (dynamic_cast<const ui::ScrollUpdateNotification*>(&report)) {
      scrolling_ = true;
      return true;
    }
    if (dynamic_cast<const ui::ScrollEndNotification*>(&report)) {
      scrolling_ = false;
      return true;
    }
    return dynamic_cast<const ui::ScrollStartNotification*>(&report) ||
           dynamic_cast<const ui::OverscrollNotification*>(&report);
  }

  void reportLayout(ui::BuildContext& context, const ui::BoxConstraints& constraints) {
    if (!viewport_->contextBound().value()) {
      if (auto* box = dynamic_cast<const ui::RenderBox*>(context.findRenderObject())) viewport_->bindContext(*box);
    }
    double pixelRatio = 1;
    if (ui::WidgetsBinding* binding = ui::WidgetsBinding::instance())
      pixelRatio = binding->renderView().configuration().devicePixelRatio;
    viewport_->resize({constraints.maxWidth, constraints.maxHeight}, pixelRatio);
    ui::unawaited(editor().syncBrightness());
  }

  // The metrics come from the viewport: its applied height (which lags a new
  // layout by the resize delay) and the zoomed document's height; NaN while
  // unknown stays NaN.
  void applyMetrics(ui::ScrollPosition& position) {
    double height = viewport_->viewSize().height;
    double maxExtent = viewport_->zoomedDocumentSize().height - height;
    if (maxExtent < 0) maxExtent = 0;
    position.applyViewportDimension(height);
    position.applyContentDimensions(0, maxExtent);
  }

  // Where the view reaches into the window's resize borders (mostly at its
  // trailing edge and its bottom), those take every press: the bar stands
  // clear of them there, and nowhere else. A window filling the screen has
  // no borders, and there the bar lies at the screen's edge, where a pointer
  // thrown at it lands. Where the view lies is known only after a layout:
  // each one that may have moved it is checked once it is done.
  ui::WidgetRef scrollable() {
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    std::vector<ui::Listenable*> windowStates;
    if (window) windowStates = {&window->maximized(), &window->fullScreen()};
    return ui::ListenableBuilder({
        .listenables = std::move(windowStates),
        .builder = [this](ui::BuildContext& context, const ui::WidgetRef& document) -> ui::WidgetRef {
          checkResizeBordersAfterFrame();
          const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
          return ui::Scrollbar({
              .controller = controller_.get(),
              .crossAxisMargin = rtl ? inResizeBorders_.left : inResizeBorders_.right,
              .mainAxisEndMargin = inResizeBorders_.bottom,
              .child = document,
          });
        },
        .child = document(),
    });
  }

  // At most one check waits for the end of the next frame.
  void checkResizeBordersAfterFrame() {
    ui::WidgetsBinding* binding = ui::WidgetsBinding::instance();
    if (!binding || resizeBorderCheckPending_) return;
    resizeBorderCheckPending_ = true;
    binding->addPostFrameCallback([weak = weak_from_this()](ui::Duration) {
      auto self = std::static_pointer_cast<DocumentScrollViewState>(weak.lock());
      if (!self) return;
      self->resizeBorderCheckPending_ = false;
      if (self->mounted()) self->checkResizeBorders();
    });
    binding->scheduleFrame();
  }

  void checkResizeBorders() {
    auto* box = dynamic_cast<ui::RenderBox*>(context().findRenderObject());
    if (!box || !box->attached() || !box->hasSize()) return;
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    const bool fillsScreen = window && (window->maximized().value() || window->isFullScreen());
    const ui::EdgeInsets overlap =
        resizeBorderOverlap(ui::Rect::fromOffsetSize(box->localToGlobal({}), box->size()),
                            ui::WidgetsBinding::instance()->renderView().configuration().size, fillsScreen);
    if (overlap != inResizeBorders_) setState([&] { inResizeBorders_ = overlap; });
  }

  // The pages and their gestures, under the scroll bar.
  ui::WidgetRef document() {
    return ui::GestureDetector({
        .onSecondaryTapUp =
            [this](const ui::TapUpDetails& details) {
              ui::unawaited(editor().showContextMenu(details.globalPosition));
            },
        .child = ui::Listener({
            .onPointerPanZoomStart = [this](const ui::PointerEvent& event) { panZoomStart(event); },
            .onPointerPanZoomUpdate = [this](const ui::PointerEvent& event) { panZoomUpdate(event); },
            .onPointerPanZoomEnd = [this](const ui::PointerEvent&) { panZoomEnd(); },
            .child = ui::Scrollable({
                .controller = controller_.get(),
                .physics = SafeScrollBehavior().physics(),
                .viewportBuilder =
                    [this](ui::BuildContext&, const std::shared_ptr<ui::ScrollPosition>& position) {
                      return ui::LayoutBuilder({.builder = [this, position](ui::BuildContext&, const ui::BoxConstraints&) {
                        applyMetrics(*position);
                        return content();
                      }});
                    },
            }),
        }),
    });
  }

  // The wheel scrolls through the editor, both ways at once. This handler
  // lies inside the scrollable, so it registers for the wheel event before
  // the scrollable does and the scrollable leaves it alone; a layer that
  // hands the event to the editor as well registers first, and the toolkit
  // runs only that one: each event scrolls the document once.
  ui::WidgetRef content() {
    ui::Widgets children{ui::Positioned::fill(ui::Texture({.textureId = editor().connectionId()}))};
    for (const ui::WidgetRef& layer : widget().layers) children.push_back(ui::Positioned::fill(layer));
    return ui::Listener({
        .onPointerSignal = [this](const ui::PointerEvent& event) { editor().handlePointerEvent(event); },
        .behavior = ui::HitTestBehavior::opaque,
        .child = ui::Stack({.fit = ui::StackFit::expand, .children = std::move(children)}),
    });
  }

  // A gesture of the scrollable (touch-pad pan, scroll bar) or the editor's
  // wheel scrolling.
  bool scrolling() { return scrolling_ || editor().isScrolling().value(); }

  void panZoomStart(const ui::PointerEvent& event) {
    pinching_ = !scrolling();
    if (!pinching_) return;
    pinchPoint_ = viewport_->globalToViewport(event.position);
    pinchScale_ = 1;
    viewport_->onZoomStart(pinchPoint_);
  }

  void panZoomUpdate(const ui::PointerEvent& event) {
    if (scrolling()) {
      // The scrollable takes the vertical part of the pan.
      ui::Offset at = viewport_->position();
      viewport_->setPosition({at.dx - event.panDelta.dx, at.dy});
      return;
    }
    // A gesture whose start came during a scroll is no pinch: its scale is
    // relative to a start the viewport never saw.
    if (!pinching_) return;
    pinchPoint_ = viewport_->globalToViewport(event.position);
    pinchScale_ = event.scale;
    viewport_->onZoomUpdate(pinchPoint_, pinchScale_);
    followViewport();
  }

  // The end event carries neither point nor scale: the last step's are used.
  void panZoomEnd() {
    const bool pinched = std::exchange(pinching_, false);
    if (scrolling() || !pinched) return;
    viewport_->onZoomEnd(pinchPoint_, pinchScale_);
    followViewport();
  }

  PDFViewport* viewport_ = nullptr;
  // Made once with the controller, so that rebuilds keep the same actions.
  ui::ActionMap actions_;
  std::unique_ptr<ui::ScrollController> controller_;
  ui::ListenerId loadListener_{};
  ui::ListenerId controllerListener_{};
  ui::ListenerId positionListener_{};
  bool scrolling_ = false;
  // How far the view reaches into the window's resize borders, as last checked.
  ui::EdgeInsets inResizeBorders_;
  bool resizeBorderCheckPending_ = false;
  // From a pinch's start that the viewport saw to its end.
  bool pinching_ = false;
  double pinchScale_ = 1;
  ui::Offset pinchPoint_;
};

}  // namespace

DocumentScrollView::DocumentScrollView(Args args)
    : ui::StatefulWidget(std::move(args.key)), editor(args.editor), layers(std::move(args.layers)) {}

std::unique_ptr<ui::StateBase> DocumentScrollView::createState() const {
  return std::make_unique<DocumentScrollViewState>();
}

}  // namespace folivra
