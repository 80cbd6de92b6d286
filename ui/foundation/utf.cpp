#include "ui/foundation/utf.h"

#include <QtCore/QTextBoundaryFinder>

namespace ui {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the code point at `i` and moves past it. A malformed sequence
// yields U+FFFD and skips its longest valid-looking prefix (at least a byte).
char32_t decodeUtf8(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  int length;
  char32_t codePoint;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacement;
  }
  for (int k = 1; k < length; ++k) {
    if (i >= text.size() || !isContinuation(static_cast<unsigned char>(text[i]))) return kReplacement;
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (codePoint < minimum || codePoint > 0x10FFFF || surrogate) return kReplacement;
  return codePoint;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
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
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = decodeUtf8(utf8, i);
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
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
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[++i] - 0xDC00));
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

std::size_t utf16Length(std::string_view utf8) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < utf8.size();) length += decodeUtf8(utf8, i) < 0x10000 ? 1 : 2;
  return length;
}

std::vector<std::size_t> graphemeBoundaries(std::u16string_view text) {
  std::vector<std::size_t> boundaries{0};
  if (text.empty()) return boundaries;
  QTextBoundaryFinder finder = graphemeFinder(text);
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
  if (offset > text.size()) return text.size();
  QTextBoundaryFinder finder = graphemeFinder(text);
  finder.setPosition(static_cast<qsizetype>(offset));
  const qsizetype previous = finder.toPreviousBoundary();
  return previous < 0 ? 0 : static_cast<std::size_t>(previous);
}

std::size_t graphemeCount(std::u16string_view text) { return graphemeBoundaries(text).size() - 1; }

}  // namespace ui
