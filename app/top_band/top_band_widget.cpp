#include "top_band/top_band_widget.h"

#include <optional>

#include "menu/app_menu_button.h"
#include "tabs/tabbar.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/flex_widgets.h"
#include "ui/widgets/stack_widgets.h"
#include "ui/widgets/ticker_provider.h"

namespace folivra {

namespace {

class TopBandWidgetState : public ui::TickerProviderStateMixin<ui::State<TopBandWidget>> {
 public:
  void initState() override {
    band_ = std::make_unique<TopBand>(*widget().tabs, widget().window, this, bandKey_);
    tabbarListener_ = band_->tabbarAnimation().addListener([this] { setState(); });
    titlebarListener_ = band_->titlebarAnimation().addListener([this] {
      const TopBandWindow& window = band_->window();
      if (window.setTitlebarHeight) window.setTitlebarHeight(32 + 20 * band_->titlebarAnimation().value());
      setState();
    });
    bandListener_ = band_->addListener([this] { setState(); });
  }

  void dispose() override {
    band_->tabbarAnimation().removeListener(tabbarListener_);
    band_->titlebarAnimation().removeListener(titlebarListener_);
    band_->removeListener(bandListener_);
    band_.reset();
  }

  ui::WidgetRef build(ui::BuildContext& /*context*/) override {
    const double t = band_->titlebarAnimation().value();
    const double s = band_->tabbarAnimation().value();
    ui::Widgets layers{
        ui::Positioned({.left = 0,
                        .top = TopBand::kTitlebarHeight * t - TopBand::kTitlebarHeight,
                        .right = 0,
                        .height = TopBand::kTitlebarHeight,
                        .child = TitlebarPlaceholder(*band_)}),
        ui::Positioned({.left = 0,
                        .top = TopBand::kTitlebarHeight * t,
                        .right = 0,
                        .height = TopBand::kTabbarHeight,
                        .child = Tabbar(*band_)}),
    };
    if (band_->isTabbarAnimating()) {
      const ui::Rect flight = band_->flightRect();
      layers.push_back(ui::Positioned({.left = flight.left,
                                       .top = flight.top,
                                       .width = flight.width(),
                                       .height = flight.height(),
                                       .child = band_->newTabButtonForAnimation()}));
    }
    return ui::SizedBox({
        .key = bandKey_,
        .height = TopBand::kTitlebarHeight * t + TopBand::kTabbarHeight * s,
        .child = ui::Stack({.fit = ui::StackFit::expand, .clip = ui::Clip::hardEdge, .children = std::move(layers)}),
    });
  }

 private:
  ui::GlobalKey bandKey_;
  std::unique_ptr<TopBand> band_;
  ui::ListenerId tabbarListener_{};
  ui::ListenerId titlebarListener_{};
  ui::ListenerId bandListener_{};
};

}  // namespace

std::unique_ptr<ui::StateBase> TopBandWidget::createState() const { return std::make_unique<TopBandWidgetState>(); }

ui::WidgetRef TitlebarPlaceholder::build(ui::BuildContext& context) const {
  const ThemeEx& colors = ThemeEx::of(context);
  const ui::ThemeData& theme = ui::Theme::of(context);
  const bool light = theme.brightness == ui::Brightness::light;
  std::optional<ui::Border> border;
  if (light) border = ui::Border{.bottom = ui::BorderSide{.color = theme.dividerColor, .width = 0.5}};
  return ui::Container({
      .padding = ui::EdgeInsets::symmetric(4, 0),
      .decoration = ui::BoxDecoration{.color = colors.titlebarColor, .border = border},
      .child = ui::Row({.children = {
                            AppMenuButton(),
                            ui::Expanded({.child = ui::SizedBox({})}),
                            band->newTabButtonForTitlebar(ui::SizedBox({})),
                        }}),
  });
}

}  // namespace folivra
