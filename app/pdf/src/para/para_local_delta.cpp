/*
 * Converts text-editing deltas into the paragraph's own change records and renders those records
 * as text. The conversion picks the kind from the variant's alternative and carries selection,
 * composing range, source and caret style along unchanged. Both text forms of a text change come
 * from one formatter, so they differ only in how the text is shown.
 */
#include "pdf/src/para/para_local_delta.h"

#include <type_traits>
#include <variant>

#include "base/src/text_util.h"
#include "ui/foundation/utf.h"

namespace folivra {

std::string toString(ParaLocalDeltaTextType type) {
  switch (type) {
    case ParaLocalDeltaTextType::insert: return "insert";
    case ParaLocalDeltaTextType::remove: return "delete";
    case ParaLocalDeltaTextType::replace: return "replace";
    case ParaLocalDeltaTextType::select: return "select";
  }
  // Reached only by a value that matches no enumerator.
  return "?";
}

namespace {

std::string sourceName(TextEditingDeltaSource source) {
  return source == TextEditingDeltaSource::ime ? "ime" : "action";
}

}  // namespace

ParaLocalDeltaText ParaLocalDeltaText::fromTextEditingDelta(const ui::TextEditingDelta& delta,
                                                            TextEditingDeltaSource source, StylePtr caretStyle) {
  // The generic lambda is compiled once per alternative. `if constexpr` discards the other
  // branches, which name fields that the alternative at hand does not have.
  return std::visit(
      [&](const auto& d) {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, ui::TextEditingDeltaInsertion>) {
          return ParaLocalDeltaText(ParaLocalDeltaTextType::insert, d.insertionOffset, d.insertionOffset,
                                    d.textInserted, d.selection, d.composing, source, caretStyle);
        } else if constexpr (std::is_same_v<D, ui::TextEditingDeltaDeletion>) {
          return ParaLocalDeltaText(ParaLocalDeltaTextType::remove, d.deletedRange.start, d.deletedRange.end, u"",
                                    d.selection, d.composing, source, caretStyle);
        } else if constexpr (std::is_same_v<D, ui::TextEditingDeltaReplacement>) {
          return ParaLocalDeltaText(ParaLocalDeltaTextType::replace, d.replacedRange.start, d.replacedRange.end,
                                    d.replacementText, d.selection, d.composing, source, caretStyle);
        } else {
          // The final branch takes whatever alternative is left, so one added to the variant would
          // become a selection here. The range 0 to 0 is a filler; the change itself is in the
          // selection and composing range.
          return ParaLocalDeltaText(ParaLocalDeltaTextType::select, 0, 0, u"", d.selection, d.composing, source,
                                    caretStyle);
        }
      },
      delta);
}

// Prints base and extent as they are, so a selection dragged backwards from 6 to 2 reads
// "SEL:6-2".
std::string ParaLocalDeltaText::form(const std::string& shownText) const {
  return "TEXT: " + folivra::toString(type) + "/" + sourceName(source) + "/" + std::to_string(start) + "-" +
         std::to_string(end) + "/" + shownText + " SEL:" + std::to_string(selection.baseOffset) + "-" +
         std::to_string(selection.extentOffset);
}

std::string ParaLocalDeltaText::toString() const { return form(ui::utf16ToUtf8(text)); }

// Counts UTF-16 code units, not visible characters: an emoji stored as a surrogate pair counts as
// 2.
std::string ParaLocalDeltaText::describe() const { return form("<" + std::to_string(text.size()) + " units>"); }

// The colour is printed in decimal: 0xFF000000 reads 4278190080.
std::string ParaLocalDeltaStyle::toString() const {
  return "STYLE: " + std::to_string(start) + "-" + std::to_string(end) + "/" + (face ? face->name() : "null") + "/" +
         (fontSize ? formatNumber(*fontSize) : "null") + "/" + (color ? std::to_string(color->value) : "null");
}

}  // namespace folivra
