#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "controls/container_views/stage.h"
#include "controls/measure.h"
#include "ui/widgets/flex_widgets.h"

namespace folivra {

// The stage of a tree (the outline): a vertical list of indented rows where
// expanding, collapsing, deleting and dragging move whole blocks. It does
// not wait for the new layout: before the model changes it measures copies
// of the rows that appear, vanish or move off screen, as wide as the stage,
// and fixes every start and end rectangle from those heights. Rows that
// appear or vanish are shown in a drawer holding a column of copies. It
// also decides where a dragged block may land, from the rows' indentation.
template <class X>
class TreeStage : public Stage<X> {
 public:
  using ItemPtr = TheatreItemPtr<X>;
  using Position = TheatrePosition<X>;
  using Base = Stage<X>;

  // While its rows are measured the stage counts as animating, so the
  // controller starts nothing else on rows whose places are being fixed.
  StagePhase phase() const override { return measuring_ ? StagePhase::frame1 : Base::phase(); }

  void insert(const std::optional<Position>& position, std::vector<ItemPtr> items) override {
    if (phase() != StagePhase::none) {
      logTheatreWarning("Ignore INSERT during animating!");
      return;
    }
    TheatreController<X>& controller = this->controller();
    auto n = static_cast<int>(this->items().size());
    int t = position ? controller.positionToIndex(*position) : 0;
    if (t < 0) t = n;
    ui::Offset o;
    if (t > 0 && n > 0) {
      if (std::optional<ui::Rect> above = this->items()[t - 1]->localRect()) o = ui::Offset{above->left, above->bottom};
    }
    auto commit = [c = &controller, position, items] { c->doInsert(position, items); };
    ui::WidgetRef column = columnOf(items);
    measureThen({column}, commit, [this, position, items, o, t, column, commit](const std::vector<ui::Size>& sizes) {
      double w = width();
      double h = sizes.front().height;
      auto drawer = std::make_unique<InsertDrawer<X>>();
      drawer->items = items;
      drawer->child = column;
      drawer->fromRect = ui::Rect::fromLTWH(o.dx, o.dy, w, 0);
      drawer->toRect = ui::Rect::fromLTWH(o.dx, o.dy, w, h);
      startAnimation(std::move(drawer), nullptr);
      const std::vector<ItemPtr>& rows = this->items();
      for (int i = t; i < static_cast<int>(rows.size()); ++i) {
        std::optional<ui::Rect> rect = rows[i]->localRect();
        if (!rect) break;
        this->shiftedItems_.push_back({rows[i], i, *rect, rect->shift({0, h})});
      }
      scheduleFrames();
      commit();
    });
  }

  // `items` are one block of displayed rows.
  void remove(std::vector<ItemPtr> items) override {
    if (items.empty()) return;
    if (phase() != StagePhase::none) {
      logTheatreWarning("Ignore DELETE during animating!");
      return;
    }
    TheatreController<X>& controller = this->controller();
    const std::vector<ItemPtr>& rows = this->items();
    auto n = static_cast<int>(rows.size());
    ui::Offset o;
    if (std::optional<ui::Rect> first = items.front()->localRect()) o = first->topLeft();
    int k = items.back()->index() + 1;
    // The following rows are measured too, laid out or not: the block's
    // rows may be all that is laid out of them.
    ui::WidgetRef column = columnOf(items);
    ui::Widgets elements{column};
    std::vector<ItemPtr> following;
    for (int i = k; i < n; ++i) {
      following.push_back(rows[i]);
      elements.push_back(ui::SizedBox({.width = width(), .child = this->buildItem(*rows[i])}));
    }
    auto commit = [c = &controller, items] { c->doDelete(items); };
    measureThen(std::move(elements), commit,
                [this, items, column, following, o, k, commit](const std::vector<ui::Size>& sizes) {
                  double w = width();
                  double h = sizes.front().height;
                  auto drawer = std::make_unique<DeleteDrawer<X>>();
                  drawer->items = items;
                  drawer->child = column;
                  drawer->fromRect = ui::Rect::fromLTWH(o.dx, o.dy, w, h);
                  drawer->toRect = ui::Rect::fromLTWH(o.dx, o.dy, w, 0);
                  startAnimation(nullptr, std::move(drawer));
                  double y = o.dy + h;
                  for (std::size_t i = 0; i < following.size(); ++i) {
                    const ui::Size& size = sizes[i + 1];
                    ui::Rect from = ui::Rect::fromLTWH(0, y, size.width, size.height);
                    this->shiftedItems_.push_back({following[i], k + static_cast<int>(i), from, from.shift({0, -h})});
                    y += size.height;
                  }
                  scheduleFrames();
                  commit();
                });
  }

