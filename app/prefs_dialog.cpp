/*
 * Builds the preferences dialog and writes what the user picks to Prefs. Prefs holds the values:
 * build reads the switches and the language from it each time, and a control stores its new value
 * and then calls setState. The author differs, as its text lives in a controller until
 * commitAuthor stores it, on Enter or with the closing button. languages_ backs both the language
 * control and its menu, whose values are indexes into it. showPrefsDialog opens the dialog over
 * the window's root context.
 */
#include "prefs_dialog.h"

#include <any>

#include "base/src/svg_icon.h"
#include "base/src/text_util.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "controls/popup_menu.h"
#include "l10n/app_language.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_codes.h"
#include "prefs.h"
#include "system.h"
#include "theme.h"
#include "ui/material/ink_well.h"
#include "ui/material/theme.h"
#include "ui/material/toggleable.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/state_coroutine.h"
#include "ui/widgets/text_field.h"
#include "window.h"

namespace folivra {
namespace {

using ui::WidgetRef;

// A row with this name stands for the menu's divider; it has no locale and is not matched as the
// current language.
constexpr const char* kSeparatorName = "-";
constexpr double kMargin = 32;
constexpr double kIconGap = 10;

ui::TextStyle labelStyle(ui::Color color) {
  return {.color = color, .fontSize = 13, .fontWeight = ui::FontWeight::w400};
}

// A box of the dialog's list: the icon, the label filling the row, and the
// control at the right end.
WidgetRef section(ui::BuildContext& context, std::string icon, std::string_view label, WidgetRef control) {
  const ThemeEx& ex = ThemeEx::of(context);
  return ui::Container({
      .padding = ui::EdgeInsets::symmetric(12, 8),
      .decoration = ui::BoxDecoration{.color = ui::Theme::of(context).colorScheme.surface,
                                      .border = ui::Border::all({.color = ex.borderColor, .width = 0.5}),
                                      .borderRadius = ui::BorderRadius::circular(8)},
      .margin = ui::EdgeInsets{.bottom = 8},
      .child = ui::Row(
          {.children = {SVGIcon({.name = std::move(icon)}), ui::SizedBox({.width = kIconGap}),
                        ui::Expanded({.child = ui::Text(std::string(label),
                                                        {.style = {.color = ex.textColor,
                                                                   .fontWeight = ui::FontWeight::w400}})}),
                        std::move(control)}}),
  });
}

// A switch showing a preference's stored value; toggling it stores the new
// value, then `rebuild` shows it.
WidgetRef prefSwitch(bool value, std::function<void(bool)> store, std::function<void()> rebuild) {
  return ui::Switch(
      {.value = value, .onChanged = [store = std::move(store), rebuild = std::move(rebuild)](bool on) {
         // build reads the switch's value from Prefs, so the store call must come first: the
         // rebuild then passes the new value down.
         store(on);
         rebuild();
       }});
}

}  // namespace

std::unique_ptr<ui::StateBase> PrefsDialog::createState() const {
  return std::make_unique<PrefsDialogState>();
}

// Fills languages_ in a fixed order: 0 follows the system, 1 is the divider, and the application's
// languages start at 2. currentLanguage, languageControl and didChangeDependencies rely on the
// system's entry being first.
void PrefsDialogState::initState() {
  // The field starts from the author as it reads now, which may be the user name that Prefs put in
  // without storing it.
  author_ = std::make_shared<ui::TextEditingController>(Prefs::instance().author());
  languages_.push_back({"", std::nullopt});  // named from the texts in force
  languages_.push_back({kSeparatorName, std::nullopt});
  for (const AppLanguage& language : appLanguages())
    languages_.push_back({std::string(language.name), language.locale});
}

// The system's entry is named in the interface's language, which changes
// while the dialog is open when another language is chosen.
void PrefsDialogState::didChangeDependencies() {
  // Entry 0 has an empty name from initState until this line has run, so it must come before a
  // build that shows the name.
  languages_.front().name = std::string(AppLocalizations::of(context()).followSystem());
}

// Gives the entry to mark as an index into languages_: 0 without a preference, otherwise the entry
// with the same locale, and null when the preferred locale is not listed.
std::optional<std::size_t> PrefsDialogState::currentLanguage() const {
  const std::optional<ui::Locale> preferred = Prefs::instance().locale();
  if (!preferred) return 0;
  // A store written by hand or by another release may hold the codes in
  // another case or a retired form; the window resolves those to the listed
  // language, so the menu must mark that entry too.
  for (std::size_t i = 0; i < languages_.size(); ++i) {
    const std::optional<ui::Locale>& locale = languages_[i].locale;
    // Entry 0 and the divider have no locale and are passed over, so a match is 2 or higher.
    if (languages_[i].name != kSeparatorName && locale && sameLocale(*locale, *preferred)) return i;
  }
  // The menu then checks no entry, while languageControl falls back to the name of entry 0.
  return std::nullopt;
}

void PrefsDialogState::commitAuthor() {
  Prefs& prefs = Prefs::instance();
  const std::string text = author_->text();
  // Unchanged text is not written: closing the dialog untouched must not store the user name that
  // Prefs supplied as a default. The comparison also spares a second write when Enter is followed
  // by the closing button.
  if (text != prefs.author()) prefs.setAuthor(text);
}

// Opens the menu and waits for a choice. `control` is used only up to the wait, because the widget
// it belongs to may be gone afterwards; what follows works on the state alone and goes on only if
// that is still mounted.
ui::Future<void> PrefsDialogState::chooseLanguage(ui::BuildContext& control) {
  const std::optional<std::size_t> current = currentLanguage();
  const ThemeEx& ex = ThemeEx::of(control);
  MyPopupMenuEntries entries;
  for (std::size_t i = 0; i < languages_.size(); ++i) {
    const Language& language = languages_[i];
    if (language.name == kSeparatorName) {
      entries.push_back(std::make_shared<MyPopupMenuDivider>());
      continue;
    }
    // `current` may be null, which equals no index, so then each language stays enabled and
    // unchecked. Otherwise the current one is checked and cannot be picked again.
    const bool isCurrent = i == current;
    // The value is the index in languages_ with the divider counted, so the first application
    // language comes back as 2 and needs no conversion.
    entries.push_back(std::make_shared<MyPopupMenuItem>(MyPopupMenuItem::Args{
        .child = ui::Text(language.name, {.style = {.color = isCurrent ? std::optional(ex.secondaryTextColor)
                                                                       : std::nullopt}}),
        .value = i,
        .checked = isCurrent,
        .enabled = !isCurrent,
    }));
  }
  std::optional<std::size_t> chosen = co_await MyPopupMenu::show<std::size_t>(
      control, std::move(entries), PrefsDialog::kLanguageMenuName,
      {.color = ui::Theme::of(control).primaryColorDark,
       .elevation = 10,
       .positionAlignment = MyPopupMenuPositionAlignment::bottomCenter});
  // Without a choice the preference stays as it is. The bound is tested before the index is used
  // on languages_.
  if (!chosen || !mounted() || *chosen >= languages_.size()) co_return;
  // Asked again: the preference may have changed while the menu was open.
  if (*chosen == currentLanguage()) co_return;
  // The window follows the preference and switches the interface's
  // language; the dialog's texts follow it.
  Prefs::instance().setLocale(languages_[*chosen].locale);
  // languageControl reads the preference during build, so the new name shows after a rebuild.
  // Entry 0 has passed a null locale to setLocale, which puts the interface back to the system's
  // language.
  setState();
}

// The field and commitAuthor share author_, so typing changes only the controller's text; Enter
// stores it without closing the dialog.
WidgetRef PrefsDialogState::authorRow(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  const ThemeEx& ex = ThemeEx::of(context);
  return ui::Row(
      {.children = {
           SVGIcon({.name = "single-neutral", .size = 18}),
           ui::SizedBox({.width = kIconGap}),
           ui::Text(std::string(texts.author()) + ":", {.style = labelStyle(ex.secondaryTextColor)}),
           ui::SizedBox({.width = kIconGap}),
           ui::Expanded({.child = ui::Container({
                             .padding = ui::EdgeInsets::symmetric(8, 2),
                             .decoration = ui::BoxDecoration{.color = ex.fieldColor,
                                                             .border = ui::Border::all(
                                                                 {.color = ex.borderColor, .width = 0.5}),
                                                             .borderRadius = ui::BorderRadius::circular(4)},
                             .child = ui::TextField({
                                 .controller = author_,
                                 .style = {.color = ex.textColor, .fontSize = 13},
                                 .border = false,
                                 .contentPadding = ui::EdgeInsets::zero(),
                                 .autofocus = true,
                                 .cursorColor = ex.textColor,
                                 .onSubmitted = [this](const std::string&) { commitAuthor(); },
                             }),
                         })}),
       }});
}

WidgetRef PrefsDialogState::languageControl(ui::BuildContext& context) {
  const ThemeEx& ex = ThemeEx::of(context);
  const std::string& name = languages_[currentLanguage().value_or(0)].name;
  // The builder's context belongs to the control itself, so the menu is opened for the control and
  // not for the whole dialog. The name is copied into the closure, since didChangeDependencies may
  // later give entry 0 a new one.
  return ui::Builder({.builder = [this, name, color = ex.textColor](ui::BuildContext& control) -> WidgetRef {
    // A well rather than a bare tap area: it takes the keyboard focus in its
    // turn between the author and the switches, and Enter or Space opens the
    // menu as a click does.
    return ui::InkWell({
        .onTap = [this, &control] { ui::unawaited(chooseLanguage(control), "PrefsDialog.chooseLanguage"); },
        .borderRadius = ui::BorderRadius::circular(4),
        .child =
            ui::Row({.mainAxisSize = ui::MainAxisSize::min,
                     .children = {ui::Text(name, {.style = {.color = color}}), ui::SizedBox({.width = 4}),
                                  SVGIcon({.name = "arrow-down-1", .size = 14})}}),
    });
  }});
}

WidgetRef PrefsDialogState::updateRow(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  const ThemeEx& ex = ThemeEx::of(context);
  return ui::Padding(
      {.padding = ui::EdgeInsets::all(8),
       .child = ui::Row({.children = {
                             SVGIcon({.name = "synchronize-arrow", .size = 18}),
                             ui::SizedBox({.width = kIconGap}),
                             ui::Expanded({.child = ui::Text("Folivra " + System::instance().appVersion(),
                                                             {.style = labelStyle(ex.secondaryTextColor)})}),
                             MyButton({.onPressed =
                                           [] {
                                             // Looked up at the press and not at build, so if
                                             // there is no window by then, nothing happens.
                                             if (ApplicationWindow* window =
                                                     ApplicationWindow::instanceOrNull())
                                               window->checkForUpdates();
                                           },
                                       .debugLabel = "prefs_check_updates",
                                       .fontSize = 13,
                                       .height = 28,
                                       .width = 120,
                                       .label = std::string(texts.checkUpdates()),
                                       .outerMargin = ui::EdgeInsets::zero()}),
                         }})});
}

// The switches get values read here, while their store closures capture nothing and ask for
// Prefs::instance() when toggled. The closing button stands at the end of the reading direction:
// on the left for right-to-left text, otherwise on the right.
WidgetRef PrefsDialogState::build(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  Prefs& prefs = Prefs::instance();
  auto rebuild = [this] { setState(); };
  // Made once per build from the dialog's context and copied into the button's handler, which runs
  // later.
  auto close = dialogCloser(context);
  return ui::Padding(
      {
          .padding = ui::EdgeInsets::all(kMargin),
          .child =
              ui::Column({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                          .children =
                              {
                                  authorRow(context),
                                  ui::SizedBox({.height = 16}),
                                  section(context, "network-user", texts.language(),
                                          languageControl(context)),
                                  section(
                                      context, "app-window-two", texts.openWithAllWindowFromLastSession(),
                                      prefSwitch(
                                          prefs.startupWithLastWindows(),
                                          [](bool on) { Prefs::instance().setStartupWithLastWindows(on); },
                                          rebuild)),
                                  section(context, "sd-card-check", texts.saveWithoutPromptWhenClosing(),
                                          prefSwitch(
                                              prefs.saveWithoutPrompt(),
                                              [](bool on) { Prefs::instance().setSaveWithoutPrompt(on); },
                                              rebuild)),
                                  section(context, "app-window", texts.alwaysShowTabs(),
                                          prefSwitch(
                                              prefs.alwaysShowTabs(),
                                              [](bool on) { Prefs::instance().setAlwaysShowTabs(on); },
                                              rebuild)),
                                  updateRow(context),
                                  ui::Spacer(),
                                  ui::Align(
                                      {.alignment = ui::Directionality::of(context) == ui::TextDirection::rtl
                                                        ? ui::Alignment::centerLeft()
                                                        : ui::Alignment::centerRight(),
                                       .child = MyButton({.onPressed =
                                                              [this, close] {
                                                                // Committed before closing, while the dialog's state
                                                                // and its controller are still there; this also
                                                                // stores text typed without pressing Enter.
                                                                commitAuthor();
                                                                close({});
                                                              },
                                                          .active = true,
                                                          .debugLabel = "prefs_done",
                                                          .fontSize = 13,
                                                          .height = 34,
                                                          .width = 68,
                                                          .label = upperCase(texts.done(), texts
                                                                                               .localeName()),
                                                          .outerMargin = ui::EdgeInsets::zero()})}),
                              }}),
      });
}

// Does nothing without a window or when the window has no root context. The dialog yields no
// result, hence monostate, and the call returns without waiting for it to close.
void showPrefsDialog() {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  ui::BuildContext* root = window ? window->rootContext() : nullptr;
  if (!root) return;
  ui::unawaited(showMyDialog<std::monostate>(
                    std::make_shared<PrefsDialog>(), *root,
                    {.canAutoFocus = false, .height = PrefsDialog::kHeight, .width = PrefsDialog::kWidth}),
                "showPrefsDialog");
}

}  // namespace folivra
