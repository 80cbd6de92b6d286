// Croatian texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue hr{
    .texts = {},
    .savePromptTitle = {"Želite li spremiti promjene u dokumentu „", "”?"},
    .theFileIsLocked = {"Datoteka „", "” je zaključana."},
    .saveFailedTitle = {"Dokument „", "” nije moguće spremiti."},
};

}  // namespace folivra::catalogues
