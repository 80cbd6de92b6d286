// Hindi texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue hi{
    .texts = {},
    .savePromptTitle = {"क्या आप दस्तावेज़ “", "” में किए गए बदलावों को सहेजना चाहते हैं?"},
    .theFileIsLocked = {"फ़ाइल “", "” लॉक है।"},
    .saveFailedTitle = {"दस्तावेज़ “", "” सहेजा नहीं जा सका।"},
};

}  // namespace folivra::catalogues
