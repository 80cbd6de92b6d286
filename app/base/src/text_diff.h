#pragma once

#include <optional>
#include <string>

namespace folivra {

// One edit between two texts: a deletion from the old text and an insertion
// of characters of the new text (offsets in UTF-16 code units). Both at the
// same offset make a replacement.
struct TextDiffResult {
  std::optional<int> deletionStart;
  std::optional<int> deletionLength;
  std::optional<int> insertionStart;
  std::optional<int> insertionLength;

  friend bool operator==(const TextDiffResult&, const TextDiffResult&) = default;
};

std::string toString(const TextDiffResult& result);

// The edit that turns `oldText` into `newText`, found from where the caret
// stands before and after it (the selections' start offsets).
TextDiffResult diffText(const std::u16string& oldText, int oldCaret, const std::u16string& newText, int newCaret);

}  // namespace folivra
