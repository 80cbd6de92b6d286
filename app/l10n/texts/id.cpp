// Indonesian texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue id{
    .texts = {},
    .savePromptTitle = {"Apakah Anda ingin menyimpan perubahan yang dibuat pada dokumen “", "”?"},
    .theFileIsLocked = {"File “", "” terkunci."},
    .saveFailedTitle = {"Dokumen “", "” tidak dapat disimpan."},
};

}  // namespace folivra::catalogues
