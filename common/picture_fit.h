#pragma once

namespace folivra {

// Whole pixels of a picture drawn into a box.
struct PictureSize {
  int width = 0;
  int height = 0;
  bool operator==(const PictureSize&) const = default;
};

// The picture of a page of `pageWidth` × `pageHeight` (any unit) drawn as
// large as fits in a box of `boxWidth` × `boxHeight` pixels (each at least
// 1) with the page's proportions kept: one side fills the box, the other is
// rounded to whole pixels and is never below 1. A side that falls short of
// the box by less than a pixel fills it too, so a page of nearly the box's
// shape still gets the whole box. A page without a usable size (a side not
// positive or not finite, or so small that no scale reaches the box) gets
// the whole box.
PictureSize fitPictureInBox(double pageWidth, double pageHeight, int boxWidth, int boxHeight);

}  // namespace folivra
