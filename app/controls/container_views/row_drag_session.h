#pragma once

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "base/src/svg_icon.h"
#include "controls/container_views/drop_geometry.h"
#include "controls/container_views/scroll_into_view.h"
#include "controls/container_views/stage.h"
#include "controls/container_views/theatre_drag.h"
#include "controls/container_views/theatre_slot.h"
#include "controls/measure.h"
#include "ui/foundation/timer.h"
#include "ui/material/theme.h"
#include "ui/widgets/binding.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/flex_widgets.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/overlay.h"
#include "ui/widgets/stack_widgets.h"

namespace folivra {

template <class X>
class Theatre;

// One pointer drag of rows inside a theatre (mouse, touch or stylus alike).
// It paints a copy of the dragged rows under the pointer and shows where
// they would land, all in entries of the nearest overlay above the theatre
// so they may leave the list's bounds; the stage validates each place. On
// release it asks the controller to reorder, and while the stage moves the
// other rows the copy flies to the rows' new place; the stage disposes the
// drag when that animation ends.
template <class X>
class RowDragSession : public TheatreDragSession<X>, public std::enable_shared_from_this<RowDragSession<X>> {
 public:
  using ItemPtr = TheatreItemPtr<X>;
  using Position = TheatrePosition<X>;

  // The pointer must travel further than this before the drag counts as moved.
  static constexpr double kMoveThreshold = 8;
  static constexpr double kMovedOpacity = 0.6;
  static constexpr double kArrowSize = 24;
  static constexpr ui::Color kDropAsChildColor{0xFF448AFF};

  // The entries, bottom to top.
  enum Entry { feedback, dropAsChildBox, insertArrow, insertLine, dropAnimation, placeholder, entryCount };

  static std::shared_ptr<RowDragSession> create(Theatre<X>& theatre, TheatreDragRequest<X> request) {
    auto session = std::shared_ptr<RowDragSession>(new RowDragSession(theatre, std::move(request)));
    session->setupEntries();
    session->init();
    return session;
  }

  RowDragSession(const RowDragSession&) = delete;
  RowDragSession& operator=(const RowDragSession&) = delete;
  // A drag dropped without dispose (its theatre went first) still leaves the
  // overlay clean.
  ~RowDragSession() override {
    for (const auto& entry : entries_) entry->remove();
  }

  // --- Read by the theatre, the stage and the tests ---
  // Empty until the rows' rectangle is known: the theatre hides the rows
  // only once their copy can cover them.
  const std::vector<ItemPtr>& draggingItems() const override {
    static const std::vector<ItemPtr> none;
    return draggingItemsRect_ ? draggingItems_ : none;
  }
  bool hasPerformedValidDrag() const override { return moved_; }
  bool moved() const { return moved_; }
  bool inProgress() const { return inProgress_; }
  ui::Offset startPosition() const { return startPosition_; }
  ui::Offset currentPosition() const { return currentPosition_; }
  const std::optional<ui::Rect>& draggingItemsRect() const { return draggingItemsRect_; }
  const std::optional<ui::Rect>& dropTargetRect() const { return dropTargetRect_; }
  const std::optional<Position>& dropPosition() const { return dropPosition_; }
  const ui::OverlayEntries& entries() const { return entries_; }
  bool disposed() const { return disposed_; }
  // The copy under the pointer, while the drag is in progress.
  const ui::GlobalKey& feedbackKey() const { return feedbackKey_; }

  void setDropTargetRect(const ui::Rect& rect) override { dropTargetRect_ = rect; }
  void markEntriesNeedBuild() override {
    for (const auto& entry : entries_) entry->markNeedsBuild();
  }

