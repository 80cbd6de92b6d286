/*
 * Supplies the toolkit's built-in labels and the reading direction for a locale. A locale is
 * reduced to a table key, and the matching row is copied into owned strings. The same row lookup
 * answers whether a locale is supported, so that answer agrees with the texts delivered. Lookups
 * by context prefer resources loaded above and otherwise share one English object.
 */
#include "ui/material/material_localizations.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "ui/material/localizations.h"

namespace ui {

namespace {

// The views point at string literals, which last for the whole program, so rows need no storage of
// their own.
struct Labels {
  std::string_view language;  // a language code, or "zh_Hant"
  std::string_view cut, copy, paste, selectAll;
};

// Searched from the front for an exact key, so the order of rows has no effect on the result as
// long as keys are unique. The "en" row must stay, because forLocale() dereferences it without a
// check.
constexpr std::array kLabels = {
    Labels{"ar", "قص", "نسخ", "لصق", "تحديد الكل"},
    Labels{"ca", "Retalla", "Copia", "Enganxa", "Selecciona-ho tot"},
    Labels{"cs", "Vyjmout", "Kopírovat", "Vložit", "Vybrat vše"},
    Labels{"da", "Klip", "Kopiér", "Indsæt", "Vælg alle"},
    Labels{"de", "Ausschneiden", "Kopieren", "Einfügen", "Alles auswählen"},
    Labels{"el", "Αποκοπή", "Αντιγραφή", "Επικόλληση", "Επιλογή όλων"},
    Labels{"en", "Cut", "Copy", "Paste", "Select all"},
    Labels{"es", "Cortar", "Copiar", "Pegar", "Seleccionar todo"},
    Labels{"fi", "Leikkaa", "Kopioi", "Liitä", "Valitse kaikki"},
    Labels{"fr", "Couper", "Copier", "Coller", "Tout sélectionner"},
    Labels{"he", "גזור", "העתק", "הדבק", "בחר הכול"},
    Labels{"hi", "काटें", "कॉपी करें", "चिपकाएं", "सभी को चुनें"},
    Labels{"hr", "Izreži", "Kopiraj", "Zalijepi", "Odaberi sve"},
    Labels{"hu", "Kivágás", "Másolás", "Beillesztés", "Összes kijelölése"},
    Labels{"id", "Potong", "Salin", "Tempel", "Pilih semua"},
    Labels{"it", "Taglia", "Copia", "Incolla", "Seleziona tutto"},
    Labels{"ja", "切り取り", "コピー", "貼り付け", "すべてを選択"},
    Labels{"ko", "잘라내기", "복사", "붙여넣기", "전체 선택"},
    Labels{"ms", "Potong", "Salin", "Tampal", "Pilih semua"},
    Labels{"nb", "Klipp ut", "Kopiér", "Lim inn", "Velg alle"},
    Labels{"nl", "Knip", "Kopieer", "Plak", "Selecteer alles"},
    Labels{"pl", "Wytnij", "Kopiuj", "Wklej", "Zaznacz wszystko"},
    Labels{"pt", "Cortar", "Copiar", "Colar", "Selecionar tudo"},
    Labels{"ro", "Decupează", "Copiază", "Lipește", "Selectează tot"},
    Labels{"ru", "Вырезать", "Копировать", "Вставить", "Выбрать все"},
    Labels{"sk", "Vystrihnúť", "Kopírovať", "Prilepiť", "Vybrať všetko"},
    Labels{"sv", "Klipp ut", "Kopiera", "Klistra in", "Markera allt"},
    Labels{"th", "ตัด", "คัดลอก", "วาง", "เลือกทั้งหมด"},
    Labels{"tr", "Kes", "Kopyala", "Yapıştır", "Tümünü seç"},
    Labels{"uk", "Вирізати", "Копіювати", "Вставити", "Вибрати все"},
    Labels{"vi", "Cắt", "Sao chép", "Dán", "Chọn tất cả"},
    Labels{"zh", "剪切", "复制", "粘贴", "全选"},
    Labels{"zh_Hant", "剪下", "複製", "貼上", "全選"},
};

// The row for a locale: Norwegian as Bokmål, Chinese by script or region.
const Labels* labelsFor(const Locale& locale) {
  // Apart from Chinese, the region and script play no part: pt_BR and pt_PT both use the "pt" row.
  std::string language = locale.languageCode() == "no" ? "nb" : locale.languageCode();
  if (language == "zh") {
    const std::string& country = locale.countryCode();
    // A named script outranks the region: zh_TW takes the traditional row, but zh_Hans_TW keeps
    // the simplified one.
    if (locale.scriptCode() == "Hant" || (!locale.hasScript() && (country == "TW" || country == "HK" || country == "MO")))
      language = "zh_Hant";
  }
  auto it = std::find_if(kLabels.begin(), kLabels.end(), [&](const Labels& l) { return l.language == language; });
  // Points into the static table, so the result stays valid; null means that no row has this
  // language.
  return it == kLabels.end() ? nullptr : &*it;
}

// Filled by position, so the order here must follow the member order of MaterialLocalizations:
// cut, copy, paste, select all.
MaterialLocalizations fromLabels(const Labels& labels) {
  return {std::string(labels.cut), std::string(labels.copy), std::string(labels.paste), std::string(labels.selectAll)};
}

}  // namespace

// A static object, as the wrapper made by LocalizationsDelegate::of() keeps just a reference to
// it.
const MaterialLocalizations::Delegate MaterialLocalizations::delegate{};

TextDirection textDirectionOf(const Locale& locale) {
  // Independent of the label table: "fa" has no row there, so a Persian locale reads right to left
  // while its labels are English.
  static constexpr std::array<std::string_view, 9> kRightToLeft = {"ar", "dv", "fa", "he", "iw", "ps", "sd", "ur", "yi"};
  const bool rtl = std::find(kRightToLeft.begin(), kRightToLeft.end(), locale.languageCode()) != kRightToLeft.end();
  return rtl ? TextDirection::rtl : TextDirection::ltr;
}

bool MaterialLocalizations::isSupported(const Locale& locale) { return labelsFor(locale) != nullptr; }

MaterialLocalizations MaterialLocalizations::forLocale(const Locale& locale) {
  const Labels* labels = labelsFor(locale);
  return fromLabels(labels ? *labels : *labelsFor(Locale("en")));
}

const MaterialLocalizations& MaterialLocalizations::of(BuildContext& context) {
  if (const auto* found = Localizations::of<MaterialLocalizations>(context)) return *found;
  // Built once on first use and kept, so the returned reference stays valid after the call.
  static const MaterialLocalizations english = forLocale(Locale("en"));
  return english;
}

}  // namespace ui
