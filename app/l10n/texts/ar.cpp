// Arabic texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue ar{
    .texts = {},
    .savePromptTitle = {"هل تريد حفظ التغييرات التي أجريتها على المستند «", "»؟"},
    .theFileIsLocked = {"الملف «", "» مقفل."},
    .saveFailedTitle = {"تعذّر حفظ المستند \"", "\"."},
};

}  // namespace folivra::catalogues
