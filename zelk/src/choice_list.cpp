#include "choice_list.h"

#include <algorithm>

namespace zelk {
namespace {

// Rows as tall as the box, within what reads well at any box size.
constexpr double kMinRowHeight = 14 * kUnitsPerPoint;
constexpr double kMaxRowHeight = 20 * kUnitsPerPoint;
constexpr double kMinWidth = 60 * kUnitsPerPoint;

}  // namespace

ChoiceList::ChoiceList(const WidgetInfo& box, std::vector<std::string> options, const std::string& chosen,
                       const Rect& paper)
    : widget_(box.id), options_(std::move(options)) {
  rowHeight_ = std::clamp(box.rect.height, kMinRowHeight, kMaxRowHeight);
  const double height = rowHeight_ * static_cast<double>(std::clamp<size_t>(options_.size(), 1, kRowsShown));
  const double below = box.rect.bottom(), above = box.rect.y - height;
  // Under the box unless the paper ends first and there is room above.
  const double top = below + height > paper.bottom() && above >= paper.y ? above : below;
  area_ = {box.rect.x, top, std::max(box.rect.width, kMinWidth), height};
  follow(chosen);
}

std::vector<std::string> ChoiceList::rowsShown() const {
  const size_t end = std::min(options_.size(), firstShown_ + kRowsShown);
  return {options_.begin() + static_cast<std::ptrdiff_t>(firstShown_), options_.begin() + static_cast<std::ptrdiff_t>(end)};
}

std::optional<size_t> ChoiceList::chosenRowShown() const {
  if (!chosen_ || *chosen_ < firstShown_ || *chosen_ >= firstShown_ + kRowsShown) return std::nullopt;
  return *chosen_ - firstShown_;
}

bool ChoiceList::contains(const PagePoint& point) const {
  return point.pageIndex == widget_.pageIndex && point.x >= area_.x && point.x < area_.right() &&
         point.y >= area_.y && point.y < area_.bottom();
}

std::optional<std::string> ChoiceList::optionAt(const PagePoint& point) const {
  if (!contains(point) || rowHeight_ <= 0) return std::nullopt;
  const size_t index = firstShown_ + static_cast<size_t>((point.y - area_.y) / rowHeight_);
  if (index >= options_.size()) return std::nullopt;
  return options_[index];
}

void ChoiceList::follow(const std::string& value) {
  const auto found = std::find(options_.begin(), options_.end(), value);
  chosen_.reset();
  if (found == options_.end()) return;
  chosen_ = static_cast<size_t>(found - options_.begin());
  if (*chosen_ < firstShown_) firstShown_ = *chosen_;
  if (*chosen_ >= firstShown_ + kRowsShown) firstShown_ = *chosen_ + 1 - kRowsShown;
}

}  // namespace zelk
