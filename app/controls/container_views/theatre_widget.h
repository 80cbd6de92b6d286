#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "actions/standard_key_map.h"
#include "controls/container_views/row_drag_session.h"
#include "controls/container_views/scroll_into_view.h"
#include "controls/container_views/simple_stage.h"
#include "controls/container_views/theatre_drag.h"
#include "controls/container_views/theatre_slot.h"
#include "controls/editable_state_notification.h"
#include "controls/measure.h"
#include "controls/theatre_actions.h"
#include "ui/gestures/binding.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/flex_widgets.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/scroll_view.h"
#include "ui/widgets/text.h"
#include "ui/widgets/shortcuts.h"

namespace folivra {

// The owner's row or cell for a displayed item at an index.
template <class X>
using TheatreItemBuilder = std::function<ui::WidgetRef(ui::BuildContext&, int index, const X& item)>;

template <class X>
class Theatre;

// The screen element of a theatre: the controller's items as a scrolling
// list or grid with the stage laid over them, in a focus scope (when the
// controller takes focus), the standard key map and the theatre's actions.
template <class X>
class TheatreWidget : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    TheatreController<X>* controller = nullptr;
    TheatreItemBuilder<X> itemBuilder;
    // What a drag shows in the place of the dragged row.
    TheatreItemBuilder<X> placeholderBuilder;
    // Grids only: called after every layout with the first and last built cell.
    std::function<void(int first, int last)> didFinishLayout;
    // Starts a drag of rows; without it the rows' own RowDragSession.
    TheatreDragFactory<X> createDrag;
  };
  explicit TheatreWidget(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override { return std::make_unique<Theatre<X>>(); }
  Args args;
};

// The grid's lazy cells: cell i through the theatre's row builder, as many
// as the displayed items, and the owner's didFinishLayout after each layout.
template <class X>
struct MySliverChildBuilderDelegate {
  Theatre<X>* theatre;
  std::function<void(int first, int last)> didFinishLayout;

  ui::IndexedWidgetBuilder builder() const {
    return [theatre = theatre](ui::BuildContext& context, int index) { return theatre->buildItem(context, index); };
  }
  std::function<void(int, int)> onDidFinishLayout() const {
    if (!didFinishLayout) return {};
    return [callback = didFinishLayout](int first, int last) {
      if (first >= 0) callback(first, last);
    };
  }
};

// The state of a TheatreWidget: the view that its controller attaches to.
template <class X>
class Theatre : public ui::State<TheatreWidget<X>>, public TheatreView<X>, public TheatreSlotRegistry {
 public:
  using ItemPtr = TheatreItemPtr<X>;

  static constexpr std::chrono::milliseconds kCacheExtentReset{500};
  static constexpr double kCacheExtentFactor = 1.1;

  TheatreController<X>& controller() const { return *controller_; }
  ui::ScrollController& scrollController() const { return *scrollController_; }
  // The controller's focus scope when it has one, else the theatre's own.
  ui::FocusScopeNode& focusNode() { return controller_->focusNode ? *controller_->focusNode : ownFocusNode_; }
  std::optional<double> cacheExtent() const { return cacheExtent_; }
  bool isScrolling() const { return isScrolling_; }
  TheatreDragSession<X>* dragSession() const { return dragSession_.get(); }
  // A drag runs and has moved past its start threshold.
  bool hasPerformedValidDrag() const { return dragSession_ && dragSession_->hasPerformedValidDrag(); }
  Stage<X>* stageState() const { return stage_; }

  void setStage(Stage<X>* stage) { stage_ = stage; }
  void disposeDragSession() {
    if (auto session = std::exchange(dragSession_, nullptr)) session->dispose();
  }
  // The stage's box in window coordinates; it covers the list exactly.
  std::optional<ui::Rect> stageGlobalRect() const {
    ui::BuildContext* context = stageKey_.currentContext();
    return context ? folivra::globalRectOf(context->findRenderObject()) : std::nullopt;
  }

  // --- Lifecycle ---
  void initState() override { setController(this->widget().args.controller); }
  void didUpdateWidget(const TheatreWidget<X>&) override { setController(this->widget().args.controller); }
  void dispose() override {
    cacheExtentResetTimer_.cancel();
    retryTimer_.cancel();
    if (dragRecognizer_) dragRecognizer_->dispose();
    // A dropped drag waits for the stage's end, which now never comes; its
    // pictures would stay in the overlay.
    disposeDragSession();
    if (controller_ && !controllerLifetime_.expired()) controller_->detach(*this);
  }

