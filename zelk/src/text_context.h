#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout.h"

namespace zelk {

// MuPDF's character for a glyph whose font tells none: no text of the page.
inline constexpr char32_t kUnmappedGlyph = 0xfffd;

// `text` without the characters of unmapped glyphs: what a user copies.
std::string withoutUnmappedGlyphs(std::string_view text);

// A run of a page's text with the text around it on the same page.
struct TextSnippet {
  std::string pre;
  std::string text;
  std::string post;
};

// A page's characters in reading order, as one text in which every line
// end reads as a blank: what find results and markup snippets quote.
class PageCharacters {
 public:
  struct Character {
    char32_t code = ' ';
    bool atLineEnd = false;  // a line end's blank: on no glyph
    Rect box;                // MuPDF page coordinates
  };

  explicit PageCharacters(std::vector<Character> characters) : characters_(std::move(characters)) {}

  const std::vector<Character>& characters() const { return characters_; }
  // Gives the characters' memory back for another page's.
  std::vector<Character> release() && { return std::move(characters_); }

  // The first and last character of each occurrence of `needle`, left to
  // right without overlap, matched as MuPDF's text search matches: ASCII
  // letters in either case, and a run of blanks as one blank.
  std::vector<std::pair<size_t, size_t>> matches(std::u32string_view needle) const;

  // The first and last glyph, from `from` on, of the first run of glyphs
  // that `covered` takes, allowing line-end blanks and blanks inside it;
  // none when no glyph is taken.
  std::optional<std::pair<size_t, size_t>> span(const std::function<bool(const Rect&)>& covered, size_t from = 0) const;

  // The characters `first` to `last` (inclusive), with at most
  // `contextLength` characters on each side.
  TextSnippet snippet(size_t first, size_t last, size_t contextLength) const;

 private:
  std::string text(size_t begin, size_t end) const;
  std::vector<Character> characters_;
};

}  // namespace zelk
