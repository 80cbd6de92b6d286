#pragma once

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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

// A test run once per language; a language whose catalogue holds no text
// yet is skipped as pending.
class PerLanguageTest : public ::testing::TestWithParam<TestLanguage> {
 protected:
  void SetUp() override {
    if (!hasAnyText(*GetParam().catalogue)) GTEST_SKIP() << GetParam().code << ": texts pending";
  }
};

// A test name for the language: its code without the hyphen ("zhHant").
inline std::string testNameOf(std::string_view code) {
  std::string name(code);
  std::erase(name, '-');
  return name;
}

inline std::string languageTestName(const ::testing::TestParamInfo<TestLanguage>& info) {
  return testNameOf(info.param.code);
}

// Names the language in test output.
inline void PrintTo(const TestLanguage& language, std::ostream* out) { *out << language.code; }

// Every text a language shows: one per key, then the fixed pieces of its sentences.
inline std::vector<std::string_view> allTextsOf(const Catalogue& catalogue) {
  std::vector<std::string_view> texts;
  for (TextKey key : allTextKeys()) texts.push_back(catalogueText(catalogue, key));
  for (const Sentence& sentence :
       {catalogue.savePromptTitle, catalogue.theFileIsLocked, catalogue.saveFailedTitle}) {
    texts.push_back(sentence.before);
    texts.push_back(sentence.after);
  }
  return texts;
}

// The text with letter case folded away, for comparisons that ignore case.
inline std::string caseFolded(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())))
      .foldCase()
      .toUTF8String(out);
  return out;
}

inline ui::Locale localeOf(std::string_view code) {
  if (code == "zh-Hant") return ui::Locale::fromSubtags("zh", "Hant");
  return ui::Locale(std::string(code));
}

}  // namespace folivra::l10n_test