  // --- The gesture ---
  void update(const ui::DragUpdateDetails& details) override {
    if (disposed_ || !inProgress_ || !liveTheatre()) return;
    currentPosition_ = details.globalPosition;
    if (!moved_ && (currentPosition_ - startPosition_).distance() > kMoveThreshold) {
      moved_ = true;
      if (onStart_) onStart_();
    }
    onDragUpdate(currentPosition_);
    if (moved_ && !edgeScrollTimer_.isActive() && scrollTowardEdge()) {
      std::weak_ptr<RowDragSession> weak = this->weak_from_this();
      edgeScrollTimer_ = ui::Timer::periodic(kEdgeScrollPeriod, [weak] {
        if (auto self = weak.lock(); self && !self->scrollTowardEdge()) self->edgeScrollTimer_.cancel();
      });
    }
    markEntriesNeedBuild();
  }

  void end(const ui::DragEndDetails&) override {
    if (disposed_ || !inProgress_) return;
    inProgress_ = false;
    edgeScrollTimer_.cancel();
    onDragEnd();
  }

  // The pointer was taken away (or the theatre went): the drag ends without
  // a drop and changes nothing.
  void cancel() override {
    if (disposed_) return;
    inProgress_ = false;
    edgeScrollTimer_.cancel();
    Theatre<X>* theatre = liveTheatre();
    if (!theatre) {
      dispose();
      return;
    }
    theatre->controller().scheduleFrame([self = this->shared_from_this()] { self->dispose(); });
  }

  void dispose() override {
    if (disposed_) return;
    disposed_ = true;
    edgeScrollTimer_.cancel();
    auto keepAlive = this->weak_from_this().lock();
    if (onDispose_) onDispose_();
    for (const auto& entry : entries_) entry->remove();
    entries_.clear();
  }

  // --- Geometry of the entries, window coordinates ---
  // The drop row's rectangle; none without a drop position or when the row
  // is not laid out.
  std::optional<ui::Rect> dropItemRect() const {
    ItemPtr row = dropRecord();
    return row ? row->globalRect() : std::nullopt;
  }
  std::optional<ui::Offset> insertLineOrigin() const {
    std::optional<ui::Rect> row = dropItemRect();
    if (!row || dropPosition_->affinity == Affinity::center) return std::nullopt;
    Affinity side = dropPosition_->affinity;
    // Before a row is right of it in a row that runs from the right.
    if (runsRightToLeft()) side = side == Affinity::start ? Affinity::end : Affinity::start;
    return placeholderOrigin(controller_->dropAxis, *row, controller_->itemSpacing, side);
  }
  std::optional<InsertArrowPlacement> arrowPlacement() const {
    std::optional<ui::Rect> row = dropItemRect();
    if (!row) return std::nullopt;
    ui::Offset anchor = dropPosition_->affinity == Affinity::center ? ui::Offset{row->left, row->center().dy}
                                                                    : *insertLineOrigin();
    return insertArrowPlacement(controller_->dropAxis, anchor, *row, windowSize());
  }

 private:
  RowDragSession(Theatre<X>& theatre, TheatreDragRequest<X> request)
      : controller_(request.controller),
        controllerLifetime_(request.controller->lifetime()),
        theatre_(std::static_pointer_cast<Theatre<X>>(theatre.weak_from_this().lock())),
        onDispose_(std::move(request.onDispose)),
        onStart_(std::move(request.onStart)),
        startPosition_(request.globalPosition),
        currentPosition_(request.globalPosition) {
    draggingItems_.push_back(request.item);
    if (controller_->getDescendantsForDraggingItem) {
      for (ItemPtr& record :
           controller_->itemsLoaderForData(controller_->getDescendantsForDraggingItem(request.item->data()))) {
        if (record != request.item) draggingItems_.push_back(std::move(record));
      }
    }
  }

  // None once the theatre went or its controller did: the owner may
  // destroy the controller before the theatre hears of a new one.
  Theatre<X>* liveTheatre() const {
    auto theatre = theatre_.lock();
    return theatre && theatre->mounted() && !controllerLifetime_.expired() ? theatre.get() : nullptr;
  }

  bool runsRightToLeft() const {
    Theatre<X>* theatre = liveTheatre();
    return theatre && theatre->runsRightToLeft();
  }

