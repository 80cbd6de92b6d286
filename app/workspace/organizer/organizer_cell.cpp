/*
 * Builds a grid cell from the inside out: the thumbnail, a turn around it if the item has a
 * rotation, then the secondary-tap and double-tap detectors. It keeps no state; what it shows and
 * whom it calls come from args.
 */
#include "workspace/organizer/organizer_cell.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "controls/fast_double_tap_detector.h"
#include "controls/thumbnail.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/builders.h"
#include "ui/widgets/gesture_detector.h"

namespace folivra {

namespace {

// The picture turned about its centre. A quarter turn lays a portrait cell
// on its side, wider than the cell: it is shrunk, whole, until it fits.
ui::WidgetRef turned(ui::WidgetRef picture, int rotation) {
  const ui::Matrix4 turn = ui::Matrix4::rotationZ(rotation * std::numbers::pi / 180);
  // A half turn covers the same rectangle as before, so only odd quarter turns need the cell's
  // size and the shrinking below.
  if (rotation % 180 == 0)
    return ui::Transform({.transform = turn, .alignment = ui::Alignment::center(), .child = picture});
  return ui::LayoutBuilder(
      {.builder = [turn, picture](ui::BuildContext&, const ui::BoxConstraints& cell) -> ui::WidgetRef {
        const double longer = std::max(cell.maxWidth, cell.maxHeight);
        // A 150 by 200 cell gives 150 / 200 = 0.75, so the turned picture, 200 wide, comes down to
        // 150. An unbounded side would give 0 and an empty cell 0 / 0, hence the 1.0.
        const double scale =
            std::isfinite(longer) && longer > 0 ? std::min(cell.maxWidth, cell.maxHeight) / longer : 1.0;
        return ui::Transform({.transform = ui::Matrix4::scaling(scale, scale) * turn,
                              .alignment = ui::Alignment::center(),
                              .child = picture});
      }});
}

}  // namespace

ui::WidgetRef OrganizerCell::build(ui::BuildContext&) const {
  ui::WidgetRef picture = Thumbnail({
      .thumb = args.item->thumb,
      .index = args.position,
      .selected = args.selected,
      .onTap = args.onTap,
      .showPageNumber = true,
  });
  if (args.item->rotation != 0) picture = turned(std::move(picture), args.item->rotation);
  return FastDoubleTapDetector({
      .child = ui::GestureDetector({
          .onSecondaryTapUp =
              [callback = args.onSecondaryTapUp](const ui::TapUpDetails& details) {
                // Calling an empty std::function throws, so a cell made without this callback
                // ignores the click.
                if (callback) callback(details.globalPosition);
              },
          .child = std::move(picture),
      }),
      .onDoubleTap = args.onDoubleTap,
  });
}

}  // namespace folivra
