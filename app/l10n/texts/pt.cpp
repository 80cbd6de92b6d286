// Portuguese texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue pt{
    .texts = {},
    .savePromptTitle = {"Quer guardar as alterações feitas ao documento «", "»?"},
    .theFileIsLocked = {"O ficheiro «", "» está bloqueado."},
    .saveFailedTitle = {"Não foi possível salvar o documento \"", "\"."},
};

}  // namespace folivra::catalogues