  static ui::Size windowSize() {
    ui::WidgetsBinding* binding = ui::WidgetsBinding::instance();
    return binding ? binding->renderView().configuration().size : ui::Size{};
  }

  ItemPtr dropRecord() const {
    return dropPosition_ ? controller_->positionToInternalItem(*dropPosition_) : nullptr;
  }

  std::optional<StagePhase> stagePhase() const {
    Theatre<X>* theatre = liveTheatre();
    Stage<X>* stage = theatre ? theatre->stageState() : nullptr;
    return stage ? std::optional(stage->phase()) : std::nullopt;
  }

  // --- Set-up ---
  void setupEntries() {
    std::weak_ptr<RowDragSession> weak = this->weak_from_this();
    for (int which = 0; which < entryCount; ++which) {
      entries_.push_back(ui::OverlayEntry::create({.builder = [weak, which](ui::BuildContext& context) {
        auto self = weak.lock();
        if (!self || self->disposed_ || !self->liveTheatre()) return ui::WidgetRef(ui::SizedBox::shrink());
        return self->buildEntry(static_cast<Entry>(which), context);
      }}));
    }
    Theatre<X>* theatre = liveTheatre();
    // The nearest overlay above the theatre holds the entries.
    if (ui::OverlayState* overlay = theatre ? ui::Overlay::of(theatre->context()) : nullptr) overlay->insertAll(entries_);
  }

  // With one row, its rectangle; with several, the first row's corner with
  // the size of their column as wide as the stage, measured off screen.
  void init() {
    Theatre<X>* theatre = liveTheatre();
    if (!theatre) return;
    std::optional<ui::Rect> first = draggingItems_.front()->globalRect();
    if (!first) return;
    if (draggingItems_.size() == 1) {
      finishInit(*first);
      return;
    }
    std::optional<ui::Rect> stage = theatre->stageGlobalRect();
    ui::WidgetRef column = ui::SizedBox({.width = stage ? stage->width() : first->width(), .child = copyOfRows()});
    ui::Future<std::vector<ui::Size>> measured = UILayoutManager::measure(theatre->context(), {column});
    std::weak_ptr<RowDragSession> weak = this->weak_from_this();
    ui::Offset corner = first->topLeft();
    measured.onComplete([weak, measured, corner] {
      auto self = weak.lock();
      const std::vector<ui::Size>& sizes = measured.value();
      if (self && !self->disposed_ && !sizes.empty()) self->finishInit(ui::Rect::fromOffsetSize(corner, sizes.front()));
    });
  }

  void finishInit(const ui::Rect& rect) {
    draggingItemsRect_ = rect;
    feedbackSnapshot_ = buildFeedbackInnerWidget(1.0);
    // The dragged rows turn invisible; the copy covers them.
    if (Theatre<X>* theatre = liveTheatre()) theatre->controller().scheduleFrame([] {});
    markEntriesNeedBuild();
  }

  // --- Moving ---
  void onDragUpdate(ui::Offset g) {
    Theatre<X>* theatre = liveTheatre();
    if (!theatre) return;
    TheatreSlotState* slot = theatre->getSlotAt(g);
    ItemPtr row = slot ? theatre->slotToItem(*slot) : nullptr;
    std::optional<ui::Rect> slotRect = slot ? slot->globalRect() : std::nullopt;
    if (!row || !slotRect) return;
    theatre->scrollTo(row);
    ui::Offset inRow = g - slotRect->topLeft();
    // The half nearer the row's start is its right one in a row that runs from the right.
    if (theatre->runsRightToLeft()) inRow = {slotRect->width() - inRow.dx, inRow.dy};
    Affinity affinity = computeDropAffinity(controller_->tree, controller_->dropAxis, inRow, slotRect->size());
    Position proposal{row->data(), affinity};
    Stage<X>* stage = theatre->stageState();
    std::optional<Position> answer = stage ? stage->onDragUpdate(g, proposal, draggingItems_) : proposal;
    if (answer == dropPosition_) return;
    controller_->scheduleFrame([self = this->shared_from_this(), answer] { self->dropPosition_ = answer; });
  }

