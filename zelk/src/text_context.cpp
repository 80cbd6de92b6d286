/*
 * Finds, delimits and quotes runs of characters on one page. Both the search and the geometric
 * lookup yield pairs of inclusive character indices, and a snippet turns such a pair into UTF-8
 * with its surroundings. Glyphs without a known character keep their index in the page's sequence
 * and drop out only when text is written.
 */
#include "text_context.h"

#include <algorithm>

#include "common/utf8_check.h"

namespace zelk {
namespace {

bool isBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xa0; }

// Characters as MuPDF's search compares them.
char32_t canonical(char32_t c) {
  if (c == 0xa0 || c == 0x2028 || c == 0x2029 || c == '\r' || c == '\n' || c == '\t') return ' ';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  return c;
}

}  // namespace

std::string withoutUnmappedGlyphs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    // The decoder moves `i` past what it read, which is the loop's only advance. A sequence that
    // decodes to nothing compares unequal to the unmapped glyph, so its bytes are copied
    // unchanged.
    const std::optional<char32_t> c = folivra::decodeUtf8(text, i);
    if (c != kUnmappedGlyph) out.append(text.substr(start, i - start));
  }
  return out;
}

std::vector<std::pair<size_t, size_t>> PageCharacters::matches(std::u32string_view needle) const {
  std::vector<std::pair<size_t, size_t>> found;
  if (needle.empty()) return found;
  const size_t count = characters_.size();
  for (size_t start = 0; start < count;) {
    size_t h = start, n = 0, last = start;
    while (h < count && n < needle.size() && canonical(characters_[h].code) == canonical(needle[n])) {
      last = h;
      // One blank in the needle takes a whole run of blanks: "a b" finds "A", two blanks, "B" at 0
      // to 3. `last` stays on the run's first blank, so a needle ending in a blank takes just one.
      if (canonical(needle[n]) == ' ') {
        while (h < count && canonical(characters_[h].code) == ' ') ++h;
        while (n < needle.size() && canonical(needle[n]) == ' ') ++n;
      } else {
        ++h;
        ++n;
      }
    }
    if (n == needle.size()) {
      found.emplace_back(start, last);
      start = last + 1;
    } else {
      ++start;
    }
  }
  return found;
}

std::optional<std::pair<size_t, size_t>> PageCharacters::span(const std::function<bool(const Rect&)>& covered,
                                                             size_t from) const {
  std::optional<std::pair<size_t, size_t>> found;
  for (size_t i = from; i < characters_.size(); ++i) {
    const Character& c = characters_[i];
    // A line end's blank has no box to test, so it neither starts, extends nor ends the run.
    if (c.atLineEnd) continue;
    if (covered(c.box)) {
      if (!found) found.emplace(i, i);
      found->second = i;
    } else if (found && !isBlank(c.code)) {
      break;
    }
  }
  return found;
}

std::string PageCharacters::text(size_t begin, size_t end) const {
  std::string out;
  for (size_t i = begin; i < end; ++i) {
    // A glyph the page gave no character for is no text to quote.
    if (characters_[i].code != kUnmappedGlyph) folivra::appendUtf8(out, characters_[i].code);
  }
  return out;
}

TextSnippet PageCharacters::snippet(size_t first, size_t last, size_t contextLength) const {
  if (characters_.empty()) return {};
  last = std::min(last, characters_.size() - 1);
  // Keeps the unsigned index from wrapping: `first` 3 with a context of 10 begins at 0.
  const size_t preBegin = first - std::min(first, contextLength);
  // The blank after the page's last line is no text of the page.
  const size_t end = characters_.empty() || !characters_.back().atLineEnd ? characters_.size() : characters_.size() - 1;
  const size_t postEnd = std::min(end, last + 1 + contextLength);
  // When `last` is the final line-end blank, `last + 1` lies beyond `postEnd`; the minimum makes
  // the text after it empty.
  return {text(preBegin, first), text(first, last + 1), text(std::min(last + 1, postEnd), postEnd)};
}

}  // namespace zelk
