#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace ui {

// Offsets in text editing are UTF-16 code units; -1 marks an absent range.
struct TextRange {
  int start = -1;
  int end = -1;

  static TextRange empty() { return {}; }
  static TextRange collapsed(int offset) { return {offset, offset}; }

  friend bool operator==(const TextRange&, const TextRange&) = default;
  bool isValid() const { return start >= 0 && end >= 0; }
  bool isCollapsed() const { return start == end; }
};

enum class TextAffinity { upstream, downstream };

// A selection keeps where it was started (base) and where it ends (extent);
// start and end are the same offsets in order.
struct TextSelection {
  int baseOffset = -1;
  int extentOffset = -1;
  TextAffinity affinity = TextAffinity::downstream;

  static TextSelection collapsed(int offset) { return {offset, offset}; }

  friend bool operator==(const TextSelection&, const TextSelection&) = default;
  int start() const { return baseOffset < extentOffset ? baseOffset : extentOffset; }
  int end() const { return baseOffset < extentOffset ? extentOffset : baseOffset; }
  bool isValid() const { return baseOffset >= 0 && extentOffset >= 0; }
  bool isCollapsed() const { return baseOffset == extentOffset; }
};

struct TextEditingValue {
  std::u16string text;
  TextSelection selection = TextSelection::collapsed(-1);
  TextRange composing;

  friend bool operator==(const TextEditingValue&, const TextEditingValue&) = default;

  // Text with the caret at its end, as a field shows a text set by code.
  static TextEditingValue fromText(std::u16string text) {
    int end = int(text.size());
    return {std::move(text), TextSelection::collapsed(end), {}};
  }
  bool isSelectionWithinText() const { return selection.isValid() && selection.end() <= int(text.size()); }
  // A composing range that lies inside the text and is not empty.
  bool isComposingRangeValid() const {
    return composing.isValid() && !composing.isCollapsed() && composing.start <= composing.end &&
           composing.end <= int(text.size());
  }
  // The selected text; empty for a caret or an invalid selection.
  std::u16string selectedText() const;
  // `range` replaced by `replacement`; the caret follows the replacement and
  // the composing range is dropped. The range is clamped into the text.
  TextEditingValue replaced(TextRange range, std::u16string_view replacement) const;
};

// `text` on one line: every line break (CR LF, CR, LF, NEL, the Unicode line
// and paragraph separators) becomes one blank, as a one-line field takes
// pasted or committed text.
std::u16string withoutLineBreaks(std::u16string_view text);

// "TextEditingValue(length 5, selection 2-4, composing none)": the text itself
// is left out, so values of obscured fields can be logged safely.
std::string describe(const TextEditingValue& value);

// The four kinds of change an input method or an editing command reports.
// Each carries the text before the change and the selection and composing
// range after it.
struct TextEditingDeltaInsertion {
  std::u16string oldText;
  std::u16string textInserted;
  int insertionOffset = 0;
  TextSelection selection;
  TextRange composing;
  friend bool operator==(const TextEditingDeltaInsertion&, const TextEditingDeltaInsertion&) = default;
};

struct TextEditingDeltaDeletion {
  std::u16string oldText;
  TextRange deletedRange;
  TextSelection selection;
  TextRange composing;
  friend bool operator==(const TextEditingDeltaDeletion&, const TextEditingDeltaDeletion&) = default;
};

struct TextEditingDeltaReplacement {
  std::u16string oldText;
  std::u16string replacementText;
  TextRange replacedRange;
  TextSelection selection;
  TextRange composing;
  friend bool operator==(const TextEditingDeltaReplacement&, const TextEditingDeltaReplacement&) = default;
};

struct TextEditingDeltaNonTextUpdate {
  std::u16string oldText;
  TextSelection selection;
  TextRange composing;
  friend bool operator==(const TextEditingDeltaNonTextUpdate&,
                         const TextEditingDeltaNonTextUpdate&) = default;
};

using TextEditingDelta = std::variant<TextEditingDeltaInsertion, TextEditingDeltaDeletion,
                                      TextEditingDeltaReplacement, TextEditingDeltaNonTextUpdate>;

// The text before the change, whatever the kind.
const std::u16string& oldTextOf(const TextEditingDelta& delta);

// `value` after `delta` (normally value.text is the delta's old text).
// Offsets outside the text are clamped, so a delta computed against a
// slightly different text never crashes; so are the new selection and
// composing range.
TextEditingValue applyDelta(const TextEditingValue& value, const TextEditingDelta& delta);

}  // namespace ui
