#pragma once

#include "ui/foundation/locale.h"

namespace folivra {

enum class ReadingDirection { leftToRight, rightToLeft };

// Arabic and Hebrew read right to left; the other languages left to right.
ReadingDirection readingDirectionOf(const ui::Locale& locale);

}  // namespace folivra
