// Simplified Chinese texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue zh{
    .texts = {},
    .savePromptTitle = {"你想保存对文档 “", "” 做的更改吗？"},
    .theFileIsLocked = {"文件 \"", "\" 是只读的."},
    .saveFailedTitle = {"无法保存文档 “", "”。"},
};

}  // namespace folivra::catalogues
