// Catalan texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue ca{
    .texts = {},
    .savePromptTitle = {"Vols desar els canvis fets al document “", "”?"},
    .theFileIsLocked = {"L’arxiu “", "” està bloquejat."},
    .saveFailedTitle = {"No s’ha pogut desar el document “", "”."},
};

}  // namespace folivra::catalogues
