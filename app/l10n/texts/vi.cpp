// Vietnamese texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue vi{
    .texts = {},
    .savePromptTitle = {"Bạn có muốn lưu các thay đổi đã thực hiện với tài liệu “", "” không?"},
    .theFileIsLocked = {"Tệp “", "” đã bị khóa."},
    .saveFailedTitle = {"Không thể lưu tài liệu “", "”."},
};

}  // namespace folivra::catalogues
