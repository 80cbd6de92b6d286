/*
 * Builds a popup menu for the current document's view and the button that opens it. The button
 * takes the workspace from the band when pressed, builds the entries once with their check marks,
 * and shows them. Fixed entries carry an intent, while the zoom control, the title bar switch and
 * the theme buttons act directly. The zoom control keeps no zoom of its own: it reads the
 * workspace, changes it, and reads it back to refresh its text. Widgets that need localizations or
 * the navigator are built inside the popup, so that they get its context.
 */
#include "top_band/view_options.h"

#include <cctype>
#include <cmath>
#include <string>

#include "actions/intents.h"
#include "base/src/svg_icon.h"
#include "base/src/text_util.h"
#include "controls/buttons.h"
#include "l10n/app_localizations.h"
#include "prefs.h"
#include "theme.h"
#include "top_band/top_band.h"
#include "ui/foundation/timer.h"
#include "ui/material/theme.h"
#include "ui/material/toggleable.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/flex_widgets.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/state_coroutine.h"
#include "ui/widgets/text.h"
#include "ui/widgets/text_editing_controller.h"
#include "ui/widgets/text_field.h"
#include "window.h"
#include "workspace/workspace.h"

namespace folivra {

namespace {

// How long the button still looks selected once the wait for the popup is over.
constexpr auto kMenuOpenLinger = std::chrono::milliseconds(300);
constexpr ui::Color kMidGrey{0xFF9E9E9E};

// An entry that does not react itself; its contents do, and an optional
// shortcut label stands at its right end.
class StaticMenuEntry : public MyPopupMenuEntry {
 public:
  // Without a shortcut the entry is its child alone; the state then adds no row and no right-hand
  // padding.
  StaticMenuEntry(ui::WidgetRef child, std::optional<std::string> shortcut = std::nullopt)
      : child(std::move(child)), shortcut(std::move(shortcut)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  ui::WidgetRef child;
  std::optional<std::string> shortcut;
};

class StaticMenuEntryState : public ui::State<StaticMenuEntry> {
 public:
  ui::WidgetRef build(ui::BuildContext& context) override {
    // Returning the child unwrapped leaves it the entry's full width. With a shortcut, Expanded
    // gives the child what the label and its 8 px padding leave over.
    if (!widget().shortcut) return widget().child;
    const ThemeEx& colors = ThemeEx::of(context);
    return ui::Row(
        {.children = {
             ui::Expanded({.child = widget().child}),
             ui::Padding({.padding = ui::EdgeInsets{.right = 8},
                          .child = ui::Text(*widget().shortcut, {.style = {.color = colors.secondaryTextColor,
                                                                           .fontSize = 12}})}),
         }});
  }
};

std::unique_ptr<ui::StateBase> StaticMenuEntry::createState() const {
  return std::make_unique<StaticMenuEntryState>();
}

// Moves a widget built by value into the shared, immutable form the entry list holds. T is deduced
// as the concrete type, so the object is not sliced to MyPopupMenuEntry.
template <class T>
std::shared_ptr<const MyPopupMenuEntry> entry(T widget) {
  return std::make_shared<const T>(std::move(widget));
}

// A fixed zoom carries its check mark only with fitting off.
bool showsZoom(const EditorWorkspace& workspace, double zoom) {
  // The comparison is exact and does not go through percentOf(): at a factor of 0.755 the field
  // shows 75, yet the 75% entry stays unchecked. A typed 75 gives 75 / 100.0, which equals 0.75.
  return !workspace.fitToWidth() && !workspace.fitToPage() && workspace.zoom() == zoom;
}

// Must be called with a context inside the popup, since that same context is used to look up the
// label and later to close the popup. With no window the switch shows off.
ui::WidgetRef titlebarSwitch(ui::BuildContext& context) {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  std::string label(AppLocalizations::of(context).toolbar());
  // The cast to unsigned char is needed because toupper() is undefined for negative values, which
  // the bytes of non-ASCII text can be. The conversion goes byte by byte, so it does not handle
  // letters encoded in several bytes.
  for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ui::Row({.children = {
                      ui::SizedBox({.width = 24}),
                      ui::Text(std::move(label), {.style = {.color = kMidGrey, .fontSize = 12}}),
                      ui::SizedBox({.width = 56}),
                      ui::Switch({.value = window && window->titlebarVisible().value(),
                                  .onChanged =
                                      [&context](bool) {
                                        // The window is looked up again at the time of the change,
                                        // as it may not be the one seen while building. The
                                        // switch's new value is ignored: the window flips its own
                                        // state.
                                        if (ApplicationWindow* w = ApplicationWindow::instanceOrNull()) {
                                          w->toggleTitlebar();
                                        }
                                        // Closes the popup even when there was no window to
                                        // toggle. The context is captured by reference, so the
                                        // callback may run only while that element exists.
                                        ui::Navigator::pop(context);
                                      }}),
                  }});
}

// Compares the stored preference with `mode` to decide which button is marked. The button for the
// mode already in force gets an empty onTap, so it neither writes the preference again nor closes
// the popup through this callback.
ui::WidgetRef themeButton(ui::BuildContext& context, const char* icon, std::string_view label,
                          ThemeMode mode) {
  const bool selected = Prefs::instance().themeMode() == mode;
  const ThemeEx& colors = ThemeEx::of(context);
  return SelectableButton({
      .child = ui::Column(
          {.mainAxisAlignment = ui::MainAxisAlignment::center,
           .children =
               {
                   SVGIcon({.name = icon, .size = 24}),
                   ui::SizedBox({.height = 6}),
                   ui::Text(std::string(label), {.style = {.color = colors.textColor, .fontSize = 12}}),
               }}),
      .selected = selected,
      .onTap = selected ? std::function<void()>() : std::function<void()>([&context, mode] {
        // The callback captures `mode` by value, because the parameter is gone by the time of the
        // tap, and only the context by reference.
        Prefs::instance().setThemeMode(mode);
        ui::Navigator::pop(context);
      }),
  });
}

// The row is built inside the popup, so that it reads the popup's context.
class ThemeRow : public ui::StatelessWidget {
 public:
  ui::WidgetRef build(ui::BuildContext& context) const override {
    const AppLocalizations& texts = AppLocalizations::of(context);
    return ui::Row(
        {.mainAxisAlignment = ui::MainAxisAlignment::center,
         .children = {
             themeButton(context, "light-mode-brightness-alternate", texts.themeLight(), ThemeMode::light),
             themeButton(context, "light-mode-bright-dark-1", texts.themeDark(), ThemeMode::dark),
             themeButton(context, "light-mode-brightness", texts.themeSystem(), ThemeMode::system),
         }});
  }
};

// Delays titlebarSwitch() until the popup builds this widget. Called directly while the entries
// are being made, it would have no context from inside the popup to use.
class TitlebarSwitch : public ui::StatelessWidget {
 public:
  ui::WidgetRef build(ui::BuildContext& context) const override { return titlebarSwitch(context); }
};

// Tracks whether the button looks selected. That state spans the popup's life and the linger after
// it, so it is driven by the coroutine in open() rather than by the band.
class ViewOptionsButtonState : public ui::State<ViewOptionsButton> {
 public:
  ui::WidgetRef build(ui::BuildContext& /*context*/) override {
    // Read on each build and not listened to here, so a change in the band shows only when
    // something rebuilds this button.
    const bool enabled = widget().band->enabled();
    return MyIconButton({
        .icon = SVGIcon({.name = "text-format-1", .enabled = enabled, .selected = menuOpen_, .size = 24}),
        .padding = TopBand::buttonPadding(),
        .onPressed = enabled ? std::function<void()>([this] { ui::unawaited(open()); }) : nullptr,
        .debugLabel = "ViewOptions",
    });
  }

