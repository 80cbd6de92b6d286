// The texts and rules that every language's catalogue must keep: texts fixed
// exactly, keys that share one text, ellipsis and quotation forms, letter case,
// the product-name marker and final punctuation. A language is checked as soon
// as its catalogue has texts; until then its checks are skipped as pending.

#include <folivra/support_address.h>
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "given_texts.h"
#include "l10n/catalogue.h"
#include "test_languages.h"

namespace folivra {
namespace {

using K = TextKey;
using l10n_test::all;
using l10n_test::allBut;
using l10n_test::Given;
using l10n_test::givenTexts;
using l10n_test::Languages;
using l10n_test::only;

// The languages whose progress and command texts end in the single "…".
constexpr std::string_view kEllipsisLanguages = "ar de es fr it ja ko pt ru";
// The build setting's address, the one the start-failure screen shows too.
constexpr std::string_view kSupportAddress = FOLIVRA_SUPPORT_ADDRESS;

// Two keys whose texts are equal (or differ) in the given languages.
struct KeyPair {
  TextKey a;
  TextKey b;
  Languages languages;
};

// Must be equal in the listed languages. `editPara` and `themeSystem` have no counterpart in the
// table below, so the languages left out here are not checked for those pairs.
const KeyPair kSameText[] = {
    {K::zoomtoFitWidth, K::fitWidth, only("cs da el es fi fr he hi hr hu it ja nb pl pt sk sv tr vi")},
    {K::zoomtoFitPage, K::fitPage, only("ca cs da el es fr he hr hu it ja nb pl pt sk sv tr vi")},
    {K::tabNew, K::newTab, allBut("sk zh")},
    {K::name, K::feedbackUsername, allBut("cs hr pl uk zh zh-Hant")},
    {K::editPara, K::annotationText, allBut("zh")},
    {K::editLink, K::annotationLink, all()},
    {K::editRedact, K::annotationRedact, allBut("cs da fi hr id ms nl pl ro sk uk vi")},
    {K::themeSystem, K::system, allBut("cs ru th zh pl sk uk")},
};

// Mirrors rows above with the opposite language set, so that such a pair must either match or
// differ in each language. Finnish, for example, shares one text for `zoomtoFitWidth` and
// `fitWidth` but must keep `zoomtoFitPage` and `fitPage` apart.
const KeyPair kDifferentText[] = {
    {K::zoomtoFitWidth, K::fitWidth, allBut("cs da el es fi fr he hi hr hu it ja nb pl pt sk sv tr vi")},
    {K::zoomtoFitPage, K::fitPage, allBut("ca cs da el es fr he hr hu it ja nb pl pt sk sv tr vi")},
    {K::tabNew, K::newTab, only("sk zh")},
    {K::name, K::feedbackUsername, only("cs hr pl uk zh zh-Hant")},
    {K::editRedact, K::annotationRedact, only("cs da fi hr id ms nl pl ro sk uk vi")},
};

// Texts that end (or must not end) in a suffix.
struct Ending {
  std::vector<TextKey> keys;
  // Compared byte for byte, so "…" and "..." are different endings.
  std::string_view suffix;
  Languages languages;
  // False turns the rule round: no listed key may end in the suffix.
  bool ends = true;
};

// Used twice in `endings`, once with "…" and once with "...", so both groups of languages share
// one key list.
const std::vector<TextKey> kProgressKeys = {K::saving, K::calculating, K::encrypting, K::decrypting};
const std::vector<TextKey> kFileMenuKeys = {K::documentNewFromImages,
                                            K::documentNewFromFile,
                                            K::documentOpen,
                                            K::mergeFiles,
                                            K::saveAs,
                                            K::fileMenuCompress,
                                            K::security,
                                            K::documentShowProperties,
                                            K::print};
const std::vector<TextKey> kBatchToolKeys = {K::batchToolCompress, K::batchToolChangePassword};
// Apart from the batch tools because Simplified Chinese differs: "zh" must end those in "..." but
// has no rule for these.
const std::vector<TextKey> kDocumentToolKeys = {K::toolOrganizer, K::toolMerge, K::toolSplit, K::toolCompress,
                                                K::toolChangePassword};
const std::vector<TextKey> kGuideStepKeys = {K::outlineGuildSelectTextOnPage, K::outlineGuildRightClickOnIt};
const std::vector<TextKey> kRequiredKeys = {K::feedbackContentIsRequired, K::feedbackEmailIsRequired};

// Builds the rules on each call. A key may have several rows, and a language must meet every row
// that covers it; a language covered by none is not checked for that key.
std::vector<Ending> endings() {
  // The two sets split the languages without overlap, so a key list given both rows is checked in
  // each language for exactly one of the two endings.
  const Languages ellipsis = only(kEllipsisLanguages);
  const Languages dots = allBut(kEllipsisLanguages);
  // The language lists are kept per key because one language can mix both forms: "zh-Hant" ends
  // `searching` in "…" but `saving` in "...".
  std::vector<Ending> rules = {
      {{K::moreTools}, "...", allBut("ar de es fr it ja ko pt ru zh")},
      {{K::moreTools}, "…", only("ar de es fr it ja ko pt ru zh")},
      {kProgressKeys, "…", ellipsis},
      {kProgressKeys, "...", dots},
      {{K::forExample}, ":", allBut("ar ja ko"), false},
      {{K::searching, K::feedbackContentPlaceholder}, "…", only("ar de es fr it ja ko pt ru zh-Hant")},
      {{K::searching, K::feedbackContentPlaceholder}, "...", allBut("ar de es fr it ja ko pt ru zh-Hant")},
      {{K::outlineGuildToCreateOutlineItem}, ":", allBut("zh-Hant")},
      {{K::outlineGuildToCreateOutlineItem}, "：", only("zh-Hant")},
      {kGuideStepKeys, ",", allBut("ar ja zh-Hant zh")},
      {{K::outlineGuildSelectTextOnPage}, ",", only("zh")},
      {kGuideStepKeys, "،", only("ar")},
      {kGuideStepKeys, "、", only("ja")},
      {kGuideStepKeys, "，", only("zh-Hant")},
      {{K::outlineGuildSelectAddOutlineItem}, ".", allBut("ja zh-Hant hi th")},
      {{K::outlineGuildSelectAddOutlineItem}, "。", only("ja zh-Hant")},
      {{K::outlineGuildSelectAddOutlineItem}, "।", only("hi")},
      {{K::outlineGuildSelectAddOutlineItem}, ".", only("th"), false},
      {kRequiredKeys, "。", only("ja zh-Hant")},
      {kRequiredKeys, "।", only("hi")},
      {{K::feedbackSendFailed}, "。", only("ja zh zh-Hant")},
      {{K::feedbackSendFailed}, "।", only("hi")},
      {{K::feedbackSendFailed}, ".", only("th"), false},
      {kFileMenuKeys, "…", ellipsis},
      {kFileMenuKeys, "...", dots},
      {{K::prefs, K::rate}, "…", all()},
      {{K::checkUpdates}, "…", allBut("zh"), false},
      {{K::checkUpdates}, "...", all(), false},
      {kBatchToolKeys, "…", ellipsis},
      {kBatchToolKeys, "...", dots},
      {kDocumentToolKeys, "…", ellipsis},
      {kDocumentToolKeys, "...", allBut("ar de es fr it ja ko pt ru zh")},
  };
  // The product name follows the words, except where the word order puts it first.
  rules.push_back({{K::aboutApp}, "APP_NAME", allBut("hi hu ja ko pl tr")});
  // The exceptions differ by command. German must end `aboutApp` in the marker but is free in
  // `quitApp` and `hideApp`; Hungarian is free in `aboutApp` and `hideApp` but not here. The freed
  // languages must still hold the marker somewhere, by `kContaining`.
  rules.push_back({{K::quitApp}, "APP_NAME", allBut("de hi ja ko tr")});
  rules.push_back({{K::hideApp}, "APP_NAME", allBut("de hi hu ja ko tr")});
  return rules;
}

// Texts that contain (or must not contain) a piece.
struct Containing {
  TextKey key;
  std::string_view piece;
  Languages languages;
  // False forbids the piece: the two "Explorer" rows together demand or forbid it in every
  // language.
  bool contains = true;
};

// Pieces are matched byte for byte, so the kind of apostrophe and quotation mark counts: Catalan
// "s’ha" needs the curly apostrophe and French "L'envoi" the straight one. Changing only a mark in
// a catalogue can therefore fail a row here.
const Containing kContaining[] = {
    {K::showFileInFinder, "Finder", allBut("zh")},
    {K::documentShowInFinder, "Finder", all()},
    {K::documentShowInExplorer, "Explorer", only("en de hi id ms ro th vi")},
    {K::documentShowInExplorer, "Explorer", allBut("en de hi id ms ro th vi"), false},
    {K::rate, "App Store", all()},
    {K::feedbackSendFailed, kSupportAddress, all()},
    {K::aboutApp, "APP_NAME", all()},
    {K::quitApp, "APP_NAME", all()},
    {K::hideApp, "APP_NAME", all()},
    {K::feedbackSendFailed, "couldn’t", only("en")},
    {K::feedbackSendFailed, "No s’ha pogut enviar.", only("ca")},
    {K::feedbackSendFailed, "з’єднання", only("uk")},
    {K::feedbackSendFailed, "L'envoi a échoué.", only("fr")},
    {K::feedbackThankyou, "Merci d'avoir pris le temps de nous faire part de vos commentaires.", only("fr")},
    {K::feedbackEmailIsRequired, "L'adresse e-mail est obligatoire.", only("fr")},
    {K::feedbackEmailIsRequired, "L'email è obbligatoria.", only("it")},
    {K::outlineGuildSelectAddOutlineItem, "„Tilføj oversigtspunkt“", only("da")},
    {K::saveFailedDesc, "\"حفظ باسم\"", only("ar")},
    {K::saveFailedDesc, "\"Guardar como\"", only("es")},
    {K::saveFailedDesc, "\"Salva con nome\"", only("it")},
    {K::saveFailedDesc, "\"다른 이름으로 저장\"", only("ko")},
    {K::saveFailedDesc, "\"Salvar como\"", only("pt")},
    {K::saveFailedDesc, "“Desa com a”", only("ca")},
    {K::saveFailedDesc, "„Uložit jako“", only("cs")},
    {K::saveFailedDesc, "„Sichern unter“", only("de")},
    {K::saveFailedDesc, "«Αποθήκευση ως»", only("el")},
    {K::saveFailedDesc, "« Enregistrer sous »", only("fr")},
    {K::saveFailedDesc, "״שמור בשם״", only("he")},
    {K::saveFailedDesc, "“इस रूप में सहेजें”", only("hi")},
    {K::saveFailedDesc, "„Spremi kao”", only("hr")},
    {K::saveFailedDesc, "「別名で保存」", only("ja")},
    {K::saveFailedDesc, "‘Bewaar als’", only("nl")},
    {K::saveFailedDesc, "„Salvează ca”", only("ro")},
    {K::saveFailedDesc, "«Сохранить как»", only("ru")},
    {K::saveFailedDesc, "„Uložiť ako“", only("sk")},
    {K::saveFailedDesc, "“บันทึกเป็น”", only("th")},
    {K::saveFailedDesc, "«Зберегти як»", only("uk")},
    {K::saveFailedDesc, "「另存为」", only("zh")},
    {K::saveFailedDesc, "「另存為」", only("zh-Hant")},
    {K::saveFailedDesc, "Save As", only("en")},
    {K::saveFailedDesc, "Farklı Kaydet’i", only("tr")},
};

// Texts some key of the language holds, wherever the language puts them.
const std::pair<std::string_view, std::string_view> kLanguageHolds[] = {
    {"ca", "Ajusta a l’amplada"},
    {"uk", "Об’єднати"},
    {"he", "דוא״ל"},
};

// The quotation marks around the command name of the outline guide's last
// step, and whether the quoted name is the language's own `addOutlineItem`.
struct GuideQuote {
  std::string_view language;
  std::string_view open;
  std::string_view close;
  // True demands the exact text of `addOutlineItem` between the marks; false demands only an
  // opening mark and a later closing one.
  bool quotesOwnCommand;
};

// One row per tested language, found by its code, so the order is free. French has a space inside
// its marks, and some languages, such as Finnish and Swedish, open and close with the same mark,
// which matters to the search below.
const GuideQuote kGuideQuotes[] = {
    {"en", "\"", "\"", true}, {"id", "\"", "\"", true}, {"zh", "\"", "\"", true},
    {"ar", "«", "»", true},   {"ca", "«", "»", true},   {"el", "«", "»", true},
    {"es", "«", "»", true},   {"it", "«", "»", true},   {"nb", "«", "»", true},
    {"pt", "«", "»", true},   {"ru", "«", "»", true},   {"uk", "«", "»", true},
    {"fr", "« ", " »", true}, {"cs", "„", "“", true},   {"da", "„", "“", false},
    {"de", "„", "“", true},   {"hr", "„", "“", true},   {"sk", "„", "“", true},
    {"hu", "„", "”", false},  {"pl", "„", "”", true},   {"ro", "„", "”", false},
    {"fi", "”", "”", false},  {"he", "”", "”", false},  {"sv", "”", "”", false},
    {"hi", "“", "”", true},   {"ms", "“", "”", true},   {"th", "“", "”", false},
    {"tr", "“", "”", false},  {"vi", "“", "”", true},   {"nl", "‘", "’", false},
    {"ko", "'", "'", true},   {"ja", "「", "」", true}, {"zh-Hant", "「", "」", true},
};

// Texts shown inside parentheses or after other words start in lower case.
const std::vector<TextKey> kLowerCaseKeys = {K::reduced,         K::empty,
                                             K::forExample,      K::createOneFileForEachPage,
                                             K::passwordIsEmpty, K::passwordsDoNotMatch,
                                             K::passwordsMatch};
// A subset of the keys above, split off because German is exempt from the lower-case rule for
// these three alone.
const std::vector<TextKey> kPasswordMessages = {K::passwordIsEmpty, K::passwordsDoNotMatch,
                                                K::passwordsMatch};

// Languages that quote no command name in `saveFailedDesc`.
constexpr std::string_view kUnquotedSaveAs = "en da fi hu id ms nb pl sv tr vi";

// Decodes a whole UTF-8 character, since the first byte of a letter such as "é" doesn't tell its
// case. The macro expects at least one byte to read.
char32_t firstCodePoint(std::string_view text) {
  int32_t at = 0;
  UChar32 c = 0;
  U8_NEXT(text.data(), at, static_cast<int32_t>(text.size()), c);
  return static_cast<char32_t>(c);
}

// `ends_with` compares all bytes of a mark, so multi-byte marks such as "。" work like "."; text
// ending in "..." is caught by the single dot, and empty text gives false.
bool endsInPunctuation(std::string_view text) {
  for (std::string_view mark : {".", "。", "।", ":", "：", "!", "?", "؟", "…", ",", "，", "、", "،"}) {
    if (text.ends_with(mark)) return true;
  }
  return false;
}

// Each test runs once per language, with a row of `kTestLanguages` as its parameter. Texts are
// read from the catalogue by key, not through a language object.
class LanguageCatalogue : public l10n_test::PerLanguageTest {
 protected:
  std::string_view language() const { return GetParam().code; }
  const Catalogue& catalogue() const { return *GetParam().catalogue; }
  std::string_view text(TextKey key) const { return catalogueText(catalogue(), key); }
  static std::string name(TextKey key) { return std::string(textKeyName(key)); }
};

TEST_P(LanguageCatalogue, HasEveryText) {
  std::string missing;
  // Gathers every missing key before the check, so one failure names them all, as in " file view".
  for (TextKey key : allTextKeys()) {
    if (text(key).empty()) missing.append(" ").append(name(key));
  }
  EXPECT_EQ(missing, "") << "texts missing in " << language();
}

TEST_P(LanguageCatalogue, KeepsTheTextsGivenExactly) {
  for (const Given& given : givenTexts()) {
    if (given.language == language()) {
      EXPECT_EQ(text(given.key), given.text) << name(given.key);
    }
  }
}

TEST_P(LanguageCatalogue, SharesOrSeparatesTextsOfRelatedKeys) {
  for (const KeyPair& pair : kSameText) {
    if (pair.languages.has(language())) {
      EXPECT_EQ(text(pair.a), text(pair.b)) << name(pair.a);
    }
  }
  for (const KeyPair& pair : kDifferentText) {
    if (pair.languages.has(language())) {
      EXPECT_NE(text(pair.a), text(pair.b)) << name(pair.a);
    }
  }
}

TEST_P(LanguageCatalogue, EndsTextsInTheLanguagesPunctuation) {
  for (const Ending& rule : endings()) {
    if (!rule.languages.has(language())) continue;
    for (TextKey key : rule.keys) {
      // Comparing the two booleans serves both kinds of rule: `forExample` in English must not end
      // in ":", so false equals false and the check passes.
      EXPECT_EQ(text(key).ends_with(rule.suffix), rule.ends)
          << name(key) << " \"" << text(key) << "\" / " << rule.suffix;
    }
  }
  EXPECT_FALSE(endsInPunctuation(text(K::thisDocumentIsPasswordProtected)))
      << text(K::thisDocumentIsPasswordProtected);
  // The table has no row for the endings of these keys in Thai and Simplified Chinese; here the
  // texts must end in none of the known marks.
  if (language() == "th" || language() == "zh") {
    for (TextKey key : kRequiredKeys) EXPECT_FALSE(endsInPunctuation(text(key))) << name(key);
  }
}

TEST_P(LanguageCatalogue, HoldsTheGivenPieces) {
  for (const Containing& rule : kContaining) {
    if (rule.languages.has(language())) {
      // The search result is compared with `contains`, so a false row fails when the piece is
      // found.
      EXPECT_EQ(text(rule.key).find(rule.piece) != std::string_view::npos, rule.contains)
          << name(rule.key) << " \"" << text(rule.key) << "\" / " << rule.piece;
    }
  }
  for (auto [code, piece] : kLanguageHolds) {
    if (code != language()) continue;
    // The piece may sit under any key, so the whole catalogue is searched and one hit is enough.
    bool held = std::ranges::any_of(
        allTextKeys(), [&](TextKey key) { return text(key).find(piece) != std::string_view::npos; });
    EXPECT_TRUE(held) << piece;
  }
}

TEST_P(LanguageCatalogue, QuotesCommandNamesInItsOwnMarks) {
  auto quote = std::ranges::find(kGuideQuotes, language(), &GuideQuote::language);
  // Stops the test for a language without a row, as the lines below read through the iterator.
  ASSERT_NE(quote, std::end(kGuideQuotes));
  std::string_view step = text(K::outlineGuildSelectAddOutlineItem);
  if (quote->quotesOwnCommand) {
    // For French this gives "« ", the command's name and " »", so renaming `addOutlineItem`
    // without changing the guide's last step fails here.
    std::string quoted = std::string(quote->open).append(text(K::addOutlineItem)).append(quote->close);
    EXPECT_NE(step.find(quoted), std::string_view::npos) << step << " / " << quoted;
  } else {
    auto open = step.find(quote->open);
    ASSERT_NE(open, std::string_view::npos) << step;
    // Looks for the closing mark only after the opening one. In Finnish both are "”", three bytes
    // long, and without the offset the opening mark would count as its own close.
    EXPECT_NE(step.find(quote->close, open + quote->open.size()), std::string_view::npos) << step;
  }
  if (Languages{kUnquotedSaveAs}.has(language())) {
    // The mark "’" is not in this list, since Turkish is among these languages and its required
    // piece "Farklı Kaydet’i" holds one.
    for (std::string_view mark : {"\"", "“", "”", "„", "«", "»", "「", "」", "״"}) {
      EXPECT_EQ(text(K::saveFailedDesc).find(mark), std::string_view::npos) << mark;
    }
  }
}

TEST_P(LanguageCatalogue, StartsInsertedWordsInLowerCase) {
  for (TextKey key : kLowerCaseKeys) {
    bool passwordMessageInGerman =
        language() == "de" && std::ranges::find(kPasswordMessages, key) != kPasswordMessages.end();
    if (passwordMessageInGerman) continue;  // German capitalises them; given exactly above
    // Asks for "not upper case" rather than "lower case" because letters in scripts such as
    // Arabic, Hebrew or Chinese have no case and would fail the stricter test.
    EXPECT_FALSE(u_isupper(static_cast<UChar32>(firstCodePoint(text(key))))) << name(key) << " " << text(key);
  }
}

// GoogleTest accepts only letters, digits and underscores in the names of parameterised tests, so
// a code like "zh-Hant" can't be used unchanged.
INSTANTIATE_TEST_SUITE_P(AllLanguages, LanguageCatalogue, ::testing::ValuesIn(l10n_test::kTestLanguages),
                         l10n_test::languageTestName);

TEST(CatalogueRules, NameKnownLanguagesOnly) {
  // A typo in a language code would silently check nothing.
  auto known = [](std::string_view code) {
    return std::ranges::any_of(l10n_test::kTestLanguages, [&](const auto& l) { return l.code == code; });
  };
  for (const Given& given : givenTexts()) EXPECT_TRUE(known(given.language)) << given.language;
  for (const auto& quote : kGuideQuotes) EXPECT_TRUE(known(quote.language)) << quote.language;
  // A new test language needs a row in `kGuideQuotes`; the equal counts catch a forgotten one.
  EXPECT_EQ(std::size(kGuideQuotes), std::size(l10n_test::kTestLanguages));
}

}  // namespace
}  // namespace folivra
