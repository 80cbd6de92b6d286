#pragma once

#include "ui/painting/color.h"
#include "ui/painting/geometry.h"
#include "ui/widgets/framework.h"

namespace folivra {

// The overlay over an image being cropped: what will be cut away is veiled
// in translucent grey and the crop rectangle's corners carry short dark
// marks. It is as large as `outerRect` (its owner places it at that
// rectangle's top left corner) and takes no input.
class CropBox : public ui::StatelessWidget {
 public:
  static constexpr ui::Color kVeilColor{0xCCBDBDBD};
  static constexpr ui::Color kMarkColor{0xDD000000};
  // Each mark runs this far along its edge, whatever the rectangle's size.
  static constexpr double kMarkLength = 8;

  struct Args {
    ui::Key key;
    double lineWidth = 4;
    // Both in the same coordinates, such as the view's.
    ui::Rect outerRect;
    ui::Rect cropRect;
  };
  explicit CropBox(Args args) : StatelessWidget(args.key), args(args) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

}  // namespace folivra
