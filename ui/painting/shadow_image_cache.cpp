/*
 * Keeps finished shadow images in a list ordered by last use, with a mutex guarding the list and
 * its byte count. A hit in find() moves to the front, while insert() replaces an equal key and
 * evicts from the back until the new image fits.
 */
#include "ui/painting/shadow_image_cache.h"

namespace ui {

bool ShadowImageKey::operator==(const ShadowImageKey& other) const {
  // The cheap fields first: most misses differ there.
  return blur == other.blur && color == other.color && devicePixelRatio == other.devicePixelRatio &&
         shape.elementCount() == other.shape.elementCount() && shape == other.shape;
}

ShadowImageCache& ShadowImageCache::shared() {
  // Never destroyed: a raster thread may still paint while the process ends.
  static auto* cache = new ShadowImageCache();
  return *cache;
}

std::optional<QImage> ShadowImageCache::find(const ShadowImageKey& key) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->key == key) {
      // Relinks the node without copying the image.
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front().image;
    }
  }
  return std::nullopt;
}

void ShadowImageCache::insert(ShadowImageKey key, QImage image) {
  const auto size = static_cast<std::size_t>(image.sizeInBytes());
  if (size > budgetBytes_) return;
  std::lock_guard lock(mutex_);
  // Two threads can miss the same key and both insert it. The older entry goes, so its bytes are
  // not counted twice.
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->key == key) {
      bytes_ -= static_cast<std::size_t>(it->image.sizeInBytes());
      entries_.erase(it);
      break;
    }
  }
  // Terminates with enough room, because the new image alone fits the budget.
  while (!entries_.empty() && bytes_ + size > budgetBytes_) {
    bytes_ -= static_cast<std::size_t>(entries_.back().image.sizeInBytes());
    entries_.pop_back();
  }
  entries_.push_front({std::move(key), std::move(image)});
  bytes_ += size;
}

std::size_t ShadowImageCache::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

void ShadowImageCache::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  bytes_ = 0;
}

}  // namespace ui
