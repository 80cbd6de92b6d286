/*
 * Builds one flat list of expected translations, each entry tying a language code and a text key
 * to an exact text. Two local helpers do most of the filling: one spreads a text per language over
 * several keys, the other spreads a single text over a set of languages. Two plain loops near the
 * middle add the groups that fit neither shape. Entries are only appended, in source order, and
 * never merged, so the same language and key can occur twice; whoever edits one such text has to
 * find and change the other too.
 */
#include "given_texts.h"

#include <initializer_list>
#include <tuple>
#include <utility>

#include "test_languages.h"

namespace folivra::l10n_test {

using K = TextKey;

// The rows are grouped roughly by where the texts appear in the program, but a key may turn up in
// several groups. Search the whole function for a key before adding or changing a row, or two
// entries may demand different texts for one language.
std::vector<Given> givenTexts() {
  // Both helpers below capture this vector by reference and append to it, so it has to be declared
  // ahead of them.
  std::vector<Given> given;
  using Pairs = std::initializer_list<std::pair<std::string_view, std::string_view>>;
  // Adds one entry for each pairing of a language with a key, languages in the outer loop. The
  // first call below has two keys and nine languages and so yields 18 entries, beginning with "id"
  // for K::file, then "id" for K::files. Listing keys together therefore demands the very same
  // text for both.
  auto each = [&](std::initializer_list<TextKey> keys, Pairs texts) {
    for (auto [language, text] : texts) {
      for (TextKey key : keys) given.push_back({language, key, text});
    }
  };
  // Walks kTestLanguages and uses the given set only as a filter. Entries thus follow the order of
  // that table, not of the codes in the call, and a code the table lacks adds nothing and raises
  // no error.
  auto kept = [&](TextKey key, std::string_view text, Languages languages) {
    for (const auto& language : kTestLanguages) {
      if (languages.has(language.code)) given.push_back({language.code, key, text});
    }
  };

  // Menus, title bar and preferences.
  each({K::file, K::files}, {{"id", "File"},
                             {"it", "File"},
                             {"ja", "ファイル"},
                             {"ko", "파일"},
                             {"ms", "Fail"},
                             {"th", "ไฟล์"},
                             {"vi", "Tệp"},
                             {"zh", "文件"},
                             {"zh-Hant", "檔案"}});
  // The codes are passed as one string separated by blanks; here the English wording is expected
  // unchanged in Indonesian and Malay.
  kept(K::editPDF, "Edit PDF", only("id ms"));
  kept(K::help, "Help", only("nl"));
  kept(K::debug, "Debug", only("da de fi hr id it nl zh"));
  kept(K::system, "System", only("da de nb pl sv"));
  kept(K::open, "Open", only("nl"));
  kept(K::tools, "Tools", only("nl"));
  kept(K::page, "Page", only("fr"));
  kept(K::home, "Home", only("it"));
  each({K::page, K::pages},
       {{"hi", "पृष्ठ"}, {"id", "Halaman"}, {"ja", "ページ"}, {"ko", "페이지"}, {"ms", "Halaman"}});
  each({K::done, K::successfully}, {{"fr", "Terminé"}, {"pt", "Concluído"}, {"ru", "Готово"}});
  // Romanian is kept apart from the row above because there K::done shares its text with K::ok,
  // not with K::successfully.
  each({K::done, K::ok}, {{"ro", "OK"}});
  each({K::followSystem, K::themeSystem},
       {{"cs", "Podle systému"}, {"ru", "Как в системе"}, {"th", "ตามระบบ"}, {"zh", "跟随系统"}});
  each({K::author, K::creator}, {{"it", "Autore"}, {"ja", "作成者"}, {"ko", "작성자"}});
  each({K::go, K::open}, {{"id", "Buka"}});
  each({K::view, K::editImage}, {{"tr", "Görüntü"}});
  each({K::home, K::pageFirst}, {{"th", "หน้าแรก"}});
  each({K::search, K::find}, {{"ar", "بحث"},
                              {"ca", "Cerca"},
                              {"cs", "Hledat"},
                              {"de", "Suchen"},
                              {"es", "Buscar"},
                              {"fi", "Etsi"},
                              {"fr", "Rechercher"},
                              {"he", "חיפוש"},
                              {"hu", "Keresés"},
                              {"id", "Cari"},
                              {"it", "Cerca"},
                              {"ja", "検索"},
                              {"ms", "Cari"},
                              {"nb", "Søk"},
                              {"nl", "Zoek"},
                              {"sv", "Sök"},
                              {"th", "ค้นหา"}});
  // The French and Italian texts for K::search were already added by the previous call. The
  // repeats agree with it, so a change to either word has to be made in both calls.
  each({K::search, K::lookUpDictionary}, {{"el", "Αναζήτηση"}, {"fr", "Rechercher"}, {"it", "Cerca"}});
  // Only Traditional Chinese ends in three full stops here; the other languages use the single
  // ellipsis character.
  each({K::moreTools}, {{"zh-Hant", "更多工具..."},
                        {"ar", "أدوات أخرى…"},
                        {"de", "Weitere Werkzeuge…"},
                        {"es", "Más herramientas…"},
                        {"fr", "Plus d'outils…"},
                        {"it", "Altri strumenti…"},
                        {"ja", "その他のツール…"},
                        {"ko", "기타 도구…"},
                        {"pt", "Mais ferramentas…"},
                        {"ru", "Другие инструменты…"},
                        {"zh", "更多工具…"}});
  // Simplified Chinese has no blank before PDF, Traditional Chinese has one.
  each({K::editPDF}, {{"zh", "编辑PDF"}, {"zh-Hant", "編輯 PDF"}});

  // Batch tools, compression and passwords.
  each({K::saving}, {{"de", "Wird gesichert…"}});
  each({K::calculating}, {{"de", "Wird berechnet…"}});
  each({K::encrypting}, {{"de", "Wird verschlüsselt…"}});
  each({K::decrypting}, {{"de", "Wird entschlüsselt…"}});
  // The colon belongs to the text, unlike the English "e.g.", which has none.
  each({K::forExample}, {{"ar", "مثال:"}, {"ja", "例:"}, {"ko", "예:"}});
  each({K::passwordIsEmpty}, {{"de", "Passwort ist leer"}});
  each({K::passwordsDoNotMatch}, {{"de", "Passwörter stimmen nicht überein"}});
  each({K::passwordsMatch}, {{"de", "Passwörter stimmen überein"}});
  each({K::change, K::edit}, {{"fr", "Modifier"}, {"it", "Modifica"}, {"nl", "Wijzig"}});
  each({K::addFiles, K::appendFile}, {{"ja", "ファイルを追加"}, {"ko", "파일 추가"}, {"tr", "Dosya Ekle"}});
  // The Korean text for K::ok is given again in the full K::ok list further down; keep the two
  // equal.
  each({K::verifyPassword, K::ok}, {{"ko", "확인"}});
  each({K::changePassword, K::toolChangePassword}, {{"zh", "修改密码"}});
  kept(K::status, "Status", only("da de hr id ms nb nl pl sv"));
  kept(K::pages, "Pages", only("fr"));
  kept(K::recents, "Recents", only("ca"));
  kept(K::password, "Password", only("it"));
  each({K::low}, {{"ja", "低"}});
  each({K::medium}, {{"ja", "中"}});
  each({K::high}, {{"ja", "高"}});
  // The quotation marks around the comma and the hyphen differ by language: „,“ in Czech, «,» in
  // Spanish, 「,」 in Japanese, and in French guillemets with a blank inside. Simplified Chinese
  // quotes nothing and names the characters in words, without the digit range. The English row
  // repeats the one in the English catalogue test, so the two must change together.
  each({K::allowOnlyNumbersSpaceCommaAndHyphen},
       {{"ar", "يُسمح فقط بالأرقام (0-9) والمسافة و«،» و«-»"},
        {"ca", "Només es permeten números (0-9), espais, «,» i «-»"},
        {"cs", "Povoleny jsou pouze číslice (0-9), mezera, „,“ a „-“"},
        {"da", "Tillad kun tal (0-9), mellemrum, „,“ og „-“"},
        {"de", "Nur Ziffern (0-9), Leerzeichen, „,“ und „-“ erlaubt"},
        {"el", "Επιτρέπονται μόνο αριθμοί (0-9), κενό, «,» και «-»"},
        {"en", "Allow only Numbers (0-9), Space, \",\" and \"-\""},
        {"es", "Solo se permiten números (0-9), espacio, «,» y «-»"},
        {"fi", "Sallittu vain numerot (0-9), välilyönti, ”,” ja ”-”"},
        {"fr", "Autoriser uniquement les chiffres (0-9), l'espace, « , » et « - »"},
        {"he", "מותרים רק ספרות (0-9), רווח, “,” ו-“-”"},
        {"hi", "केवल अंक (0-9), स्पेस, \",\" और \"-\" की अनुमति है"},
        {"hr", "Dopušteni su samo brojevi (0-9), razmak, „,“ i „-“"},
        {"hu", "Csak számok (0-9), szóköz, „,” és „-” engedélyezett"},
        {"id", "Hanya angka (0-9), spasi, “,” dan “-” yang diizinkan"},
        {"it", "Ammessi solo numeri (0-9), spazio, «,» e «-»"},
        {"ja", "数字(0-9)、スペース、「,」「-」のみ入力できます"},
        {"ko", "숫자(0-9), 공백, ',', '-'만 입력할 수 있습니다"},
        {"ms", "Hanya benarkan nombor (0-9), ruang, “,” dan “-”"},
        {"nb", "Tillat kun tall (0-9), mellomrom, «,» og «-»"},
        {"nl", "Alleen cijfers (0-9), spatie, ‘,’ en ‘-’ toegestaan"},
        {"pl", "Dozwolone są tylko cyfry (0-9), spacja, „,” i „-”"},
        {"pt", "Só são permitidos números (0-9), espaço, «,» e «-»"},
        {"ro", "Sunt permise doar cifre (0-9), spațiu, „,” și „-”"},
        {"ru", "Допустимы только цифры (0-9), пробел, «,» и «-»"},
        {"sk", "Povolené sú iba číslice (0-9), medzera, „,“ a „-“"},
        {"sv", "Endast siffror (0-9), mellanslag, ”,” och ”-” tillåts"},
        {"th", "อนุญาตเฉพาะตัวเลข (0-9) เว้นวรรค “,” และ “-” เท่านั้น"},
        {"tr", "Yalnızca rakam (0-9), boşluk, “,” ve “-” kullanılabilir"},
        {"uk", "Дозволено лише цифри (0-9), пробіл, «,» і «-»"},
        {"vi", "Chỉ cho phép số (0-9), dấu cách, “,” và “-”"},
        {"zh", "只允许数字, 空格, 逗号和连字符"},
        {"zh-Hant", "只允許數字（0-9）、空格、「,」和「-」"}});

  // Annotation kinds, context menus and editing panels.
  each({K::annotationSignature, K::signatures}, {{"hi", "हस्ताक्षर"},
                                                 {"id", "Tanda Tangan"},
                                                 {"ja", "署名"},
                                                 {"ko", "서명"},
                                                 {"ms", "Tandatangan"},
                                                 {"th", "ลายเซ็น"},
                                                 {"vi", "Chữ ký"},
                                                 {"zh", "签名"},
                                                 {"zh-Hant", "簽名"}});
  // One text serves both keys in these languages, although English tells them apart as "Show File
  // in Finder" and "Show in Finder". Chinese is not listed because its text for
  // K::showFileInFinder has a row of its own below.
  each({K::showFileInFinder, K::documentShowInFinder}, {{"ar", "إظهار في Finder"},
                                                        {"de", "Im Finder anzeigen"},
                                                        {"es", "Mostrar en el Finder"},
                                                        {"fr", "Afficher dans le Finder"},
                                                        {"it", "Mostra nel Finder"},
                                                        {"ja", "Finderに表示"},
                                                        {"ko", "Finder에서 보기"},
                                                        {"pt", "Mostrar no Finder"},
                                                        {"ru", "Показать в Finder"}});
  // The Spanish word means both an eraser and a draft, so two unrelated keys rightly share it.
  each({K::annotationEraser, K::stampDraft}, {{"es", "Borrador"}});
  each({K::annotationEraser, K::delete_}, {{"he", "מחק"}});
  each({K::reset, K::redo}, {{"it", "Ripristina"}});
  kept(K::color, "Color", only("ca es"));
  kept(K::font, "Font", only("hr id ro tr"));
  kept(K::signatures, "Signatures", only("ca fr"));
  kept(K::annotationText, "Text", only("ca cs de ro sk sv"));
  kept(K::annotationNote, "Note", only("da fr"));
  kept(K::annotationPen, "Pen", only("da ms nl"));
  kept(K::annotationSignature, "Signature", only("fr"));
  kept(K::annotationRectangle, "Rectangle", only("ca fr"));
  kept(K::annotationOval, "Oval", only("ca da id nb pt ro sv tr"));
  kept(K::annotationLink, "Link", only("da de it ro"));
  kept(K::annotationPolygon, "Polygon", only("da de nb sv"));
  kept(K::annotationCaret, "Caret", only("id"));
  kept(K::annotationPopup, "Popup", only("id it nb ro sv zh"));
  // These codes must not overlap with the "Campo" row for the same key below, which takes es, it
  // and pt. A code in both would ask for two texts at once.
  kept(K::annotationWidget, "Widget", only("cs da fi hr hu id ms nb nl ro sk sv tr zh"));
  kept(K::annotationPrinterMark, "PrinterMark", only("zh"));
  kept(K::annotationTrapNet, "TrapNet", only("da fi he hr id ms nb nl ro sk sv th tr vi zh"));
  // German and Dutch write the word with a hyphen, so they are left out of the "Popup" row above.
  kept(K::annotationPopup, "Pop-up", only("de nl"));
  // Italian and Portuguese use a different term and are therefore absent from the "TrapNet" row
  // above. The text given to this helper need not be the English one.
  kept(K::annotationTrapNet, "Trapping", only("it pt"));
  // The lower-case l is intended: English has "PolyLine" for this key, Indonesian "Polyline".
  kept(K::annotationPolyLine, "Polyline", only("id"));
  kept(K::annotationWidget, "Campo", only("es it pt"));
  each({K::showFileInFinder}, {{"zh", "在文件浏览器中显示文件"}});
  // The Arabic text says "on the left" although the key says right, since Arabic runs from right
  // to left and the order of tabs is mirrored. Don't correct it to match the key.
  each({K::closeTabsToRight}, {{"ar", "إغلاق علامات التبويب على اليسار"}});
  // The German and French texts start in lower case, as the English "searching..." does. Chinese
  // has three full stops where the others have the ellipsis character.
  each({K::searching},
       {{"de", "wird gesucht…"}, {"fr", "recherche…"}, {"ja", "検索中…"}, {"zh", "搜索中..."}});
  // French puts a blank before the colon, and the row expects it.
  each({K::outlineGuildToCreateOutlineItem}, {{"fr", "Pour créer un signet :"}});
  // The comma is the ASCII one while the brackets are full-width; both forms are part of the
  // expected text.
  each({K::outlineGuildRightClickOnIt}, {{"zh", "点击鼠标右键,（弹出菜单）"}});
  each({K::outlineGuildSelectAddOutlineItem},
       {{"fr", "choisissez « Ajouter un signet »."}, {"ar", "ثم اختر «إضافة إشارة مرجعية»."}});
  each({K::addOutlineItem}, {{"da", "Tilføj dispositionspunkt"}});

  // Editing commands, page and outline tools, document properties and feedback.
  kept(K::annotation3D, "3D", allBut("ar he"));
  each({K::annotation3D}, {{"ar", "ثلاثي الأبعاد"}, {"he", "תלת-ממד"}});
  kept(K::ok, "OK", only("cs da de el fi fr hr hu id it ja ms nb nl pl pt ro sk sv uk vi"));
  // The Russian text is written in Cyrillic letters that only look like the Latin "OK", so its
  // bytes differ and "ru" cannot join the row above. None of the languages listed here appears in
  // that row.
  each({K::ok}, {{"ru", "ОК"},
                 {"ar", "موافق"},
                 {"ca", "D’acord"},
                 {"es", "Aceptar"},
                 {"he", "אישור"},
                 {"hi", "ठीक"},
                 {"ko", "확인"},
                 {"th", "ตกลง"},
                 {"tr", "Tamam"},
                 {"zh", "确定"},
                 {"zh-Hant", "好"}});
  kept(K::feedback, "Feedback", only("da de it nl ro sv"));
  kept(K::edit, "Edit", only("id ms"));
  kept(K::creator, "Creator", only("ro"));
  kept(K::find, "Find", only("da"));
  // German uses one word for both keys; the languages that need two different words are handled by
  // the tuple loop below.
  each({K::name, K::feedbackUsername}, {{"de", "Name"}});
  each({K::undo, K::cancel}, {{"fi", "Kumoa"}, {"fr", "Annuler"}, {"it", "Annulla"}, {"ro", "Anulează"}});
  each({K::delete_, K::remove}, {{"fi", "Poista"}, {"nl", "Verwijder"}, {"pl", "Usuń"}, {"zh", "删除"}});
  each({K::subject, K::theme}, {{"el", "Θέμα"}, {"uk", "Тема"}, {"vi", "Chủ đề"}, {"zh", "主题"}});
  each({K::protect, K::save}, {{"hi", "सुरक्षित करें"}});
  each({K::merge, K::toolMerge}, {{"zh", "合并"}});
  each({K::compress, K::toolCompress}, {{"zh", "压缩"}});
  // Here the two keys differ within a language, which the helpers can't express in one call. The
  // six tuples give twelve entries; Czech, for instance, gets "Název" for K::name and "Jméno" for
  // K::feedbackUsername. Naming std::tuple lets the literals decay to pointers, so elements of
  // different text length still have one type, as a braced list in a range-for requires.
  for (auto [language, name, username] :
       {std::tuple{"cs", "Název", "Jméno"}, std::tuple{"hr", "Naziv", "Ime"},
        std::tuple{"pl", "Nazwa", "Imię"}, std::tuple{"uk", "Назва", "Ім’я"},
        std::tuple{"zh", "名字", "昵称"}, std::tuple{"zh-Hant", "名稱", "姓名"}}) {
    given.push_back({language, K::name, name});
    given.push_back({language, K::feedbackUsername, username});
  }
  // These seven texts are written alike in Simplified and Traditional Chinese, so the nested loops
  // add each for both codes, 14 entries in all. A text whose characters differ between the two
  // scripts doesn't belong here. "3D" repeats what the allBut row above asks for.
  for (std::string_view chinese : {"zh", "zh-Hant"}) {
    for (auto [key, text] :
         {std::pair{K::annotationWatermark, "水印"}, std::pair{K::annotation3D, "3D"},
          std::pair{K::stampDraft, "草稿"}, std::pair{K::redo, "重做"}, std::pair{K::update, "更新"},
          std::pair{K::cancel, "取消"}, std::pair{K::modDate, "修改日期"}}) {
      given.push_back({chinese, key, text});
    }
  }
  // The French apostrophes here are straight, whereas the French K::rate text near the end has a
  // typographic one. Comparison by exact text makes that difference count.
  each({K::feedbackThankyou},
       {{"fr", "Merci d'avoir pris le temps de nous faire part de vos commentaires."}});
  each({K::feedbackEmailIsRequired},
       {{"fr", "L'adresse e-mail est obligatoire."}, {"it", "L'email è obbligatoria."}});
  // The apostrophe is typographic here, but straight in the Catalan K::rate text.
  each({K::fitWidth}, {{"ca", "Ajusta a l’amplada"}});
  each({K::feedbackContentIsRequired}, {{"zh", "内容不能为空"}});
  each({K::feedbackEmailIsRequired}, {{"zh", "Email不能为空"}});

  // Preferences, document prompts and the application menu.
  kept(K::app, "APP_NAME", all());
  // The marker's place varies: it ends the German text and opens the Japanese one. In Korean the
  // particle follows it without a blank. Code that fills in the name can therefore not assume a
  // fixed position or a blank after it.
  each({K::aboutApp}, {{"en", "About APP_NAME"},
                       {"de", "Über APP_NAME"},
                       {"fr", "À propos de APP_NAME"},
                       {"zh", "关于 APP_NAME"},
                       {"fi", "Tietoja: APP_NAME"},
                       {"hi", "APP_NAME के बारे में"},
                       {"hu", "APP_NAME névjegye"},
                       {"ja", "APP_NAME について"},
                       {"ko", "APP_NAME에 관하여"},
                       {"pl", "APP_NAME – informacje"},
                       {"tr", "APP_NAME Hakkında"}});
  // The Hungarian text sets the name after a colon and the Turkish one puts the case ending on a
  // separate noun, so neither depends on how the name itself would be inflected.
  each({K::quitApp}, {{"fr", "Quitter APP_NAME"},
                      {"de", "APP_NAME beenden"},
                      {"hi", "APP_NAME छोड़ें"},
                      {"hu", "Kilépés: APP_NAME"},
                      {"ja", "APP_NAME を終了"},
                      {"ko", "APP_NAME 종료"},
                      {"tr", "APP_NAME Uygulamasından Çık"}});
  each({K::hideApp}, {{"de", "APP_NAME ausblenden"},
                      {"hi", "APP_NAME छिपाएँ"},
                      {"hu", "APP_NAME elrejtése"},
                      {"ja", "APP_NAME を隠す"},
                      {"ko", "APP_NAME 가리기"},
                      {"tr", "APP_NAME Uygulamasını Gizle"}});
  each({K::prefs}, {{"en", "Preferences…"}, {"de", "Einstellungen…"}, {"zh", "设置…"}});
  // Chinese ends in an ellipsis although the English "Check Updates" has none.
  each({K::checkUpdates}, {{"zh", "检查更新…"}});
  // German has the single ellipsis character, Dutch three full stops.
  each({K::documentOpen}, {{"de", "Öffnen…"}, {"nl", "Open..."}});
  // Hindi is the one language in this row that ends in three full stops.
  each({K::saveAs}, {{"fr", "Enregistrer sous…"},
                     {"ru", "Сохранить как…"},
                     {"pt", "Guardar como…"},
                     {"hi", "इस रूप में सुरक्षित करें..."}});
  // English has "New Tab" for both this key and K::newTab, but Slovak and Chinese use different
  // texts, so the two keys can't be joined in one call.
  each({K::tabNew}, {{"sk", "Nová karta"}, {"zh", "新标签"}});
  each({K::newTab}, {{"sk", "Nový tab"}, {"zh", "新建标签"}});
  kept(K::appMenu, "Menu", only("da fr id it ms nl pl pt sk vi"));
  kept(K::services, "Services", only("fr"));
  each({K::documentShowInExplorer}, {{"de", "Im Explorer anzeigen"},
                                     {"id", "Tampilkan di Explorer"},
                                     {"fr", "Afficher dans l'Explorateur"},
                                     {"ru", "Показать в проводнике"},
                                     {"zh", "在资源管理器中显示"}});
  // Three full stops set this apart from the Chinese K::toolCompress, which is the bare word.
  each({K::fileMenuCompress}, {{"zh", "压缩..."}});
  each({K::security}, {{"zh", "设置密码..."}});
  each({K::openWithAllWindowFromLastSession}, {{"zh", "启动时恢复到上次的状态"}});
  each({K::viewNoSidebar}, {{"zh", "隐藏左边面板"}});
  // The text mixes a full-width comma with an ASCII full stop at its end.
  each({K::theFileIsLockedDesc}, {{"zh", "如果要保存修改，必须另存为其他文件."}});

  // View, editing tools, navigation, window and help commands.
  each({K::toolOrganizer}, {{"zh", "页面管理器"}});
  each({K::toolSplit}, {{"zh", "拆分"}, {"fr", "Diviser…"}});
  each({K::toolChangePassword}, {{"zh", "修改密码"}});
  // Chinese is not repeated here; its text for this key, without an ellipsis, was added together
  // with K::compress.
  each({K::toolCompress}, {{"de", "Komprimieren…"}, {"ru", "Сжать…"}});
  each({K::batchToolCompress}, {{"zh", "批量压缩..."}, {"ja", "一括圧縮…"}});
  each({K::batchToolChangePassword}, {{"zh", "批量修改密码..."}});
  // The two rows for K::zoom100 differ only in the blank before the percent sign, so moving a code
  // between them changes what is expected of that language. The remaining languages with wording
  // of their own follow in the next call.
  kept(K::zoom100, "Zoom 100%", only("en id it nl pt ro"));
  kept(K::zoom100, "Zoom 100 %", only("da de es fr nb"));
  // Turkish puts the percent sign before the number, Arabic uses its own digits and percent sign,
  // and Hungarian attaches a suffix with a hyphen. The number can't be searched for as "100%"
  // across languages.
  each({K::zoom100}, {{"cs", "Zvětšení 100 %"},
                      {"fi", "Zoomaa 100 %"},
                      {"hr", "Zumiraj na 100 %"},
                      {"ru", "Масштаб 100 %"},
                      {"sk", "Zväčšenie 100 %"},
                      {"sv", "Zooma till 100 %"},
                      {"tr", "%100 Yakınlaştır"},
                      {"hu", "Nagyítás 100%-ra"},
                      {"ar", "تكبير ١٠٠٪"},
                      {"hi", "100% ज़ूम"},
                      {"ja", "100%表示"},
                      {"ko", "100%로 보기"}});
  each({K::fitWidth, K::zoomtoFitWidth}, {{"fr", "Ajuster à la largeur"}, {"ja", "幅に合わせる"}});
  each({K::fitPage, K::zoomtoFitPage}, {{"fr", "Ajuster à la page"}});
  // German is missing from the shared row above because it is given here for K::zoomtoFitWidth
  // alone.
  each({K::zoomtoFitWidth}, {{"de", "Auf Breite zoomen"}});
  each({K::zoomtoFitPage}, {{"de", "Auf Seite zoomen"}});
  // Polish has "System" for K::system but "Systemowy" for this key, which is why "pl" is missing
  // from the K::themeSystem row below.
  each({K::themeSystem}, {{"pl", "Systemowy"}, {"sk", "Systémový"}, {"uk", "Системна"}});
  each({K::zoomOut, K::windowMinimize}, {{"ar", "تصغير"}, {"hu", "Kicsinyítés"}, {"vi", "Thu nhỏ"}});
  // Slovak uses its zoom-in word for the window command too, so "sk" is not among the languages
  // that keep "Zoom" for K::windowZoom below.
  each({K::windowZoom, K::zoomIn}, {{"sk", "Zväčšiť"}});
  each({K::editPara}, {{"zh", "文本"}});
  // Chinese tells the annotation, a text box, from the plain "文本" of K::editPara above.
  each({K::annotationText}, {{"zh", "文本框"}});
  each({K::editRedact}, {{"cs", "Redigovat"}});
  // Czech uses the noun for the annotation and the verb for the editing command above.
  each({K::annotationRedact}, {{"cs", "Redigování"}});
  // The debug commands stay in English in the Chinese catalogue, so these rows are not
  // untranslated leftovers to fill in.
  each({K::debugThrowException}, {{"zh", "Throw Exception"}});
  each({K::debugPrintInternalStates}, {{"zh", "Print Internal States"}});
  kept(K::debugCrash, "Crash", only("zh id it nl"));
  kept(K::windowZoom, "Zoom", only("ca da es fr id it nb nl pt ro"));
  kept(K::batch, "Batch", only("da nb nl sv"));
  kept(K::editImage, "Image", only("fr"));
  kept(K::editLink, "Link", only("da de it ro"));
  // The codes match those of the K::annotationText row that keeps "Text"; the keys are still
  // checked one by one.
  kept(K::editPara, "Text", only("ca cs de ro sk sv"));
  kept(K::themeSystem, "System", only("da de nb sv"));
  // French and Turkish have the typographic apostrophe, Catalan the straight one, while all three
  // end in the single ellipsis character.
  each({K::rate}, {{"fr", "Noter sur l’App Store…"},
                   {"tr", "App Store’da Puan Ver…"},
                   {"ca", "Valora l'app a l'App Store…"}});
  each({K::windowMinimize}, {{"de", "Im Dock ablegen"}, {"ja", "しまう"}});
  return given;
}

}  // namespace folivra::l10n_test
