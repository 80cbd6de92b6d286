/*
 * Declares the concrete classes behind AppLocalizations, whose own constructor is protected. They
 * add no lookups of their own: a class exists to hand its name, locale and catalogue up to the
 * base, which does the rest. Since the constructors take no arguments, the choice of language is
 * made by choosing the class. Objects cannot be copied, and the base's virtual destructor lets
 * them be owned through a pointer to AppLocalizations.
 */
#pragma once

#include "l10n/app_localizations.h"

namespace folivra {

// One language object class per language. Traditional Chinese derives from
// Chinese.

class AppLocalizationsEn final : public AppLocalizations {
 public:
  // The base reads the English catalogue directly for its fallback, so a text missing there comes
  // out empty in other languages that lack it too.
  AppLocalizationsEn();
};

class AppLocalizationsFr final : public AppLocalizations {
 public:
  AppLocalizationsFr();
};

class AppLocalizationsDe final : public AppLocalizations {
 public:
  AppLocalizationsDe();
};

class AppLocalizationsIt final : public AppLocalizations {
 public:
  AppLocalizationsIt();
};

class AppLocalizationsEs final : public AppLocalizations {
 public:
  AppLocalizationsEs();
};

class AppLocalizationsPt final : public AppLocalizations {
 public:
  AppLocalizationsPt();
};

class AppLocalizationsRu final : public AppLocalizations {
 public:
  AppLocalizationsRu();
};

class AppLocalizationsAr final : public AppLocalizations {
 public:
  // Nothing here sets the reading direction: the base derives it from the locale it is given.
  AppLocalizationsAr();
};

// Not final, unlike the other classes here, because traditional Chinese derives from it.
class AppLocalizationsZh : public AppLocalizations {
 public:
  AppLocalizationsZh();

 protected:
  // Passes a subclass's own name, locale and catalogue through to the base, where the public
  // constructor leaves no choice.
  AppLocalizationsZh(std::string_view className, const ui::Locale& locale, const Catalogue& catalogue);
};

// Must stay below its base class. Deriving from Chinese brings no fallback to the Chinese texts:
// the lookup knows the one catalogue it was given and then English.
class AppLocalizationsZhHant final : public AppLocalizationsZh {
 public:
  AppLocalizationsZhHant();
};

class AppLocalizationsJa final : public AppLocalizations {
 public:
  AppLocalizationsJa();
};

class AppLocalizationsKo final : public AppLocalizations {
 public:
  AppLocalizationsKo();
};

class AppLocalizationsNl final : public AppLocalizations {
 public:
  AppLocalizationsNl();
};

class AppLocalizationsPl final : public AppLocalizations {
 public:
  AppLocalizationsPl();
};

class AppLocalizationsFi final : public AppLocalizations {
 public:
  AppLocalizationsFi();
};

class AppLocalizationsTr final : public AppLocalizations {
 public:
  AppLocalizationsTr();
};

class AppLocalizationsId final : public AppLocalizations {
 public:
  AppLocalizationsId();
};

class AppLocalizationsUk final : public AppLocalizations {
 public:
  AppLocalizationsUk();
};

class AppLocalizationsVi final : public AppLocalizations {
 public:
  AppLocalizationsVi();
};

class AppLocalizationsHe final : public AppLocalizations {
 public:
  AppLocalizationsHe();
};

class AppLocalizationsTh final : public AppLocalizations {
 public:
  AppLocalizationsTh();
};

class AppLocalizationsSv final : public AppLocalizations {
 public:
  AppLocalizationsSv();
};

class AppLocalizationsDa final : public AppLocalizations {
 public:
  AppLocalizationsDa();
};

class AppLocalizationsEl final : public AppLocalizations {
 public:
  AppLocalizationsEl();
};

class AppLocalizationsRo final : public AppLocalizations {
 public:
  AppLocalizationsRo();
};

class AppLocalizationsNb final : public AppLocalizations {
 public:
  AppLocalizationsNb();
};

class AppLocalizationsCs final : public AppLocalizations {
 public:
  AppLocalizationsCs();
};

class AppLocalizationsMs final : public AppLocalizations {
 public:
  AppLocalizationsMs();
};

class AppLocalizationsHu final : public AppLocalizations {
 public:
  AppLocalizationsHu();
};

class AppLocalizationsHr final : public AppLocalizations {
 public:
  AppLocalizationsHr();
};

class AppLocalizationsSk final : public AppLocalizations {
 public:
  AppLocalizationsSk();
};

class AppLocalizationsHi final : public AppLocalizations {
 public:
  AppLocalizationsHi();
};

// A regional variant of a final class like this one would need what Chinese has: no final, and a
// protected constructor that takes another locale and catalogue.
class AppLocalizationsCa final : public AppLocalizations {
 public:
  AppLocalizationsCa();
};

}  // namespace folivra
