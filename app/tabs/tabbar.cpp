/*
 * Lays out the strip as a row of left bar, tab list and new-tab button, and works out the common
 * tab width. The state listens to the tab model and rebuilds on its changes. Each build takes the
 * left bar's width from the title bar animation; the layout builder then knows the strip's width
 * and sets the controller's item extent before it creates the list. The list in turn makes one
 * TabView per tab.
 */
#include "tabs/tabbar.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "controls/container_views/table_view.h"
#include "tabs/tab_model.h"
#include "tabs/tab_view.h"
#include "theme.h"
#include "top_band/top_band.h"
#include "top_band/view_options.h"
#include "ui/material/theme.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/builders.h"
#include "ui/widgets/flex_widgets.h"
#include "ui/widgets/text.h"

namespace folivra {

namespace {

// The border is dropped entirely outside the light theme, where the box then has no decoration
// line.
std::optional<ui::Border> lightThemeOnly(ui::BuildContext& context, ui::Border border) {
  if (ui::Theme::of(context).brightness != ui::Brightness::light) return std::nullopt;
  return border;
}

// Half a pixel suits the strip's edges; the drag placeholder asks for 1.
ui::BorderSide divider(ui::BuildContext& context, double width = 0.5) {
  return {.color = ui::Theme::of(context).dividerColor, .width = width};
}

// A divider on a box's start or end side in the reading direction, so that
// it faces the tabs whichever way the strip runs.
ui::Border sideDivider(ui::BuildContext& context, bool endSide) {
  // The comparison flips the side in a right-to-left strip: the end side is the right when reading
  // left to right, but with rtl it is true != true, so false, and the divider goes left.
  const bool right = endSide != (ui::Directionality::of(context) == ui::TextDirection::rtl);
  return right ? ui::Border{.right = divider(context)} : ui::Border{.left = divider(context)};
}

class TabbarState : public ui::State<Tabbar> {
 public:
  void initState() override { tabsListener_ = tabs().addListener([this] { setState(); }); }
  void didUpdateWidget(const Tabbar& old) override {
    // The models are compared, not the bands: a new band over the same model leaves the listener
    // where it is.
    if (&old.band->tabModel() == &tabs()) return;
    // tabs() already answers for the new widget here, so the old model has to be reached through
    // the old band.
    old.band->tabModel().removeListener(tabsListener_);
    tabsListener_ = tabs().addListener([this] { setState(); });
  }
  void dispose() override { tabs().removeListener(tabsListener_); }

  ui::WidgetRef build(ui::BuildContext& context) override {
    TopBand& band = *widget().band;
    UITableViewController<TabPtr>& controller = tabs().controller();
    // A list that scrolls its selection into view while the bar above
    // slides would chase a moving target.
    if (band.titlebarAnimation().isAnimating()) controller.setCanScroll(false);
    // Runs against the title bar: at an animation value of 1 the bar is gone, at 0 it has its full
    // 48 px, and at 0.25 it is 0.75 * 48 = 36 px wide.
    const double leftBar = (1 - band.titlebarAnimation().value()) * Tabbar::kLeftBarWidth;
    std::optional<ui::Border> leftBarEdge;
    // A collapsed bar gets no edge, or its divider would remain as a stray line at the strip's
    // start.
    if (leftBar > 0) leftBarEdge = sideDivider(context, true);
    return ui::Container({
        .decoration = ui::BoxDecoration{.color = ThemeEx::of(context).tabbarColor,
                                        .border = ui::Border{.bottom = divider(context)}},
        .child = ui::LayoutBuilder({.builder = [this, band = &band, controller = &controller, leftBar, leftBarEdge](
                                                   ui::BuildContext& inner, const ui::BoxConstraints& constraints) {
          const double width = constraints.maxWidth;
          const auto count = static_cast<int>(controller->items().size());
          // Must come before tabList() below, so that the list is built with the extent that fits
          // this width and tab count.
          controller->itemExtent = Tabbar::tabWidth(width, leftBar, count);
          // The list takes what the left bar and the button leave, held at 0 because a very narrow
          // strip would make the difference negative. The new-tab button's box fills the rest of
          // the row.
          return ui::WidgetRef(ui::Row({.children = {
              // While the title bar is hidden the view options stand here.
              ui::Container({.alignment = ui::Alignment::center(),
                             .decoration = ui::BoxDecoration{.border = leftBarEdge},
                             .width = leftBar,
                             .clip = ui::Clip::hardEdge,
                             .child = leftBar > 0 ? ui::WidgetRef(ViewOptionsButton(*band)) : nullptr}),
              ui::SizedBox({.width = std::max(0.0, width - TopBand::kNewTabButtonWidth - leftBar),
                            .child = tabList(*controller)}),
              ui::Expanded({.child = ui::Container({
                                .decoration = ui::BoxDecoration{.border = lightThemeOnly(
                                                                    inner, sideDivider(inner, false))},
                                .child = band->newTabButtonForTabbar(),
                            })}),
          }}));
        }}),
    });
  }

 private:
  TabModel& tabs() const { return widget().band->tabModel(); }

  ui::WidgetRef tabList(UITableViewController<TabPtr>& controller) {
    TabModel* model = &tabs();
    return UITableView<TabPtr>({
        .controller = &controller,
        .itemBuilder = [model](ui::BuildContext&, int, const TabPtr& tab) -> ui::WidgetRef {
          // Read when the item is built, not when the list is, so tabs rebuilt during closing
          // change colour at once instead of fading.
          const ui::Duration duration = model->controller().closing()
                                            ? ui::Duration::zero()
                                            : ui::Duration(TabView::kAnimationDuration);
          return TabView(*model, tab, duration);
        },
        .placeholderBuilder = [](ui::BuildContext& context, int, const TabPtr&) -> ui::WidgetRef {
          return ui::Container({
              .decoration = ui::BoxDecoration{.border = ui::Border::all(divider(context, 1)),
                                              .borderRadius = ui::BorderRadius::circular(4)},
              .margin = ui::EdgeInsets::all(4),
          });
        },
    });
  }

  ui::ListenerId tabsListener_{};
};

}  // namespace

// With room for 1000 px, 3 tabs get 333.3, rounded up to 334; 12 tabs would get 83.3 and are
// raised to the minimum of 100, so together they are wider than the room. Rounding up can also
// exceed the room, by less than 1 px per tab. An empty strip counts as one tab, which avoids
// dividing by zero.
double Tabbar::tabWidth(double width, double leftBarWidth, int count) {
  const double room = width - TopBand::kNewTabButtonWidth - leftBarWidth;
  return std::ceil(std::max(kMinTabWidth, room / std::max(1, count)));
}

std::unique_ptr<ui::StateBase> Tabbar::createState() const { return std::make_unique<TabbarState>(); }

}  // namespace folivra
