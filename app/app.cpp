#include "app.h"

#include "actions/application_shortcuts.h"
#include "dragging_urls_overlay.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "menu/app_menu_button.h"
#include "prefs.h"
#include "tabs/tab_contents_container.h"
#include "tabs/tab_model.h"
#include "trace/tracer.h"
#include "trace/tracer_route_observer.h"
#include "theme.h"
#include "top_band/top_band_widget.h"
#include "trace/usage_tracker.h"
#include "ui/material/animated_theme.h"
#include "ui/material/localizations.h"
#include "ui/material/theme.h"
#include "ui/services/system_locales.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/builders.h"
#include "ui/widgets/default_shortcuts.h"
#include "ui/widgets/flex_widgets.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/key.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "ui/widgets/scroll_action.h"
#include "ui/widgets/selectable_text.h"
#include "ui/widgets/shortcuts.h"
#include "ui/widgets/stack_widgets.h"
#include "ui/widgets/text.h"
#include "window.h"
#include "window_actions/application_actions.h"

namespace folivra {

namespace {

constexpr auto kThemeChange = std::chrono::milliseconds(200);

ui::LocalizationsDelegates appDelegates() {
  return {ui::LocalizationsDelegate::of<AppLocalizations>(AppLocalizations::delegate)};
}

// The toolkit's keys (activate, dismiss, move the focus) answer whatever the
// application's own shortcuts above `child`'s focus leave unhandled.
ui::WidgetRef withDefaultKeys(ui::WidgetRef child) {
  return ui::Shortcuts({
      .shortcuts = ui::defaultShortcuts(),
      .debugLabel = "Default",
      .child = ui::Actions({.actions = rootScreenActions(), .child = std::move(child)}),
  });
}

// The application's keys act on the window, its tabs and the selected
// document, which all lie on the navigator's first page. While a dialog or a
// menu stands over that page they pass on to the route's own keys and the
// toolkit's (Escape, Enter, Tab): beneath it, out of sight, they would close
// the tab the dialog belongs to, or quit with the dialog's result unsaved.
ui::WidgetRef withApplicationKeys(ApplicationWindow& window, ui::WidgetRef child) {
  return ui::Focus({
      .onKeyEvent = [&window](ui::FocusNode& node, const ui::KeyEvent& event) {
        if (window.isPageCovered()) return ui::KeyEventResult::ignored;
        return ui::Shortcuts::handleKeyEvent(applicationShortcuts(), node.context(), event);
      },
      .canRequestFocus = false,
      .skipTraversal = true,
      .debugLabel = "Application",
      .child = std::move(child),
  });
}

// The window's content: the title band above the selected tab's contents,
// and the drag overlay over everything while files are dragged over the
// window. It is the screen's context for
// commands from menus, and rebuilds only when a drag starts or ends.
class WindowLayout : public ui::StatefulWidget {
 public:
  explicit WindowLayout(ApplicationWindow& window) : window(&window) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  ApplicationWindow* window;
};

class WindowLayoutState : public ui::State<WindowLayout> {
 public:
  void initState() override {
    ApplicationWindow& window = *widget().window;
    session_ = window.urlDraggingSession();
    windowListener_ = window.addListener([this] {
      const std::shared_ptr<URLDraggingSession>& session = widget().window->urlDraggingSession();
      if (session != session_) setState([this, session] { session_ = session; });
    });
  }

  void dispose() override {
    widget().window->removeListener(windowListener_);
    widget().window->setRootContext(nullptr);
  }

  ui::WidgetRef build(ui::BuildContext& context) override {
    ApplicationWindow& window = *widget().window;
    window.setRootContext(&context);
    ui::Widgets layers{mainSurface(window)};
    if (session_) layers.push_back(ui::Positioned::fill(DraggingURLsOverlay(session_)));
    return ui::Stack({.fit = ui::StackFit::expand, .children = std::move(layers)});
  }

 private:
  static ui::WidgetRef mainSurface(ApplicationWindow& window) {
    ui::Widgets rows;
    if (auto* tabs = dynamic_cast<TabModel*>(window.tabModel())) {
      rows.push_back(TopBandWidget(*tabs, TopBandWindow::of(window)));
      rows.push_back(ui::Expanded({.child = TabContentsContainer(*tabs, ui::ValueKey<std::string>("TabContents"))}));
    } else {
      // A window whose tabs are kept elsewhere has no band; the button of
      // the application menu still leads to the commands without keys.
      rows.push_back(ui::Align({
          .alignment = ui::Alignment::centerLeft(),
          .child = ui::Padding({.padding = ui::EdgeInsets::all(4), .child = AppMenuButton()}),
      }));
    }
    ui::WidgetRef column = ui::Column({.children = std::move(rows)});
    // The surface and the text colour follow the theme as it changes: this
    // layout itself rebuilds only for drags. What shows on the bare surface
    // (a tab's password or failure view) is in the theme's text colour, so
    // the surface has to be the theme's too: light grey under the dark
    // theme's light text leaves it unreadable.
    return ui::Builder({.builder = [column](ui::BuildContext& context) -> ui::WidgetRef {
      return ui::DefaultTextStyle({
          .style = {.color = ThemeEx::of(context).textColor},
          .child = ui::AnimatedContainer({
              .color = ui::Theme::of(context).colorScheme.background,
              .duration = kThemeChange,
              .child = column,
          }),
      });
    }});
  }

