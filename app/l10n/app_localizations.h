#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "l10n/text_direction.h"
#include "l10n/text_key.h"
#include "ui/foundation/locale.h"

namespace ui {
class BuildContext;
}

namespace folivra {

struct Catalogue;
class AppLocalizations;

// Makes the language object for a resolved locale; handed to the toolkit's
// localization mechanism. Loading reads nothing at run time: every text is
// compiled in, so the object is complete at once.
class AppLocalizationsDelegate {
 public:
  // Whether there are texts for the locale's (canonical) language; script and
  // country are not looked at.
  bool isSupported(const ui::Locale& locale) const;
  std::unique_ptr<AppLocalizations> load(const ui::Locale& locale) const;
  // Language objects depend on the locale only, never on the delegate instance.
  bool shouldReload(const AppLocalizationsDelegate&) const { return false; }
};

// The user-interface texts of one language: one getter per key, the lookup by
// key for keys held as data, and the three sentences that take a document name.
// A text the language has not translated yet reads as English.
class AppLocalizations {
 public:
  static const AppLocalizationsDelegate delegate;

  // The texts of the nearest localization scope above `context`. Outside
  // every scope the caller is at fault: debug builds stop on an assertion,
  // others log a warning and give English.
  static const AppLocalizations& of(ui::BuildContext& context);

  virtual ~AppLocalizations() = default;
  AppLocalizations(const AppLocalizations&) = delete;
  AppLocalizations& operator=(const AppLocalizations&) = delete;

  // "en", "fr", ..., "zh_Hant".
  const std::string& localeName() const { return localeName_; }
  // The language class's name ("AppLocalizationsEn"); tags this object's warnings.
  std::string_view className() const { return className_; }
  ui::TextDirection textDirection() const { return textDirection_; }

  // The getters, named after their keys ("delete" and "or" with a trailing "_").
  // Texts live in static storage: the views stay valid for the whole run.
#define FOLIVRA_TEXT_KEY(member, key) \
  std::string_view member() const { return text(TextKey::member); }
#include "l10n/text_keys.inc"

  std::string_view text(TextKey key) const;

  // The text of a key named at run time; "" and a warning for an unknown key
  // (exact, case-sensitive match).
  std::string_view getString(std::string_view key) const;

  // Sentences with the name inserted unchanged.
  std::string savePromptTitle(std::string_view name) const;
  std::string theFileIsLocked(std::string_view name) const;
  std::string saveFailedTitle(std::string_view name) const;
  std::string fileChangedTitle(std::string_view name) const;

 protected:
  AppLocalizations(std::string_view className, const ui::Locale& locale, const Catalogue& catalogue);

 private:
  std::string_view className_;
  std::string localeName_;
  const Catalogue& catalogue_;
  ui::TextDirection textDirection_;
};

// A new language object for the locale's language (traditional Chinese for
// "zh" with script "Hant"). Throws std::invalid_argument for a language without
// texts, which the resolution never yields.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const ui::Locale& locale);

// The text with the product name in place of every "APP_NAME" marker.
std::string withAppName(std::string_view text);

}  // namespace folivra
