#pragma once

#include <string_view>
#include <vector>

#include "ui/foundation/locale.h"

namespace folivra {

// An entry of the language menu: the language's own name, never translated,
// and the locale the preference stores for it.
struct AppLanguage {
  std::string_view name;
  ui::Locale locale;
};

// The 33 languages in menu order.
const std::vector<AppLanguage>& appLanguages();

}  // namespace folivra