 private:
  // Runs as a coroutine on the state: select the button, wait for the popup, linger, then
  // deselect. The caller does not await it, so nothing that follows the press may count on the
  // popup being closed.
  ui::Future<void> open() {
    // The tab is read at the press, not at the last build. The cast gives null both for no tab and
    // for a tab that is no EditorWorkspace, and then no popup opens and the button stays
    // unselected.
    auto* workspace = dynamic_cast<EditorWorkspace*>(widget().band->currentTab());
    if (!workspace) co_return;
    setState([&] { menuOpen_ = true; });
    // The entries are built once for this opening, so their check marks do not follow changes made
    // while the popup is up. They also hold a pointer to the workspace.
    co_await MyPopupMenu::showRaw(context(), buildViewOptionMenuItems(*workspace), "view_options",
                                  {.color = ui::Theme::of(context()).primaryColorDark,
                                   .elevation = 10,
                                   .positionAlignment = MyPopupMenuPositionAlignment::bottomCenter});
    co_await ui::delay(kMenuOpenLinger);
    // The button may have left the tree during the waits, for example with its title bar;
    // setState() is valid only on a mounted state.
    if (!mounted()) co_return;
    setState([&] { menuOpen_ = false; });
  }

  bool menuOpen_ = false;
};

// Shows the workspace's zoom as an editable whole percentage between two step buttons. The
// workspace stays the source of truth; the controller holds only text.
class ZoomTurningWidgetState : public ui::State<ZoomTurningWidget> {
 public:
  // No setState() is needed here, because the first build is still to come.
  void initState() override { controller_->setText(std::to_string(zoom())); }

