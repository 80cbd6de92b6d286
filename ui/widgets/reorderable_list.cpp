#include "ui/widgets/reorderable_list.h"

#include <map>

#include "ui/foundation/event_loop.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/scroll_view.h"

namespace ui {

namespace {

class ReorderableListState;

// One row: reports its place to the list and moves by the list's shift.
class ReorderableItem : public StatefulWidget {
 public:
  ReorderableItem(ReorderableListState* list, int index, WidgetRef child)
      : list(list), index(index), child(std::move(child)) {}
  std::unique_ptr<StateBase> createState() const override;
  ReorderableListState* list;
  int index;
  WidgetRef child;
};

class ReorderableItemState : public State<ReorderableItem> {
 public:
  void initState() override;
  void didUpdateWidget(const ReorderableItem& old) override;
  void dispose() override;
  WidgetRef build(BuildContext&) override;
  // The row's place along the list's axis where it rests (its own box is
  // never moved; only what it shows is).
  std::optional<std::pair<double, double>> restSpan() const;
};

class ReorderableListState : public State<ReorderableListView> {
 public:
  WidgetRef build(BuildContext&) override {
    const auto& args = widget().args;
    return ListView({.scrollDirection = args.scrollDirection,
                     .controller = args.controller,
                     .itemExtent = args.itemExtent,
                     .itemCount = args.itemCount,
                     .itemBuilder = [this](BuildContext& context, int index) -> WidgetRef {
                       const auto& builder = widget().args.itemBuilder;
                       WidgetRef child = builder ? builder(context, index) : nullptr;
                       return child ? WidgetRef(ReorderableItem(this, index, child)) : nullptr;
                     }});
  }

  bool vertical() const { return widget().args.scrollDirection == Axis::vertical; }
  double along(Offset o) const { return vertical() ? o.dy : o.dx; }

  // How far row `index` is moved while a row is dragged.
  double shiftOf(int index) const {
    if (!drag_) return 0;
    if (index == drag_->index) return drag_->delta;
    if (index > drag_->index && index <= drag_->target) return -drag_->extent;
    if (index < drag_->index && index >= drag_->target) return drag_->extent;
    return 0;
  }

  void registerItem(int index, ReorderableItemState* item) { items_[index] = item; }
  void unregisterItem(int index, ReorderableItemState* item) {
    auto it = items_.find(index);
    if (it != items_.end() && it->second == item) items_.erase(it);
  }

  // A row left the list (scrolled out of the cache). When it is the dragged
  // one, its drag recognizer went with it and no end will come: the drag
  // ends where it is, after the frame that removed the row (not in the
  // middle of its layout).
  void itemDisposed(int index, ReorderableItemState* item) {
    unregisterItem(index, item);
    if (!drag_ || drag_->index != index) return;
    EventLoop::current().scheduleMicrotask([self = weak_from_this(), index] {
      auto state = std::static_pointer_cast<ReorderableListState>(self.lock());
      if (state && state->mounted() && state->drag_ && state->drag_->index == index) state->dragEnded();
    });
  }

  void dragStarted(int index) {
    auto it = items_.find(index);
    std::optional<std::pair<double, double>> span =
        it == items_.end() ? std::nullopt : it->second->restSpan();
    if (!span) return;
    setState([&] { drag_ = Drag{index, index, span->second - span->first, 0}; });
  }

  void dragUpdated(double delta) {
    if (!drag_) return;
    setState([&] {
      drag_->delta += delta;
      drag_->target = targetIndex();
    });
  }

  void dragEnded() {
    if (!drag_) return;
    Drag done = *drag_;
    setState([&] { drag_.reset(); });
    if (done.target != done.index && widget().args.onReorder) {
      widget().args.onReorder(done.index, done.target > done.index ? done.target + 1 : done.target);
    }
  }

 private:
  struct Drag {
    int index;
    int target;
    double extent;
    double delta;
  };

  // The index the dragged row moves to: past every other row whose middle
  // (where it rests) lies before the dragged row's middle. Rows not built
  // lie wholly before the built ones or after them.
  int targetIndex() const {
    auto dragged = items_.find(drag_->index);
    std::optional<std::pair<double, double>> span =
        dragged == items_.end() ? std::nullopt : dragged->second->restSpan();
    if (!span) return drag_->target;
    double middle = (span->first + span->second) / 2 + drag_->delta;
    int target = items_.begin()->first;
    for (auto& [index, item] : items_) {
      if (index == drag_->index) continue;
      std::optional<std::pair<double, double>> other = item->restSpan();
      if (other && (other->first + other->second) / 2 < middle) ++target;
    }
    return target;
  }

  std::map<int, ReorderableItemState*> items_;
  std::optional<Drag> drag_;
};

void ReorderableItemState::initState() { widget().list->registerItem(widget().index, this); }

void ReorderableItemState::didUpdateWidget(const ReorderableItem& old) {
  old.list->unregisterItem(old.index, this);
  widget().list->registerItem(widget().index, this);
}

void ReorderableItemState::dispose() { widget().list->itemDisposed(widget().index, this); }

std::optional<std::pair<double, double>> ReorderableItemState::restSpan() const {
  auto* box = dynamic_cast<RenderBox*>(context().findRenderObject());
  if (!box || !box->hasSize()) return std::nullopt;
  Rect rect = box->boundsInAncestor();
  bool vertical = widget().list->vertical();
  return vertical ? std::pair{rect.top, rect.bottom} : std::pair{rect.left, rect.right};
}

WidgetRef ReorderableItemState::build(BuildContext&) {
  ReorderableListState* list = widget().list;
  int index = widget().index;
  double shift = list->shiftOf(index);
  WidgetRef shown =
      Transform::translate(list->vertical() ? Offset{0, shift} : Offset{shift, 0}, widget().child);
  GestureDetector::Args gestures{.supportedDevices = {PointerDeviceKind::mouse}, .child = shown};
  auto start = [list, index](const DragStartDetails&) { list->dragStarted(index); };
  auto update = [list](const DragUpdateDetails& d) { list->dragUpdated(list->along(d.delta)); };
  auto end = [list](const DragEndDetails&) { list->dragEnded(); };
  if (list->vertical()) {
    gestures.onVerticalDragStart = start;
    gestures.onVerticalDragUpdate = update;
    gestures.onVerticalDragEnd = end;
    gestures.onVerticalDragCancel = [list] { list->dragEnded(); };
  } else {
    gestures.onHorizontalDragStart = start;
    gestures.onHorizontalDragUpdate = update;
    gestures.onHorizontalDragEnd = end;
    gestures.onHorizontalDragCancel = [list] { list->dragEnded(); };
  }
  return GestureDetector(std::move(gestures));
}

std::unique_ptr<StateBase> ReorderableItem::createState() const {
  return std::make_unique<ReorderableItemState>();
}

}  // namespace

std::unique_ptr<StateBase> ReorderableListView::createState() const {
  return std::make_unique<ReorderableListState>();
}

}  // namespace ui
