#include "workspace/organizer/organizer_cell.h"

#include <numbers>

#include "controls/fast_double_tap_detector.h"
#include "controls/thumbnail.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"

namespace folivra {

ui::WidgetRef OrganizerCell::build(ui::BuildContext&) const {
  ui::WidgetRef picture = Thumbnail({
      .thumb = args.item->thumb,
      .index = args.position,
      .selected = args.selected,
      .onTap = args.onTap,
      .showPageNumber = true,
  });
  if (args.item->rotation != 0) picture = ui::Transform::rotate(args.item->rotation * std::numbers::pi / 180, picture);
  return FastDoubleTapDetector({
      .child = ui::GestureDetector({
          .onSecondaryTapUp =
              [callback = args.onSecondaryTapUp](const ui::TapUpDetails& details) {
                if (callback) callback(details.globalPosition);
              },
          .child = std::move(picture),
      }),
      .onDoubleTap = args.onDoubleTap,
  });
}

}  // namespace folivra
