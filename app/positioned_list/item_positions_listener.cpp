/*
 * Gives item positions a hash and a readable text, and makes the notifier through which a list
 * publishes them.
 */
#include "positioned_list/item_positions_listener.h"

#include <functional>

#include "base/src/text_util.h"

namespace folivra {

// Mixes the three fields in turn, so positions that compare equal also hash alike.
std::size_t ItemPosition::hash() const {
  std::size_t h = 31 * (7 + std::hash<int>()(index)) + std::hash<double>()(itemLeadingEdge);
  return 31 * h + std::hash<double>()(itemTrailingEdge);
}

std::string ItemPosition::toString() const {
  return "ItemPosition(index: " + std::to_string(index) + ", itemLeadingEdge: " + formatNumber(itemLeadingEdge) +
         ", itemTrailingEdge: " + formatNumber(itemTrailingEdge) + ")";
}

std::unique_ptr<ItemPositionsNotifier> ItemPositionsListener::create() {
  return std::make_unique<ItemPositionsNotifier>();
}

}  // namespace folivra
