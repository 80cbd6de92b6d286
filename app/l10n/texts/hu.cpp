// Hungarian texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue hu{
    .texts = {},
    .savePromptTitle = {"Menti a(z) „", "” dokumentumban végzett módosításokat?"},
    .theFileIsLocked = {"A(z) „", "” fájl zárolva van."},
    .saveFailedTitle = {"A(z) „", "” dokumentumot nem sikerült menteni."},
};

}  // namespace folivra::catalogues