  ui::WidgetRef build(ui::BuildContext& context) override {
    // A row of items follows the language's direction: the first item at
    // the right edge in a right-to-left language.
    textDirection_ = ui::Directionality::of(context);
    rightToLeft_ = controller_->layoutType == TheatreLayoutType::list &&
                   controller_->scrollAxis == Axis::horizontal && textDirection_ == ui::TextDirection::rtl;
    ui::WidgetRef content = controller_->layoutType == TheatreLayoutType::list ? buildList() : buildGrid();
    ui::WidgetRef result = ui::Stack({
        .fit = ui::StackFit::expand,
        .children = {content, ui::Positioned::fill(StageWidget<X>(stageKey_, this))},
    });
    if (controller_->canRequestFocus) {
      result = ui::FocusScope({
          .node = &focusNode(),
          .autofocus = true,
          .onFocusChange = [this](bool hasFocus) { onFocusChange(hasFocus); },
          .canRequestFocus = true,
          .debugLabel = "Theatre",
          .child = result,
      });
    }
    return ui::Actions({
        .actions = actions_,
        .child = ui::Shortcuts({.shortcuts = standardKeyMap(), .debugLabel = "Theatre", .child = result}),
    });
  }

  // --- Rows ---
  // The owner's row for a record.
  ui::WidgetRef buildRawItem(ui::BuildContext& context, const TheatreItem<X>& item) const {
    return this->widget().args.itemBuilder(context, item.index(), item.data());
  }

  // The full row: invisible while the stage or a drag paints it (it keeps
  // its place), handing primary presses to the drag and taps to the
  // selection, wrapped in the slot of its record's key.
  ui::WidgetRef buildItem(ui::BuildContext& context, int index) {
    const ItemPtr& record = controller_->records().at(static_cast<size_t>(index));
    bool hidden = record->dragging() || record->animating();
    X data = record->data();
    return TheatreSlot({
        .theatre = this,
        .itemKey = record->key(),
        .child = ui::Listener({
            .onPointerDown = [this](const ui::PointerEvent& event) { handlePointerDown(event); },
            .child = ui::GestureDetector({
                .onTap = [this, data] { controller_->selectItemByUser(data); },
                .child = ui::Opacity({.opacity = hidden ? 0.0 : 1.0, .child = buildRawItem(context, *record)}),
            }),
        }),
    });
  }

  // --- TheatreView ---
  TheatreStage<X>* stage() override { return stage_; }

  // Lists only: measures the column of all rows (or, across a horizontal
  // list, multiplies the fixed extent), raises the cache extent so the list
  // builds every row, and calls back after the frame that laid them out.
  void forceToLayoutAllItems(std::function<void()> then) override {
    if (controller_->layoutType != TheatreLayoutType::list) {
      logTheatreWarning("Only support \"list\" layout type currently!");
      then();
      return;
    }
    const std::vector<ItemPtr>& records = controller_->records();
    if (records.empty()) {
      then();
      return;
    }
    auto weak = this->weak_from_this();
    auto apply = [weak, then = std::move(then)](double extent) {
      auto self = std::static_pointer_cast<Theatre>(weak.lock());
      if (!self || !self->mounted()) return;
      self->raiseCacheExtent(extent, then);
    };
    if (controller_->scrollAxis == Axis::horizontal) {
      apply(controller_->itemExtent.value_or(0) * static_cast<double>(records.size()));
      return;
    }
    ui::Widgets rows;
    rows.reserve(records.size());
    for (const ItemPtr& record : records) rows.push_back(buildRawItem(this->context(), *record));
    std::optional<ui::Rect> stageRect = stageGlobalRect();
    ui::WidgetRef column = ui::SizedBox({
        .width = stageRect ? stageRect->width() : 0.0,
        .child = ui::Column({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(rows)}),
    });
    ui::Future<std::vector<ui::Size>> measured = UILayoutManager::measure(this->context(), {column});
    measured.onComplete([measured, apply] {
      const std::vector<ui::Size>& sizes = measured.value();
      apply(sizes.empty() ? 0.0 : sizes.front().height);
    });
  }

  void scrollTo(const ItemPtr& item) override {
    if (item->layouted()) {
      scrollToLayouted(item->key());
      return;
    }
    auto weak = this->weak_from_this();
    forceToLayoutAllItems([weak, item] {
      auto self = std::static_pointer_cast<Theatre>(weak.lock());
      if (self && self->mounted() && item->layouted()) self->scrollToLayouted(item->key());
    });
  }

