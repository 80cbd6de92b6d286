#pragma once

#include "controls/theatre_controller.h"

namespace folivra {

// A vertically scrolling grid of cells about 200 pixels wide with 8 pixels
// between them, four fifths as wide as high, with its own undo history; the
// owner handles its keyboard intents.
template <class X>
class UICollectionViewController : public TheatreController<X> {
 public:
  UICollectionViewController(typename TheatreController<X>::IntentHandler intentHandler, std::vector<X> items)
      : TheatreController<X>(
            [handler = std::move(intentHandler)](const TheatreIntent& intent) { return handler && handler(intent); },
            std::move(items), Axis::horizontal, Axis::vertical, nullptr,
            {.childAspectRatio = 0.8,
             .crossAxisSpacing = 8,
             .layoutType = TheatreLayoutType::grid,
             .mainAxisSpacing = 8,
             .maxCrossAxisExtent = 200}) {}
};

}  // namespace folivra
