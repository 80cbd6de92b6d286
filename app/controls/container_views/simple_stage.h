#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "controls/container_views/stage.h"
#include "controls/container_views/tree_stage.h"
#include "ui/widgets/binding.h"

namespace folivra {

// The stage of every theatre that is not a tree. It learns where rows land
// by letting the theatre lay out the new order and reading the rows'
// rectangles after that frame, so it serves any layout, grids whose rows
// wrap included. Each change takes three frames: frame1 lays out the new
// order under the copies standing at their start, frame2 gives the copies
// their measured end rectangles while they still stand, frame3 lets them
// move; the end timer brings the stage back to none.
template <class X>
class SimpleStage : public Stage<X> {
 public:
  using ItemPtr = TheatreItemPtr<X>;
  using Position = TheatrePosition<X>;
  using Base = Stage<X>;

  void insert(const std::optional<Position>& position, std::vector<ItemPtr> items) override {
    if (this->phase() != StagePhase::none) {
      logTheatreWarning("Ignore INSERT during animating!");
      return;
    }
    if (position) {
      ItemPtr next = this->controller().positionToInternalItem(*position);
      if (next && !next->layouted()) {
        // Scrolled out of the laid-out area: nothing to see, so no animation;
        // the owner still hears that the change is over.
        logTheatreDebug("The item before inserting is invisible, skip animation");
        this->controller().doInsert(position, items);
        this->controller().handleAnimationEnd();
        return;
      }
    }
    std::vector<ItemPtr> candidates = this->items();
    perform(items, candidates, [this, position, items] { this->controller().doInsert(position, items); });
  }

  void remove(std::vector<ItemPtr> items) override {
    if (items.empty()) return;
    const std::vector<ItemPtr>& rows = this->items();
    auto n = static_cast<int>(rows.size());
    int a = std::clamp(items.front()->index(), 0, n);
    int b = std::clamp(items.back()->index(), a, std::max(a, n - 1));
    std::vector<ItemPtr> candidates(rows.begin(), rows.begin() + a);
    if (b + 1 < n) candidates.insert(candidates.end(), rows.begin() + b + 1, rows.end());
    perform(items, candidates, [this, items] { this->controller().doDelete(items); });
  }

  // Moved rows are placed by the controller with no appended rows; those
  // belong to trees.
  void reorder(const Position& position, std::vector<ItemPtr> items, std::optional<std::vector<X>>) override {
    if (items.empty()) return;
    const std::vector<ItemPtr>& rows = this->items();
    auto n = static_cast<int>(rows.size());
    int from = items.front()->index();
    int to = this->controller().positionToIndex(position);
    int lo = std::clamp(std::min(from, to), 0, n);
    int hi = std::clamp(std::max(from, to), lo, n);
    std::vector<ItemPtr> candidates(rows.begin() + lo, rows.begin() + hi);
    perform({}, candidates, [this, position, items] { this->controller().doReorder(position, items, {}); });
  }

  // A drop just before or just after the dragged block would leave the
  // order as it is.
  std::optional<Position> onDragUpdate(ui::Offset, const Position& position,
                                       const std::vector<ItemPtr>& draggingItems) override {
    if (draggingItems.empty()) return position;
    ItemPtr p = this->controller().positionToInternalItem(position);
    if (!p) return position;
    if (std::ranges::find(draggingItems, p) != draggingItems.end()) return std::nullopt;
    int index = p->index();
    if (position.affinity == Affinity::end && index + 1 == draggingItems.front()->index()) return std::nullopt;
    if (position.affinity == Affinity::start && index - 1 == draggingItems.back()->index()) return std::nullopt;
    return position;
  }

  // The sibling of a drawer of one row r: none when r is the only row; the
  // previous row's trailing edge when r is the last; else the next row's
  // leading edge.
  void initSibling(DrawerSession<X>& drawer) const {
    drawer.sibling.reset();
    if (drawer.items.size() != 1) return;
    const std::vector<ItemPtr>& rows = this->items();
    auto n = static_cast<int>(rows.size());
    int index = drawer.items.front()->index();
    if (n == 1 || index < 0) return;
    if (index == n - 1) {
      drawer.sibling = Position{rows[index - 1]->data(), Affinity::start};
    } else {
      drawer.sibling = Position{rows[index + 1]->data(), Affinity::end};
    }
  }

  // A line of zero thickness along the sibling's edge, as the sibling lies
  // now (the empty rectangle at the origin without one); stored as the
  // drawer's start when it has none yet, else as its end.
  void initRectFromSibling(DrawerSession<X>& drawer, bool verticalAxis) const {
    ui::Rect line = ui::Rect::fromLTWH(0, 0, 0, 0);
    ItemPtr row = drawer.sibling ? this->controller().positionToInternalItem(*drawer.sibling) : nullptr;
    std::optional<ui::Rect> s = row ? row->localRect() : std::nullopt;
    if (s) {
      bool atEnd = drawer.sibling->affinity == Affinity::end;
      if (verticalAxis) {
        line = ui::Rect::fromLTWH(s->left, atEnd ? s->top : s->bottom, s->width(), 0);
      } else {
        line = ui::Rect::fromLTWH(atEnd ? s->left : s->right, s->top, 0, s->height());
      }
    }
    if (!drawer.fromRect) {
      drawer.fromRect = line;
    } else {
      drawer.toRect = line;
    }
  }

