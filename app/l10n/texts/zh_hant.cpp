// Traditional Chinese texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue zhHant{
    .texts = {},
    .savePromptTitle = {"您要儲存對文件「", "」所做的更動嗎？"},
    .theFileIsLocked = {"檔案「", "」已鎖定。"},
    .saveFailedTitle = {"無法儲存文件「", "」。"},
};

}  // namespace folivra::catalogues
