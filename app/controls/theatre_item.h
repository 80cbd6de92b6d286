#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "controls/theatre_types.h"
#include "ui/painting/geometry.h"

namespace folivra {

template <class X>
class TheatreController;

// A data item as log lines show it: through its stream output when it has
// one, else as a placeholder.
template <class X>
std::string describeTheatreData(const X& data) {
  if constexpr (requires(std::ostream& out) { out << data; }) {
    std::ostringstream out;
    out << data;
    return out.str();
  } else {
    return "<item>";
  }
}

// A place relative to a data item: before it, after it, or onto it.
template <class X>
struct TheatrePosition {
  X item;
  Affinity affinity;

  friend bool operator==(const TheatrePosition&, const TheatrePosition&) = default;

  std::string toString() const {
    return "[" + std::string(folivra::toString(affinity)) + "] " + describeTheatreData(item);
  }
};

// The controller's record of one displayed data item. Wrapping the same data
// item again makes a new record with a new key; undo re-inserts the very
// record it removed, so its row keeps its key.
template <class X>
class TheatreItem {
 public:
  TheatreItem(TheatreController<X>& controller, X data)
      : controller_(controller), key_(nextTheatreItemKey()), data_(std::move(data)) {}
  TheatreItem(const TheatreItem&) = delete;
  TheatreItem& operator=(const TheatreItem&) = delete;

  TheatreController<X>& controller() const { return controller_; }
  TheatreItemKey key() const { return key_; }
  const X& data() const { return data_; }

  // The record's place among the displayed records, -1 when not displayed.
  int index() const { return controller_.indexOfRecord(*this); }
  // Whether the view has laid out a row for this record.
  bool layouted() const { return globalRect().has_value(); }
  // The row's rectangle in window coordinates; none when not laid out.
  std::optional<ui::Rect> globalRect() const {
    auto* view = controller_.view();
    return view ? view->globalRectOf(key_) : std::nullopt;
  }
  // The row's rectangle in the coordinates of the stage, which covers the
  // list exactly; none when not laid out.
  std::optional<ui::Rect> localRect() const {
    auto* view = controller_.view();
    return view ? view->localRectOf(key_) : std::nullopt;
  }
  // The global rectangle without a tree row's indent, which is where its
  // content starts.
  std::optional<ui::Rect> intrinsicRect() const {
    std::optional<ui::Rect> rect = globalRect();
    if (rect && controller_.tree && controller_.getItemIndent) {
      rect->left = std::min(rect->right, rect->left + controller_.getItemIndent(data_));
    }
    return rect;
  }
  // The stage paints a moving copy of this row.
  bool animating() const {
    auto* stage = controller_.stage();
    return stage && stage->isItemAnimated(*this);
  }
  // A running drag carries this row.
  bool dragging() const {
    auto* view = controller_.view();
    return view && view->isItemDragging(*this);
  }

  // "[index][key][laid out][data]", for log lines.
  std::string toString() const {
    return "[" + std::to_string(index()) + "][" + std::to_string(key_) + "][" + (layouted() ? "true" : "false") +
           "][" + describeTheatreData(data_) + "]";
  }

 private:
  TheatreController<X>& controller_;
  const TheatreItemKey key_;
  const X data_;
};

template <class X>
using TheatreItemPtr = std::shared_ptr<TheatreItem<X>>;

}  // namespace folivra

template <class X>
struct std::hash<folivra::TheatrePosition<X>> {
  std::size_t operator()(const folivra::TheatrePosition<X>& position) const {
    std::size_t itemHash = std::hash<X>{}(position.item);
    return itemHash ^ (static_cast<std::size_t>(position.affinity) + 0x9e3779b97f4a7c15ULL + (itemHash << 6) +
                       (itemHash >> 2));
  }
};
