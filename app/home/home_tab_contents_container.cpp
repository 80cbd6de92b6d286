/*
 * Lays out a Home tab's page as a column of mode entries beside a card whose page view holds one
 * page per mode. The tab's active mode decides what both sides show: tapping an entry changes only
 * the tab, and the tab's update then rebuilds the entries and moves the page view. Entries and
 * pages are both built in the order of homeModes(), so one index names a mode, its entry and its
 * page.
 */
#include "home/home_tab_contents_container.h"

#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "home/home_mode_widget.h"
#include "l10n/app_localizations.h"
#include "theme.h"
#include "trace/tracer.h"
#include "ui/material/card.h"
#include "ui/material/ink_well.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/page_view.h"

namespace folivra {

namespace {

class HomeTabContentsContainerState : public TabBoundState<HomeTabContentsContainer> {
 public:
  void initState() override {
    TabBoundState::initState();
    // The controller starts on the mode the tab already has, so a tab opened on a later mode shows
    // that page from the first build, without a jump.
    pageController_ = std::make_unique<ui::PageController>(
        ui::PageController::Args{.initialPage = homeTab().activeMode().index(), .keepPage = true});
  }

  ui::WidgetRef build(ui::BuildContext& context) override {
    return ui::ColoredBox({
        .color = ui::Theme::of(context).colorScheme.background,
        .child = ui::Padding({
            .padding = {.top = 32, .bottom = 32},
            .child = ui::Row({
                .mainAxisAlignment = ui::MainAxisAlignment::center,
                .crossAxisAlignment = ui::CrossAxisAlignment::start,
                .children = {sidebar(context), ui::SizedBox({.width = 16}), content()},
            }),
        }),
    });
  }

 protected:
  // Brings the page view in line with the tab after a change of mode, from whichever side it came:
  // a tap in the sidebar or an intent given to the tab.
  void onTabUpdated() override {
    TabBoundState::onTabUpdated();
    // Past this point the state is rebuilt and the page view is moved, which makes sense only
    // while the widget is in the tree.
    if (!mounted()) return;
    setState();
    const int index = homeTab().activeMode().index();
    // The position is a fraction, so adding 0.5 and cutting rounds it to the nearest page: 1.6
    // becomes 2.1 and then 2. Clients are asked for first, because a controller with no page view
    // attached has no position to read. No jump is made when the page is already the right one.
    if (pageController_->hasClients() && static_cast<int>(pageController_->page() + 0.5) != index) {
      pageController_->jumpToPage(index);
    }
  }

 private:
  HomeTab& homeTab() const { return *widget().homeTab; }

  ui::WidgetRef sidebar(ui::BuildContext& context) {
    ui::Widgets entries;
    const auto& modes = homeModes();
    for (std::size_t i = 0; i < modes.size(); ++i) {
      entries.push_back(tab(context, modes[i], static_cast<int>(i)));
      // The divider sets the first mode apart from the rest; it is no mode itself, so entries must
      // not be counted to find a mode's index.
      if (i == 0) {
        entries.push_back(ui::Divider({.height = 24, .thickness = 1, .indent = 24}));
      }
    }
    return ui::SizedBox({
        .width = HomeTabContentsContainer::kModeListWidth,
        .child = ui::Card({
            .borderRadius = ui::BorderRadius::circular(8),
            .margin = {},
            .child = ui::Padding({
                .padding = {.top = 8, .bottom = 8},
                .child = ui::Column({.mainAxisSize = ui::MainAxisSize::min,
                                     .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                     .children = std::move(entries)}),
            }),
        }),
    });
  }

  ui::WidgetRef tab(ui::BuildContext& context, const HomeMode& mode, int index) {
    const bool active = mode == homeTab().activeMode();
    const ThemeEx& ex = ThemeEx::of(context);
    ui::WidgetRef entry = ui::Padding({
        .padding = ui::EdgeInsets::symmetric(16, 12),
        .child = ui::Row({.children = {SVGIcon({.name = mode.icon, .selected = active,
                                                 .selectedColor = ui::Colors::white, .size = 16}),
                                        ui::SizedBox({.width = 12}),
                                        ui::Text(std::string(mode.label(AppLocalizations::of(context))),
                                                 {.style = {.color = active ? ui::Colors::white : ex.textColor}})}}),
    });
    // The active entry gets an empty tap handler, so tapping it does not switch to the mode
    // already shown. The others capture the index by value, as the loop variable is gone by the
    // time of a tap.
    return ui::Container({
        .key = ui::ValueKey(mode.id),
        .color = active ? std::optional<ui::Color>(MyThemeManager::kAccent) : std::nullopt,
        .child = ui::InkWell({
            .onTap = active ? std::function<void()>{} : [this, index] { homeTab().switchModeWithIndex(index); },
            .splashColor = MyThemeManager::kAccent.withAlpha(85),
            .child = std::move(entry),
        }),
    });
  }

  ui::WidgetRef content() {
    // The pages not shown stay built, so each keeps its list and fields;
    // none of them may keep or take the focus: keys typed after a switch
    // would go into a field the user can no longer see.
    const int shown = homeTab().activeMode().index();
    ui::Widgets pages;
    for (std::size_t i = 0; i < homeModes().size(); ++i) {
      pages.push_back(ui::KeepAlive({.child = ui::ExcludeFocus({.excluding = static_cast<int>(i) != shown,
                                                                .child = homeModes()[i].page})}));
    }
    // Scrolling by the user is off, so the page view moves only through the controller and cannot
    // drift away from the mode marked in the sidebar.
    return ui::SizedBox({
        .width = HomeTabContentsContainer::kContentWidth,
        .child = ui::Card({
            .borderRadius = ui::BorderRadius::circular(8),
            .margin = {},
            .clip = ui::Clip::antiAlias,
            .child = ui::PageView({
                .scrollDirection = ui::Axis::vertical,
                .controller = pageController_.get(),
                .userScrollable = false,
                .onPageChanged = [](int page) {
                  // The page number is a position in homeModes(), because the pages were added in
                  // that order.
                  TRACE_PAGE("/home/" + homeModes().at(static_cast<std::size_t>(page)).id);
                },
                .children = std::move(pages),
            }),
        }),
    });
  }

  // Owned here; the page view gets only a raw pointer to it.
  std::unique_ptr<ui::PageController> pageController_;
};

}  // namespace

std::unique_ptr<ui::StateBase> HomeTabContentsContainer::createState() const {
  return std::make_unique<HomeTabContentsContainerState>();
}

}  // namespace folivra