  ui::WidgetRef build(ui::BuildContext& context) override {
    const ThemeEx& colors = ThemeEx::of(context);
    const bool light = ui::Theme::of(context).brightness == ui::Brightness::light;
    // Stays empty in the dark theme, where the field is drawn without an outline.
    std::optional<ui::Border> border;
    if (light) border = ui::Border::all(ui::BorderSide{.color = ui::Color{0xFFE0E0E0}, .width = 1});
    auto stepButton = [&](const char* icon, const char* label, bool up) {
      return MyIconButton({
          .icon = SVGIcon({.name = icon, .size = 12}),
          .onPressed =
              [this, up] {
                // Steps from the percentage shown, not from the exact factor: at 0.755 a step up
                // starts from 75, gives 82 and asks for 0.82. The direction goes along as a
                // separate argument.
                widget().workspace->stepZoom(ZoomTurningWidget::stepped(zoom(), up) / 100.0, up);
                // Reads the result back, so the field shows the zoom the workspace now has rather
                // than the one asked for. Text typed but not submitted is replaced.
                showZoom();
              },
          .debugLabel = std::string(label),
      });
    };
    return ui::Padding(
        {
            .padding = ui::EdgeInsets{.top = 8},
            .child =
                ui::Center({.child =
                                ui::SizedBox(
                                    {
                                        .width = ZoomTurningWidget::kWidth,
                                        .child =
                                            ui::Row(
                                                {
                                                    .mainAxisAlignment = ui::MainAxisAlignment::center,
                                                    .children =
                                                        {
                                                            stepButton("subtract", "zoom_sub", false),
                                                            ui::SizedBox({.width = 4}),
                                                            ui::Container(
                                                                {
                                                                    .decoration =
                                                                        ui::BoxDecoration{.border = border,
                                                                                          .borderRadius = ui::BorderRadius::circular(
                                                                                              4)},
                                                                    .width = 64,
                                                                    .height = 26,
                                                                    .child =
                                                                        ui::Row({.children =
                                                                                     {
                                                                                         ui::Expanded(
                                                                                             {.child =
                                                                                                  percentField(
                                                                                                      colors)}),
                                                                                         ui::Text("%",
                                                                                                  {.style = {.color = colors
                                                                                                                          .textColor,
                                                                                                             .fontSize = 13}}),
                                                                                         ui::SizedBox(
                                                                                             {.width = 4}),
                                                                                     }}),
                                                                }),
                                                            ui::SizedBox({.width = 4}),
                                                            stepButton("add", "zoom_add", true),
                                                        },
                                                }),
                                    })}),
        });
  }

 private:
  // Autofocus and select-all let the user type a new percentage as soon as the popup opens,
  // without clearing the old one. The percent sign is a separate text beside the field, so it is
  // not part of what is parsed.
  ui::WidgetRef percentField(const ThemeEx& colors) {
    return ui::TextField({
        .controller = controller_,
        .focusNode = &focus_,
        .style = {.color = colors.textColor, .fontSize = 13},
        .border = false,
        .contentPadding = ui::EdgeInsets::symmetric(2, 4),
        .textAlign = ui::TextAlign::center,
        .autofocus = true,
        .selectAllOnFocus = true,
        // Enter keeps the focus: text that is no percentage leaves the popup
        // open for the user to correct it, and a percentage closes it.
        .textInputAction = ui::TextInputAction::none,
        .cursorColor = colors.textColor,
        .onSubmitted =
            [this](const std::string& text) {
              std::optional<int> percent = ZoomTurningWidget::parsePercent(text);
              if (!percent) return;
              // Comes before the pop, because setZoom() ends in setState() and needs this state
              // still in the tree.
              setZoom(*percent);
              ui::Navigator::pop(context());
            },
    });
  }

  // Derived from the workspace on each call, so it can't go stale when the zoom changes elsewhere.
  // The text itself is refreshed only by showZoom().
  int zoom() const { return ZoomTurningWidget::percentOf(widget().workspace->zoom()); }
  void setZoom(int percent) {
    // The divisor must be a double: with an integer 100, a percentage of 75 would become 0.
    widget().workspace->setZoom(percent / 100.0);
    showZoom();
  }
  void showZoom() {
    setState([&] { controller_->setText(std::to_string(zoom())); });
  }

