#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace gui {

// How pages land on paper: the arithmetic of a print job, apart from any printer.

// The longest side a page's picture is made for; beyond it the printer's
// resolution adds nothing the eye sees.
inline constexpr int kMaxPrintSide = 3600;

// The pages to print from a range the user chose (counted from 1, as shown)
// in a document of `pageCount` pages: from and to counted from 0, nothing
// when no page of the range exists.
struct PageRange {
  int from = 0;
  int to = 0;
  bool operator==(const PageRange&) const = default;
};
std::optional<PageRange> ClampPageRange(int firstChosen, int lastChosen, int pageCount);

// The sheets in printing order, as page indexes: collated, the whole range
// once per copy; else each page `copies` times in a row. At least one copy.
// Reversed, each copy of the range runs from its last page to its first.
std::vector<int> PrintOrder(const PageRange& range, int copies, bool collate, bool reverse = false);

// The picture a page of `pageWidth` x `pageHeight` units is drawn into for a
// printable area of `areaWidth` x `areaHeight` pixels: as large as fits,
// turned a quarter when page and paper differ in orientation, at most
// kMaxPrintSide long. Width and height are the picture's before turning.
struct PagePicture {
  int width = 0;
  int height = 0;
  bool turned = false;
  bool operator==(const PagePicture&) const = default;
};
std::optional<PagePicture> PlanPagePicture(double pageWidth, double pageHeight, int areaWidth, int areaHeight);

// Where a picture of `width` x `height` pixels is drawn, scaled to fit and
// centred, on a printable area.
struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Placement&) const = default;
};
Placement CentredPlacement(int areaWidth, int areaHeight, int width, int height);

// Packed 4-byte pixels of a `width` x `height` picture turned a quarter
// clockwise: `height` wide and `width` high.
std::vector<std::uint8_t> TurnClockwise(const std::vector<std::uint8_t>& pixels, int width, int height);

}  // namespace gui
