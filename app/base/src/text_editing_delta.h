#pragma once

#include <string>

#include "ui/services/text_editing.h"

namespace folivra {

// Who produced a delta.
enum class TextEditingDeltaSource { ime, action };

// The one delta that turns `oldValue` into `newValue`, for input methods that
// report whole values instead of deltas. It carries the old text, the new
// selection and no composing range.
ui::TextEditingDelta computeTextEditingDelta(const ui::TextEditingValue& oldValue,
                                             const ui::TextEditingValue& newValue);

// "INS 3/d 4-4", "DEL [2, 3) 2-2", "REL [1, 3)/X 2-2", "NON 1-1": for debug logs.
std::string toStringVerbose(const ui::TextEditingDelta& delta);

}  // namespace folivra
