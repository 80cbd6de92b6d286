#pragma once

#include <string>
#include <string_view>

#include "ui/foundation/change_notifier.h"
#include "ui/services/text_editing.h"

namespace ui {

// The value of a text field, held by its owner, who reads and sets the text
// through it and listens to it for changes.
class TextEditingController : public ValueNotifier<TextEditingValue> {
 public:
  explicit TextEditingController(std::string_view text = {});

  // The text as UTF-8.
  std::string text() const;
  // Replaces the text; the caret goes to its end and composing ends.
  void setText(std::string_view text);
  const TextSelection& selection() const { return value().selection; }
  void setSelection(TextSelection selection);
  void clear() { setText({}); }
};

}  // namespace ui