  // Held near an edge of the list, the drag moves the list a step; once the
  // rows have been laid out in their new places, the drop follows the row
  // now under the pointer. False when there was no step to take.
  bool scrollTowardEdge() {
    Theatre<X>* theatre = inProgress_ && !disposed_ ? liveTheatre() : nullptr;
    if (!theatre || !theatre->scrollTowardEdge(currentPosition_)) return false;
    if (ui::WidgetsBinding* binding = ui::WidgetsBinding::instance()) {
      binding->addPostFrameCallback([weak = this->weak_from_this()](ui::Duration) {
        auto self = weak.lock();
        if (!self || self->disposed_ || !self->inProgress_) return;
        self->onDragUpdate(self->currentPosition_);
        self->markEntriesNeedBuild();
      });
    }
    return true;
  }

  // --- Release ---
  void onDragEnd() {
    Theatre<X>* theatre = liveTheatre();
    if (!theatre) {
      dispose();
      return;
    }
    controller_->scheduleFrame([self = this->shared_from_this()] {
      if (self->dropPosition_ && !self->draggingItemsRect_) {
        logTheatreDebug("Cancel dropping since it doesn't get inited!");
      }
      if (!self->dropPosition_ || !self->draggingItemsRect_) {
        self->dispose();
      } else {
        self->performDrop();
      }
    });
  }

  void performDrop() {
    feedbackOriginWhenDropping_ = feedbackOrigin();
    const Position position = *dropPosition_;
    std::optional<std::vector<X>> appended;
    if (position.affinity == Affinity::center && controller_->getCollapsedDescendants) {
      appended = controller_->getCollapsedDescendants(position.item);
    }
    if (controller_->onWillReorderByDragging) {
      std::vector<X> data;
      for (const ItemPtr& record : draggingItems_) data.push_back(record->data());
      controller_->onWillReorderByDragging(position, data);
    }
    // A refused reorder starts no animation, so no stage end would ever
    // dispose the drag; its copy and pictures would stay on screen.
    if (!controller_->reorderInternal(position, draggingItems_, std::move(appended))) {
      dispose();
      return;
    }
    markEntriesNeedBuild();
  }

  // Where the copy under the pointer stands now.
  ui::Offset feedbackOrigin() const {
    ui::BuildContext* context = feedbackKey_.currentContext();
    std::optional<ui::Rect> rect = context ? globalRectOf(context->findRenderObject()) : std::nullopt;
    if (rect) return rect->topLeft();
    return draggingItemsRect_->topLeft() + (currentPosition_ - startPosition_);
  }

  // --- Pictures ---
  ui::WidgetRef copyOfRows() const {
    Theatre<X>* theatre = liveTheatre();
    if (!theatre) return ui::SizedBox::shrink();
    ui::Widgets rows;
    for (const ItemPtr& record : draggingItems_) rows.push_back(theatre->buildRawItem(theatre->context(), *record));
    if (rows.size() == 1) return rows.front();
    return ui::Column({.mainAxisSize = ui::MainAxisSize::min,
                       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                       .children = std::move(rows)});
  }

  ui::WidgetRef buildFeedbackInnerWidget(double opacity, ui::Key key = {}) const {
    return ui::Opacity({.key = std::move(key), .opacity = opacity, .child = copyOfRows()});
  }

  ui::WidgetRef buildEntry(Entry which, ui::BuildContext& context) {
    ui::WidgetRef built;
    switch (which) {
      case feedback: built = buildFeedback(context); break;
      case dropAsChildBox: built = buildDropAsChildHighlightBox(); break;
      case insertArrow: built = buildInsertArrowSign(); break;
      case insertLine: built = buildInsertPlaceholderLine(context); break;
      case dropAnimation: built = buildDropAnimation(); break;
      case placeholder: built = buildPlaceholder(); break;
      case entryCount: break;
    }
    return built ? built : ui::WidgetRef(ui::SizedBox::shrink());
  }

