// Finnish texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue fi{
    .texts = {},
    .savePromptTitle = {"Haluatko tallentaa dokumenttiin ”", "” tehdyt muutokset?"},
    .theFileIsLocked = {"Tiedosto ”", "” on lukittu."},
    .saveFailedTitle = {"Dokumenttia ”", "” ei voitu tallentaa."},
};

}  // namespace folivra::catalogues
