/*
 * Reduces a pair of whole editing values to one delta and renders deltas as short log text. When
 * the texts differ, diffText locates the edit from the start offsets of both selections, and the
 * halves it sets decide the delta's type. The logging side visits the variant twice, once for the
 * selection and once for the part that depends on the type.
 */
#include "base/src/text_editing_delta.h"

#include "base/src/text_diff.h"
#include "ui/foundation/utf.h"

namespace folivra {
namespace {

std::string rangeText(const ui::TextRange& range) {
  return "[" + std::to_string(range.start) + ", " + std::to_string(range.end) + ")";
}

std::string selectionText(const ui::TextSelection& selection) {
  return std::to_string(selection.baseOffset) + "-" + std::to_string(selection.extentOffset);
}

struct VerboseText {
  std::string operator()(const ui::TextEditingDeltaInsertion& d) const {
    return "INS " + std::to_string(d.insertionOffset) + "/" + ui::utf16ToUtf8(d.textInserted);
  }
  std::string operator()(const ui::TextEditingDeltaDeletion& d) const { return "DEL " + rangeText(d.deletedRange); }
  std::string operator()(const ui::TextEditingDeltaReplacement& d) const {
    return "REL " + rangeText(d.replacedRange) + "/" + ui::utf16ToUtf8(d.replacementText);
  }
  std::string operator()(const ui::TextEditingDeltaNonTextUpdate&) const { return "NON"; }
};

}  // namespace

ui::TextEditingDelta computeTextEditingDelta(const ui::TextEditingValue& oldValue,
                                             const ui::TextEditingValue& newValue) {
  const auto& oldText = oldValue.text;
  const auto& selection = newValue.selection;
  const ui::TextRange noComposing;
  // A caret move without a text change ends here, so diffText is only asked about differing texts.
  if (oldText == newValue.text) return ui::TextEditingDeltaNonTextUpdate{oldText, selection, noComposing};

  TextDiffResult r = diffText(oldText, oldValue.selection.start(), newValue.text, selection.start());
  // Callable only where insertionStart is set; diffText sets each start together with its length.
  // The offsets index the new text, not the old one.
  auto inserted = [&] { return newValue.text.substr(*r.insertionStart, *r.insertionLength); };
  if (r.deletionStart && r.insertionStart) {
    // "abcd" to "aXd" with the new caret at 2 deletes 2 units at 1 and inserts 1 unit at 1, giving
    // range [1, 3) and "X".
    return ui::TextEditingDeltaReplacement{
        oldText, inserted(), {*r.deletionStart, *r.deletionStart + *r.deletionLength}, selection, noComposing};
  }
  if (r.deletionStart) {
    return ui::TextEditingDeltaDeletion{
        oldText, {*r.deletionStart, *r.deletionStart + *r.deletionLength}, selection, noComposing};
  }
  if (r.insertionStart) {
    return ui::TextEditingDeltaInsertion{oldText, inserted(), *r.insertionStart, selection, noComposing};
  }
  return ui::TextEditingDeltaNonTextUpdate{oldText, selection, noComposing};
}

std::string toStringVerbose(const ui::TextEditingDelta& delta) {
  std::string selection = std::visit([](const auto& d) { return selectionText(d.selection); }, delta);
  return std::visit(VerboseText{}, delta) + " " + selection;
}

}  // namespace folivra
