// Japanese texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue ja{
    .texts = {},
    .savePromptTitle = {"書類「", "」に加えた変更を保存しますか?"},
    .theFileIsLocked = {"ファイル「", "」はロックされています。"},
    .saveFailedTitle = {"書類「", "」を保存できませんでした。"},
};

}  // namespace folivra::catalogues
