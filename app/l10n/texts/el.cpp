// Greek texts.
// Texts are listed in key-map order; a text not listed yet reads as English.
#include "l10n/catalogue.h"

namespace folivra::catalogues {

constinit const Catalogue el{
    .texts = {},
    .savePromptTitle = {"Θέλετε να αποθηκεύσετε τις αλλαγές που έγιναν στο έγγραφο «", "»;"},
    .theFileIsLocked = {"Το αρχείο «", "» είναι κλειδωμένο."},
    .saveFailedTitle = {"Δεν ήταν δυνατή η αποθήκευση του εγγράφου «", "»."},
};

}  // namespace folivra::catalogues
