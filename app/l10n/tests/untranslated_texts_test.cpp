// A translated language says every key in its own words. A text may equal the
// English one only where the language keeps the English word on purpose (a
// text given exactly) or where its row names a word both languages share.
// Letter case does not make a text a translation: "Close tab" is as
// untranslated as "Close Tab". Each language adds its row once its catalogue
// has texts. A language written in its own alphabet shows a letter of it in
// every text, so a Latin-only text there is an English one left behind unless
// it is given so, and none of its words hides a Latin look-alike letter.
// Traditional Chinese is written in its readers' own words, not converted
// from the Simplified texts: the two agree only on the words they share.

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "base/src/text_util.h"
#include "given_texts.h"
#include "l10n/catalogue.h"
#include "test_languages.h"

namespace folivra {
namespace {

struct Row {
  std::string_view language;
  // Words spelt as in English that are this language's own word too.
  std::vector<std::string_view> sameWords;
  // The scripts every text of a non-Latin language holds a letter of one of.
  std::vector<UScriptCode> scripts = {USCRIPT_LATIN};
};

// Names the row by its language in test output.
void PrintTo(const Row& row, std::ostream* out) { *out << row.language; }

const Row kRows[] = {
    {"ca", {}}, {"de", {}}, {"es", {}}, {"fr", {}}, {"it", {}}, {"nl", {"Zoom in", "Open recent"}},
    {"pt", {}}, {"ro", {}},
    {"ru", {}, {USCRIPT_CYRILLIC}}, {"uk", {}, {USCRIPT_CYRILLIC}}, {"el", {}, {USCRIPT_GREEK}},
    {"pl", {}}, {"cs", {}}, {"sk", {}}, {"hr", {}}, {"hu", {}},
    {"da", {}}, {"sv", {}}, {"nb", {}}, {"fi", {}}, {"tr", {}}, {"id", {}}, {"ms", {}}, {"vi", {}},
    {"ar", {}, {USCRIPT_ARABIC}}, {"he", {}, {USCRIPT_HEBREW}}, {"hi", {}, {USCRIPT_DEVANAGARI}},
    {"th", {}, {USCRIPT_THAI}}, {"ko", {}, {USCRIPT_HANGUL}},
    {"ja", {}, {USCRIPT_HAN, USCRIPT_HIRAGANA, USCRIPT_KATAKANA}},
    {"zh", {}, {USCRIPT_HAN}}, {"zh-Hant", {}, {USCRIPT_HAN}},
};

// Words Traditional Chinese spells as the Simplified texts do, beyond those
// given for both.
const std::vector<std::string_view> kSharedChineseWords = {
    "作者", "完成", "工具", "大小", "例如", "低", "中", "高", "影片", "深色",
};

const Catalogue* catalogueOf(std::string_view code) {
  auto found = std::ranges::find(l10n_test::kTestLanguages, code, &l10n_test::TestLanguage::code);
  return found == std::end(l10n_test::kTestLanguages) ? nullptr : found->catalogue;
}

bool isGiven(std::string_view language, TextKey key, std::string_view text) {
  static const std::vector<l10n_test::Given> given = l10n_test::givenTexts();
  return std::ranges::any_of(
      given, [&](const auto& g) { return g.language == language && g.key == key && g.text == text; });
}

class UntranslatedTexts : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    ASSERT_NE(catalogueOf(GetParam().language), nullptr) << GetParam().language;
    if (!hasAnyText(catalogue())) GTEST_SKIP() << GetParam().language << ": texts pending";
  }
  const Catalogue& catalogue() const { return *catalogueOf(GetParam().language); }
  // The keys whose text is spelt as in English, letter case aside.
  std::vector<TextKey> englishLookingKeys() const {
    std::vector<TextKey> keys;
    for (TextKey key : allTextKeys()) {
      std::string_view text = catalogueText(catalogue(), key);
      if (!text.empty() && upperCase(text) == upperCase(catalogueText(catalogues::en, key)))
        keys.push_back(key);
    }
    return keys;
  }
};

TEST_P(UntranslatedTexts, KeepsEnglishOnlyWhereMeant) {
  const Row& row = GetParam();
  for (TextKey key : englishLookingKeys()) {
    std::string_view text = catalogueText(catalogue(), key);
    bool shared = std::ranges::find(row.sameWords, text) != row.sameWords.end();
    EXPECT_TRUE(shared || isGiven(row.language, key, text))
        << textKeyName(key) << " is still \"" << text << "\"";
  }
}

