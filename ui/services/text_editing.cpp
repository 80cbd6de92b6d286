/*
 * Builds new editing values from old ones and applies deltas to them. Offsets are clamped before
 * the text is cut or extended, since they may come from a text that has since changed. Deletions
 * and replacements share replaced(), whose caret applyDelta then overwrites with the delta's own
 * selection.
 */
#include "ui/services/text_editing.h"

#include <algorithm>

namespace ui {
namespace {

int clampOffset(int offset, const std::u16string& text) { return std::clamp(offset, 0, int(text.size())); }

// Also puts a reversed range in order: 5-2 in a text of length 5 becomes 2-5. An absent range
// stays absent instead of being clamped to 0.
TextRange clampRange(TextRange range, const std::u16string& text) {
  if (!range.isValid()) return TextRange::empty();
  int a = clampOffset(range.start, text), b = clampOffset(range.end, text);
  return {std::min(a, b), std::max(a, b)};
}

// Base and extent are clamped apart and not sorted, so a backward selection keeps its direction.
TextSelection clampSelection(TextSelection selection, const std::u16string& text) {
  if (!selection.isValid()) return selection;
  return {clampOffset(selection.baseOffset, text), clampOffset(selection.extentOffset, text),
          selection.affinity};
}

std::string describeRange(int a, int b, bool valid) {
  return valid ? std::to_string(a) + "-" + std::to_string(b) : std::string("none");
}

}  // namespace

std::u16string TextEditingValue::selectedText() const {
  // Guards substr, which throws when its start lies past the end of the text.
  if (!isSelectionWithinText()) return {};
  return text.substr(selection.start(), selection.end() - selection.start());
}

TextEditingValue TextEditingValue::replaced(TextRange range, std::u16string_view replacement) const {
  TextRange r = clampRange(range, text);
  // An absent range changes nothing, not even the caret or the composing range. Otherwise "hello"
  // with 1-3 replaced by "a" becomes "halo", caret at 2.
  if (!r.isValid()) return *this;
  std::u16string next = text.substr(0, r.start);
  next += replacement;
  next += text.substr(r.end);
  int caret = r.start + int(replacement.size());
  return {std::move(next), TextSelection::collapsed(caret), {}};
}

std::u16string withoutLineBreaks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // the LF that follows counts
    bool lineBreak = c == u'\n' || c == u'\r' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
    out += lineBreak ? u' ' : c;
  }
  return out;
}

std::string describe(const TextEditingValue& value) {
  return "TextEditingValue(length " + std::to_string(value.text.size()) + ", selection " +
         describeRange(value.selection.baseOffset, value.selection.extentOffset, value.selection.isValid()) +
         ", composing " +
         describeRange(value.composing.start, value.composing.end, value.composing.isValid()) + ")";
}

// The reference points into `delta` and is valid only as long as that is.
const std::u16string& oldTextOf(const TextEditingDelta& delta) {
  return std::visit([](const auto& d) -> const std::u16string& { return d.oldText; }, delta);
}

TextEditingValue applyDelta(const TextEditingValue& value, const TextEditingDelta& delta) {
  TextEditingValue next = value;
  std::visit(
      [&](const auto& d) {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, TextEditingDeltaInsertion>) {
          // std::u16string::insert throws for a position past the end, hence the clamp.
          int at = clampOffset(d.insertionOffset, next.text);
          next.text.insert(std::size_t(at), d.textInserted);
        } else if constexpr (std::is_same_v<D, TextEditingDeltaDeletion>) {
          next = next.replaced(d.deletedRange, u"");
        } else if constexpr (std::is_same_v<D, TextEditingDeltaReplacement>) {
          next = next.replaced(d.replacedRange, d.replacementText);
        }
        // Clamped against the changed text, so this must follow the edit. A non-text update
        // matches no branch above and changes only these two fields.
        next.selection = clampSelection(d.selection, next.text);
        next.composing = clampRange(d.composing, next.text);
      },
      delta);
  return next;
}

}  // namespace ui
