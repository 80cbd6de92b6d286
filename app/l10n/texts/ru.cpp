// Russian texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue ru{
    .texts = {},
    .savePromptTitle = {"Сохранить изменения в документе «", "»?"},
    .theFileIsLocked = {"Файл «", "» заблокирован."},
    .saveFailedTitle = {"Не удалось сохранить документ «", "»."},
};

}  // namespace folivra::catalogues
