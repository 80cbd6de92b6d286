// Slovak texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue sk{
    .texts = {},
    .savePromptTitle = {"Chcete uložiť zmeny vykonané v dokumente „", "“?"},
    .theFileIsLocked = {"Súbor „", "“ je zamknutý."},
    .saveFailedTitle = {"Dokument „", "“ sa nepodarilo uložiť."},
};

}  // namespace folivra::catalogues
