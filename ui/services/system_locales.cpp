/*
 * Turns language tags into locales and keeps the system's preferred ones current. The first call
 * of instance() reads the list; an event filter on the Qt application reads it again on a locale
 * change and hands it to setLocales, which notifies listeners. Since instance() installs the
 * filter, changes are seen only after a call made while an application exists.
 */
#include "ui/services/system_locales.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <algorithm>

namespace ui {
namespace {

// True for empty text too, so callers test the length as well.
bool isAsciiLetters(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

bool isDigits(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<Locale> readSystemLocales() {
  std::vector<Locale> locales;
  for (const QString& tag : QLocale::system().uiLanguages()) {
    Locale locale = localeFromLanguageTag(tag.toStdString());
    // Of equal locales the first stays, which keeps the order of preference; a tag without a
    // language, such as "C", gives an empty locale and is left out.
    if (!locale.languageCode().empty() && std::ranges::find(locales, locale) == locales.end()) {
      locales.push_back(std::move(locale));
    }
  }
  return locales;
}

// Reads the list again when the platform reports a change of locale.
class LocaleChangeFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange) {
      SystemLocales::instance().setLocales(readSystemLocales());
    }
    return false;
  }
};

// Owned by the application it watches, so it goes with that application.
QPointer<QObject> localeChangeFilter;

}  // namespace

Locale localeFromLanguageTag(std::string_view tag) {
  // The system's form ends in ".charset" and "@modifier".
  tag = tag.substr(0, tag.find_first_of(".@"));
  std::vector<std::string_view> parts;
  // Runs at least once, so even an empty tag yields one part and front() below is valid.
  for (std::size_t from = 0;;) {
    std::size_t at = tag.find_first_of("-_", from);
    parts.push_back(tag.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  std::string_view language = parts.front();
  if (language.size() < 2 || language.size() > 3 || !isAsciiLetters(language)) return Locale();
  std::string_view script, country;
  std::size_t next = 1;
  // The index advances only past a script: "zh-Hant-TW" takes Hant, then TW, while "de-AT" tries
  // AT as the country at once.
  if (next < parts.size() && parts[next].size() == 4 && isAsciiLetters(parts[next])) script = parts[next++];
  if (next < parts.size() && ((parts[next].size() == 2 && isAsciiLetters(parts[next])) ||
                              (parts[next].size() == 3 && isDigits(parts[next])))) {
    country = parts[next];
  }
  return Locale::fromSubtags(std::string(language), std::string(script), std::string(country));
}

SystemLocales& SystemLocales::instance() {
  static SystemLocales locales;
  locales.watchApplication();
  return locales;
}

SystemLocales::SystemLocales() : locales_(readSystemLocales()) {}

// An application made later (or anew) is watched from the next call of instance().
void SystemLocales::watchApplication() {
  QCoreApplication* application = QCoreApplication::instance();
  // The QPointer turns null when its application is destroyed, so a later application gets a
  // filter of its own; until then repeated calls install nothing.
  if (localeChangeFilter || !application) return;
  localeChangeFilter = new LocaleChangeFilter(application);
  application->installEventFilter(localeChangeFilter);
}

void SystemLocales::setLocales(std::vector<Locale> locales) {
  if (locales == locales_) return;
  locales_ = std::move(locales);
  notifyListeners();
}

}  // namespace ui
