#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "controls/popup_menu.h"
#include "ui/widgets/framework.h"

namespace folivra {

class EditorWorkspace;
class TopBand;

// The button that opens the view options of the band's current document:
// the zoom control, the fixed zooms and fittings, one or two pages, the
// title bar switch and the theme row. Enabled while the band is.
class ViewOptionsButton : public ui::StatefulWidget {
 public:
  explicit ViewOptionsButton(TopBand& band, ui::Key key = {}) : StatefulWidget(std::move(key)), band(&band) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  TopBand* band;
};

// The popup's entries for `workspace`, their check marks as they are now.
MyPopupMenuEntries buildViewOptionMenuItems(EditorWorkspace& workspace);

// The zoom control: "−", the percentage field and "+".
class ZoomTurningWidget : public ui::StatefulWidget {
 public:
  static constexpr double kWidth = 250;
  explicit ZoomTurningWidget(EditorWorkspace& workspace, ui::Key key = {})
      : StatefulWidget(std::move(key)), workspace(&workspace) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  EditorWorkspace* workspace;

  // The whole percentage a zoom factor shows (0.755 shows 75).
  static int percentOf(double zoom);
  // One step down (×0.9) or up (×1.1) from a shown percentage, truncated.
  static int stepped(int percent, bool up);
  // The percentage a typed text asks for; none unless it is a plain whole
  // number.
  static std::optional<int> parsePercent(std::string_view text);
};

}  // namespace folivra
