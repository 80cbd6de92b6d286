#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ui/foundation/change_notifier.h"

namespace folivra {

// Where one item of a positioned list shows: its top and bottom as parts of
// the viewport's height (0 the top of the view, 1 its bottom).
struct ItemPosition {
  int index = 0;
  double itemLeadingEdge = 0;
  double itemTrailingEdge = 0;

  friend bool operator==(const ItemPosition&, const ItemPosition&) = default;
  std::size_t hash() const;
  // "ItemPosition(index: 3, itemLeadingEdge: 0.25, itemTrailingEdge: 0.5)".
  std::string toString() const;
};

class ItemPositionsNotifier;

// Publishes the positions of a list's visible items, in no particular order.
class ItemPositionsListener {
 public:
  virtual ~ItemPositionsListener() = default;
  static std::unique_ptr<ItemPositionsNotifier> create();
  virtual const ui::ValueListenable<std::vector<ItemPosition>>& itemPositions() const = 0;
};

// The list's side of a positions listener: it sets each new set of positions.
class ItemPositionsNotifier : public ItemPositionsListener {
 public:
  const ui::ValueListenable<std::vector<ItemPosition>>& itemPositions() const override { return positions; }
  ui::ValueNotifier<std::vector<ItemPosition>> positions;
};

}  // namespace folivra

template <>
struct std::hash<folivra::ItemPosition> {
  std::size_t operator()(const folivra::ItemPosition& position) const { return position.hash(); }
};
