// French texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue fr{
    .texts = {},
    .savePromptTitle = {"Voulez-vous enregistrer les modifications apportées au document « ", " » ?"},
    .theFileIsLocked = {"Le fichier « ", " » est verrouillé."},
    .saveFailedTitle = {"Impossible d'enregistrer le document « ", " »."},
};

}  // namespace folivra::catalogues
