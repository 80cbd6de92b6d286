#include "app.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "prefs.h"
#include "tabs/tab_contents_container.h"
#include "tabs/tab_model.h"
#include "trace/tracer.h"
#include "trace/tracer_route_observer.h"
#include "trace/usage_tracker.h"
#include "ui/material/localizations.h"
#include "ui/material/theme.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/flex_widgets.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/key.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "ui/widgets/text.h"
#include "window.h"

namespace folivra {

namespace {

constexpr ui::Color kSurfaceGrey{0xFFE0E0E0};  // grey, shade 300

ui::LocalizationsDelegates appDelegates() {
  return {ui::LocalizationsDelegate::of<AppLocalizations>(AppLocalizations::delegate)};
}

class FolivraAppState : public ui::State<FolivraApp> {
 public:
  void initState() override {
    ApplicationWindow& window = *widget().window;
    themeMode_ = Prefs::instance().themeMode();
    prefsListener_ = Prefs::instance().addListener([this] { didChangePrefs(); });
    brightnessListener_ = window.brightnessNotifier().addListener([this] { setState(); });
    localeListener_ = window.localeNotifier().addListener([this] { setState(); });
    UsageTracker::instance().didChangeAppLifecycleState(AppLifecycleState::resumed);
  }

  void dispose() override {
    ApplicationWindow& window = *widget().window;
    UsageTracker::instance().didChangeAppLifecycleState(AppLifecycleState::detached);
    Prefs::instance().removeListener(prefsListener_);
    window.brightnessNotifier().removeListener(brightnessListener_);
    window.localeNotifier().removeListener(localeListener_);
  }

  ui::WidgetRef build(ui::BuildContext& /*context*/) override {
    ApplicationWindow& window = *widget().window;
    return ui::Theme({
        .data = isDark(window) ? ui::ThemeData::dark() : ui::ThemeData::light(),
        .child = ui::LocalizedApp({
            .locale = window.localeNotifier().value(),
            .supportedLocales = supportedLocales(),
            .delegates = appDelegates(),
            .localeListResolutionCallback =
                [](const std::vector<ui::Locale>& preferred, const std::vector<ui::Locale>& supported) {
                  return resolveAppLocale(preferred, supported);
                },
            .child = ui::Navigator({
                .onGenerateRoute = [this](const ui::RouteSettings& settings) { return homeRoute(settings); },
                .observers = {&routeObserver_},
            }),
        }),
    });
  }

 private:
  bool isDark(ApplicationWindow& window) const {
    switch (themeMode_) {
      case ThemeMode::light: return false;
      case ThemeMode::dark: return true;
      case ThemeMode::system: return window.brightness() == Brightness::dark;
    }
    return false;
  }

  // Only a change of the theme mode concerns the whole tree.
  void didChangePrefs() {
    const ThemeMode mode = Prefs::instance().themeMode();
    if (mode != themeMode_) setState([this, mode] { themeMode_ = mode; });
  }

  std::shared_ptr<ui::Route> homeRoute(const ui::RouteSettings& settings) {
    return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
        .settings = settings,
        .pageBuilder = [this](ui::BuildContext&, ui::Animation<double>&) { return windowLayout(); },
    });
  }

  // The title band's place (empty until the band exists) above the tab
  // contents, which fill the rest.
  ui::WidgetRef windowLayout() {
    ApplicationWindow& window = *widget().window;
    ui::Widgets rows;
    if (auto* tabs = dynamic_cast<TabModel*>(window.tabModel())) {
      rows.push_back(ui::Expanded({.child = TabContentsContainer(*tabs, ui::ValueKey<std::string>("TabContents"))}));
    }
    return ui::FocusScope({
        .debugLabel = "Application",
        .child = ui::ColoredBox({.color = kSurfaceGrey, .child = ui::Column({.children = std::move(rows)})}),
    });
  }

  ThemeMode themeMode_ = ThemeMode::system;
  ui::ListenerId prefsListener_{};
  ui::ListenerId brightnessListener_{};
  ui::ListenerId localeListener_{};
  TracerRouteObserver routeObserver_{Tracer::instance()};
};

}  // namespace

std::unique_ptr<ui::StateBase> FolivraApp::createState() const { return std::make_unique<FolivraAppState>(); }

ui::WidgetRef StartupFailedScreen::build(ui::BuildContext& /*context*/) const {
  const ui::Color secondaryText = ui::Color(0xFF000000).withAlpha(138);  // black at 54 %
  const ui::Color darkRed{0xFFB71C1C};
  return ui::Theme({
      .data = ui::ThemeData::light(),
      .child = ui::Directionality({
          .child = ui::DefaultTextStyle({
              .style = {.color = secondaryText, .fontSize = 14},
              .child = ui::Column({
                  .mainAxisAlignment = ui::MainAxisAlignment::center,
                  .children = {
                      ui::Text("Error launching Folivra ( contact " + supportAddress + " )",
                               {.style = {.fontSize = 16}}),
                      ui::Container({
                          .padding = ui::EdgeInsets::all(16),
                          .decoration = ui::BoxDecoration{.color = ui::Color(0xFFEEEEEE),
                                                          .borderRadius = ui::BorderRadius::circular(8)},
                          .margin = ui::EdgeInsets::all(16),
                          .child = ui::Text(error + "\n\n" + stackTrace, {.style = {.color = darkRed}}),
                      }),
                  },
              }),
          }),
      }),
  });
}

}  // namespace folivra
