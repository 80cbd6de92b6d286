// Norwegian Bokmål texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue nb{
    .texts = {},
    .savePromptTitle = {"Vil du arkivere endringene som er gjort i dokumentet «", "»?"},
    .theFileIsLocked = {"Filen «", "» er låst."},
    .saveFailedTitle = {"Dokumentet «", "» kunne ikke arkiveres."},
};

}  // namespace folivra::catalogues