  // The pictures never take the pointer: the rows below must stay findable
  // under it.
  static ui::WidgetRef inert(ui::WidgetRef child) { return ui::IgnorePointer({.child = std::move(child)}); }

  static ui::WidgetRef at(const ui::Rect& rect, ui::WidgetRef child, ui::Key key = {}) {
    return ui::Positioned({.key = std::move(key), .left = rect.left, .top = rect.top, .width = rect.width(),
                           .height = rect.height(), .child = inert(std::move(child))});
  }

  ui::WidgetRef animatedAt(const std::string& key, const ui::Rect& rect, ui::WidgetRef child) const {
    return ui::AnimatedPositioned({.key = ui::ValueKey<std::string>(key), .left = rect.left, .top = rect.top,
                                   .width = rect.width(), .height = rect.height(),
                                   .duration = controller_->animationDuration(), .child = inert(std::move(child))});
  }

  // The only entry placed in the overlay's own coordinates.
  ui::WidgetRef buildFeedback(ui::BuildContext& context) const {
    if (!inProgress_ || !draggingItemsRect_) return nullptr;
    ui::Offset overlayOrigin;
    if (ui::OverlayState* overlay = ui::Overlay::of(context)) {
      if (auto rect = globalRectOf(overlay->context().findRenderObject())) overlayOrigin = rect->topLeft();
    }
    ui::Rect rect = draggingItemsRect_->shift(currentPosition_ - startPosition_ - overlayOrigin);
    return at(rect, buildFeedbackInnerWidget(moved_ ? kMovedOpacity : 1.0, feedbackKey_));
  }

  ui::WidgetRef buildDropAsChildHighlightBox() const {
    if (!inProgress_ || !dropPosition_ || dropPosition_->affinity != Affinity::center) return nullptr;
    ItemPtr row = dropRecord();
    std::optional<ui::Rect> rect = row ? row->intrinsicRect() : std::nullopt;
    if (!rect) return nullptr;
    return at(*rect, ui::Container({
                         .decoration = ui::BoxDecoration{.border = ui::Border::all({kDropAsChildColor, 2})},
                         .margin = ui::EdgeInsets::all(4),
                     }));
  }

  ui::WidgetRef buildInsertArrowSign() const {
    if (!inProgress_ || !dropPosition_) return nullptr;
    std::optional<InsertArrowPlacement> placement = arrowPlacement();
    if (!placement) return nullptr;
    double radians = placement->degrees * std::numbers::pi / 180;
    ui::Matrix4 transform = ui::Matrix4::translation(placement->offset.dx, placement->offset.dy) *
                            ui::Matrix4::rotationZ(radians);
    return ui::Positioned({
        .left = placement->position.dx,
        .top = placement->position.dy,
        .width = kArrowSize,
        .height = kArrowSize,
        .child = inert(ui::Transform({.transform = transform,
                                      .child = SVGIcon({.name = "arrow-thick-down", .selected = true, .size = kArrowSize})})),
    });
  }

  ui::WidgetRef buildInsertPlaceholderLine(ui::BuildContext& context) const {
    if (!inProgress_ || !dropPosition_) return nullptr;
    std::optional<ui::Offset> origin = insertLineOrigin();
    if (!origin) return nullptr;
    ui::Rect row = *dropItemRect();
    ui::Color color = ui::Theme::of(context).toggleableActiveColor();
    if (!controller_->tree) {
      return at(flatInsertLineRect(controller_->dropAxis, *origin, row), ui::ColoredBox({.color = color}),
                ui::ValueKey<std::string>("Drop-Insert-Line"));
    }
    std::optional<ui::Rect> intrinsic = dropRecord()->intrinsicRect();
    ui::Offset corner = treeInsertMarkerOrigin(*origin, row, *intrinsic);
    ui::WidgetRef marker = ui::Row({
        .mainAxisSize = ui::MainAxisSize::min,
        .children = {ui::Container({.decoration = ui::BoxDecoration{.border = ui::Border::all({color, 2}),
                                                                    .shape = ui::BoxShape::circle},
                                    .width = 8,
                                    .height = 8}),
                     ui::SizedBox({.width = std::max(0.0, intrinsic->width() - 16),
                                   .height = 2,
                                   .child = ui::ColoredBox({.color = color})})},
    });
    return ui::Positioned({.key = ui::ValueKey<std::string>("Drop-Insert-Line"),
                           .left = corner.dx,
                           .top = corner.dy,
                           .child = inert(marker)});
  }

