/*
 * Gives typed access to a store of JSON values: getters read the store on each call and supply a
 * default, setters write to it. init has to come first and only once, as it creates the store from
 * the values it is given. Until then using the store throws, which themeMode and locale catch, log
 * and answer with a fallback. Changes in the store reach listeners through storeDidChange.
 */
#include "prefs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/src/datetime.h"
#include "base/src/logger.h"
#include "base/src/stack_trace.h"
#include "base/src/storage.h"
#include "l10n/locale_codes.h"

namespace folivra {

using nlohmann::json;

namespace {

// In the order of ThemeMode: an index is cast to the enum and back, so both must change together.
constexpr std::array<std::string_view, 3> kThemeModeNames = {"system", "light", "dark"};

std::unique_ptr<Prefs>& thePrefs() {
  static std::unique_ptr<Prefs> prefs;
  return prefs;
}

ThemeMode themeModeFromName(const std::string& name) {
  for (std::size_t i = 0; i < kThemeModeNames.size(); ++i) {
    if (kThemeModeNames[i] == name) return static_cast<ThemeMode>(i);
  }
  throw std::invalid_argument("\"" + name + "\" is not a theme mode");
}

// A non-empty string member, else "".
std::string nonEmptyCode(const json& map, const char* key) {
  auto it = map.find(key);
  return it != map.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string_view themeModeName(ThemeMode mode) { return kThemeModeNames[static_cast<std::size_t>(mode)]; }

// Creates the object on first use but does not initialise it; init still has to be called, also
// after resetForTesting.
Prefs& Prefs::instance() {
  auto& prefs = thePrefs();
  if (!prefs) prefs = std::make_unique<Prefs>();
  return *prefs;
}

void Prefs::resetForTesting() { thePrefs().reset(); }

Prefs::Prefs() = default;
Prefs::~Prefs() = default;

void Prefs::init(const std::string& userName, json values, Channel& channel) {
  if (initialized_) throw std::logic_error("Prefs has already been initialised");
  initialized_ = true;
  // Anything but an object, such as null, counts as having no stored preferences.
  if (!values.is_object()) values = json::object();
  // In memory only: the store's file gets an author once the user commits one.
  if (!values.contains("author") || values["author"].is_null()) values["author"] = userName;
  store_ = std::make_unique<Storage>(channel, "prefs", std::nullopt, std::move(values));
  store_->addListener([this] { storeDidChange(); });
  // The starting values arrive with the constructor and not as a change, so the notifier is
  // brought up to date by hand.
  alwaysShowTabs_.setValue(alwaysShowTabs());
}

Storage& Prefs::store() const {
  if (!store_) throw std::logic_error("Prefs is used before init");
  return *store_;
}

// Also keeps the tab notifier right when the change did not come through setAlwaysShowTabs.
void Prefs::storeDidChange() {
  notifyListeners();
  alwaysShowTabs_.setValue(alwaysShowTabs());
}

ThemeMode Prefs::themeMode() const {
  try {
    return themeModeFromName(store().get<std::string>("themeMode", "system"));
  } catch (const std::exception& error) {
    Logger::captureException(error, currentStackTrace());
    return ThemeMode::system;
  }
}

void Prefs::setThemeMode(ThemeMode mode) { store().set("themeMode", themeModeName(mode)); }

std::optional<ui::Locale> Prefs::locale() const {
  try {
    const json& value = store()["locale"];
    if (!value.is_object()) return std::nullopt;
    std::string language = nonEmptyCode(value, "language");
    if (language.empty()) return std::nullopt;
    // A code that is no string counts as empty, so a country stored as the number 5 is passed on
    // as "".
    return ui::Locale::fromSubtags(language, nonEmptyCode(value, "script"), nonEmptyCode(value, "country"));
  } catch (const std::exception& error) {
    Logger::captureException(error, currentStackTrace());
    return std::nullopt;
  }
}

void Prefs::setLocale(const std::optional<ui::Locale>& locale) {
  if (!locale) {
    store().set("locale", nullptr);
    return;
  }
  ui::Locale canonical = canonicalLocale(*locale);
  // Script and country are written only when present: English for the US becomes {"language":
  // "en", "country": "US"}.
  json value{{"language", canonical.languageCode()}};
  if (canonical.hasScript()) value["script"] = canonical.scriptCode();
  if (canonical.hasCountry()) value["country"] = canonical.countryCode();
  store().set("locale", std::move(value));
}

std::string Prefs::author() const { return store().get<std::string>("author", ""); }
void Prefs::setAuthor(const std::string& author) { store().set("author", author); }

bool Prefs::alwaysShowTabs() const { return store().get("alwaysShowTabs", false); }
void Prefs::setAlwaysShowTabs(bool value) {
  store().set("alwaysShowTabs", value);
  // Set here too, so the notifier is current when the setter returns, whenever the store tells its
  // listeners.
  alwaysShowTabs_.setValue(value);
}

bool Prefs::saveWithoutPrompt() const { return store().get("saveWithoutPrompt", true); }
void Prefs::setSaveWithoutPrompt(bool value) { store().set("saveWithoutPrompt", value); }

bool Prefs::startupWithLastWindows() const { return store().get("startupWithLastWindows", true); }
void Prefs::setStartupWithLastWindows(bool value) { store().set("startupWithLastWindows", value); }

bool Prefs::openDocumentInNewWindow() const { return store().get("openDocumentInNewWindow", false); }
bool Prefs::recordMessages() const { return store().get("recordMessages", false); }

double Prefs::viewportZoom() const {
  double zoom = store().get("viewportZoom", 1.0);
  // Checked before the clamp, which would turn infinity into 3 and let NaN through. Finite values
  // are limited: 5 gives 3 and 0.1 gives 0.5.
  if (!std::isfinite(zoom)) return 1.0;
  return std::clamp(zoom, kMinViewportZoom, kMaxViewportZoom);
}

void Prefs::setViewportZoom(double zoom) {
  // A negated range test, because comparisons with NaN are false: NaN fails it and is dropped just
  // as 4 is.
  if (!(zoom >= kMinViewportZoom && zoom <= kMaxViewportZoom)) return;
  store().set("viewportZoom", zoom);
}

FittingType Prefs::viewportFittingType() const {
  return fittingTypeFromName(store().get<std::string>("viewportFittingType", "")).value_or(FittingType::none);
}

void Prefs::setViewportFittingType(FittingType type) { store().set("viewportFittingType", fittingTypeName(type)); }

bool Prefs::hasMigratedLegacyV3() const { return store().contains("migrateLegacyV3Date"); }

void Prefs::didMigrateLegacyV3() {
  store().set("migrateLegacyV3Date", dateTimeText(std::chrono::system_clock::now()));
}

}  // namespace folivra
