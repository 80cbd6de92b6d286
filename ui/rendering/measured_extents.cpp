/*
 * Keeps row lengths in two binary indexed trees, one summing the measured lengths and one counting
 * the measured rows. A row's start combines both with the average length, and the search by offset
 * bisects over those starts. The trees, the running totals and the lengths must change together.
 */
#include "ui/rendering/measured_extents.h"

#include <algorithm>

namespace ui {

void MeasuredExtents::PrefixSums::add(int index, double value) {
  // The step i & -i adds the lowest set bit: in a tree for 8 rows, row 4 updates slots 5, 6 and 8.
  for (int i = index + 1; i < int(tree_.size()); i += i & -i) tree_[i] += value;
}

double MeasuredExtents::PrefixSums::before(int index) const {
  double sum = 0;
  for (int i = index; i > 0; i -= i & -i) sum += tree_[i];
  return sum;
}

void MeasuredExtents::resize(int count) {
  count = std::max(0, count);
  if (count == count_ && int(lengths_.size()) == count) return;
  lengths_.resize(count, -1);
  count_ = count;
  knownLengths_.reset(count);
  knownFlags_.reset(count);
  knownTotal_ = 0;
  knownCount_ = 0;
  for (int i = 0; i < count; ++i) {
    if (lengths_[i] < 0) continue;
    knownLengths_.add(i, lengths_[i]);
    knownFlags_.add(i, 1);
    knownTotal_ += lengths_[i];
    ++knownCount_;
  }
}

void MeasuredExtents::setMeasured(int index, double length) {
  length = std::max(0.0, length);
  double old = lengths_[index];
  if (old == length) return;
  if (old < 0) {
    knownFlags_.add(index, 1);
    ++knownCount_;
    old = 0;
  }
  knownLengths_.add(index, length - old);
  knownTotal_ += length - old;
  lengths_[index] = length;
}

double MeasuredExtents::startOf(int index) const {
  double known = knownFlags_.before(index);
  // With rows 0 and 1 measured at 40 and 60, row 4 starts at 100 + (4 - 2) * 50 = 200.
  return knownLengths_.before(index) + (index - known) * estimate();
}

int MeasuredExtents::indexAt(double offset) const {
  // The smallest row whose end (the next row's start) lies past the offset.
  int lo = 0, hi = count_ - 1;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    // Bisecting works because lengths are never negative, so starts never decrease.
    if (startOf(mid + 1) > offset)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

}  // namespace ui
