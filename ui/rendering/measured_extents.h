#pragma once

#include <vector>

namespace ui {

// The lengths of a list's rows along its axis, as far as they were measured;
// a row not measured yet counts as the average of those that were. Where a
// row starts, which row covers an offset, and the total length are answered
// in logarithmic time, so that long lists lay out in time proportional to
// what they show.
class MeasuredExtents {
 public:
  // Keeps what was measured of the first `count` rows.
  void resize(int count);
  void clear() {
    int count = count_;
    resize(0);
    resize(count);
  }
  int count() const { return count_; }

  bool isMeasured(int index) const { return lengths_[index] >= 0; }
  void setMeasured(int index, double length);
  double estimate() const { return knownCount_ ? knownTotal_ / knownCount_ : 0; }
  double extentOf(int index) const { return isMeasured(index) ? lengths_[index] : estimate(); }
  double startOf(int index) const;
  // The first row that ends after `offset` (the last row when none does).
  int indexAt(double offset) const;
  double total() const { return knownTotal_ + (count_ - knownCount_) * estimate(); }

 private:
  // Sums over a prefix of rows that change one at a time.
  class PrefixSums {
   public:
    void reset(int size) { tree_.assign(size + 1, 0); }
    void add(int index, double value);
    double before(int index) const;  // the sum over [0, index)
   private:
    std::vector<double> tree_;
  };

  int count_ = 0;
  std::vector<double> lengths_;  // negative where not measured
  PrefixSums knownLengths_;
  PrefixSums knownFlags_;
  double knownTotal_ = 0;
  int knownCount_ = 0;
};

}  // namespace ui
