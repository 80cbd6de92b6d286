#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "controls/theatre_controller.h"
#include "controls/theatre_view.h"
#include "ui/foundation/timer.h"

namespace folivra::testing {

// A theatre view and stage without a screen, on the event loop's clock.
// Laying out every row takes one frame; the stage commits each change at
// once and ends its animation the controller's duration plus 50 ms later,
// as the real stage does. Rows are laid out as a vertical list of 100 by 20
// unless `rectOf` says otherwise.
template <class X>
class FakeTheatreView : public TheatreView<X>, public TheatreStage<X> {
 public:
  static constexpr std::chrono::milliseconds kFrame{16};
  static constexpr std::chrono::milliseconds kEndDelay{50};

  explicit FakeTheatreView(TheatreController<X>& controller) : controller_(controller) { controller_.attach(*this); }
  ~FakeTheatreView() override { controller_.detach(*this); }

  // The stage's calls, as "insert", "remove" or "reorder".
  std::vector<std::string> stageCalls;
  std::vector<TheatreItemKey> scrolledTo;
  int focusRequests = 0;
  int frames = 0;
  bool hasStage = true;
  bool focused = false;
  // Keys of rows that are not laid out.
  std::set<TheatreItemKey> hidden;
  // A row's rectangle by its index; a vertical list of 100 by 20 when unset.
  std::function<ui::Rect(int index)> rectOf;

  TheatreStage<X>* stage() override { return hasStage ? this : nullptr; }
  void forceToLayoutAllItems(std::function<void()> then) override {
    timers_.emplace_back(kFrame, std::move(then));
  }
  void scrollTo(const TheatreItemPtr<X>& item) override { scrolledTo.push_back(item->key()); }
  void scheduleFrame(std::function<void()> change) override {
    change();
    ++frames;
  }
  void requestFocus() override {
    ++focusRequests;
    focused = true;
  }
  bool hasFocus() const override { return focused; }
  bool isDragging() const override { return false; }
  ui::TextDirection textDirection() const override { return ui::TextDirection::ltr; }
  bool isItemDragging(const TheatreItem<X>&) const override { return false; }
  std::optional<ui::Rect> globalRectOf(TheatreItemKey key) const override { return localRectOf(key); }
  std::optional<ui::Rect> localRectOf(TheatreItemKey key) const override {
    if (hidden.contains(key)) return std::nullopt;
    const auto& records = controller_.records();
    auto found = std::ranges::find_if(records, [key](const auto& record) { return record->key() == key; });
    if (found == records.end()) return std::nullopt;
    auto index = static_cast<int>(found - records.begin());
    return rectOf ? rectOf(index) : ui::Rect::fromLTWH(0, 20.0 * index, 100, 20);
  }

  StagePhase phase() const override { return phase_; }
  void insert(const std::optional<TheatrePosition<X>>& position, std::vector<TheatreItemPtr<X>> items) override {
    stageCalls.push_back("insert");
    start(items);
    controller_.doInsert(position, items);
  }
  void remove(std::vector<TheatreItemPtr<X>> items) override {
    stageCalls.push_back("remove");
    start(items);
    controller_.doDelete(items);
  }
  void reorder(const TheatrePosition<X>& position, std::vector<TheatreItemPtr<X>> items,
               std::optional<std::vector<X>> appendItems) override {
    stageCalls.push_back("reorder");
    start(items);
    std::vector<TheatreItemPtr<X>> appended;
    if (appendItems) {
      for (const X& item : *appendItems) appended.push_back(controller_.makeItem(item));
    }
    controller_.doReorder(position, items, appended);
  }
  bool isItemAnimated(const TheatreItem<X>& item) const override {
    return phase_ != StagePhase::none &&
           std::ranges::any_of(animated_, [&item](const auto& record) { return record.get() == &item; });
  }

 private:
  void start(const std::vector<TheatreItemPtr<X>>& items) {
    phase_ = StagePhase::frame1;
    animated_ = items;
    auto duration = controller_.animationDuration() + ui::Duration(kEndDelay);
    timers_.emplace_back(duration, [this] {
      phase_ = StagePhase::none;
      animated_.clear();
      controller_.handleAnimationEnd();
    });
  }

  TheatreController<X>& controller_;
  StagePhase phase_ = StagePhase::none;
  std::vector<TheatreItemPtr<X>> animated_;
  std::vector<ui::Timer> timers_;
};

}  // namespace folivra::testing
