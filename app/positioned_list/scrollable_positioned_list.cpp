/*
 * Shows a list that can scroll to an item far outside its built range by working with two inner
 * lists. At rest only the primary one is built, and a target it already reports is reached by
 * animating it. For a farther target startScroll sets up the secondary list and arms a callback;
 * the mount of that list fires it, runTransition moves and fades both lists after the frame, and
 * stopScroll ends this and swaps them if the incoming one prevails. Positions reported by either
 * list make updatePositions publish those of the primary.
 */
#include "positioned_list/scrollable_positioned_list.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <optional>

#include "positioned_list/list_display_details.h"
#include "positioned_list/positioned_list.h"
#include "positioned_list/post_mount_callback.h"
#include "ui/animation/animation_controller.h"
#include "ui/animation/tween.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/binding.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/builders.h"
#include "ui/widgets/page_storage.h"
#include "ui/widgets/scroll_notification.h"
#include "ui/widgets/ticker_provider.h"

namespace folivra {

namespace {

// The incoming list's opacity over a far scroll: hidden for the first 40 %,
// fading in over the next 20 %, whole for the last 40 %.
const ui::TweenSequence<double> kOpacitySequence({
    {ui::ConstantTween<double>(0), 40},
    {ui::Tween<double>(0, 1), 20},
    {ui::ConstantTween<double>(1), 40},
});

// Calls `done` once every future has completed.
void whenAll(const std::vector<ui::Future<void>>& futures, std::function<void()> done) {
  // The callbacks share this count. With no futures `done` would never be called; runTransition
  // passes at least the fade.
  auto left = std::make_shared<size_t>(futures.size());
  for (const auto& future : futures) {
    future.onComplete([left, done] {
      if (--*left == 0) done();
    });
  }
}

}  // namespace

// transition_ rises at the start and the end of a far scroll and on dispose. The callbacks of a
// far scroll carry the number they were made with and do nothing once it differs; they hold the
// state weakly, since it may be gone by then.
class ScrollablePositionedListState
    : public ui::TickerProviderStateMixin<ui::State<ScrollablePositionedList>> {
 public:
  void initState() override {
    opacity_ = std::make_unique<ui::AnimationController>(ui::AnimationController::Args{.vsync = this});
    opacity_->addListener([this] { setState(); });
    const auto& args = widget().args;
    std::optional<ItemPosition> stored;
    if (auto* bucket = ui::PageStorage::of(context())) {
      std::any value = bucket->readState(args.storageKey);
      if (auto* position = std::any_cast<ItemPosition>(&value)) stored = *position;
    }
    primary_->target = stored ? stored->index : args.initialScrollIndex;
    // The view shows its centre item no higher than its top edge; an item
    // that stood partly above the view comes back through the offset.
    primary_->alignment = stored ? std::clamp(stored->itemLeadingEdge, 0.0, 1.0) : 0;
    // An item stored at -0.25 gets alignment 0 and overhang 0.25; in a view 800 high the first
    // build turns that into an offset of 200.
    if (stored && stored->itemLeadingEdge < 0) restoredOverhang_ = -stored->itemLeadingEdge;
    // The stored or given index may not fit the present count: 50 in a list of 10 items becomes 9.
    // An empty list is skipped, as clamp needs its lower bound no greater than the upper.
    if (args.itemCount > 0) primary_->target = std::clamp(primary_->target, 0, args.itemCount - 1);
    attach(args.itemScrollController);
    // Both lists get the listener because they trade places; updatePositions reads whichever is
    // primary at the time.
    for (ListDisplayDetails* details : {primary_.get(), secondary_.get()}) {
      details->itemPositionsNotifier.positions.addListener([this] { updatePositions(); });
    }
  }

  void didUpdateWidget(const ScrollablePositionedList& oldWidget) override {
    if (oldWidget.args.itemScrollController != widget().args.itemScrollController) {
      // Another list may have taken over the old controller already; clearing it then would detach
      // that list.
      if (oldWidget.args.itemScrollController && oldWidget.args.itemScrollController->list_ == this) {
        oldWidget.args.itemScrollController->list_ = nullptr;
      }
      attach(widget().args.itemScrollController);
    }
    // The count may have shrunk, and each inner list is built around its target, so the target
    // must stay an existing item, or 0 when there is none.
    const int count = widget().args.itemCount;
    for (ListDisplayDetails* details : {primary_.get(), secondary_.get()}) {
      details->target = count == 0 ? 0 : std::min(details->target, count - 1);
    }
  }

  void dispose() override {
    if (auto* controller = widget().args.itemScrollController; controller && controller->list_ == this) {
      controller->list_ = nullptr;
    }
    // Outstanding callbacks are made void first; then a caller still waiting for a far scroll gets
    // its future completed, as no transition will do it any more.
    ++transition_;
    finishPendingScroll();
    opacity_->stop();
  }

  ui::WidgetRef build(ui::BuildContext&) override {
    return ui::LayoutBuilder({.builder = [this](ui::BuildContext&, const ui::BoxConstraints& constraints) -> ui::WidgetRef {
      const double cacheExtent = std::max(0.0, 2 * constraints.maxHeight);
      // The offset can be worked out only here, where the height is known, and must be in the
      // controller before innerList hands that to the list. An unbounded height gives no usable
      // offset, so the overhang is dropped.
      if (restoredOverhang_ > 0 && std::isfinite(constraints.maxHeight)) {
        primary_->scrollController = std::make_unique<ui::ScrollController>(
            ui::ScrollController::Args{.initialScrollOffset = restoredOverhang_ * constraints.maxHeight});
      }
      restoredOverhang_ = 0;
      const double incoming = transitionOpacity();
      ui::Widgets lists{innerList(*primary_, 1 - incoming, cacheExtent, /*blockNotifications=*/isTransitioning_)};
      if (isTransitioning_) lists.push_back(innerList(*secondary_, incoming, cacheExtent, false));
      return ui::Listener({
          .onPointerDown = [this](const ui::PointerEvent&) { stopScroll(/*cancel=*/true); },
          .child = ui::Stack({.children = std::move(lists)}),
      });
    }});
  }

  ui::Future<void> scrollTo(int index, ui::Duration duration, ui::Curve curve) {
    const int count = widget().args.itemCount;
    if (count == 0) return ui::Future<void>::fromValue();
    index = std::clamp(index, 0, count - 1);
    // The secondary list is still in use by the running transition. That is ended first, and the
    // new scroll waits until a frame has been built without the list, so that it mounts afresh and
    // fires the start callback.
    if (isTransitioning_) {
      stopScroll(/*cancel=*/true);
      if (auto* binding = ui::WidgetsBinding::instance()) {
        // Through scrollTo again: another call may have started a transition
        // meanwhile, whose incoming list is already mounted and would never
        // start this one.
        binding->addPostFrameCallback([weak = weak_from_this(), index, duration, curve](ui::Duration) {
          auto self = std::static_pointer_cast<ScrollablePositionedListState>(weak.lock());
          if (self && self->mounted()) self->scrollTo(index, duration, curve);
        });
        binding->scheduleFrame();
      }
      return ui::Future<void>::fromValue();
    }
    return startScroll(index, duration, curve);
  }

 private:
  ui::WidgetRef innerList(ListDisplayDetails& details, double opacity, double cacheExtent, bool blockNotifications) {
    return ui::Opacity({
        .key = details.key,
        .opacity = opacity,
        .child = ui::NotificationListener<ui::ScrollNotification>({
            .onNotification = [blockNotifications](const ui::ScrollNotification&) { return blockNotifications; },
            .child = PostMountCallback({
                .callback = [this] { startAnimationCallback_(); },
                .child = PositionedList({
                    .itemCount = widget().args.itemCount,
                    .itemBuilder = widget().args.itemBuilder,
                    .controller = details.scrollController.get(),
                    .itemPositionsNotifier = &details.itemPositionsNotifier,
                    .centerIndex = details.target,
                    .anchor = details.alignment,
                    .cacheExtent = cacheExtent,
                }),
            }),
        }),
    });
  }

  void attach(ItemScrollController* controller) {
    if (controller) controller->list_ = this;
  }

  double transitionOpacity() const { return isTransitioning_ ? kOpacitySequence.transform(opacity_->value()) : 0; }

  ui::Future<void> startScroll(int index, ui::Duration duration, ui::Curve curve) {
    ui::ScrollController& main = *primary_->scrollController;
    ui::ScrollPosition* position = main.position();
    if (!position) return ui::Future<void>::fromValue();
    const double viewport = position->viewportDimension();
    const auto& shown = primary_->itemPositionsNotifier.positions.value();
    auto near = std::find_if(shown.begin(), shown.end(), [index](const ItemPosition& p) { return p.index == index; });
    if (near != shown.end()) {
      // Edges are fractions of the view: at offset 1000 in a view of 800, an item at 1.5 gives
      // 1000 + 1.5 * 800 = 2200, which puts it at the top. Near the list's ends the clamp stops
      // short of that; the inner max keeps the clamp's bounds in order.
      double target = main.offset() + near->itemLeadingEdge * viewport;
      target = std::clamp(target, position->minScrollExtent(), std::max(position->minScrollExtent(), position->maxScrollExtent()));
      return main.animateTo(target, duration, curve);
    }

    // With direction 1 and a view of 800, the incoming list starts at offset -1600 and moves to 0
    // while the outgoing one moves 1600 further on, so both travel the same way. With -1 all signs
    // turn round.
    const double direction = index > primary_->target ? 1 : -1;
    const double amount = 2 * viewport;
    secondary_->target = index;
    secondary_->alignment = 0;
    pending_ = std::make_unique<ui::Completer<void>>();
    auto done = pending_->future();
    const int transition = ++transition_;
    // Set before setState, because the rebuild mounts the second list and that mount calls this.
    // The motions wait for the end of the frame, when the new list has been laid out.
    startAnimationCallback_ = [this, transition, direction, amount, duration, curve] {
      auto* binding = ui::WidgetsBinding::instance();
      if (!binding) return;
      binding->addPostFrameCallback([weak = weak_from_this(), transition, direction, amount, duration, curve](ui::Duration) {
        auto self = std::static_pointer_cast<ScrollablePositionedListState>(weak.lock());
        if (self && self->mounted() && self->transition_ == transition) {
          self->runTransition(transition, direction, amount, duration, curve);
        }
      });
    };
    setState([&] { isTransitioning_ = true; });
    return done;
  }

  void runTransition(int transition, double direction, double amount, ui::Duration duration, ui::Curve curve) {
    startAnimationCallback_ = [] {};
    ui::ScrollController& main = *primary_->scrollController;
    ui::ScrollController& incoming = *secondary_->scrollController;
    opacity_->setDuration(duration);
    std::vector<ui::Future<void>> motions{opacity_->forward(0)};
    if (incoming.hasClients()) {
      incoming.jumpTo(-direction * amount);
      motions.push_back(incoming.animateTo(0, duration, curve));
    }
    if (main.hasClients()) motions.push_back(main.animateTo(main.offset() + direction * amount, duration, curve));
    // The fade too must have run its course, or a scroll that could not move
    // far would end before the new list became the main one.
    whenAll(motions, [weak = weak_from_this(), transition] {
      auto self = std::static_pointer_cast<ScrollablePositionedListState>(weak.lock());
      if (self && self->mounted() && self->transition_ == transition) self->stopScroll(/*cancel=*/false);
    });
  }

  void stopScroll(bool cancel) {
    if (!isTransitioning_) return;
    if (cancel) {
      for (ListDisplayDetails* details : {primary_.get(), secondary_.get()}) {
        ui::ScrollController& controller = *details->scrollController;
        if (controller.hasClients()) controller.jumpTo(controller.offset());
      }
    }
    // Read before the state is reset, since transitionOpacity gives 0 without a transition.
    // Stopped at 55 % of the run, the opacity is (55 - 40) / 20 = 0.75 and the incoming list
    // stays; at 45 % it is 0.25 and the old one does.
    const bool swap = transitionOpacity() >= 0.5;
    ++transition_;
    startAnimationCallback_ = [] {};
    opacity_->stop();
    setState([&] {
      if (swap) std::swap(primary_, secondary_);
      isTransitioning_ = false;
      opacity_->setValue(0);
    });
    // After a swap another list is primary, and it need not report again by itself, so its
    // positions are published here.
    updatePositions();
    finishPendingScroll();
  }

  void finishPendingScroll() {
    // The member is emptied before completing, so a second call finds nothing, and whoever waits
    // may start a new scroll with its own completer.
    if (auto pending = std::move(pending_)) pending->complete();
  }

  // Publishes the main list's visible items and keeps the top one.
  void updatePositions() {
    std::vector<ItemPosition> visible;
    for (const ItemPosition& p : primary_->itemPositionsNotifier.positions.value()) {
      // Keeps the items that overlap the view: one from -0.2 to 0.1 counts, one from 1.0 to 1.2 is
      // only built ahead.
      if (p.itemLeadingEdge < 1 && p.itemTrailingEdge > 0) visible.push_back(p);
    }
    // With nothing visible the stored item is kept, so an empty report does not wipe the place to
    // return to; the notifier still gets the empty list.
    if (!visible.empty() && mounted()) {
      // Of equal leading edges the later item, as the positions come in
      // index order.
      const ItemPosition* top = &visible.front();
      for (const ItemPosition& p : visible) {
        if (p.itemLeadingEdge <= top->itemLeadingEdge) top = &p;
      }
      if (auto* bucket = ui::PageStorage::of(context())) bucket->writeState(widget().args.storageKey, *top);
    }
    if (auto* notifier = widget().args.itemPositionsNotifier) notifier->positions.setValue(std::move(visible));
  }

  std::unique_ptr<ListDisplayDetails> primary_ = std::make_unique<ListDisplayDetails>("Ping");
  std::unique_ptr<ListDisplayDetails> secondary_ = std::make_unique<ListDisplayDetails>("Pong");
  std::unique_ptr<ui::AnimationController> opacity_;
  // Holds a callable from the start, because mounts call it unchecked and an empty std::function
  // would throw.
  std::function<void()> startAnimationCallback_ = [] {};
  bool isTransitioning_ = false;
  // Counts transitions, so that the end of an old one changes nothing.
  int transition_ = 0;
  std::unique_ptr<ui::Completer<void>> pending_;
  // How far the stored top item stood above the view, in view heights; used
  // at the first build, when the view's height is known.
  double restoredOverhang_ = 0;
};

ui::Future<void> ItemScrollController::scrollTo(int index, ui::Duration duration, ui::Curve curve) {
  if (!list_) return ui::Future<void>::fromValue();
  return list_->scrollTo(index, duration, curve);
}

std::unique_ptr<ui::StateBase> ScrollablePositionedList::createState() const {
  return std::make_unique<ScrollablePositionedListState>();
}

}  // namespace folivra
