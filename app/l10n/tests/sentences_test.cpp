/*
 * Checks the alert titles that carry a document's name, in every test language. A table holds the
 * fixed text on either side of the name for three titles; the first test joins those pieces around
 * a sample name and compares the result with what the looked-up localizations return. The title
 * for a file changed by another program has no table entry, so it is tested by properties instead:
 * it holds the name once and differs from the English title. The last test compares a few results
 * with literal text, independently of the table and its joining helper.
 */
#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "test_languages.h"

namespace folivra {
namespace {

// The quotation marks and any spaces next to the name belong to these pieces, because nothing is
// added when they are joined. Both sides are needed since word order varies: the Finnish save
// prompt goes on with "tehdyt muutokset?" after the name, where the English one has only its
// closing marks.
struct Pieces {
  std::string_view before;
  std::string_view after;
};

// Rows fill these members by position, and the three titles have the same type, so swapping two of
// them still compiles but sets each text against the wrong title.
struct LanguageSentences {
  // Spelt as in kTestLanguages. localeOf gives a script only to the exact text "zh-Hant" and takes
  // any other code as a bare language.
  std::string_view code;
  Pieces savePromptTitle;
  Pieces theFileIsLocked;
  // Quotation marks are stored per title, not per language, as they can differ within one: Spanish
  // has « » in the other two titles and straight marks in this one.
  Pieces saveFailedTitle;
};

// The three alert titles of every language, around the document's name.
const LanguageSentences kSentences[] = {
    {"ar",
     {"هل تريد حفظ التغييرات التي أجريتها على المستند «", "»؟"},
     {"الملف «", "» مقفل."},
     {"تعذّر حفظ المستند \"", "\"."}},
    {"ca",
     {"Vols desar els canvis fets al document “", "”?"},
     {"L’arxiu “", "” està bloquejat."},
     {"No s’ha pogut desar el document “", "”."}},
    {"cs",
     {"Chcete uložit změny provedené v dokumentu „", "“?"},
     {"Soubor „", "“ je uzamčen."},
     {"Dokument „", "“ se nepodařilo uložit."}},
    {"da",
     {"Vil du arkivere ændringerne i dokumentet ”", "”?"},
     {"Arkivet ”", "” er låst."},
     {"Dokumentet ”", "” kunne ikke arkiveres."}},
    {"de",
     {"Möchten Sie die Änderungen am Dokument „", "“ sichern?"},
     {"Die Datei „", "“ ist gesperrt."},
     {"Das Dokument „", "“ konnte nicht gesichert werden."}},
    {"el",
     {"Θέλετε να αποθηκεύσετε τις αλλαγές που έγιναν στο έγγραφο «", "»;"},
     {"Το αρχείο «", "» είναι κλειδωμένο."},
     {"Δεν ήταν δυνατή η αποθήκευση του εγγράφου «", "»."}},
    {"en",
     {"Do you want to save the changes made to the document \"", "\"?"},
     {"The file \"", "\" is locked."},
     {"The document \"", "\" could not be saved."}},
    {"es",
     {"¿Quieres guardar los cambios realizados en el documento «", "»?"},
     {"El archivo «", "» está bloqueado."},
     {"No se ha podido guardar el documento \"", "\"."}},
    {"fi",
     {"Haluatko tallentaa dokumenttiin ”", "” tehdyt muutokset?"},
     {"Tiedosto ”", "” on lukittu."},
     {"Dokumenttia ”", "” ei voitu tallentaa."}},
    {"fr",
     {"Voulez-vous enregistrer les modifications apportées au document « ", " » ?"},
     {"Le fichier « ", " » est verrouillé."},
     {"Impossible d'enregistrer le document « ", " »."}},
    {"he",
     {"האם לשמור את השינויים שבוצעו במסמך ״", "״?"},
     {"הקובץ ״", "״ נעול."},
     {"לא ניתן לשמור את המסמך ״", "״."}},
    {"hi",
     {"क्या आप दस्तावेज़ “", "” में किए गए बदलावों को सहेजना चाहते हैं?"},
     {"फ़ाइल “", "” लॉक है।"},
     {"दस्तावेज़ “", "” सहेजा नहीं जा सका।"}},
    {"hr",
     {"Želite li spremiti promjene u dokumentu „", "”?"},
     {"Datoteka „", "” je zaključana."},
     {"Dokument „", "” nije moguće spremiti."}},
    {"hu",
     {"Menti a(z) „", "” dokumentumban végzett módosításokat?"},
     {"A(z) „", "” fájl zárolva van."},
     {"A(z) „", "” dokumentumot nem sikerült menteni."}},
    {"id",
     {"Apakah Anda ingin menyimpan perubahan yang dibuat pada dokumen “", "”?"},
     {"File “", "” terkunci."},
     {"Dokumen “", "” tidak dapat disimpan."}},
    {"it",
     {"Vuoi salvare le modifiche apportate al documento «", "»?"},
     {"Il file «", "» è bloccato."},
     {"Impossibile salvare il documento \"", "\"."}},
    {"ja",
     {"書類「", "」に加えた変更を保存しますか?"},
     {"ファイル「", "」はロックされています。"},
     {"書類「", "」を保存できませんでした。"}},
    {"ko",
     {"'", "' 도큐멘트의 변경 사항을 저장하시겠습니까?"},
     {"'", "' 파일이 잠겨 있습니다."},
     {"문서 \"", "\"을(를) 저장할 수 없습니다."}},
    {"ms",
     {"Adakah anda mahu menyimpan perubahan yang dibuat pada dokumen “", "”?"},
     {"Fail “", "” dikunci."},
     {"Dokumen “", "” tidak dapat disimpan."}},
    {"nb",
     {"Vil du arkivere endringene som er gjort i dokumentet «", "»?"},
     {"Filen «", "» er låst."},
     {"Dokumentet «", "» kunne ikke arkiveres."}},
    {"nl",
     {"Wil je de wijzigingen in het document ‘", "’ bewaren?"},
     {"Het bestand ‘", "’ is vergrendeld."},
     {"Het document ‘", "’ kan niet worden bewaard."}},
    {"pl",
     {"Czy chcesz zachować zmiany wprowadzone w dokumencie „", "”?"},
     {"Plik „", "” jest zablokowany."},
     {"Nie można zachować dokumentu „", "”."}},
    {"pt",
     {"Quer guardar as alterações feitas ao documento «", "»?"},
     {"O ficheiro «", "» está bloqueado."},
     {"Não foi possível salvar o documento \"", "\"."}},
    {"ro",
     {"Doriți să salvați modificările făcute în documentul „", "”?"},
     {"Fișierul „", "” este blocat."},
     {"Documentul „", "” nu a putut fi salvat."}},
    {"ru",
     {"Сохранить изменения в документе «", "»?"},
     {"Файл «", "» заблокирован."},
     {"Не удалось сохранить документ «", "»."}},
    {"sk",
     {"Chcete uložiť zmeny vykonané v dokumente „", "“?"},
     {"Súbor „", "“ je zamknutý."},
     {"Dokument „", "“ sa nepodarilo uložiť."}},
    {"sv",
     {"Vill du spara ändringarna i dokumentet ”", "”?"},
     {"Filen ”", "” är låst."},
     {"Dokumentet ”", "” kunde inte sparas."}},
    {"th",
     {"คุณต้องการบันทึกการเปลี่ยนแปลงที่ทำกับเอกสาร “", "” หรือไม่"},
     {"ไฟล์ “", "” ถูกล็อคอยู่"},
     {"ไม่สามารถบันทึกเอกสาร “", "” ได้"}},
    {"tr",
     {"“", "” belgesinde yapılan değişiklikleri kaydetmek istiyor musunuz?"},
     {"“", "” dosyası kilitli."},
     {"“", "” belgesi kaydedilemedi."}},
    {"uk",
     {"Зберегти зміни, внесені в документ «", "»?"},
     {"Файл «", "» заблоковано."},
     {"Не вдалося зберегти документ «", "»."}},
    {"vi",
     {"Bạn có muốn lưu các thay đổi đã thực hiện với tài liệu “", "” không?"},
     {"Tệp “", "” đã bị khóa."},
     {"Không thể lưu tài liệu “", "”."}},
    {"zh", {"你想保存对文档 “", "” 做的更改吗？"}, {"文件 \"", "\" 是只读的."}, {"无法保存文档 “", "”。"}},
    {"zh-Hant",
     {"您要儲存對文件「", "」所做的更動嗎？"},
     {"檔案「", "」已鎖定。"},
     {"無法儲存文件「", "」。"}},
};

// Joins by plain concatenation and never looks into the name. The English locked-file pieces and
// "a.pdf" give: The file "a.pdf" is locked.
std::string around(const Pieces& pieces, std::string_view name) {
  return std::string(pieces.before).append(name).append(pieces.after);
}

TEST(Sentences, EveryLanguageInsertsTheNameIntoItsOwnSentence) {
  // The loop below visits only the rows present, so a language added to kTestLanguages without a
  // row would go unnoticed if the sizes were not compared. Only counts are compared, so keep one
  // row for each code.
  ASSERT_EQ(std::size(kSentences), std::size(l10n_test::kTestLanguages));
  // The straight quotes are the same marks the English sentences put around the name, and the
  // capitals look like a placeholder, so escaping or replacing anything inside the name makes the
  // comparison fail.
  const std::string name = "Report \"2024\" APP_NAME.pdf";  // inserted unchanged
  for (const auto& language : kSentences) {
    auto texts = lookupAppLocalizations(l10n_test::localeOf(language.code));
    EXPECT_EQ(texts->savePromptTitle(name), around(language.savePromptTitle, name)) << language.code;
    EXPECT_EQ(texts->theFileIsLocked(name), around(language.theFileIsLocked, name)) << language.code;
    EXPECT_EQ(texts->saveFailedTitle(name), around(language.saveFailedTitle, name)) << language.code;
  }
}

// The alert of a file another program changed names it in every language.
TEST(Sentences, EveryLanguageNamesTheFileAnotherProgramChanged) {
  const std::string name = "Report \"2024\" APP_NAME.pdf";
  // Built with the same name as the titles in the loop, so a difference between them can come only
  // from the wording.
  const std::string english = lookupAppLocalizations(l10n_test::localeOf("en"))->fileChangedTitle(name);
  for (const auto& language : kSentences) {
    const std::string title =
        lookupAppLocalizations(l10n_test::localeOf(language.code))->fileChangedTitle(name);
    // If the name is absent, at is npos and at + 1 wraps round to 0. The second search then covers
    // the whole title and finds nothing either, so only the first expectation fails.
    const std::size_t at = title.find(name);
    EXPECT_NE(at, std::string::npos) << language.code;
    // Searching on from just past the start of the first occurrence shows that the name is not
    // inserted twice.
    EXPECT_EQ(title.find(name, at + 1), std::string::npos) << language.code;
    // A title equal to the English one means the language shows English wording; English itself is
    // left out, as it would always be equal.
    if (language.code != "en") EXPECT_NE(title, english) << language.code;
  }
}

TEST(Sentences, PlaceTheNameAsEachLanguageDoes) {
  auto text = [](std::string_view code) { return lookupAppLocalizations(l10n_test::localeOf(code)); };
  EXPECT_EQ(text("en")->savePromptTitle("a.pdf"),
            "Do you want to save the changes made to the document \"a.pdf\"?");
  // The Korean save prompt and the Turkish locked-file title open with the quoted name, so their
  // piece before it is just the opening mark.
  EXPECT_TRUE(text("ko")->savePromptTitle("a.pdf").starts_with("'a.pdf'"));
  EXPECT_TRUE(text("tr")->theFileIsLocked("a.pdf").starts_with("“a.pdf”"));
  // French sets spaces inside its quotation marks, and the full stop follows the closing one.
  EXPECT_TRUE(text("fr")->saveFailedTitle("a.pdf").ends_with("« a.pdf »."));
  // Indonesian and Malay have the same wording for this title, so rewording either one also means
  // changing this expectation.
  EXPECT_EQ(text("id")->saveFailedTitle("a.pdf"), text("ms")->saveFailedTitle("a.pdf"));
  // An empty name gets no special treatment: the two pieces meet and leave an empty pair of
  // quotation marks.
  EXPECT_EQ(text("en")->theFileIsLocked(""), "The file \"\" is locked.");
}

}  // namespace
}  // namespace folivra
