/*
 * Works out which pages go on which sheets and how each picture fits the paper, without any state.
 * ClampPageRange supplies the range for PrintOrder; then, for each sheet, PlanPagePicture sizes
 * the picture, TurnClockwise rotates its pixels if the plan says so, and CentredPlacement
 * positions it.
 */
#include "host/core/print_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gui {

std::optional<PageRange> ClampPageRange(int firstChosen, int lastChosen, int pageCount) {
  // Pages 3 to 20 of 10 become 2 to 9; 12 to 15 of 10 become 11 to 9, which is empty and gives
  // nothing.
  const PageRange range{std::max(firstChosen - 1, 0), std::min(lastChosen, pageCount) - 1};
  if (range.to < range.from) return std::nullopt;
  return range;
}

std::vector<int> PrintOrder(const PageRange& range, int copies, bool collate, bool reverse) {
  copies = std::max(copies, 1);
  std::vector<int> sheets;
  // Pages 0 and 1 in two copies give 0, 1, 0, 1 collated and 0, 0, 1, 1 otherwise.
  const int sets = collate ? copies : 1;
  const int repeats = collate ? 1 : copies;
  for (int set = 0; set < sets; ++set) {
    for (int page = range.from; page <= range.to; ++page) sheets.insert(sheets.end(), repeats, page);
  }
  // Every set is the same run of pages, so the whole order reversed is each
  // set reversed, in the same number of sets.
  if (reverse) std::reverse(sheets.begin(), sheets.end());
  return sheets;
}

std::optional<PagePicture> PlanPagePicture(double pageWidth, double pageHeight, int areaWidth, int areaHeight) {
  // A damaged file can give an endless side, which has no whole number of pixels.
  const auto isSide = [](double side) { return side > 0 && std::isfinite(side); };
  if (!isSide(pageWidth) || !isSide(pageHeight) || areaWidth <= 0 || areaHeight <= 0) return std::nullopt;
  const bool turned = (pageWidth > pageHeight) != (areaWidth > areaHeight);
  // When turned, the page's height runs along the paper's width: 800 x 600 on 1200 x 1600 gives
  // scale 2 and a picture of 1600 x 1200 before turning.
  const double scale = turned ? std::min(areaWidth / pageHeight, areaHeight / pageWidth)
                              : std::min(areaWidth / pageWidth, areaHeight / pageHeight);
  int width = std::max(static_cast<int>(pageWidth * scale), 1);
  int height = std::max(static_cast<int>(pageHeight * scale), 1);
  if (const int longest = std::max(width, height); longest > kMaxPrintSide) {
    // One factor for both sides keeps the proportions: 7200 x 3600 becomes 3600 x 1800.
    const double fit = static_cast<double>(kMaxPrintSide) / longest;
    width = std::max(static_cast<int>(width * fit), 1);
    height = std::max(static_cast<int>(height * fit), 1);
  }
  return PagePicture{width, height, turned};
}

Placement CentredPlacement(int areaWidth, int areaHeight, int width, int height) {
  // Width and height are divisors and must be above zero. A 100 x 50 picture on 300 x 300 gets
  // scale 3 and lands at 0, 75 as 300 x 150.
  const double scale = std::min(static_cast<double>(areaHeight) / height, static_cast<double>(areaWidth) / width);
  const int drawnWidth = static_cast<int>(scale * width);
  const int drawnHeight = static_cast<int>(scale * height);
  return {(areaWidth - drawnWidth) / 2, (areaHeight - drawnHeight) / 2, drawnWidth, drawnHeight};
}

std::vector<std::uint8_t> TurnClockwise(const std::vector<std::uint8_t>& pixels, int width, int height) {
  std::vector<std::uint8_t> turned(pixels.size());
  // Row i, column j goes to row j, column height - 1 - i.
  for (int i = 0; i < height; ++i) {
    for (int j = 0; j < width; ++j) {
      // In a picture 2 wide and 3 high, the top left pixel moves to index 2, the end of the first
      // row, now 3 wide. The input must hold width x height x 4 bytes.
      std::memcpy(&turned[(static_cast<std::size_t>(j) * height + (height - 1 - i)) * 4],
                  &pixels[(static_cast<std::size_t>(i) * width + j) * 4], 4);
    }
  }
  return turned;
}

}  // namespace gui
