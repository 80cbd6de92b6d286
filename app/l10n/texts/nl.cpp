// Dutch texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue nl{
    .texts = {},
    .savePromptTitle = {"Wil je de wijzigingen in het document ‘", "’ bewaren?"},
    .theFileIsLocked = {"Het bestand ‘", "’ is vergrendeld."},
    .saveFailedTitle = {"Het document ‘", "’ kan niet worden bewaard."},
};

}  // namespace folivra::catalogues
