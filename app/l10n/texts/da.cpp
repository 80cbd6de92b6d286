// Danish texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue da{
    .texts = {},
    .savePromptTitle = {"Vil du arkivere ændringerne i dokumentet ”", "”?"},
    .theFileIsLocked = {"Arkivet ”", "” er låst."},
    .saveFailedTitle = {"Dokumentet ”", "” kunne ikke arkiveres."},
};

}  // namespace folivra::catalogues
