// Malay texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue ms{
    .texts = {},
    .savePromptTitle = {"Adakah anda mahu menyimpan perubahan yang dibuat pada dokumen “", "”?"},
    .theFileIsLocked = {"Fail “", "” dikunci."},
    .saveFailedTitle = {"Dokumen “", "” tidak dapat disimpan."},
};

}  // namespace folivra::catalogues
