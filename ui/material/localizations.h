#pragma once

#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "ui/foundation/locale.h"
#include "ui/widgets/framework.h"

namespace ui {

// Makes the resources (an object of texts) of one kind for a locale. Wrap
// any delegate with isSupported(locale), load(locale) giving a
// std::unique_ptr of the resources, and shouldReload(old delegate):
//   LocalizationsDelegate::of<AppLocalizations>(AppLocalizations::delegate)
// The wrapper refers to the delegate, which must outlive it (delegates are
// usually static objects).
class LocalizationsDelegate {
 public:
  virtual ~LocalizationsDelegate() = default;
  // The type of the resources it makes.
  virtual std::type_index type() const = 0;
  virtual bool isSupported(const Locale& locale) const = 0;
  virtual std::shared_ptr<const void> load(const Locale& locale) const = 0;
  // `old` makes resources of the same type.
  virtual bool shouldReload(const LocalizationsDelegate& old) const = 0;

  template <class Resources, class D>
  static std::shared_ptr<const LocalizationsDelegate> of(const D& delegate);
};

using LocalizationsDelegates = std::vector<std::shared_ptr<const LocalizationsDelegate>>;

// Chooses the locale to show from the preferred ones (the user's choice, or
// the system's list) and the supported ones.
using LocaleListResolutionCallback =
    std::function<Locale(const std::vector<Locale>& preferred, const std::vector<Locale>& supported)>;

// With a callback, its answer. Otherwise the first preferred locale that a
// supported one matches exactly, else the first whose language a supported
// one shares (with the same script, else one where either names none),
// else the first supported locale.
Locale resolveLocale(const std::vector<Locale>& preferred, const std::vector<Locale>& supported,
                     const LocaleListResolutionCallback& callback = {});

// Loads the resources of every delegate that supports `locale` and gives
// them to the subtree, with the locale's reading direction. They are loaded
// again when the locale changes or a delegate asks to reload.
class Localizations : public StatefulWidget {
 public:
  struct Args {
    Key key;
    Locale locale;
    LocalizationsDelegates delegates;
    WidgetRef child;
  };
  explicit Localizations(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;

  // The resources of type T for the nearest locale above, or null.
  template <class T>
  static const T* of(BuildContext& context) {
    return static_cast<const T*>(resourcesOf(context, typeid(T)));
  }
  // The nearest locale above; the empty locale when there is none.
  static Locale localeOf(BuildContext& context);

  Args args;

 private:
  static const void* resourcesOf(BuildContext& context, std::type_index type);
};

// The localization of a whole application: resolves the locale from the
// user's preference (when set) or the system's locales whenever either of
// them or the supported list changes, and localizes the subtree with the
// delegates and the toolkit's own texts.
class LocalizedApp : public StatefulWidget {
 public:
  struct Args {
    Key key;
    std::optional<Locale> locale;  // the user's choice; the system's locales when unset
    std::vector<Locale> systemLocales;
    std::vector<Locale> supportedLocales = {Locale("en")};
    LocalizationsDelegates delegates;
    LocaleListResolutionCallback localeListResolutionCallback;
    WidgetRef child;
  };
  explicit LocalizedApp(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

namespace detail {
template <class Resources, class D>
class DelegateAdapter : public LocalizationsDelegate {
 public:
  explicit DelegateAdapter(const D& delegate) : delegate_(delegate) {}
  std::type_index type() const override { return typeid(Resources); }
  bool isSupported(const Locale& locale) const override { return delegate_.isSupported(locale); }
  std::shared_ptr<const void> load(const Locale& locale) const override {
    return std::shared_ptr<const Resources>(delegate_.load(locale));
  }
  bool shouldReload(const LocalizationsDelegate& old) const override {
    auto* same = dynamic_cast<const DelegateAdapter*>(&old);
    return !same || delegate_.shouldReload(same->delegate_);
  }

 private:
  const D& delegate_;
};
}  // namespace detail

template <class Resources, class D>
std::shared_ptr<const LocalizationsDelegate> LocalizationsDelegate::of(const D& delegate) {
  return std::make_shared<detail::DelegateAdapter<Resources, D>>(delegate);
}

}  // namespace ui
