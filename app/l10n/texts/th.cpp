// Thai texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue th{
    .texts = {},
    .savePromptTitle = {"คุณต้องการบันทึกการเปลี่ยนแปลงที่ทำกับเอกสาร “", "” หรือไม่"},
    .theFileIsLocked = {"ไฟล์ “", "” ถูกล็อคอยู่"},
    .saveFailedTitle = {"ไม่สามารถบันทึกเอกสาร “", "” ได้"},
};

}  // namespace folivra::catalogues
