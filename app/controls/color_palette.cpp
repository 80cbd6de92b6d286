/*
 * Draws a fixed table of ARGB colours as centred rows of round buttons and keeps the chosen colour
 * in the state. Each build compares the table's entries with that value, and a tap goes through
 * pick(), which stores the colour and hands it to the owner's callback.
 */
#include "controls/color_palette.h"

#include "base/src/light_button.h"
#include "ui/widgets/basic.h"

namespace folivra {

const std::vector<std::array<std::uint32_t, 5>>& UIColorPalette::rows() {
  static const std::vector<std::array<std::uint32_t, 5>> rows{
      {0xFFB71C1C, 0xFFD32F2F, 0xFFF44336, 0xFFE57373, 0xFFFFCDD2},  // red 900 to 100
      {0xFFF57F17, 0xFFFBC02D, 0xFFFFEB3B, 0xFFFFF176, 0xFFFFF9C4},  // yellow
      {0xFF0D47A1, 0xFF1976D2, 0xFF2196F3, 0xFF64B5F6, 0xFFBBDEFB},  // blue
      {0xFF1B5E20, 0xFF388E3C, 0xFF4CAF50, 0xFF81C784, 0xFFC8E6C9},  // green
      {0xFF4A148C, 0xFF7B1FA2, 0xFF9C27B0, 0xFFBA68C8, 0xFFE1BEE7},  // purple
      {0xFFFFFFFF, 0x8AFFFFFF, 0x42000000, 0x8A000000, 0xFF000000},  // neutrals
  };
  return rows;
}

std::unique_ptr<ui::StateBase> UIColorPalette::createState() const { return std::make_unique<UIColorPaletteState>(); }

void UIColorPaletteState::pick(std::uint32_t color) {
  // Stored before the callback runs, so an owner that rebuilds from inside it already gets the new
  // check mark.
  selected_ = color;
  if (widget().args.onChanged) widget().args.onChanged(color);
}

ui::WidgetRef UIColorPaletteState::build(ui::BuildContext&) {
  ui::Widgets lines;
  for (const auto& row : UIColorPalette::rows()) {
    ui::Widgets swatches;
    for (std::uint32_t color : row) {
      // The comparison covers the alpha byte too: 0x8A000000 and 0xFF000000 are different
      // swatches. The table holds no duplicates, so at most one swatch is marked, and the default
      // selection 0 marks none.
      swatches.push_back(LightButton({
          .key = ui::ValueKey(color),
          .size = UIColorPalette::kSwatchSize,
          .color = ui::Color(color),
          .selected = color == selected_,
          .onPressed = [this, color] { pick(color); },
      }));
    }
    lines.push_back(ui::Row({.mainAxisAlignment = ui::MainAxisAlignment::center,
                             .mainAxisSize = ui::MainAxisSize::min,
                             .children = std::move(swatches)}));
  }
  return ui::Padding({
      .padding = ui::EdgeInsets::symmetric(0, 8),
      .child = ui::Column({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(lines)}),
  });
}

}  // namespace folivra
