// Swedish texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue sv{
    .texts = {},
    .savePromptTitle = {"Vill du spara ändringarna i dokumentet ”", "”?"},
    .theFileIsLocked = {"Filen ”", "” är låst."},
    .saveFailedTitle = {"Dokumentet ”", "” kunde inte sparas."},
};

}  // namespace folivra::catalogues
