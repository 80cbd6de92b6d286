/*
 * Keeps a window of rows over a combo box's options. The constructor fixes the place and the
 * number of rows once; after that only firstShown_ and chosen_ change, through scroll and follow.
 * optionsShownFrom decides how many options fit beside the scrolling rows, and rows, chosenRow and
 * the scrolling all rely on it, so that they agree on what is in sight.
 */
#include "choice_list.h"

#include <algorithm>
#include <cmath>

namespace zelk {
namespace {

// Rows as tall as the box, within what reads well at any box size.
constexpr double kMinRowHeight = 14 * kUnitsPerPoint;
constexpr double kMaxRowHeight = 20 * kUnitsPerPoint;
constexpr double kMinWidth = 60 * kUnitsPerPoint;

// A box that reaches past the paper's edge leaves negative room, which must not be cast to an
// unsigned count.
size_t rowsFitting(double room, double rowHeight) {
  return room > 0 ? static_cast<size_t>(std::floor(room / rowHeight)) : 0;
}

}  // namespace

ChoiceList::ChoiceList(const WidgetInfo& box, std::vector<form_widgets::ChoiceOption> options,
                       const std::string& chosen, const Rect& paper)
    : widget_(box.id), options_(std::move(options)) {
  rowHeight_ = std::clamp(box.rect.height, kMinRowHeight, kMaxRowHeight);
  // At least one row, so that a field without options still has an area.
  const size_t wanted = std::clamp<size_t>(options_.size(), 1, kMostRows);
  const size_t fitBelow = rowsFitting(paper.bottom() - box.rect.bottom(), rowHeight_);
  const size_t fitAbove = rowsFitting(box.rect.y - paper.y, rowHeight_);
  // Below is preferred when all wanted rows fit there. With 10 wanted, 4 fitting below and 7
  // above, the list goes above with 7 rows.
  const bool below = fitBelow >= wanted || fitBelow >= fitAbove;
  rowCount_ = std::clamp<size_t>(below ? fitBelow : fitAbove, 1, wanted);
  const double height = rowHeight_ * static_cast<double>(rowCount_);
  double top = below ? box.rect.bottom() : box.rect.y - height;
  // A page too short for one row: the row stays on the paper, over the box.
  top = std::clamp(top, paper.y, std::max(paper.y, paper.bottom() - height));
  const double width = std::min(std::max(box.rect.width, kMinWidth), paper.width);
  const double left = std::clamp(box.rect.x, paper.x, std::max(paper.x, paper.right() - width));
  area_ = {left, top, width, height};
  follow(chosen);
}

size_t ChoiceList::optionsShownFrom(size_t first) const {
  // Too few rows for scrolling rows: the options alone, stepped with the keys.
  if (rowCount_ < 3) return rowCount_;
  // With 10 rows and 25 options, 9 options show from the first one, 8 in the middle and 9 again
  // from option 16 on.
  size_t shown = rowCount_ - (first > 0 ? 1 : 0);
  if (first + shown < options_.size()) --shown;
  return shown;
}

std::vector<ChoiceList::Row> ChoiceList::rows() const {
  std::vector<Row> rows;
  const size_t shown = optionsShownFrom(firstShown_);
  if (firstShown_ > 0 && rowCount_ >= 3) rows.push_back({Row::Kind::moreAbove, "", ""});
  for (size_t i = firstShown_; i < std::min(options_.size(), firstShown_ + shown); ++i)
    rows.push_back({Row::Kind::option, options_[i].shown, options_[i].value});
  if (firstShown_ + shown < options_.size() && rowCount_ >= 3) rows.push_back({Row::Kind::moreBelow, "", ""});
  return rows;
}

std::optional<size_t> ChoiceList::chosenRow() const {
  const size_t shown = optionsShownFrom(firstShown_);
  if (!chosen_ || *chosen_ < firstShown_ || *chosen_ >= firstShown_ + shown) return std::nullopt;
  // A row that scrolls up takes the first place and moves the options down by one.
  return *chosen_ - firstShown_ + (firstShown_ > 0 && rowCount_ >= 3 ? 1 : 0);
}

bool ChoiceList::contains(const PagePoint& point) const {
  return point.pageIndex == widget_.pageIndex && point.x >= area_.x && point.x < area_.right() &&
         point.y >= area_.y && point.y < area_.bottom();
}

std::optional<ChoiceList::Row> ChoiceList::rowAt(const PagePoint& point) const {
  if (!contains(point) || rowHeight_ <= 0) return std::nullopt;
  const std::vector<Row> shown = rows();
  const auto index = static_cast<size_t>((point.y - area_.y) / rowHeight_);
  if (index >= shown.size()) return std::nullopt;
  return shown[index];
}

void ChoiceList::scroll(Row::Kind towards) {
  // Moves by the number of options now in sight: with 10 rows and 25 options, scrolling down goes
  // from 0 to 9 and then to 16, where the last option shows.
  const size_t page = std::max<size_t>(optionsShownFrom(firstShown_), 1);
  if (towards == Row::Kind::moreAbove) firstShown_ = firstShown_ > page ? firstShown_ - page : 0;
  if (towards == Row::Kind::moreBelow) {
    // The last part of the list fills the rows under the upper scrolling row.
    const size_t last = options_.size() > rowCount_ - 1 ? options_.size() - (rowCount_ - 1) : 0;
    firstShown_ = std::min(firstShown_ + page, last);
  }
  // One option alone above is shown instead of a row that scrolls to it.
  if (firstShown_ == 1) firstShown_ = 0;
}

void ChoiceList::follow(const std::string& value) {
  const auto found =
      std::find_if(options_.begin(), options_.end(),
                   [&](const form_widgets::ChoiceOption& option) { return option.value == value; });
  chosen_.reset();
  if (found == options_.end()) return;
  const size_t index = static_cast<size_t>(found - options_.begin());
  chosen_ = index;
  // Scrolls no further than needed. From the top, with 10 rows and 25 options, option 12 moves the
  // window to 5, which shows options 5 to 12.
  if (index < firstShown_) firstShown_ = index == 1 ? 0 : index;
  while (index >= firstShown_ + optionsShownFrom(firstShown_)) ++firstShown_;
}

}  // namespace zelk
