#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/foundation/future.h"
#include "ui/foundation/locale.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/text_editing_controller.h"

namespace folivra {

// The one dialog in which the user edits the preferences: the author name
// of new annotations, the interface language, three switches, and the
// version with a button that asks the host for an update check. Switches
// and the language take effect at once; the author only with Enter or Done.
class PrefsDialog : public ui::StatefulWidget {
 public:
  static constexpr double kWidth = 400;
  static constexpr double kHeight = 540;
  // The route name of the language menu is "popupmenu/" + this.
  static constexpr const char* kLanguageMenuName = "prefs_locales";

  explicit PrefsDialog(ui::Key key = {}) : StatefulWidget(std::move(key)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
};

class PrefsDialogState : public ui::State<PrefsDialog> {
 public:
  // An entry of the language menu. The system's languages have no locale;
  // the separator is named "-".
  struct Language {
    std::string name;
    std::optional<ui::Locale> locale;
  };

  void initState() override;
  void didChangeDependencies() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

  const std::vector<Language>& languages() const { return languages_; }
  // The entry of the stored locale: the system's when none is stored; none
  // when the stored one is not in the list, so that every entry, the
  // system's included, stays choosable.
  std::optional<std::size_t> currentLanguage() const;
  // Stores the field's text as the author when it differs, an empty text
  // included.
  void commitAuthor();
  // Opens the language menu under its control; a chosen entry that is not
  // the current one becomes the preference.
  ui::Future<void> chooseLanguage(ui::BuildContext& control);

 private:
  ui::WidgetRef authorRow(ui::BuildContext& context);
  ui::WidgetRef languageControl(ui::BuildContext& context);
  ui::WidgetRef updateRow(ui::BuildContext& context);

  std::shared_ptr<ui::TextEditingController> author_;
  std::vector<Language> languages_;
};

// Shows the preferences dialog over the window's root screen; nothing
// without one.
void showPrefsDialog();

}  // namespace folivra
