#pragma once

#include <memory>

#include "ui/painting/geometry.h"
#include "ui/widgets/framework.h"

namespace folivra {

class PDFElement;

// What a bar's placement depends on, in the container's coordinates: the
// document view and the selected element.
struct FloatingbarPlacement {
  // The container lies over the side panels too; the bar stays within the
  // document view so that it covers none of their controls.
  ui::Rect view;
  // The element's global rectangle converted into the container's coordinates.
  ui::Rect element;
  // The room the element's drag handles take around it.
  double handlePadding = 4;
  // Whether the element's document rectangle meets the visible part of the document.
  bool elementVisible = true;
};

// The base of the bars that float beside the selected element. Bars of
// elements are keyed by the element's engine id: another element gets a
// bar with fresh state.
class Floatingbar : public ui::StatefulWidget {
 public:
  static constexpr double kHeight = 38;
  // Between the element's handles and the bar.
  static constexpr double kGap = 16;
  // The free room above (or below) the element that a bar needs to go there.
  static constexpr double kRoom = 114;
  // Kept between the bar and the view's left and right edges.
  static constexpr double kMargin = 8;
  // Where a bar that has nothing to float beside goes: out of view.
  static constexpr ui::Offset kOutOfView{-1000, -1000};

  using ui::StatefulWidget::StatefulWidget;

  // The bar's rectangle for a content `width`: above the element when there
  // is room, else below it, else centred on it; centred across it and kept
  // inside the view; out of view when the element is.
  virtual ui::Rect computeBounds(const FloatingbarPlacement& placement, double width) const {
    return placeBeside(placement, width);
  }
  static ui::Rect placeBeside(const FloatingbarPlacement& placement, double width);
  // Around the bar's content inside its card.
  virtual ui::EdgeInsets padding() const { return ui::EdgeInsets::symmetric(8, 0); }

  // The bar of `element`'s kind; none for kinds without one.
  static std::shared_ptr<const Floatingbar> forElement(const std::shared_ptr<PDFElement>& element);
};

}  // namespace folivra