  // `items` are the moved block; `appendItems` the hidden descendants a drop
  // onto a collapsed node shows right after it.
  void reorder(const Position& position, std::vector<ItemPtr> items, std::optional<std::vector<X>> appendItems) override {
    if (items.empty()) return;
    TheatreController<X>& controller = this->controller();
    std::vector<ItemPtr> appended;
    if (appendItems) {
      for (const X& data : *appendItems) appended.push_back(controller.makeItem(data));
    }
    int t = controller.positionToIndex(position);
    if (t < 0) t = static_cast<int>(this->items().size());
    ui::WidgetRef moved = columnOf(items);
    ui::WidgetRef shown = appended.empty() ? ui::WidgetRef() : columnOf(appended);
    ui::Widgets elements{moved};
    if (shown) elements.push_back(shown);
    auto commit = [c = &controller, position, items, appended] { c->doReorder(position, items, appended); };
    measureThen(std::move(elements), commit,
                [this, items, appended, shown, t, commit](const std::vector<ui::Size>& sizes) {
                  placeReorder(items, appended, shown, t, sizes.front().height,
                               sizes.size() > 1 ? sizes[1].height : 0.0);
                  scheduleFrames();
                  commit();
                });
  }

  // Re-targets a proposed drop by the rows' indentation, then refuses a
  // drop next to the dragged block that would not change its parent.
  std::optional<Position> onDragUpdate(ui::Offset pointer, const Position& position,
                                       const std::vector<ItemPtr>& draggingItems) override {
    const std::vector<ItemPtr>& rows = this->items();
    auto n = static_cast<int>(rows.size());
    ItemPtr row = this->controller().positionToInternalItem(position);
    if (!row) return position;
    Position target = position;
    int i = row->index();
    std::optional<ui::Rect> r = getItemIntrinsicRect(i);
    if (r && position.affinity == Affinity::start && i > 0) {
      std::optional<ui::Rect> p = getItemIntrinsicRect(i - 1);
      // Left of a deeper previous row: after that row, not before this one.
      if (p && r->left < p->left && pointer.dx < p->left) target = Position{rows[i - 1]->data(), Affinity::end};
    } else if (r && position.affinity == Affinity::end && i < n - 1) {
      std::optional<ui::Rect> next = getItemIntrinsicRect(i + 1);
      // After a row whose first child follows, or left of this row's
      // indentation above a shallower row: before the next row.
      if (next && (r->left < next->left || (r->left > next->left && pointer.dx < r->left))) {
        target = Position{rows[i + 1]->data(), Affinity::start};
      }
    }
    if (draggingItems.empty()) return target;
    ItemPtr q = this->controller().positionToInternalItem(target);
    if (!q) return target;
    if (std::ranges::find(draggingItems, q) != draggingItems.end()) return std::nullopt;
    const ItemPtr& f = draggingItems.front();
    const ItemPtr& l = draggingItems.back();
    std::optional<ui::Rect> qRect = q->intrinsicRect();
    std::optional<ui::Rect> fRect = f->intrinsicRect();
    std::optional<ui::Rect> lRect = l->intrinsicRect();
    if (!qRect || !fRect || !lRect) return target;
    if (q->index() == f->index() - 1 && target.affinity == Affinity::end) {
      // Only as the last child of a deeper row above.
      if (qRect->left > fRect->left) return target;
      return std::nullopt;
    }
    if (q->index() == l->index() + 1 && target.affinity == Affinity::start) {
      // The row after the block is the dragged node's sibling when it is as
      // deep: dropping before it keeps the node where it is.
      if (qRect->left < lRect->left && qRect->left < fRect->left) return target;
      return std::nullopt;
    }
    return target;
  }

  // The intrinsic rectangle of the displayed row at `index`; none when it is
  // not laid out.
  std::optional<ui::Rect> getItemIntrinsicRect(int index) const {
    const std::vector<ItemPtr>& rows = this->items();
    if (index < 0 || index >= static_cast<int>(rows.size())) return std::nullopt;
    return rows[index]->intrinsicRect();
  }

  void dispose() override {
    commitPending();
    Base::dispose();
  }

  void dropAnimation() override {
    commitPending();
    Base::dropAnimation();
  }

 private:
  double width() const { return this->size().width; }

  // A column of copies of the rows, as wide as the stage.
  ui::WidgetRef columnOf(const std::vector<ItemPtr>& rows) {
    ui::Widgets copies;
    for (const ItemPtr& record : rows) copies.push_back(this->buildItem(*record));
    return ui::SizedBox({.width = width(),
                         .child = ui::Column({.mainAxisSize = ui::MainAxisSize::min,
                                              .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                              .children = std::move(copies)})});
  }

  // Measures `elements`, then runs `proceed` with their sizes. Until then
  // the change waits as `commit`: when the stage leaves the screen (or its
  // theatre takes another controller) first, the change is committed
  // without animation, so the model never keeps rows it dropped and the
  // controller never stays immutable.
  void measureThen(ui::Widgets elements, std::function<void()> commit,
                   std::function<void(const std::vector<ui::Size>&)> proceed) {
    TheatreController<X>& controller = this->controller();
    measuring_ = true;
    pending_ = [c = &controller, alive = controller.lifetime(), commit = std::move(commit)] {
      if (alive.expired()) return;
      commit();
      c->handleAnimationEnd();
    };
    int token = ++measureToken_;
    ui::Future<std::vector<ui::Size>> measured = UILayoutManager::measure(this->context(), std::move(elements));
    auto weak = this->weak_from_this();
    measured.onComplete([weak, measured, token, proceed = std::move(proceed)] {
      auto self = std::static_pointer_cast<TreeStage>(weak.lock());
      if (!self || self->measureToken_ != token || !self->pending_) return;
      if (!self->mounted() || measured.hasError()) {
        self->commitPending();
        return;
      }
      self->measuring_ = false;
      self->pending_ = nullptr;
      proceed(measured.value());
    });
  }

