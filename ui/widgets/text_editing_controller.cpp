/*
 * Converts between the UTF-8 strings callers use and the UTF-16 text the notifier holds; changes
 * go through setValue() as whole values.
 */
#include "ui/widgets/text_editing_controller.h"

#include "ui/foundation/utf.h"

namespace ui {

TextEditingController::TextEditingController(std::string_view text)
    : ValueNotifier<TextEditingValue>(TextEditingValue::fromText(utf8ToUtf16(text))) {}

std::string TextEditingController::text() const { return utf16ToUtf8(value().text); }

void TextEditingController::setText(std::string_view text) {
  setValue(TextEditingValue::fromText(utf8ToUtf16(text)));
}

void TextEditingController::setSelection(TextSelection selection) {
  // Edits a copy so the text and composing range carry over.
  TextEditingValue next = value();
  next.selection = selection;
  setValue(std::move(next));
}

}  // namespace ui
