// Hebrew texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue he{
    .texts = {},
    .savePromptTitle = {"האם לשמור את השינויים שבוצעו במסמך ״", "״?"},
    .theFileIsLocked = {"הקובץ ״", "״ נעול."},
    .saveFailedTitle = {"לא ניתן לשמור את המסמך ״", "״."},
};

}  // namespace folivra::catalogues