  void collectShiftedItems(const std::vector<ItemPtr>& candidates) {
    this->shiftedItems_.clear();
    const std::vector<ItemPtr>& rows = this->items();
    for (const ItemPtr& candidate : candidates) {
      if (candidate->dragging()) continue;
      std::optional<ui::Rect> rect = candidate->localRect();
      if (!rect) continue;
      auto index = static_cast<int>(std::ranges::find(rows, candidate) - rows.begin());
      this->shiftedItems_.push_back({candidate, index, *rect, std::nullopt});
    }
  }

 private:
  // A copy of a row in a box of the given size.
  ui::WidgetRef copyOf(const TheatreItem<X>& item, std::optional<double> width, std::optional<double> height) {
    return ui::SizedBox({.width = width, .height = height, .child = this->buildItem(item)});
  }

  void perform(const std::vector<ItemPtr>& items, const std::vector<ItemPtr>& candidates,
               const std::function<void()>& change) {
    collectShiftedItems(candidates);
    this->insertDrawer_.reset();
    this->deleteDrawer_.reset();
    if (!items.empty()) {
      const ItemPtr& first = items.front();
      if (std::optional<ui::Rect> rect = first->localRect()) {
        auto drawer = std::make_unique<DeleteDrawer<X>>();
        drawer->items = items;
        drawer->child = copyOf(*first, rect->width(), rect->height());
        drawer->fromRect = *rect;
        initSibling(*drawer);
        this->deleteDrawer_ = std::move(drawer);
      } else {
        this->insertDrawer_ = std::make_unique<InsertDrawer<X>>();
        this->insertDrawer_->items = items;
      }
    }
    change();
    if (InsertDrawer<X>* drawer = this->insertDrawer_.get()) {
      if (this->controller().layoutType != TheatreLayoutType::grid) {
        initSibling(*drawer);
        initRectFromSibling(*drawer, this->vertical());
        const ui::Rect& line = *drawer->fromRect;
        drawer->child = this->vertical() ? copyOf(*drawer->items.front(), line.width(), std::nullopt)
                                         : copyOf(*drawer->items.front(), 0, line.height());
      }
    }
    this->controller().scheduleFrame([this] {
      this->setPhase(StagePhase::frame1);
      this->afterFrame([this] { afterFrame1(); });
    });
  }

  void afterFrame1() {
    if (InsertDrawer<X>* drawer = this->insertDrawer_.get()) {
      const TheatreItem<X>& row = *drawer->items.front();
      if (std::optional<ui::Rect> rect = row.localRect()) {
        drawer->child = copyOf(row, rect->width(), rect->height());
        if (this->controller().layoutType == TheatreLayoutType::grid) {
          drawer->fromRect = this->vertical() ? ui::Rect::fromLTWH(rect->left, rect->top, rect->width(), 0)
                                              : ui::Rect::fromLTWH(rect->left, rect->top, 0, rect->height());
        }
        drawer->toRect = *rect;
      }
    } else if (DeleteDrawer<X>* drawer = this->deleteDrawer_.get()) {
      initRectFromSibling(*drawer, this->vertical());
    }
    for (ShiftedItemData<X>& shifted : this->shiftedItems_) shifted.toRect = shifted.item->localRect();
    std::erase_if(this->shiftedItems_, [](const ShiftedItemData<X>& shifted) { return !shifted.toRect; });
    Theatre<X>& theatre = this->theatre();
    if (auto* drag = theatre.dragSession()) {
      if (!drag->draggingItems().empty()) {
        if (std::optional<ui::Rect> rect = drag->draggingItems().front()->globalRect()) drag->setDropTargetRect(*rect);
      }
    }
    this->rebuildStage([this] { this->setPhase(StagePhase::frame2); });
    this->markDragEntries();
    this->afterFrame([this] { afterFrame2(); });
  }

  void afterFrame2() {
    this->rebuildStage([this] { this->setPhase(StagePhase::frame3); });
    this->markDragEntries();
    TheatreController<X>& controller = this->controller();
    auto extra = controller.closing() ? std::chrono::milliseconds(1) : std::chrono::milliseconds(50);
    this->scheduleAnimationEnd(controller.animationDuration() + ui::Duration(extra));
  }
};

template <class X>
std::unique_ptr<Stage<X>> Stage<X>::create(Theatre<X>& theatre) {
  if (theatre.controller().tree) return std::make_unique<TreeStage<X>>();
  return std::make_unique<SimpleStage<X>>();
}

template <class X>
std::unique_ptr<ui::StateBase> StageWidget<X>::createState() const {
  return Stage<X>::create(*theatre);
}

}  // namespace folivra
