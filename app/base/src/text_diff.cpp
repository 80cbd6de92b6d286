#include "base/src/text_diff.h"

#include <algorithm>
#include <string_view>

#include "base/src/logger.h"

namespace folivra {
namespace {

std::string optionalText(const std::optional<int>& value) {
  return value ? std::to_string(*value) : "null";
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Whether `offset` falls between the two halves of a surrogate pair.
bool splitsCharacter(std::u16string_view text, int offset) {
  return offset > 0 && offset < static_cast<int>(text.size()) && isHighSurrogate(text[offset - 1]) &&
         isLowSurrogate(text[offset]);
}

// The offset moved back to the start of the character it falls inside.
int characterStart(std::u16string_view text, int offset) { return splitsCharacter(text, offset) ? offset - 1 : offset; }

// Whether the edit deletes and inserts whole characters only.
bool keepsCharactersWhole(const TextDiffResult& r, std::u16string_view oldText, std::u16string_view newText) {
  if (r.deletionStart && (splitsCharacter(oldText, *r.deletionStart) ||
                          splitsCharacter(oldText, *r.deletionStart + r.deletionLength.value_or(0)))) {
    return false;
  }
  return !r.insertionStart || (!splitsCharacter(newText, *r.insertionStart) &&
                               !splitsCharacter(newText, *r.insertionStart + r.insertionLength.value_or(0)));
}

// Whether the edit, applied to the old text, gives the new text.
bool reproduces(const TextDiffResult& r, std::u16string_view oldText, std::u16string_view newText) {
  int oldLength = static_cast<int>(oldText.size());
  int newLength = static_cast<int>(newText.size());
  int deletionLength = r.deletionStart ? r.deletionLength.value_or(-1) : 0;
  int insertionLength = r.insertionStart ? r.insertionLength.value_or(-1) : 0;
  int at = r.deletionStart ? *r.deletionStart : r.insertionStart.value_or(0);
  int takeFrom = r.insertionStart.value_or(0);
  if (deletionLength < 0 || insertionLength < 0 || at < 0 || at + deletionLength > oldLength) return false;
  if (takeFrom < 0 || takeFrom + insertionLength > newLength) return false;
  std::u16string result(oldText.substr(0, at));
  result += newText.substr(takeFrom, insertionLength);
  result += oldText.substr(at + deletionLength);
  return result == newText;
}

// The edit between the longest common prefix and the longest common suffix.
TextDiffResult prefixSuffixDiff(std::u16string_view oldText, std::u16string_view newText) {
  std::size_t shorter = std::min(oldText.size(), newText.size());
  std::size_t prefix = 0;
  while (prefix < shorter && oldText[prefix] == newText[prefix]) ++prefix;
  // Typing 😁 before 😀 shares the first half of both: the edit starts
  // and ends at whole characters all the same.
  if (prefix > 0 && isHighSurrogate(oldText[prefix - 1])) --prefix;
  std::size_t suffix = 0;
  while (suffix < shorter - prefix &&
         oldText[oldText.size() - 1 - suffix] == newText[newText.size() - 1 - suffix]) {
    ++suffix;
  }
  if (suffix > 0 && isLowSurrogate(oldText[oldText.size() - suffix])) --suffix;
  int start = static_cast<int>(prefix);
  int deleted = static_cast<int>(oldText.size() - suffix - prefix);
  int inserted = static_cast<int>(newText.size() - suffix - prefix);
  TextDiffResult result;
  if (deleted > 0) {
    result.deletionStart = start;
    result.deletionLength = deleted;
  }
  if (inserted > 0) {
    result.insertionStart = start;
    result.insertionLength = inserted;
  }
  return result;
}

// The change lies after the caret: scan back from both ends while they agree.
TextDiffResult diffAfterCaret(std::u16string_view oldText, int oldCaret, std::u16string_view newText, int c) {
  int n = static_cast<int>(oldText.size());
  int m = static_cast<int>(newText.size());
  int i = n - 1;
  int j = m - 1;
  if (c == m) {
    j = c;
  } else if (n == 0) {
    i = 0;
  } else {
    while (j > c && i >= 0 && oldText[i] == newText[j]) {
      --j;
      --i;
    }
  }
  TextDiffResult result;
  if (m == 0 || (i >= c && i != 0)) {
    result.deletionStart = c;
    if (j == c) {
      result.deletionLength = n - m;
    } else {
      result.deletionLength = i - c + 1;
      result.insertionStart = c;
      result.insertionLength = j - c + 1;
    }
  } else {
    result.insertionStart = oldCaret;
    result.insertionLength = m - n;
  }
  Logger::debug("diff after caret: " + toString(result), "TextDiff");
  return result;
}

// The change lies before the caret, and what follows the caret is kept.
TextDiffResult diffBeforeCaret(std::u16string_view oldText, std::u16string_view newText, int c) {
  int n = static_cast<int>(oldText.size());
  int m = static_cast<int>(newText.size());
  int i = 0;
  while (i < c && i < n && oldText[i] == newText[i]) ++i;
  int downstream = m - c;
  TextDiffResult result;
  if (downstream + i == n) {
    result.insertionStart = i;
    result.insertionLength = m - n;
  } else {
    result.deletionStart = i;
    result.deletionLength = n - downstream - i;
    result.insertionStart = i;
    result.insertionLength = c - i;
  }
  Logger::debug("diff before caret: " + toString(result), "TextDiff");
  return result;
}

}  // namespace

std::string toString(const TextDiffResult& r) {
  return "delete:  " + optionalText(r.deletionStart) + " (" + optionalText(r.deletionLength) +
         "), insert: " + optionalText(r.insertionStart) + " (" + optionalText(r.insertionLength) + ")";
}

TextDiffResult diffText(const std::u16string& oldText, int oldCaret, const std::u16string& newText, int newCaret) {
  int n = static_cast<int>(oldText.size());
  int m = static_cast<int>(newText.size());
  int c = characterStart(newText, std::clamp(newCaret, 0, m));
  oldCaret = characterStart(oldText, oldCaret);
  bool prefixKept = (n == 0 || n < c) ? c == 0 : oldText.compare(0, c, newText, 0, c) == 0;
  TextDiffResult result =
      prefixKept ? diffAfterCaret(oldText, oldCaret, newText, c) : diffBeforeCaret(oldText, newText, c);
  // The caret can mislead the scan (an input method may leave it inside new
  // text, or the old caret may stand elsewhere); an edit that does not turn
  // the old text into the new one, has a negative length or cuts a
  // character in two, is replaced.
  if (!reproduces(result, oldText, newText) || !keepsCharactersWhole(result, oldText, newText)) {
    result = prefixSuffixDiff(oldText, newText);
    Logger::debug("diff by common prefix and suffix: " + toString(result), "TextDiff");
  }
  return result;
}

}  // namespace folivra
