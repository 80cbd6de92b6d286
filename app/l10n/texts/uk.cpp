// Ukrainian texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue uk{
    .texts = {},
    .savePromptTitle = {"Зберегти зміни, внесені в документ «", "»?"},
    .theFileIsLocked = {"Файл «", "» заблоковано."},
    .saveFailedTitle = {"Не вдалося зберегти документ «", "»."},
};

}  // namespace folivra::catalogues
