/*
 * Serves one language's texts out of its compiled-in catalogue and fills the gaps from the English
 * one. The fallback is decided text by text, so a partly translated language shows a mix. Plain
 * texts are returned as views without copying, while sentences with a name are put together into a
 * new string on each call. Widgets reach the language object through the localization scope above
 * them.
 */
#include "l10n/app_localizations.h"

#include <cassert>

#include <folivra/version.h>

#include "l10n/catalogue.h"
#include "l10n/localization_log.h"
#include "ui/material/localizations.h"

namespace folivra {
namespace {

std::string insertName(const Sentence& sentence, std::string_view name) {
  std::string text;
  text.reserve(sentence.before.size() + name.size() + sentence.after.size());
  text.append(sentence.before).append(name).append(sentence.after);
  return text;
}

// A sentence may begin or end with the name and so have one empty half; only two empty halves mean
// that it is not translated.
const Sentence& orEnglish(const Sentence& sentence, const Sentence& english) {
  return sentence.before.empty() && sentence.after.empty() ? english : sentence;
}

}  // namespace

const AppLocalizationsDelegate AppLocalizations::delegate{};

// The class name is kept as a view and the catalogue as a reference, so both must outlive this
// object; the locale's name is copied.
AppLocalizations::AppLocalizations(std::string_view className, const ui::Locale& locale,
                                   const Catalogue& catalogue)
    : className_(className),
      localeName_(locale.toString()),
      catalogue_(catalogue),
      textDirection_(textDirectionOf(locale)) {}

std::string_view AppLocalizations::text(TextKey key) const {
  std::string_view own = catalogueText(catalogue_, key);
  return own.empty() ? catalogueText(catalogues::en, key) : own;
}

// An empty result with a warning means an unknown key. A known key goes through text() and gets
// the English fallback.
std::string_view AppLocalizations::getString(std::string_view key) const {
  if (auto found = findTextKey(key)) return text(*found);
  logLocalizationWarning(className_, std::string("[Localization] Not found: ").append(key));
  return {};
}

std::string AppLocalizations::savePromptTitle(std::string_view name) const {
  return insertName(orEnglish(catalogue_.savePromptTitle, catalogues::en.savePromptTitle), name);
}

std::string AppLocalizations::theFileIsLocked(std::string_view name) const {
  return insertName(orEnglish(catalogue_.theFileIsLocked, catalogues::en.theFileIsLocked), name);
}

std::string AppLocalizations::saveFailedTitle(std::string_view name) const {
  return insertName(orEnglish(catalogue_.saveFailedTitle, catalogues::en.saveFailedTitle), name);
}

std::string AppLocalizations::fileChangedTitle(std::string_view name) const {
  return insertName(orEnglish(catalogue_.fileChangedTitle, catalogues::en.fileChangedTitle), name);
}

// For "About APP_NAME!" the marker is found at 6: "About " and the product name are appended, from
// becomes 14, and the tail "!" follows after the loop. The search runs over the source text only,
// so an inserted name is not scanned again.
std::string withAppName(std::string_view text) {
  constexpr std::string_view marker = "APP_NAME";
  std::string filled;
  std::size_t from = 0;
  for (std::size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, from)) {
    filled.append(text.substr(from, at - from)).append(FOLIVRA_PRODUCT_NAME);
    from = at + marker.size();
  }
  filled.append(text.substr(from));
  return filled;
}

const AppLocalizations& AppLocalizations::of(ui::BuildContext& context) {
  if (const AppLocalizations* texts = ui::Localizations::of<AppLocalizations>(context)) return *texts;
  // Every screen lies below the root's localization scope: one outside it is
  // built in the wrong place. Shipped builds say so and carry on in English.
  assert(false && "AppLocalizations::of: no localization scope above the context");
  logLocalizationWarning("AppLocalizations", "No localization scope above the context; the texts are English");
  // Made on the first such call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::unique_ptr<AppLocalizations> english = lookupAppLocalizations(ui::Locale("en"));
  return *english;
}

}  // namespace folivra
