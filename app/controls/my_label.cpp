/*
 * Builds the label as a single container that centres the text, keeps 8 clear at its left and
 * right, and takes both colours from the caller.
 */
#include "controls/my_label.h"

#include "ui/widgets/basic.h"

namespace folivra {

ui::WidgetRef MyLabel::build(ui::BuildContext&) const {
  return ui::Container({
      .alignment = ui::Alignment::center(),
      .padding = ui::EdgeInsets::symmetric(8, 0),
      .decoration = ui::BoxDecoration{.color = args.backgroundColor, .borderRadius = ui::BorderRadius::circular(4)},
      .height = 24,
      .child = ui::Text(args.text, {.style = {.color = args.textColor}}),
  });
}

}  // namespace folivra
