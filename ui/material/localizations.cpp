/*
 * Chooses the locale to show and publishes the resources loaded for it. The application's state
 * resolves a locale and builds a Localizations, whose state runs the delegates and hands a map
 * keyed by resource type to an inherited scope. Lookups take the nearest scope above the context
 * and return a pointer into its map.
 */
#include "ui/material/localizations.h"

#include <algorithm>

#include "ui/material/material_localizations.h"
#include "ui/widgets/text.h"

namespace ui {

namespace {

using Resources = std::map<std::type_index, std::shared_ptr<const void>>;

// Carries the loaded resources to the subtree.
class LocalizationsScope : public InheritedWidget {
 public:
  LocalizationsScope(Locale locale, std::shared_ptr<const Resources> resources, WidgetRef child)
      : InheritedWidget({}, std::move(child)), locale(std::move(locale)), resources(std::move(resources)) {}
  // Compares the maps by address. Each load() makes a new map and a changed locale leads to a
  // load, so the locale needs no check of its own.
  bool updateShouldNotify(const InheritedWidget& old) const override {
    return resources != static_cast<const LocalizationsScope&>(old).resources;
  }
  Locale locale;
  std::shared_ptr<const Resources> resources;
};

class LocalizationsState : public State<Localizations> {
 public:
  // Loading before the first build means the scope gets a map, possibly empty but not null, which
  // resourcesOf() dereferences without a check.
  void initState() override { load(); }
  void didUpdateWidget(const Localizations& old) override {
    if (old.args.locale != widget().args.locale || needsReload(old.args.delegates)) load();
  }
  WidgetRef build(BuildContext&) override {
    return LocalizationsScope(widget().args.locale, resources_,
                              Directionality({.textDirection = textDirectionOf(widget().args.locale),
                                              .child = widget().args.child}));
  }

 private:
  bool needsReload(const LocalizationsDelegates& old) const {
    const auto& now = widget().args.delegates;
    if (old.size() != now.size()) return true;
    for (std::size_t i = 0; i < now.size(); ++i) {
      // The types are compared first because shouldReload() expects an old delegate of the same
      // type. Order matters too: swapping two delegates of different types causes a reload.
      if (now[i]->type() != old[i]->type() || now[i]->shouldReload(*old[i])) return true;
    }
    return false;
  }

  void load() {
    // Filled as a new map instead of editing the current one, which scopes already built still
    // share.
    auto resources = std::make_shared<Resources>();
    for (const auto& delegate : widget().args.delegates) {
      // The first delegate of a type that supports the locale provides it.
      if (!delegate || resources->count(delegate->type()) || !delegate->isSupported(widget().args.locale)) continue;
      // A null result leaves the type unclaimed, so a later delegate of that type can still
      // provide it.
      if (auto loaded = delegate->load(widget().args.locale)) (*resources)[delegate->type()] = std::move(loaded);
    }
    resources_ = std::move(resources);
  }

  std::shared_ptr<const Resources> resources_;
};

class LocalizedAppState : public State<LocalizedApp> {
 public:
  void initState() override { resolve(); }
  void didUpdateWidget(const LocalizedApp& old) override {
    const auto& now = widget().args;
    if (old.args.locale != now.locale || old.args.systemLocales != now.systemLocales ||
        old.args.supportedLocales != now.supportedLocales) {
      resolve();
    }
  }
  WidgetRef build(BuildContext&) override {
    LocalizationsDelegates delegates = widget().args.delegates;
    // Added last so that an application's own delegate for these texts wins, as load() keeps the
    // first that delivers.
    delegates.push_back(LocalizationsDelegate::of<MaterialLocalizations>(MaterialLocalizations::delegate));
    return Localizations({.locale = locale_, .delegates = std::move(delegates), .child = widget().args.child});
  }

 private:
  void resolve() {
    const auto& args = widget().args;
    // A user's choice replaces the system's list entirely; when it matches nothing, the system
    // locales are not tried.
    std::vector<Locale> preferred = args.locale ? std::vector<Locale>{*args.locale} : args.systemLocales;
    locale_ = resolveLocale(preferred, args.supportedLocales, args.localeListResolutionCallback);
  }

  Locale locale_;
};

}  // namespace

Locale resolveLocale(const std::vector<Locale>& preferred, const std::vector<Locale>& supported,
                     const LocaleListResolutionCallback& callback) {
  if (callback) return callback(preferred, supported);
  // Exact matches are sought over the whole list before any language match: with fr_CA and en
  // preferred and fr and en supported, the answer is en, not fr.
  for (const Locale& wanted : preferred) {
    if (std::find(supported.begin(), supported.end(), wanted) != supported.end()) return wanted;
  }
  // By language: the same script first, then a locale that names none.
  for (const Locale& wanted : preferred) {
    const Locale* fallback = nullptr;
    for (const Locale& offered : supported) {
      if (offered.languageCode() != wanted.languageCode()) continue;
      if (offered.scriptCode() == wanted.scriptCode()) return offered;
      // Two different named scripts never match. For zh_Hant with zh_Hans and zh on offer, the
      // first is passed over and zh becomes the fallback.
      if (!fallback && (!offered.hasScript() || !wanted.hasScript())) fallback = &offered;
    }
    if (fallback) return *fallback;
  }
  return supported.empty() ? Locale("en") : supported.front();
}

std::unique_ptr<StateBase> Localizations::createState() const { return std::make_unique<LocalizationsState>(); }
std::unique_ptr<StateBase> LocalizedApp::createState() const { return std::make_unique<LocalizedAppState>(); }

Locale Localizations::localeOf(BuildContext& context) {
  const auto* scope = context.dependOnInheritedWidgetOfExactType<LocalizationsScope>();
  return scope ? scope->locale : Locale();
}

// The map keeps ownership of what is returned. Keying by type is what makes the cast in of()
// valid.
const void* Localizations::resourcesOf(BuildContext& context, std::type_index type) {
  const auto* scope = context.dependOnInheritedWidgetOfExactType<LocalizationsScope>();
  if (!scope) return nullptr;
  auto it = scope->resources->find(type);
  return it == scope->resources->end() ? nullptr : it->second.get();
}

}  // namespace ui
