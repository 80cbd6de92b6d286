#pragma once

#include <string_view>

#include <folivra/maker.h>

#include "ui/widgets/framework.h"

namespace folivra {

// The maker's name as the about box shows it; a build setting.
inline constexpr std::string_view kMakerCompanyName = FOLIVRA_COMPANY_NAME;

// The small about box: the product, its version, the maker and a link to the
// maker's site.
class AboutAppDialog : public ui::StatelessWidget {
 public:
  static constexpr double kWidth = 320;
  static constexpr double kHeight = 290;

  explicit AboutAppDialog(ui::Key key = {}) : StatelessWidget(std::move(key)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
};

// Shows the about box over the window's root screen; nothing without one.
void showAboutAppDialog();

}  // namespace folivra
