#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/theatre_controller.h"
#include "controls/theatre_log.h"
#include "ui/foundation/timer.h"
#include "ui/widgets/binding.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/stack_widgets.h"

namespace folivra {

template <class X>
class Theatre;

// One row that an animation moves, with its rectangles before and after
// the change in stage coordinates.
template <class X>
struct ShiftedItemData {
  TheatreItemPtr<X> item;
  // Its place among the displayed rows when recorded; for log lines only.
  int index = -1;
  ui::Rect fromRect;
  std::optional<ui::Rect> toRect;

  std::string toString() const {
    return "[" + std::to_string(index) + "][" + std::to_string(item->key()) + "] " + describeRect(fromRect) +
           " --> " + (toRect ? describeRect(*toRect) : std::string("null"));
  }
};

// The rows that appear or disappear in an animation, painted inside a box
// that grows out of a line or shrinks into one.
template <class X>
struct DrawerSession {
  virtual ~DrawerSession() = default;
  std::vector<TheatreItemPtr<X>> items;
  // Copies of the rows, painted inside the drawer.
  ui::WidgetRef child;
  std::optional<ui::Rect> fromRect;
  std::optional<ui::Rect> toRect;
  // The neighbouring row whose edge holds the drawer's line: affinity end
  // names the next row (its leading edge), start the previous one (its
  // trailing edge).
  std::optional<TheatrePosition<X>> sibling;

  std::string toString() const {
    return (fromRect ? describeRect(*fromRect) : std::string("null")) + " --> " +
           (toRect ? describeRect(*toRect) : std::string("null"));
  }
};

template <class X>
struct InsertDrawer : DrawerSession<X> {};
template <class X>
struct DeleteDrawer : DrawerSession<X> {};

template <class X>
class Stage;

// The animation layer of a theatre, laid exactly over its rows. Its one
// state lives as long as the theatre view (the theatre keys it).
template <class X>
class StageWidget : public ui::StatefulWidget {
 public:
  StageWidget(ui::Key key, Theatre<X>* theatre) : StatefulWidget(std::move(key)), theatre(theatre) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Theatre<X>* theatre;
};

// The stage's common part: it paints, while an animation runs, the drawer
// and copies of the shifted rows in keyed animated boxes that move from
// their start to their end rectangles when the variant reaches frame3, and
// nothing otherwise. The variants decide where the rows go.
template <class X>
class Stage : public ui::State<StageWidget<X>>, public TheatreStage<X> {
 public:
  using ItemPtr = TheatreItemPtr<X>;
  using Position = TheatrePosition<X>;

  // The stage of the theatre's kind of controller.
  static std::unique_ptr<Stage> create(Theatre<X>& theatre);

  // The drop position to use for a drag that proposes `position`; none
  // when a drop there would change nothing.
  virtual std::optional<Position> onDragUpdate(ui::Offset pointer, const Position& position,
                                               const std::vector<ItemPtr>& draggingItems) = 0;

  StagePhase phase() const override { return phase_; }
  bool isItemAnimated(const TheatreItem<X>& item) const override {
    if (phase_ == StagePhase::none) return false;
    for (const ShiftedItemData<X>& shifted : shiftedItems_) {
      if (shifted.item.get() == &item) return true;
    }
    const DrawerSession<X>* drawers[] = {insertDrawer_.get(), deleteDrawer_.get()};
    for (const DrawerSession<X>* drawer : drawers) {
      if (!drawer) continue;
      for (const ItemPtr& record : drawer->items) {
        if (record.get() == &item) return true;
      }
    }
    return false;
  }

  const std::vector<ShiftedItemData<X>>& shiftedItems() const { return shiftedItems_; }
  const InsertDrawer<X>* insertDrawer() const { return insertDrawer_.get(); }
  const DeleteDrawer<X>* deleteDrawer() const { return deleteDrawer_.get(); }

  void initState() override { theatre().setStage(this); }
  void dispose() override {
    endTimer_.cancel();
    theatre().setStage(nullptr);
  }

  ui::WidgetRef build(ui::BuildContext&) override {
    logTheatreDebug("Stage, phase: " + std::string(toString(phase_)));
    if (phase_ == StagePhase::none) return ui::SizedBox::expand();
    children_.clear();
    addDrawer();
    for (const ShiftedItemData<X>& shifted : shiftedItems_) {
      if (shifted.item->dragging()) continue;
      ui::Rect r = phase_ == StagePhase::frame3 && shifted.toRect ? *shifted.toRect : shifted.fromRect;
      children_.push_back(animatedBox("AnimatedItem-" + std::to_string(shifted.item->key()), r,
                                      buildItem(*shifted.item)));
    }
    return ui::Stack({.fit = ui::StackFit::expand, .clip = ui::Clip::hardEdge, .children = children_});
  }

