#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace zelk {

// A square piece of one page rendered at one scale: what scrolling reuses.
struct Tile {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // packed rows, B, G, R, A
  size_t bytes() const { return pixels.size(); }
};

struct TileKey {
  int64_t pageId = 0;
  double scale = 0;  // device px per document unit
  int32_t column = 0;
  int32_t row = 0;
  bool dark = false;
  bool freeTexts = false;  // drawn with the page's free texts
  bool operator==(const TileKey&) const = default;
};

struct TileKeyHash {
  size_t operator()(const TileKey& key) const;
};

// Rendered tiles, least recently used dropped first once their pixels pass
// a byte budget: memory stays bounded however long the document is.
class TileCache {
 public:
  // Screens of tiles kept as the view moves: the one shown and the one just
  // left, so that scrolling back draws nothing. Fewer redraw while scrolling.
  static constexpr size_t kScreensKept = 2;

  explicit TileCache(size_t budgetBytes = 0) : budget_(budgetBytes) {}

  // A frame showing tiles of `shownBytes` begins: the budget follows the
  // view, kScreensKept times the larger of this frame's tiles and the last
  // frame's, a small view keeping little and a 4K one enough.
  void followView(size_t shownBytes);
  std::shared_ptr<const Tile> find(const TileKey& key);
  void insert(const TileKey& key, std::shared_ptr<const Tile> tile);
  void clear();
  // Drops every tile of one page, at every scale.
  void dropPage(int64_t pageId);
  size_t bytes() const { return bytes_; }

 private:
  using Entry = std::pair<TileKey, std::shared_ptr<const Tile>>;
  void evict();

  size_t budget_;
  size_t lastShown_ = 0;
  size_t bytes_ = 0;
  std::list<Entry> recent_;  // most recent first
  std::unordered_map<TileKey, std::list<Entry>::iterator, TileKeyHash> index_;
};

}  // namespace zelk
