/*
 * Hands out indexes into a list that only grows, which keeps earlier indexes valid.
 */
#include "style_table.h"

#include <algorithm>

namespace zelk {

StyleTable::StyleTable() : styles_{{"Helvetica", 12, 0xff000000u}} {}

int StyleTable::ensure(const TextStyle& style) {
  // A linear search; equality covers face, size and colour, so any difference makes a new entry.
  const auto found = std::find(styles_.begin(), styles_.end(), style);
  if (found != styles_.end()) return static_cast<int>(found - styles_.begin());
  styles_.push_back(style);
  return static_cast<int>(styles_.size() - 1);
}

std::optional<TextStyle> StyleTable::at(int64_t index) const {
  if (index < 0 || static_cast<uint64_t>(index) >= styles_.size()) return std::nullopt;
  return styles_[static_cast<size_t>(index)];
}

}  // namespace zelk
