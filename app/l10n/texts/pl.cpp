// Polish texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue pl{
    .texts = {},
    .savePromptTitle = {"Czy chcesz zachować zmiany wprowadzone w dokumencie „", "”?"},
    .theFileIsLocked = {"Plik „", "” jest zablokowany."},
    .saveFailedTitle = {"Nie można zachować dokumentu „", "”."},
};

}  // namespace folivra::catalogues
