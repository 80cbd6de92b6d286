#pragma once

#include <memory>
#include <string>

#include "ui/foundation/locale.h"
#include "ui/painting/text_style.h"
#include "ui/widgets/framework.h"

namespace ui {

// Right to left for the languages written so (Arabic, Hebrew, Persian,
// Urdu, ...), else left to right.
TextDirection textDirectionOf(const Locale& locale);

// The toolkit's own texts in one language: the labels of the text
// selection toolbar.
struct MaterialLocalizations {
  std::string cutButtonLabel;
  std::string copyButtonLabel;
  std::string pasteButtonLabel;
  std::string selectAllButtonLabel;

  // The texts for the locale's language (traditional Chinese for the
  // script "Hant" or Taiwan, Hong Kong and Macao); English when the toolkit
  // has none.
  static MaterialLocalizations forLocale(const Locale& locale);
  static bool isSupported(const Locale& locale);
  // Those of the nearest Localizations above, else English.
  static const MaterialLocalizations& of(BuildContext& context);

  struct Delegate {
    bool isSupported(const Locale& locale) const { return MaterialLocalizations::isSupported(locale); }
    std::unique_ptr<MaterialLocalizations> load(const Locale& locale) const {
      return std::make_unique<MaterialLocalizations>(forLocale(locale));
    }
    bool shouldReload(const Delegate&) const { return false; }
  };
  static const Delegate delegate;
};

}  // namespace ui
