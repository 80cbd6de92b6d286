// Spanish texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue es{
    .texts = {},
    .savePromptTitle = {"¿Quieres guardar los cambios realizados en el documento «", "»?"},
    .theFileIsLocked = {"El archivo «", "» está bloqueado."},
    .saveFailedTitle = {"No se ha podido guardar el documento \"", "\"."},
};

}  // namespace folivra::catalogues
