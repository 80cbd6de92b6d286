// Romanian texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue ro{
    .texts = {},
    .savePromptTitle = {"Doriți să salvați modificările făcute în documentul „", "”?"},
    .theFileIsLocked = {"Fișierul „", "” este blocat."},
    .saveFailedTitle = {"Documentul „", "” nu a putut fi salvat."},
};

}  // namespace folivra::catalogues
