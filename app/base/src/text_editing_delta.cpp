#include "base/src/text_editing_delta.h"

#include "base/src/text_diff.h"

namespace folivra {
namespace {

// UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      result += static_cast<char>(c);
    } else if (c < 0x800) {
      result += static_cast<char>(0xC0 | (c >> 6));
      result += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      result += static_cast<char>(0xE0 | (c >> 12));
      result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      result += static_cast<char>(0xF0 | (c >> 18));
      result += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return result;
}

std::string rangeText(const ui::TextRange& range) {
  return "[" + std::to_string(range.start) + ", " + std::to_string(range.end) + ")";
}

std::string selectionText(const ui::TextSelection& selection) {
  return std::to_string(selection.baseOffset) + "-" + std::to_string(selection.extentOffset);
}

struct VerboseText {
  std::string operator()(const ui::TextEditingDeltaInsertion& d) const {
    return "INS " + std::to_string(d.insertionOffset) + "/" + toUtf8(d.textInserted);
  }
  std::string operator()(const ui::TextEditingDeltaDeletion& d) const { return "DEL " + rangeText(d.deletedRange); }
  std::string operator()(const ui::TextEditingDeltaReplacement& d) const {
    return "REL " + rangeText(d.replacedRange) + "/" + toUtf8(d.replacementText);
  }
  std::string operator()(const ui::TextEditingDeltaNonTextUpdate&) const { return "NON"; }
};

}  // namespace

ui::TextEditingDelta computeTextEditingDelta(const ui::TextEditingValue& oldValue,
                                             const ui::TextEditingValue& newValue) {
  const auto& oldText = oldValue.text;
  const auto& selection = newValue.selection;
  const ui::TextRange noComposing;
  if (oldText == newValue.text) return ui::TextEditingDeltaNonTextUpdate{oldText, selection, noComposing};

  TextDiffResult r = diffText(oldText, oldValue.selection.start(), newValue.text, selection.start());
  auto inserted = [&] { return newValue.text.substr(*r.insertionStart, *r.insertionLength); };
  if (r.deletionStart && r.insertionStart) {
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
