#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/widgets/framework.h"

namespace folivra {

// The four colours offered beside the palette as swatches of their own:
// red accent, yellow, green, blue accent (ARGB).
inline constexpr std::array<std::uint32_t, 4> kHighFrequencyColors{0xFFFF5252, 0xFFFDD835, 0xFF4CAF50, 0xFF448AFF};

// The grid of 30 colour swatches: red, yellow, blue, green and purple, each
// from its darkest shade to its lightest, then white, black and three
// translucent neutrals. The swatch whose ARGB value is the selected colour
// carries the check mark. The selection is taken from the widget once; a
// pick only reports, and the check mark moves when the owner rebuilds the
// palette.
class UIColorPalette : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    std::uint32_t selectedColor = 0;
    std::function<void(std::uint32_t)> onChanged;
  };
  explicit UIColorPalette(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;

  // The rows top to bottom, each left to right.
  static const std::vector<std::array<std::uint32_t, 5>>& rows();
  // The size of one swatch's round button.
  static constexpr double kSwatchSize = 16;
};

class UIColorPaletteState : public ui::State<UIColorPalette> {
 public:
  std::uint32_t selectedColor() const { return selected_; }
  // Takes the colour as the state's selection and reports it, also when it
  // is already the selection.
  void pick(std::uint32_t color);

  void initState() override { selected_ = widget().args.selectedColor; }
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  std::uint32_t selected_ = 0;
};

}  // namespace folivra
