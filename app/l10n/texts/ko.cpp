// Korean texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue ko{
    .texts = {},
    .savePromptTitle = {"'", "' 도큐멘트의 변경 사항을 저장하시겠습니까?"},
    .theFileIsLocked = {"'", "' 파일이 잠겨 있습니다."},
    .saveFailedTitle = {"문서 \"", "\"을(를) 저장할 수 없습니다."},
};

}  // namespace folivra::catalogues