  // Scrolls a laid-out row into view over 160 ms; a request while one runs
  // is dropped, one while the controller holds scrolling back is retried
  // after an animation's time.
  void scrollToLayouted(TheatreItemKey key) {
    if (isScrolling_) return;
    if (!controller_->canScroll()) {
      logTheatreWarning("[_scrollToLayouted] Animating, should retry later");
      auto weak = this->weak_from_this();
      retryTimer_ = ui::Timer(controller_->animationDuration(), [weak, key] {
        auto self = std::static_pointer_cast<Theatre>(weak.lock());
        if (self && self->mounted()) self->scrollToLayouted(key);
      });
      return;
    }
    std::optional<RowInViewport> row = rowInViewport(key);
    std::optional<double> target = row ? row->scrollTarget() : std::nullopt;
    if (!target) return;
    isScrolling_ = true;
    auto weak = this->weak_from_this();
    scrollController_->position()
        ->animateTo(*target, kScrollIntoViewDuration, ui::Curves::easeInOut)
        .onComplete([weak] {
          auto self = std::static_pointer_cast<Theatre>(weak.lock());
          if (!self || !self->mounted()) return;
          self->setState([&] { self->isScrolling_ = false; });
          if (self->dragSession_) self->dragSession_->markEntriesNeedBuild();
        });
  }

  // One step of a drag held near an edge of the list (kEdgeScrollBand):
  // the list moves that way. False when the pointer is near neither edge,
  // lies beside the list, or the list stands at that end.
  bool scrollTowardEdge(ui::Offset globalPosition) {
    ui::ScrollPosition* position = scrollController_ ? scrollController_->position() : nullptr;
    std::optional<ui::Rect> viewport = stageGlobalRect();
    if (!position || !viewport) return false;
    const bool vertical =
        controller_->layoutType == TheatreLayoutType::grid || controller_->scrollAxis == Axis::vertical;
    const double across = vertical ? globalPosition.dx : globalPosition.dy;
    if (across < (vertical ? viewport->left : viewport->top) ||
        across > (vertical ? viewport->right : viewport->bottom))
      return false;
    // Offsets grow leftwards in a row that runs from the right: measured
    // from the right, mirrored.
    std::optional<double> step =
        vertical ? edgeScrollStep(position->metrics(), viewport->top, viewport->bottom, globalPosition.dy)
        : rightToLeft_
            ? edgeScrollStep(position->metrics(), -viewport->right, -viewport->left, -globalPosition.dx)
            : edgeScrollStep(position->metrics(), viewport->left, viewport->right, globalPosition.dx);
    if (!step) return false;
    position->pointerScroll(*step);
    return true;
  }

  bool isOnScreen(TheatreItemKey key) const {
    std::optional<RowInViewport> row = rowInViewport(key);
    return row && row->isOnScreen();
  }

  void scheduleFrame(std::function<void()> change) override {
    if (this->mounted()) this->setState(change);
  }
  void requestFocus() override {
    if (takesFocus()) focusNode().requestFocus();
  }
  bool hasFocus() const override {
    return takesFocus() && const_cast<Theatre*>(this)->focusNode().hasFocus();
  }
  bool isDragging() const override { return dragSession_ != nullptr; }
  ui::TextDirection textDirection() const override { return textDirection_; }
  bool isItemDragging(const TheatreItem<X>& item) const override {
    if (!dragSession_) return false;
    return std::ranges::any_of(dragSession_->draggingItems(), [&item](const ItemPtr& r) { return r.get() == &item; });
  }
  std::optional<ui::Rect> globalRectOf(TheatreItemKey key) const override {
    auto found = slots_.find(key);
    return found == slots_.end() ? std::nullopt : found->second->globalRect();
  }
  std::optional<ui::Rect> localRectOf(TheatreItemKey key) const override {
    std::optional<ui::Rect> global = globalRectOf(key);
    std::optional<ui::Rect> stage = stageGlobalRect();
    if (!global || !stage) return std::nullopt;
    return global->shift({-stage->left, -stage->top});
  }

  // --- Slots and dragging ---
  void registerSlot(TheatreSlotState& slot) override { slots_[slot.itemKey()] = &slot; }
  void unregisterSlot(TheatreSlotState& slot) override {
    auto found = slots_.find(slot.itemKey());
    if (found != slots_.end() && found->second == &slot) slots_.erase(found);
  }
  TheatreSlotState* getSlotAt(ui::Offset globalPosition) const { return findTheatreSlotAt(*this, globalPosition); }
  // The items run from the right edge, as a row does in a right-to-left language.
  bool runsRightToLeft() const { return rightToLeft_; }
  ItemPtr slotToItem(const TheatreSlotState& slot) const {
    for (const ItemPtr& record : controller_->records()) {
      if (record->key() == slot.itemKey()) return record;
    }
    return nullptr;
  }

