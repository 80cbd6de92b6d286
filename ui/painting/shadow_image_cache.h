#pragma once

// Private: blurred shadow pictures kept across recordings. A widget that
// repaints records its shadow anew each time, and blurring is the dearest
// step of painting a window's first frames; the same shape at the same
// scale, colour and sub-pixel position always blurs to the same picture.

#include <QtGui/QImage>
#include <QtGui/QPainterPath>

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>

namespace ui {

struct ShadowImageKey {
  QPainterPath shape;  // in device pixels, relative to the picture's top left
  int blur = 0;
  QRgb color = 0;
  double devicePixelRatio = 1;

  bool operator==(const ShadowImageKey& other) const;
};

// At most `budgetBytes` of pictures; the least recently used go first. Safe
// to use from any thread.
class ShadowImageCache {
 public:
  static constexpr std::size_t kDefaultBudgetBytes = std::size_t{16} << 20;

  explicit ShadowImageCache(std::size_t budgetBytes = kDefaultBudgetBytes) : budgetBytes_(budgetBytes) {}

  // The process's cache, used by every replay.
  static ShadowImageCache& shared();

  std::optional<QImage> find(const ShadowImageKey& key);
  // A picture larger than the whole budget is not kept.
  void insert(ShadowImageKey key, QImage image);
  std::size_t bytes() const;
  void clear();

 private:
  struct Entry {
    ShadowImageKey key;
    QImage image;
  };

  std::size_t budgetBytes_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::size_t bytes_ = 0;
};

}  // namespace ui
