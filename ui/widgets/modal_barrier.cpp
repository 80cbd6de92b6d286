/*
 * Builds a full-size or coloured surface that catches taps and shows the basic cursor.
 */
#include "ui/widgets/modal_barrier.h"

#include "ui/widgets/box_widgets.h"
#include "ui/widgets/gesture_detector.h"

namespace ui {

WidgetRef ModalBarrier::build(BuildContext&) const {
  std::function<void()> onTap;
  // Otherwise onTap stays empty, and the opaque hit test still stops the pointer here.
  if (args.dismissible && args.onDismiss) onTap = args.onDismiss;
  return GestureDetector({
      .onTap = std::move(onTap),
      .behavior = HitTestBehavior::opaque,
      .child = MouseRegion({
          .cursor = MouseCursor::basic,
          .child = args.color ? WidgetRef(ColoredBox({.color = *args.color})) : WidgetRef(SizedBox::expand()),
      }),
  });
}

}  // namespace ui
