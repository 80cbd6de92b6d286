#pragma once

#include <vector>

#include "ui/foundation/future.h"
#include "ui/painting/geometry.h"
#include "ui/widgets/framework.h"

namespace ui {
class OverlayState;
}

namespace folivra {

// Lays widgets out off screen, in an overlay entry that is neither painted
// nor hit, to learn their sizes before they are shown.
class UILayoutManager {
 public:
  // The sizes of `elements`, in order, each laid out at most as wide as the
  // nearest overlay above `context` and as high as it likes; all in one
  // pass, known after the next frame. Without an overlay every size is zero.
  static ui::Future<std::vector<ui::Size>> measure(const ui::BuildContext& context, ui::Widgets elements);
};

// The natural size of `element`, laid out without any constraint; known at
// its first layout.
ui::Future<ui::Size> measureSize(ui::OverlayState& overlay, ui::WidgetRef element);

// Whether `context` is being built only to be measured by measureSize.
bool isMeasuring(ui::BuildContext& context);

}  // namespace folivra
