#pragma once

#include <ostream>
#include <string_view>

#include "l10n/catalogue.h"
#include "ui/foundation/locale.h"

namespace folivra::l10n_test {

// A language as the tests name it ("fr", "zh-Hant") with its raw catalogue.
struct TestLanguage {
  std::string_view code;
  const Catalogue* catalogue;
};

inline constexpr TestLanguage kTestLanguages[] = {
    {"ar", &catalogues::ar}, {"ca", &catalogues::ca}, {"cs", &catalogues::cs},
    {"da", &catalogues::da}, {"de", &catalogues::de}, {"el", &catalogues::el},
    {"en", &catalogues::en}, {"es", &catalogues::es}, {"fi", &catalogues::fi},
    {"fr", &catalogues::fr}, {"he", &catalogues::he}, {"hi", &catalogues::hi},
    {"hr", &catalogues::hr}, {"hu", &catalogues::hu}, {"id", &catalogues::id},
    {"it", &catalogues::it}, {"ja", &catalogues::ja}, {"ko", &catalogues::ko},
    {"ms", &catalogues::ms}, {"nb", &catalogues::nb}, {"nl", &catalogues::nl},
    {"pl", &catalogues::pl}, {"pt", &catalogues::pt}, {"ro", &catalogues::ro},
    {"ru", &catalogues::ru}, {"sk", &catalogues::sk}, {"sv", &catalogues::sv},
    {"th", &catalogues::th}, {"tr", &catalogues::tr}, {"uk", &catalogues::uk},
    {"vi", &catalogues::vi}, {"zh", &catalogues::zh}, {"zh-Hant", &catalogues::zhHant},
};

// Names the language in test output.
inline void PrintTo(const TestLanguage& language, std::ostream* out) { *out << language.code; }

inline ui::Locale localeOf(std::string_view code) {
  if (code == "zh-Hant") return ui::Locale::fromSubtags("zh", "Hant");
  return ui::Locale(std::string(code));
}

}  // namespace folivra::l10n_test