  // The drag recognizer's start: a drag of the row under the pointer,
  // unless an animation or another pointer's drag runs.
  std::unique_ptr<ui::Drag> dragStart(ui::Offset globalPosition) {
    if (stage_ && stage_->phase() != StagePhase::none) return nullptr;
    if (dragSession_) return nullptr;
    const TheatreDragFactory<X>& createDrag = this->widget().args.createDrag;
    TheatreSlotState* slot = getSlotAt(globalPosition);
    ItemPtr record = slot ? slotToItem(*slot) : nullptr;
    if (!record) return nullptr;
    auto weak = this->weak_from_this();
    TheatreController<X>* controller = controller_;
    TheatreDragRequest<X> request{
        .controller = controller_,
        .globalPosition = globalPosition,
        .item = record,
        .onDispose =
            [weak] {
              auto self = std::static_pointer_cast<Theatre>(weak.lock());
              if (self) self->dragSession_ = nullptr;
            },
        .onStart =
            [controller, record] {
              if (controller->selectWhenDragging) controller->selectItem(record->data());
            },
    };
    std::shared_ptr<TheatreDragSession<X>> session =
        createDrag ? createDrag(std::move(request)) : makeRowDragSession(*this, std::move(request));
    if (!session) return nullptr;
    dragSession_ = session;
    this->setState();
    return std::make_unique<ForwardingDrag>(session);
  }

 private:
  static constexpr std::chrono::milliseconds kScrollIntoViewDuration{160};

  // Hands the recognizer's moves to the shared session.
  class ForwardingDrag : public ui::Drag {
   public:
    explicit ForwardingDrag(std::shared_ptr<TheatreDragSession<X>> session) : session_(std::move(session)) {}
    void update(const ui::DragUpdateDetails& details) override { session_->update(details); }
    void end(const ui::DragEndDetails& details) override { session_->end(details); }
    void cancel() override { session_->cancel(); }

   private:
    std::shared_ptr<TheatreDragSession<X>> session_;
  };

  bool takesFocus() const { return controller_ && (controller_->canRequestFocus || controller_->focusNode); }

  void setController(TheatreController<X>* controller) {
    if (controller == controller_) return;
    if (controller_) {
      // The owner may already have destroyed the old controller.
      if (!controllerLifetime_.expired()) controller_->detach(*this);
      // Its animation, its pending scroll and its drag are not the new
      // one's; a dropped drag would wait for an end that never comes.
      if (stage_) stage_->dropAnimation();
      disposeDragSession();
      retryTimer_.cancel();
    }
    controller_ = controller;
    controllerLifetime_ = controller_->lifetime();
    controller_->attach(*this);
    scrollController_ = std::make_unique<ui::ScrollController>();
    if (dragRecognizer_) dragRecognizer_->dispose();
    dragRecognizer_ = std::make_unique<ui::ImmediateMultiDragGestureRecognizer>();
    dragRecognizer_->onStart = [this](ui::Offset position) { return dragStart(position); };
    actions_ = theatreActions(*controller_);
  }

  // Only a touch, a stylus or the primary mouse button alone starts a drag
  // or takes the focus; a secondary press belongs to context menus.
  void handlePointerDown(const ui::PointerEvent& event) {
    if (event.kind == ui::PointerDeviceKind::mouse && event.buttons != ui::kPrimaryButton) return;
    dragRecognizer_->addPointer(event);
    if (takesFocus()) focusNode().requestFocus();
  }

  void onFocusChange(bool) {
    UIEditableStateNotification().dispatch(this->context());
    this->setState();
  }

  void raiseCacheExtent(double extent, const std::function<void()>& then) {
    this->setState([&] { cacheExtent_ = kCacheExtentFactor * extent; });
    // Falls back at the next rebuild after the timer.
    cacheExtentResetTimer_ = ui::Timer(kCacheExtentReset, [this] { cacheExtent_.reset(); });
    ui::WidgetsBinding* binding = ui::WidgetsBinding::instance();
    if (!binding) return;
    binding->addPostFrameCallback([weak = this->weak_from_this(), then](ui::Duration) {
      auto self = weak.lock();
      if (self && self->mounted()) then();
    });
  }

