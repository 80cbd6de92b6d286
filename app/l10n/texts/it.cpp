// Italian texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue it{
    .texts = {},
    .savePromptTitle = {"Vuoi salvare le modifiche apportate al documento «", "»?"},
    .theFileIsLocked = {"Il file «", "» è bloccato."},
    .saveFailedTitle = {"Impossibile salvare il documento \"", "\"."},
};

}  // namespace folivra::catalogues
