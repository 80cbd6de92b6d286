/*
 * Converts between UTF-8 and UTF-16 and finds grapheme boundaries in UTF-16 text. Both the
 * conversion to UTF-16 and the length count read through decodeOrReplace, so they agree on
 * malformed input too. The boundary functions share Qt's finder, built anew for each call, so no
 * state is kept between calls.
 */
#include "ui/foundation/utf.h"

#include <QtCore/QTextBoundaryFinder>

#include "common/utf8_check.h"

namespace ui {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Malformed UTF-8 reads as U+FFFD, one for each sequence it broke.
char32_t decodeOrReplace(std::string_view text, std::size_t& i) {
  // The callers' loops have no increment of their own: they end only because the decoder moves i
  // forward, for a malformed sequence as well.
  return folivra::decodeUtf8(text, i).value_or(kReplacement);
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

QTextBoundaryFinder graphemeFinder(std::u16string_view text) {
  return QTextBoundaryFinder(QTextBoundaryFinder::Grapheme, reinterpret_cast<const QChar*>(text.data()),
                             static_cast<qsizetype>(text.size()));
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // The byte count is enough: one to three bytes give one unit, four bytes give two.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = decodeOrReplace(utf8, i);
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      // A surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D and
      // lower ten bits 0x200 give 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    if (isHighSurrogate(unit) && i + 1 < utf16.size() && isLowSurrogate(utf16[i + 1])) {
      // The ++i consumes the low surrogate, so the loop's own increment moves past the whole pair.
      folivra::appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[++i] - 0xDC00));
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      folivra::appendUtf8(out, kReplacement);
    } else {
      folivra::appendUtf8(out, unit);
    }
  }
  return out;
}

std::size_t utf16Length(std::string_view utf8) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < utf8.size();) length += decodeOrReplace(utf8, i) < 0x10000 ? 1 : 2;
  return length;
}

std::vector<std::size_t> graphemeBoundaries(std::u16string_view text) {
  std::vector<std::size_t> boundaries{0};
  if (text.empty()) return boundaries;
  QTextBoundaryFinder finder = graphemeFinder(text);
  // The finder returns -1 once it is past the end, which stops the loop; text.size() itself is the
  // last boundary added.
  for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
    boundaries.push_back(static_cast<std::size_t>(at));
  return boundaries;
}

std::size_t nextGraphemeBoundary(std::u16string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  QTextBoundaryFinder finder = graphemeFinder(text);
  finder.setPosition(static_cast<qsizetype>(offset));
  const qsizetype next = finder.toNextBoundary();
  return next < 0 ? text.size() : static_cast<std::size_t>(next);
}

std::size_t previousGraphemeBoundary(std::u16string_view text, std::size_t offset) {
  if (offset == 0 || text.empty()) return 0;
  // For an offset beyond the text, its end is the last boundary before it.
  if (offset > text.size()) return text.size();
  QTextBoundaryFinder finder = graphemeFinder(text);
  finder.setPosition(static_cast<qsizetype>(offset));
  const qsizetype previous = finder.toPreviousBoundary();
  return previous < 0 ? 0 : static_cast<std::size_t>(previous);
}

// Boundaries enclose the clusters, so there is one more of them; empty text has {0} and counts 0.
std::size_t graphemeCount(std::u16string_view text) { return graphemeBoundaries(text).size() - 1; }

}  // namespace ui