  // Forgets a running animation without an end: the theatre took another
  // controller, whose rows these are not.
  virtual void dropAnimation() {
    endTimer_.cancel();
    ++animation_;
    phase_ = StagePhase::none;
    shiftedItems_.clear();
    insertDrawer_.reset();
    deleteDrawer_.reset();
  }

  // Starts the one-shot timer that ends the animation.
  void scheduleAnimationEnd(ui::Duration duration) {
    endTimer_.cancel();
    endTimer_ = ui::Timer(duration, [this] { onAnimationEnd(); });
  }

 protected:
  Theatre<X>& theatre() const { return *this->widget().theatre; }
  TheatreController<X>& controller() const { return theatre().controller(); }
  const std::vector<ItemPtr>& items() const { return controller().records(); }
  // The laid-out size of the stage; zero before its first layout.
  ui::Size size() const {
    if (!this->mounted()) return {};
    auto rect = globalRectOfContext();
    return rect ? rect->size() : ui::Size{};
  }
  bool vertical() const { return controller().dropAxis == Axis::vertical; }
  // A copy of a row, as the theatre builds it.
  ui::WidgetRef buildItem(const TheatreItem<X>& item) { return theatre().buildRawItem(this->context(), item); }
  // Rebuilds the stage alone, after `change`.
  void rebuildStage(const std::function<void()>& change) {
    if (this->mounted()) this->setState(change);
  }

  void setPhase(StagePhase phase) { phase_ = phase; }
  // Runs `step` after the next frame has been drawn, if the stage is still
  // mounted then and the animation was not dropped meanwhile.
  void afterFrame(std::function<void()> step) {
    ui::WidgetsBinding* binding = ui::WidgetsBinding::instance();
    if (!binding) return;
    binding->addPostFrameCallback(
        [weak = this->weak_from_this(), animation = animation_, step = std::move(step)](ui::Duration) {
          auto self = std::static_pointer_cast<Stage>(weak.lock());
          if (self && self->mounted() && self->animation_ == animation) step();
        });
    binding->scheduleFrame();
  }
  // The running drag's pictures follow the stage's frames.
  void markDragEntries() {
    if (auto* drag = theatre().dragSession()) drag->markEntriesNeedBuild();
  }
  // Changes with every dropped animation, so its pending steps can tell.
  int animation() const { return animation_; }

  std::unique_ptr<InsertDrawer<X>> insertDrawer_;
  std::unique_ptr<DeleteDrawer<X>> deleteDrawer_;
  std::vector<ShiftedItemData<X>> shiftedItems_;

 private:
  std::optional<ui::Rect> globalRectOfContext() const;

  ui::WidgetRef animatedBox(const std::string& key, const ui::Rect& r, ui::WidgetRef child) {
    return ui::AnimatedPositioned({
        .key = ui::ValueKey<std::string>(key),
        .left = r.left,
        .top = r.top,
        .width = r.width(),
        .height = r.height(),
        .duration = controller().animationDuration(),
        .child = std::move(child),
    });
  }

  // The drawer's contents are held against its bottom (vertical) or right
  // (horizontal) edge, so they slide out of the line as the box grows.
  void addDrawer() {
    DrawerSession<X>* drawer = insertDrawer_ ? static_cast<DrawerSession<X>*>(insertDrawer_.get())
                                             : static_cast<DrawerSession<X>*>(deleteDrawer_.get());
    if (!drawer) return;
    std::optional<ui::Rect> r = phase_ == StagePhase::frame3 ? drawer->toRect : drawer->fromRect;
    if (!r) return;
    logTheatreDebug("_buildDrawer phase: " + std::string(toString(phase_)) + ", " + describeRect(*r));
    ui::WidgetRef held = vertical() ? ui::WidgetRef(ui::Positioned({.left = 0, .bottom = 0, .width = size().width,
                                                                    .child = drawer->child}))
                                    : ui::WidgetRef(ui::Positioned({.top = 0, .right = 0, .height = r->height(),
                                                                    .child = drawer->child}));
    ui::WidgetRef box = ui::ClipRect({.child = ui::Stack({.fit = ui::StackFit::expand, .children = {held}})});
    children_.push_back(animatedBox("AnimatedItem-Drawer", *r, std::move(box)));
  }

  // Back to none in a rebuild of the theatre; a running drag is disposed
  // before the controller hears of the end.
  void onAnimationEnd() {
    if (phase_ == StagePhase::none || !this->mounted()) return;
    controller().scheduleFrame([this] {
      phase_ = StagePhase::none;
      shiftedItems_.clear();
      insertDrawer_.reset();
      deleteDrawer_.reset();
      theatre().disposeDragSession();
      controller().handleAnimationEnd();
    });
  }

  StagePhase phase_ = StagePhase::none;
  int animation_ = 0;
  ui::Timer endTimer_;
  // The copies of the last build; one list, refilled at each build.
  ui::Widgets children_;
};

template <class X>
std::optional<ui::Rect> Stage<X>::globalRectOfContext() const {
  return theatre().stageGlobalRect();
}

}  // namespace folivra
