// Czech texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue cs{
    .texts = {},
    .savePromptTitle = {"Chcete uložit změny provedené v dokumentu „", "“?"},
    .theFileIsLocked = {"Soubor „", "“ je uzamčen."},
    .saveFailedTitle = {"Dokument „", "“ se nepodařilo uložit."},
};

}  // namespace folivra::catalogues