  // After the release: the copy stands where it was let go until the stage
  // reaches frame3, then flies to where the rows land. When that place is
  // still unknown in frame3 (the rows are not laid out) it stays where it
  // was let go until the stage's end disposes the drag.
  ui::WidgetRef buildDropAnimation() const {
    if (inProgress_ || !draggingItemsRect_) return nullptr;
    bool landing = stagePhase() == StagePhase::frame3 && dropTargetRect_;
    ui::Rect rect = landing ? *dropTargetRect_
                            : ui::Rect::fromOffsetSize(feedbackOriginWhenDropping_, draggingItemsRect_->size());
    ui::WidgetRef copy = landing ? buildFeedbackInnerWidget(1.0) : feedbackSnapshot_;
    if (draggingItems_.size() > 1) {
      // The copy keeps its full height while the box's height changes.
      copy = ui::Stack({.fit = ui::StackFit::expand,
                        .clip = ui::Clip::hardEdge,
                        .children = {ui::Positioned(
                            {.left = 0, .top = 0, .right = 0, .height = draggingItemsRect_->height(), .child = copy})}});
    }
    return animatedAt("Drop-Feedback", rect, copy);
  }

  ui::WidgetRef buildPlaceholder() const {
    Theatre<X>* theatre = liveTheatre();
    if (!theatre || !theatre->widget().args.placeholderBuilder) return nullptr;
    const ItemPtr& first = draggingItems_.front();
    std::optional<ui::Rect> now = first->globalRect();
    if (!now) return nullptr;
    ui::WidgetRef child = theatre->widget().args.placeholderBuilder(theatre->context(), first->index(), first->data());
    if (inProgress_) return at(*now, child, ui::ValueKey<std::string>("Drop-Dragging-Placeholder"));
    if (!draggingItemsRect_) return nullptr;
    ui::Rect rect = stagePhase() == StagePhase::frame3
                        ? placeholderEndRect(controller_->dropAxis, *draggingItemsRect_, *now)
                        : *draggingItemsRect_;
    return animatedAt("Animation-Drop-Dragging-Placeholder", rect, child);
  }

  TheatreController<X>* controller_;
  std::weak_ptr<const void> controllerLifetime_;
  std::weak_ptr<Theatre<X>> theatre_;
  std::function<void()> onDispose_;
  std::function<void()> onStart_;
  const ui::Offset startPosition_;
  bool moved_ = false;
  std::optional<ui::Rect> draggingItemsRect_;
  std::optional<ui::Rect> dropTargetRect_;
  ui::WidgetRef feedbackSnapshot_;
  ui::Offset feedbackOriginWhenDropping_;
  ui::Offset currentPosition_;
  bool inProgress_ = true;
  std::vector<ItemPtr> draggingItems_;
  std::optional<Position> dropPosition_;
  // Identifies the copy under the pointer, to find where it stands at the drop.
  ui::GlobalKey feedbackKey_;
  ui::OverlayEntries entries_;
  bool disposed_ = false;
  ui::Timer edgeScrollTimer_;
};

template <class X>
std::shared_ptr<TheatreDragSession<X>> makeRowDragSession(Theatre<X>& theatre, TheatreDragRequest<X> request) {
  return RowDragSession<X>::create(theatre, std::move(request));
}

}  // namespace folivra
