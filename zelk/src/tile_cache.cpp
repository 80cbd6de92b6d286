/*
 * Keeps tiles in a list ordered by last use, with a hash index of iterators into it. Lookups and
 * inserts put their entry at the front, and eviction takes from the back. List, index and byte
 * count must change together.
 */
#include "tile_cache.h"

#include <algorithm>
#include <functional>

namespace zelk {

size_t TileKeyHash::operator()(const TileKey& key) const {
  size_t h = std::hash<int64_t>()(key.pageId);
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(std::hash<double>()(key.scale));
  mix(std::hash<int32_t>()(key.column));
  mix(std::hash<int32_t>()(key.row));
  mix(key.dark ? 1 : 0);
  mix(key.freeTexts ? 1 : 0);
  return h;
}

std::shared_ptr<const Tile> TileCache::find(const TileKey& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  // Splicing relinks the node in place, so the iterator held in the index stays valid.
  recent_.splice(recent_.begin(), recent_, it->second);
  return it->second->second;
}

void TileCache::insert(const TileKey& key, std::shared_ptr<const Tile> tile) {
  if (auto it = index_.find(key); it != index_.end()) {
    bytes_ -= it->second->second->bytes();
    recent_.erase(it->second);
    index_.erase(it);
  }
  bytes_ += tile->bytes();
  recent_.emplace_front(key, std::move(tile));
  index_[key] = recent_.begin();
  evict();
}

void TileCache::followView(size_t shownBytes) {
  // Frames of 30 MB, then 10 MB, keep the budget at 60 MB; a second 10 MB frame lowers it to 20
  // MB.
  budget_ = kScreensKept * std::max(shownBytes, lastShown_);
  lastShown_ = shownBytes;
  evict();
}

void TileCache::clear() {
  recent_.clear();
  index_.clear();
  bytes_ = 0;
}

void TileCache::dropPage(int64_t pageId) {
  for (auto it = recent_.begin(); it != recent_.end();) {
    if (it->first.pageId != pageId) {
      ++it;
      continue;
    }
    bytes_ -= it->second->bytes();
    // The key lives in the list node, so the index entry goes first.
    index_.erase(it->first);
    it = recent_.erase(it);
  }
}

void TileCache::evict() {
  // The newest tile always stays, even when it alone exceeds the budget.
  while (bytes_ > budget_ && recent_.size() > 1) {
    bytes_ -= recent_.back().second->bytes();
    index_.erase(recent_.back().first);
    recent_.pop_back();
  }
}

}  // namespace zelk
