/*
 * Holds the band's state and lays out its layers from two animation values. The state builds the
 * TopBand with itself as ticker provider and listens to both slides and to the band, so that a
 * step of a slide or a notification leads to a rebuild. The build turns the values into offsets
 * and a total height, and adds the moving button last, on top, while the strip slides.
 */
#include "top_band/top_band_widget.h"

#include <optional>

#include "tabs/tabbar.h"
#include "top_band/titlebar.h"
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
      // Runs from 32 at value 0 to 52 at value 1, so halfway the host is told 42. At 0 the host
      // still gets 32, while build() gives the title bar no height.
      if (window.setTitlebarHeight) window.setTitlebarHeight(32 + 20 * band_->titlebarAnimation().value());
      setState();
    });
    bandListener_ = band_->addListener([this] { setState(); });
  }

  void dispose() override {
    // The controllers belong to the band, so their listeners have to go before the reset below
    // destroys it.
    band_->tabbarAnimation().removeListener(tabbarListener_);
    band_->titlebarAnimation().removeListener(titlebarListener_);
    band_->removeListener(bandListener_);
    band_.reset();
  }

  ui::WidgetRef build(ui::BuildContext& /*context*/) override {
    // With t = 0.5 and s = 1 the title bar stands at -26, the strip at 26, and the band is 26 + 32
    // = 58 high, which ends it at the strip's lower edge.
    const double t = band_->titlebarAnimation().value();
    const double s = band_->tabbarAnimation().value();
    ui::Widgets layers{
        ui::Positioned({.left = 0,
                        .top = TopBand::kTitlebarHeight * t - TopBand::kTitlebarHeight,
                        .right = 0,
                        .height = TopBand::kTitlebarHeight,
                        .child = Titlebar(*band_)}),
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
  // Declared before band_, which keeps a reference to it and must be destroyed first.
  ui::GlobalKey bandKey_;
  std::unique_ptr<TopBand> band_;
  ui::ListenerId tabbarListener_{};
  ui::ListenerId titlebarListener_{};
  ui::ListenerId bandListener_{};
};

}  // namespace

std::unique_ptr<ui::StateBase> TopBandWidget::createState() const { return std::make_unique<TopBandWidgetState>(); }

}  // namespace folivra