  std::optional<RowInViewport> rowInViewport(TheatreItemKey key) const {
    ui::ScrollPosition* position = scrollController_ ? scrollController_->position() : nullptr;
    std::optional<ui::Rect> row = globalRectOf(key);
    std::optional<ui::Rect> viewport = stageGlobalRect();
    if (!position || !row || !viewport) return std::nullopt;
    bool vertical = controller_->layoutType == TheatreLayoutType::grid || controller_->scrollAxis == Axis::vertical;
    if (rightToLeft_) {
      // Offsets grow leftwards: measured from the right, mirrored.
      return RowInViewport{
          .pixels = position->pixels(),
          .minScrollExtent = position->minScrollExtent(),
          .maxScrollExtent = position->maxScrollExtent(),
          .rowStart = -row->right,
          .rowEnd = -row->left,
          .viewportStart = -viewport->right,
          .viewportEnd = -viewport->left,
      };
    }
    return RowInViewport{
        .pixels = position->pixels(),
        .minScrollExtent = position->minScrollExtent(),
        .maxScrollExtent = position->maxScrollExtent(),
        .rowStart = vertical ? row->top : row->left,
        .rowEnd = vertical ? row->bottom : row->right,
        .viewportStart = vertical ? viewport->top : viewport->left,
        .viewportEnd = vertical ? viewport->bottom : viewport->right,
    };
  }

  ui::WidgetRef buildList() {
    const bool horizontal = controller_->scrollAxis == Axis::horizontal;
    ui::WidgetRef list = ui::ListView({
        .scrollDirection = horizontal ? ui::Axis::horizontal : ui::Axis::vertical,
        .controller = scrollController_.get(),
        .itemExtent = controller_->itemExtent,
        .cacheExtent = cacheExtent_,
        .itemCount = static_cast<int>(controller_->records().size()),
        .itemBuilder = [this](ui::BuildContext& context, int index) { return buildItem(context, index); },
        .reverse = rightToLeft_,
    });
    if (!horizontal) return list;
    return ui::Listener({
        .onPointerSignal = [this](const ui::PointerEvent& event) { scrollSidewaysByWheel(event); },
        .child = std::move(list),
    });
  }

  // A plain mouse wheel over a horizontal list scrolls it sideways, or rows
  // past the list's edge could be reached only by clicks at its edges.
  void scrollSidewaysByWheel(const ui::PointerEvent& event) {
    ui::ScrollPosition* position = scrollController_ ? scrollController_->position() : nullptr;
    if (!position || event.type != ui::PointerEventType::scroll) return;
    const std::optional<double> step = sidewaysWheelStep(position->metrics(), event.scrollDelta);
    ui::GestureBinding* binding = ui::GestureBinding::instance();
    if (!step || !binding) return;
    binding->pointerSignalResolver().registerHandler(
        event, [position, step = *step](const ui::PointerEvent&) { position->pointerScroll(step); });
  }

  // Columns from the width: ceil(width / (maxCrossAxisExtent +
  // crossAxisSpacing)), sharing the width less the gaps, each as high as
  // its width over the aspect ratio.
  ui::WidgetRef buildGrid() {
    MySliverChildBuilderDelegate<X> delegate{this, this->widget().args.didFinishLayout};
    return ui::GridView({
        .controller = scrollController_.get(),
        .maxCrossAxisExtent = controller_->maxCrossAxisExtent,
        .mainAxisSpacing = controller_->mainAxisSpacing,
        .crossAxisSpacing = controller_->crossAxisSpacing,
        .childAspectRatio = controller_->childAspectRatio,
        .itemCount = static_cast<int>(controller_->records().size()),
        .itemBuilder = delegate.builder(),
        .onDidFinishLayout = delegate.onDidFinishLayout(),
        // The grid's arrow keys and drop places read the cells left to
        // right, so the cells stay in that order in every language.
        .textDirection = ui::TextDirection::ltr,
    });
  }

  TheatreController<X>* controller_ = nullptr;
  std::weak_ptr<const void> controllerLifetime_;
  std::unique_ptr<ui::ScrollController> scrollController_;
  ui::FocusScopeNode ownFocusNode_{ui::FocusNode::Args{.debugLabel = "TheatreInternal"}};
  Stage<X>* stage_ = nullptr;
  std::shared_ptr<TheatreDragSession<X>> dragSession_;
  std::unique_ptr<ui::ImmediateMultiDragGestureRecognizer> dragRecognizer_;
  ui::GlobalKey stageKey_;
  bool isScrolling_ = false;
  bool rightToLeft_ = false;
  ui::TextDirection textDirection_ = ui::TextDirection::ltr;
  std::optional<double> cacheExtent_;
  ui::Timer cacheExtentResetTimer_;
  ui::Timer retryTimer_;
  std::unordered_map<TheatreItemKey, TheatreSlotState*> slots_;
  ui::ActionMap actions_;
};

}  // namespace folivra