  std::shared_ptr<ui::TextEditingController> controller_ = std::make_shared<ui::TextEditingController>();
  // Handed to the field by address, so it has to live in the state and not in a single build.
  ui::FocusNode focus_;
};

}  // namespace

std::unique_ptr<ui::StateBase> ViewOptionsButton::createState() const {
  return std::make_unique<ViewOptionsButtonState>();
}

std::unique_ptr<ui::StateBase> ZoomTurningWidget::createState() const {
  return std::make_unique<ZoomTurningWidgetState>();
}

// Truncates instead of rounding, so 0.7599 still shows 75. The added 1e-9 is far too small to lift
// such a value to the next percent.
int ZoomTurningWidget::percentOf(double zoom) {
  // The factor comes from percentages divided by 100: a hair of rounding
  // error must not cost a whole percent (0.29 × 100 is 28.999...).
  return static_cast<int>(std::trunc(zoom * 100 + 1e-9));
}

// Truncation makes steps up and down no exact inverses: 75 goes up to 82 (82.5), and 82 goes down
// to 73 (73.8).
int ZoomTurningWidget::stepped(int percent, bool up) {
  return static_cast<int>(std::trunc(percent * (up ? 1.1 : 0.9) + 1e-9));
}

std::optional<int> ZoomTurningWidget::parsePercent(std::string_view text) { return parseWholeNumber(text); }

// `workspace` must outlive the popup, since the zoom control keeps a pointer to it. The check
// marks are read during this call, so a new opening needs a new list.
MyPopupMenuEntries buildViewOptionMenuItems(EditorWorkspace& workspace) {
  // For labels that are the same in each language; `localized` below is the counterpart for
  // translated ones.
  auto item = [](std::string_view text, IntentPtr intent, bool checked) {
    return entry(MyPopupMenuItem(
        {.child = ui::Text(std::string(text)), .checked = checked, .intent = std::move(intent)}));
  };
  // The texts are looked up in the popup's own context, where the
  // localizations are.
  struct Texts : ui::StatelessWidget {
    // Keeps a pointer to the getter rather than its text, because no localizations are at hand
    // when the entries are made. The build calls it on the object found through the popup's
    // context.
    explicit Texts(std::string_view (AppLocalizations::*text)() const) : text(text) {}
    ui::WidgetRef build(ui::BuildContext& context) const override {
      return ui::Text(std::string((AppLocalizations::of(context).*text)()));
    }
    std::string_view (AppLocalizations::*text)() const;
  };
  auto localized = [](std::string_view (AppLocalizations::*text)() const, IntentPtr intent, bool checked) {
    return entry(MyPopupMenuItem(
        {.child = std::make_shared<Texts>(text), .checked = checked, .intent = std::move(intent)}));
  };
  // Read once and used for both page entries with opposite sense, so exactly one of the two is
  // checked.
  const bool twoUp = workspace.isTwoUpView();
  return {
      entry(StaticMenuEntry(std::make_shared<ZoomTurningWidget>(workspace))),
      entry(MyPopupMenuDivider()),
      item("75%", std::make_shared<ViewZoom75Intent>(), showsZoom(workspace, 0.75)),
      item("100%", std::make_shared<ViewZoom100Intent>(), showsZoom(workspace, 1.0)),
      item("200%", std::make_shared<ViewZoom200Intent>(), showsZoom(workspace, 2.0)),
      localized(&AppLocalizations::fitWidth, std::make_shared<ViewZoomFitWidthIntent>(),
                workspace.fitToWidth()),
      localized(&AppLocalizations::fitPage, std::make_shared<ViewZoomFitPageIntent>(), workspace.fitToPage()),
      entry(MyPopupMenuDivider()),
      localized(&AppLocalizations::singlePage, std::make_shared<ViewSinglePageIntent>(), !twoUp),
      localized(&AppLocalizations::twoPages, std::make_shared<ViewTwoPagesIntent>(), twoUp),
      entry(MyPopupMenuDivider()),
      entry(StaticMenuEntry(std::make_shared<TitlebarSwitch>(), shortcutLabelOf(ViewToggleTitlebarIntent()))),
      entry(MyPopupMenuDivider()),
      entry(StaticMenuEntry(std::make_shared<ThemeRow>())),
  };
}

}  // namespace folivra