  // Kept until the overlay that follows it has gone.
  std::shared_ptr<URLDraggingSession> session_;
  ui::ListenerId windowListener_{};
};

std::unique_ptr<ui::StateBase> WindowLayout::createState() const { return std::make_unique<WindowLayoutState>(); }

}  // namespace

ui::ActionMap rootScreenActions() {
  ui::ActionMap actions = ui::defaultActions();
  actions.insert(ui::bindAction<ui::ScrollIntent>(std::make_shared<ui::ScrollAction>()));
  return actions;
}

namespace {

// Tells of every route that leaves the navigator.
class RouteRemovalObserver : public ui::NavigatorObserver {
 public:
  explicit RouteRemovalObserver(std::function<void()> didRemoveRoute)
      : didRemoveRoute_(std::move(didRemoveRoute)) {}
  void didPop(ui::Route&, ui::Route*) override { didRemoveRoute_(); }
  void didRemove(ui::Route&, ui::Route*) override { didRemoveRoute_(); }

 private:
  std::function<void()> didRemoveRoute_;
};

class FolivraAppState : public ui::State<FolivraApp> {
 public:
  void initState() override {
    ApplicationWindow& window = *widget().window;
    themeMode_ = Prefs::instance().themeMode();
    prefsListener_ = Prefs::instance().addListener([this] { didChangePrefs(); });
    brightnessListener_ = window.brightnessNotifier().addListener([this] { setState(); });
    localeListener_ = window.localeNotifier().addListener([this] { setState(); });
    systemLocalesListener_ = ui::SystemLocales::instance().addListener([this] { setState(); });
    UsageTracker::instance().start();
  }

  void dispose() override {
    ApplicationWindow& window = *widget().window;
    UsageTracker::instance().stop();
    Prefs::instance().removeListener(prefsListener_);
    window.brightnessNotifier().removeListener(brightnessListener_);
    window.localeNotifier().removeListener(localeListener_);
    ui::SystemLocales::instance().removeListener(systemLocalesListener_);
  }

  ui::WidgetRef build(ui::BuildContext& /*context*/) override {
    ApplicationWindow& window = *widget().window;
    return ui::AnimatedTheme({
        .data = isDark(window) ? MyThemeManager::dark() : MyThemeManager::light(),
        .duration = kThemeChange,
        .child = ui::LocalizedApp({
            .locale = window.localeNotifier().value(),
            .systemLocales = ui::SystemLocales::instance().locales(),
            .supportedLocales = supportedLocales(),
            .delegates = appDelegates(),
            .localeListResolutionCallback =
                [](const std::vector<ui::Locale>& preferred, const std::vector<ui::Locale>& supported) {
                  return resolveAppLocale(preferred, supported);
                },
            .child = withDefaultKeys(withApplicationKeys(window, ui::Actions({
                .actions = ApplicationActionManager::instance().actions(),
                .child = ui::Navigator({
                    .key = navigatorKey_,
                    .onGenerateRoute = [this](const ui::RouteSettings& settings) { return homeRoute(settings); },
                    .observers = {&routeObserver_, &routeRemovals_},
                }),
            }))),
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
        .pageBuilder =
            [this](ui::BuildContext&, ui::Animation<double>&) {
              return ui::WidgetRef(ui::FocusScope({
                  .autofocus = true,
                  .debugLabel = "Application",
                  .child = WindowLayout(*widget().window),
              }));
            },
    });
  }

  ThemeMode themeMode_ = ThemeMode::system;
  ui::GlobalKey navigatorKey_;
  ui::ListenerId prefsListener_{};
  ui::ListenerId brightnessListener_{};
  ui::ListenerId localeListener_{};
  ui::ListenerId systemLocalesListener_{};
  TracerRouteObserver routeObserver_{Tracer::instance()};
  RouteRemovalObserver routeRemovals_{[this] { widget().window->didRemoveRoute(); }};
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
                      ui::SelectableText("Error launching Folivra ( contact " + supportAddress + " )",
                                         {.style = {.fontSize = 16}}),
                      ui::Container({
                          .padding = ui::EdgeInsets::all(16),
                          .decoration = ui::BoxDecoration{.color = ui::Color(0xFFEEEEEE),
                                                          .borderRadius = ui::BorderRadius::circular(8)},
                          .margin = ui::EdgeInsets::all(16),
                          .child = ui::SelectableText(error + "\n\n" + stackTrace, {.style = {.color = darkRed}}),
                      }),
                  },
              }),
          }),
      }),
  });
}

}  // namespace folivra
