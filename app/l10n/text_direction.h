#pragma once

#include "ui/foundation/locale.h"
#include "ui/painting/text_style.h"

namespace folivra {

// Arabic and Hebrew read right to left; the other languages left to right.
ui::TextDirection textDirectionOf(const ui::Locale& locale);

}  // namespace folivra
