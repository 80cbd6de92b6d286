#pragma once

#include <string_view>
#include <vector>

#include "ui/foundation/change_notifier.h"
#include "ui/foundation/locale.h"

namespace ui {

// The locale a language tag names, in the BCP 47 form ("zh-Hant-TW") or the
// system's ("de_AT.UTF-8@euro"). The codes keep their letter case; variants,
// extensions, the character set and the modifier are dropped. The empty
// locale when the tag names no language ("C", "POSIX", "").
Locale localeFromLanguageTag(std::string_view tag);

// The system's preferred languages, most preferred first, as the platform
// gives them (on Linux from LANGUAGE, LC_ALL, LC_MESSAGES and LANG). They are
// read again, and the listeners told, when the platform reports a change of
// locale to the application. Main thread only.
class SystemLocales : public ChangeNotifier {
 public:
  static SystemLocales& instance();

  const std::vector<Locale>& locales() const { return locales_; }
  // Takes `locales` as the system's list (an embedding that knows better, or
  // a test); the listeners are told when it differs from the one held.
  void setLocales(std::vector<Locale> locales);

 private:
  SystemLocales();
  void watchApplication();

  std::vector<Locale> locales_;
};

}  // namespace ui
