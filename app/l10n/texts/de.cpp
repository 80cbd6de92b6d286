// German texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue de{
    .texts = {},
    .savePromptTitle = {"Möchten Sie die Änderungen am Dokument „", "“ sichern?"},
    .theFileIsLocked = {"Die Datei „", "“ ist gesperrt."},
    .saveFailedTitle = {"Das Dokument „", "“ konnte nicht gesichert werden."},
};

}  // namespace folivra::catalogues
