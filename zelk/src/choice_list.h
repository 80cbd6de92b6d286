#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "form_widgets.h"
#include "layout.h"

namespace zelk {

// The option list a focused combo box drops down, laid out in page space:
// one row per option, at most kRowsShown of them at a time, under the box
// or above it when the paper ends first. It scrolls to keep the chosen
// option in sight.
class ChoiceList {
 public:
  static constexpr size_t kRowsShown = 8;

  ChoiceList(const WidgetInfo& box, std::vector<std::string> options, const std::string& chosen, const Rect& paper);

  const WidgetId& widget() const { return widget_; }
  PageRect area() const { return {widget_.pageIndex, area_}; }
  double rowHeight() const { return rowHeight_; }
  // The options in sight, top to bottom, and which of them is chosen.
  std::vector<std::string> rowsShown() const;
  std::optional<size_t> chosenRowShown() const;

  // The option whose row is under `point`; none off the list.
  std::optional<std::string> optionAt(const PagePoint& point) const;
  bool contains(const PagePoint& point) const;
  // The field's value changed: its option, if it has one, is chosen and
  // scrolled into sight.
  void follow(const std::string& value);

 private:
  WidgetId widget_;
  std::vector<std::string> options_;
  std::optional<size_t> chosen_;
  size_t firstShown_ = 0;
  double rowHeight_ = 0;
  Rect area_;
};

}  // namespace zelk