  void commitPending() {
    measuring_ = false;
    ++measureToken_;
    if (auto pending = std::exchange(pending_, nullptr)) pending();
  }

  void startAnimation(std::unique_ptr<InsertDrawer<X>> insertDrawer, std::unique_ptr<DeleteDrawer<X>> deleteDrawer) {
    this->shiftedItems_.clear();
    this->insertDrawer_ = std::move(insertDrawer);
    this->deleteDrawer_ = std::move(deleteDrawer);
  }

  // The start and end rectangles of a reorder of the block `items` to the
  // row index t (current order), its column hm high, followed by the
  // appended rows, ha high.
  void placeReorder(const std::vector<ItemPtr>& items, const std::vector<ItemPtr>& appended,
                    const ui::WidgetRef& shown, int t, double hm, double ha) {
    const std::vector<ItemPtr>& rows = this->items();
    auto n = static_cast<int>(rows.size());
    int f = items.front()->index();
    int l = items.back()->index();
    double w = width();
    std::optional<ui::Rect> stage = this->theatre().stageGlobalRect();
    double stageLeft = stage ? stage->left : 0;
    auto* drag = this->theatre().dragSession();
    std::optional<double> targetTop;
    std::unique_ptr<InsertDrawer<X>> drawer;
    if (!appended.empty()) {
      drawer = std::make_unique<InsertDrawer<X>>();
      drawer->items = appended;
      drawer->child = shown;
    }
    startAnimation(nullptr, nullptr);
    auto localOf = [&rows](int i) { return rows[i]->localRect(); };
    auto globalOf = [&rows](int i) { return rows[i]->globalRect(); };
    if (f < t) {
      // Down: the rows between move up by the block; with appended rows,
      // the rows after the target make room for them.
      std::optional<ui::Rect> anchor = t < n ? globalOf(t) : globalOf(t - 1);
      if (anchor) targetTop = (t < n ? anchor->top : anchor->bottom) - hm;
      for (int i = l + 1; i < n; ++i) {
        std::optional<ui::Rect> rect = localOf(i);
        if (!rect) continue;
        if (appended.empty() && i >= t) break;
        this->shiftedItems_.push_back({rows[i], i, *rect, rect->shift({0, i < t ? -hm : ha})});
      }
      if (drawer) {
        std::optional<ui::Rect> above = t > 0 ? localOf(t - 1) : std::nullopt;
        ui::Offset o = above ? ui::Offset{above->left, above->bottom} : ui::Offset{};
        drawer->fromRect = ui::Rect::fromLTWH(o.dx, o.dy, w, 0);
        drawer->toRect = ui::Rect::fromLTWH(o.dx, o.dy, w, ha);
      }
    } else {
      // Up or in place: the rows from the target to the block move down by
      // the block and the appended rows; with appended rows the rows after
      // the block move down by those.
      if (t < n) {
        if (std::optional<ui::Rect> anchor = globalOf(t)) targetTop = anchor->top;
      }
      int e = appended.empty() ? f : n;
      for (int i = t; i < e; ++i) {
        std::optional<ui::Rect> rect = localOf(i);
        if (!rect) break;
        this->shiftedItems_.push_back({rows[i], i, *rect, rect->shift({0, i < f ? hm + ha : ha})});
      }
      if (drawer) {
        std::optional<ui::Rect> at = t < n ? localOf(t) : std::nullopt;
        ui::Offset o = at ? at->topLeft() : ui::Offset{};
        drawer->fromRect = ui::Rect::fromLTWH(o.dx, o.dy, w, 0);
        drawer->toRect = ui::Rect::fromLTWH(o.dx, o.dy + hm, w, ha);
      }
    }
    this->insertDrawer_ = std::move(drawer);
    if (drag && targetTop) drag->setDropTargetRect(ui::Rect::fromLTWH(stageLeft, *targetTop, w, hm));
  }

  // Frame 1 shows the new order under the copies at their start, frame 3
  // sends the copies to their end; the end timer follows the animation by
  // 50 ms. The model changes right after this call, in the same turn.
  void scheduleFrames() {
    this->controller().scheduleFrame([this] {
      this->setPhase(StagePhase::frame1);
      this->markDragEntries();
    });
    this->afterFrame([this] {
      this->rebuildStage([this] { this->setPhase(StagePhase::frame3); });
      this->markDragEntries();
      this->scheduleAnimationEnd(this->controller().animationDuration() + kEndDelay);
    });
  }

  static constexpr std::chrono::milliseconds kEndDelay{50};

  bool measuring_ = false;
  int measureToken_ = 0;
  // The change whose rows are being measured, as a plain commit.
  std::function<void()> pending_;
};

}  // namespace folivra
