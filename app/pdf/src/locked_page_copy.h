#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/foundation/future.h"

namespace folivra {

// Pages copied out of a protected document go to the clipboard as a PDF
// locked with a password of its own, which this run alone holds, in memory
// and on the main thread. Whatever takes pages from the clipboard reads
// that password here.

// A password for one copy, from the system's random source.
std::string newLockedCopyPassword();

// The password of the pages this run last put on the clipboard; "" when
// they went in the clear.
void setLockedCopyPassword(std::string password);

// The clipboard's items, the PDF among them that is this run's locked copy
// given its password as "password". The clipboard may have taken another
// program's document since: a PDF that opens without a password, or no
// copy of this run's at all, is left as it is.
ui::Future<std::vector<nlohmann::json>> withLockedCopyPassword(std::vector<nlohmann::json> items);

}  // namespace folivra