TEST_P(UntranslatedTexts, NamesOnlySharedWordsItUses) {
  // A word listed but no longer used would let a later untranslated text through.
  std::vector<TextKey> keys = englishLookingKeys();
  for (std::string_view word : GetParam().sameWords) {
    bool used =
        std::ranges::any_of(keys, [&](TextKey key) { return catalogueText(catalogue(), key) == word; });
    EXPECT_TRUE(used) << word;
  }
}

// The script of each letter of the text, in order; a word break reads as Common.
std::vector<UScriptCode> letterScripts(std::string_view text) {
  std::vector<UScriptCode> scripts;
  for (int32_t at = 0; at < static_cast<int32_t>(text.size());) {
    UChar32 c = 0;
    U8_NEXT(text.data(), at, static_cast<int32_t>(text.size()), c);
    UErrorCode status = U_ZERO_ERROR;
    scripts.push_back(c >= 0 && u_isalpha(c) ? uscript_getScript(c, &status) : USCRIPT_COMMON);
  }
  return scripts;
}

// A Latin letter inside a word of the script is a look-alike typed by mistake
// ("Cохранить" with a Latin C): it reads the same but breaks search and sorting.
// Only the Cyrillic and Greek alphabets have such look-alikes; other scripts
// may join a Latin name to a word on purpose ("Finderに表示", "Google에서").
bool hasLatinLookAlikes(UScriptCode script) { return script == USCRIPT_CYRILLIC || script == USCRIPT_GREEK; }

bool mixesLatinInto(std::string_view text, UScriptCode script) {
  bool sawScript = false;
  bool sawLatin = false;
  for (UScriptCode letter : letterScripts(text)) {
    if (letter == USCRIPT_COMMON) {
      if (sawScript && sawLatin) return true;
      sawScript = sawLatin = false;
    }
    sawScript |= letter == script;
    sawLatin |= letter == USCRIPT_LATIN;
  }
  return sawScript && sawLatin;
}

TEST_P(UntranslatedTexts, WritesEveryTextInItsAlphabet) {
  const Row& row = GetParam();
  if (row.scripts == std::vector{USCRIPT_LATIN}) return;  // English words are Latin too: the check above covers them
  for (TextKey key : allTextKeys()) {
    std::string_view text = catalogueText(catalogue(), key);
    for (UScriptCode script : row.scripts) {
      if (hasLatinLookAlikes(script))
        EXPECT_FALSE(mixesLatinInto(text, script)) << textKeyName(key) << " \"" << text << "\"";
    }
    if (isGiven(row.language, key, text)) continue;
    std::vector<UScriptCode> letters = letterScripts(text);
    EXPECT_TRUE(std::ranges::any_of(letters, [&](UScriptCode letter) {
      return std::ranges::find(row.scripts, letter) != row.scripts.end();
    })) << textKeyName(key) << " \"" << text << "\"";
  }
}

TEST(UntranslatedTextsTable, TraditionalChineseIsNotACopyOfSimplified) {
  if (!hasAnyText(catalogues::zhHant)) GTEST_SKIP() << "zh-Hant: texts pending";
  for (TextKey key : allTextKeys()) {
    std::string_view text = catalogueText(catalogues::zhHant, key);
    if (text != catalogueText(catalogues::zh, key)) continue;
    bool shared = std::ranges::find(kSharedChineseWords, text) != kSharedChineseWords.end();
    EXPECT_TRUE(shared || (isGiven("zh-Hant", key, text) && isGiven("zh", key, text)))
        << textKeyName(key) << " is the Simplified \"" << text << "\"";
  }
  for (std::string_view word : kSharedChineseWords) {
    EXPECT_TRUE(std::ranges::any_of(allTextKeys(), [&](TextKey key) {
      return catalogueText(catalogues::zhHant, key) == word && catalogueText(catalogues::zh, key) == word;
    })) << word << " is no longer shared";
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, UntranslatedTexts, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return l10n_test::testNameOf(info.param.language); });

TEST(UntranslatedTextsTable, HasARowForEveryTranslatedLanguage) {
  for (const auto& language : l10n_test::kTestLanguages) {
    if (language.code == "en" || !hasAnyText(*language.catalogue)) continue;
    EXPECT_TRUE(std::ranges::any_of(kRows, [&](const Row& row) { return row.language == language.code; }))
        << language.code;
  }
}

}  // namespace
}  // namespace folivra
