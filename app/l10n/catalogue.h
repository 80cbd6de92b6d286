#pragma once

#include <string_view>

#include "l10n/text_key.h"

namespace folivra {

// The texts of one language, one field per key in key-map order, so that a
// language file lists them with designated initialisers and the compiler
// checks names and order. A field left out stays empty: a text not translated yet.
struct CatalogueTexts {
#define FOLIVRA_TEXT_KEY(member, key) std::string_view member{};
#include "l10n/text_keys.inc"
};

// A sentence that takes one name: the fixed text before it and after it.
struct Sentence {
  std::string_view before{};
  std::string_view after{};
};

struct Catalogue {
  CatalogueTexts texts{};
  Sentence savePromptTitle{};
  Sentence theFileIsLocked{};
  Sentence saveFailedTitle{};
  Sentence fileChangedTitle{};
};

// The language's text for the key, or "" while it is not translated.
std::string_view catalogueText(const Catalogue& catalogue, TextKey key);

// Whether the language has any key text yet.
bool hasAnyText(const Catalogue& catalogue);

// One catalogue per language, compiled in; each lives in texts/<language>.cpp.
namespace catalogues {
extern const Catalogue ar, ca, cs, da, de, el, en, es, fi, fr, he, hi, hr, hu, id, it, ja, ko, ms, nb, nl, pl,
    pt, ro, ru, sk, sv, th, tr, uk, vi, zh, zhHant;
}  // namespace catalogues

}  // namespace folivra
