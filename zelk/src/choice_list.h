#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "form_widgets.h"
#include "layout.h"

namespace zelk {

// The option list a focused combo box drops down, laid out in page space
// and kept on the paper: under the box, or above it where there is more
// room, with as many rows as fit, at most kMostRows. A longer list shows
// a part of its options, with a row at either end that scrolls it while
// options lie beyond; it also scrolls to keep the chosen option in sight.
class ChoiceList {
 public:
  static constexpr size_t kMostRows = 10;

  struct Row {
    enum class Kind { option, moreAbove, moreBelow };
    Kind kind = Kind::option;
    std::string text;   // an option's, as shown
    std::string value;  // what choosing the option gives the field
  };

  ChoiceList(const WidgetInfo& box, std::vector<form_widgets::ChoiceOption> options,
             const std::string& chosen, const Rect& paper);

  const WidgetId& widget() const { return widget_; }
  PageRect area() const { return {widget_.pageIndex, area_}; }
  double rowHeight() const { return rowHeight_; }
  // The rows in sight, top to bottom, and which of them is the chosen option.
  std::vector<Row> rows() const;
  std::optional<size_t> chosenRow() const;

  bool contains(const PagePoint& point) const;
  // The row under `point`; none off the list.
  std::optional<Row> rowAt(const PagePoint& point) const;
  // Shows the options a scrolling row leads to.
  void scroll(Row::Kind towards);
  // The field's value changed: the option it is the export value of, if
  // any, is chosen and scrolled into sight.
  void follow(const std::string& value);

 private:
  // How many options the rows show from `first` on, the scrolling rows
  // taking their places.
  size_t optionsShownFrom(size_t first) const;

  WidgetId widget_;
  std::vector<form_widgets::ChoiceOption> options_;
  std::optional<size_t> chosen_;
  size_t firstShown_ = 0;
  size_t rowCount_ = 1;
  double rowHeight_ = 0;
  Rect area_;
};

}  // namespace zelk
