// Turkish texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue tr{
    .texts = {},
    .savePromptTitle = {"“", "” belgesinde yapılan değişiklikleri kaydetmek istiyor musunuz?"},
    .theFileIsLocked = {"“", "” dosyası kilitli."},
    .saveFailedTitle = {"“", "” belgesi kaydedilemedi."},
};

}  // namespace folivra::catalogues
