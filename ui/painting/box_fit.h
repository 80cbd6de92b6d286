#pragma once

#include "ui/painting/geometry.h"

namespace ui {

// How content of one size is inscribed into a box of another.
enum class BoxFit { fill, contain, cover, fitWidth, fitHeight, none, scaleDown };

struct FittedSizes {
  Size source;       // the part of the content shown
  Size destination;  // the size it is drawn at
};

FittedSizes applyBoxFit(BoxFit fit, Size input, Size output);

}  // namespace ui
