#include "line_glyphs.h"

#include <mupdf/fitz.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <algorithm>

#include "font_embedding.h"
#include "layout.h"
#include "text_shaping.h"

namespace zelk {
namespace {

bool isRightToLeftCode(uint32_t c) {
  const UCharDirection d = u_charDirection(static_cast<UChar32>(c));
  return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_RIGHT_TO_LEFT_EMBEDDING ||
         d == U_RIGHT_TO_LEFT_OVERRIDE || d == U_RIGHT_TO_LEFT_ISOLATE;
}

// The code points of [from, to).
std::vector<uint32_t> codePointsOf(const std::vector<ParaChar>& chars, int from, int to) {
  std::vector<uint32_t> text;
  for (int i = from; i < to;) {
    int units = 1;
    text.push_back(codePointAt(chars, i, to, units));
    i += units;
  }
  return text;
}

struct Placer {
  fz_context* ctx;
  ParagraphFonts& fonts;
  const std::function<TextStyle(int)>& styleOf;
  const std::vector<ParaChar>& chars;
  float baseline;
  std::vector<LineGlyph> out;

  // One glyph a character, left to right from `x` (points) in logical
  // order, or right to left from the slot's right edge.
  void placeSimply(int from, int to, double x, double width, bool reversed) {
    double pen = reversed ? x + width : x;
    for (int i = from; i < to;) {
      int units = 1;
      const uint32_t cp = codePointAt(chars, i, to, units);
      double advance = 0;
      for (int k = i; k < i + units; ++k) advance += chars[k].advance / kUnitsPerPoint;
      if (reversed) pen -= advance;
      // U+FFFD stands for a glyph of the page that told no character: it
      // keeps its room but draws nothing rather than a replacement mark.
      if (!isHardBreak(chars[i].code) && cp != 0xfffd) {
        const TextStyle style = styleOf(chars[i].style);
        const ParagraphFonts::Glyph g = fonts.glyph(ctx, style.faceName, cp);
        if (g.font && g.id != 0) {
          out.push_back({g.font, g.id, std::u32string(1, cp), static_cast<float>(pen), baseline, chars[i].style});
        }
      }
      if (!reversed) pen += advance;
      i += units;
    }
  }

  // A right-to-left run of one style and font, shaped, filling its slot:
  // the slot's width is the shaped glyphs' own as measured (see
  // shapeRightToLeftAdvances), at the block's horizontal scaling.
  void placeShaped(int from, int to, double x, double width, const SharedFont& font, int style) {
    const std::vector<uint32_t> text = codePointsOf(chars, from, to);
    const std::vector<ShapedGlyph> shaped = shapeRun(ctx, font.get(), text, true);
    if (shaped.empty()) {
      placeSimply(from, to, x, width, true);
      return;
    }
    double total = 0;
    for (const ShapedGlyph& g : shaped) total += g.advance;
    const double size = total > 0 && width > 0 ? width / total : styleOf(style).fontSize;
    double pen = x;
    // Each character of a cluster goes with one of its glyphs, taken in
    // reading order (the reverse of the visual one); a glyph that joins
    // more characters than the cluster has glyphs takes the rest.
    std::vector<std::u32string> covers(shaped.size());
    std::vector<std::vector<size_t>> glyphsOf(text.size());
    for (size_t k = shaped.size(); k-- > 0;) {
      const int c = shaped[k].cluster;
      if (c >= 0 && c < static_cast<int>(text.size())) glyphsOf[c].push_back(k);
    }
    for (size_t c = 0; c < text.size(); ++c) {
      if (glyphsOf[c].empty()) continue;
      size_t end = c + 1;
      while (end < text.size() && glyphsOf[end].empty()) ++end;
      for (size_t j = c; j < end; ++j) covers[glyphsOf[c][std::min(j - c, glyphsOf[c].size() - 1)]].push_back(text[j]);
    }
    for (size_t k = 0; k < shaped.size(); ++k) {
      const ShapedGlyph& g = shaped[k];
      // Marks keep the line's baseline: readers join the glyphs of one
      // baseline into a line of text, and a raised mark would be read as a
      // line of its own. The mark's outline sits above the letter anyway.
      out.push_back({font, g.id, std::move(covers[k]), static_cast<float>(pen + g.dx * size), baseline, style});
      pen += g.advance * size;
    }
  }

  // The end of the piece of [i, to) that starts at `i`: of one style, and
  // shaped in one font so that its letters join, the first font met that
  // has every one of them. `font` is left empty for a piece drawn
  // unshaped: a break, or a glyph the page gave no character.
  int pieceEnd(int i, int to, SharedFont& font) {
    int units = 1;
    const uint32_t cp = codePointAt(chars, i, to, units);
    const int style = chars[i].style;
    int end = i + units;
    if (cp == 0xfffd || isHardBreak(chars[i].code)) return end;
    const std::string& face = styleOf(style).faceName;
    std::vector<uint32_t> piece{cp};
    while (end < to && chars[end].style == style && !isHardBreak(chars[end].code)) {
      int more = 1;
      const uint32_t next = codePointAt(chars, end, to, more);
      if (next == 0xfffd) break;
      piece.push_back(next);
      end += more;
    }
    for (uint32_t c : piece) {
      const SharedFont candidate = fonts.glyph(ctx, face, c).font;
      const bool hasAll = std::all_of(piece.begin(), piece.end(), [&](uint32_t other) {
        return unicodeGlyphOf(ctx, candidate.get(), static_cast<int>(other)) != 0;
      });
      if (hasAll) {
        font = candidate;
        return end;
      }
    }
    // No one font has them all: pieces of one font each.
    font = fonts.glyph(ctx, face, cp).font;
    end = i + units;
    while (end < to && chars[end].style == style && !isHardBreak(chars[end].code)) {
      int more = 1;
      const uint32_t next = codePointAt(chars, end, to, more);
      if (next == 0xfffd || fonts.glyph(ctx, face, next).font != font) break;
      end += more;
    }
    return end;
  }

  // A right-to-left visual run: its pieces of one style and font go right
  // to left, each shaped where it can be.
  void placeRightToLeft(int from, int to, double x) {
    double right = x;
    for (int i = from; i < to; ++i) right += chars[i].advance / kUnitsPerPoint;
    for (int i = from; i < to;) {
      SharedFont font;
      const int end = pieceEnd(i, to, font);
      double width = 0;
      for (int k = i; k < end; ++k) width += chars[k].advance / kUnitsPerPoint;
      right -= width;
      if (!font) placeSimply(i, end, right, width, true);
      else placeShaped(i, end, right, width, font, chars[i].style);
      i = end;
    }
  }
};

// Calls `visit(from, to, rightToLeft)` for the directional runs of
// [start, end) in visual order, left to right, as the Unicode
// bidirectional algorithm orders them. False when it fails.
bool forEachVisualRun(const std::vector<ParaChar>& chars, int start, int end, bool rightToLeft,
                      const std::function<void(int, int, bool)>& visit) {
  std::u16string units;
  for (int i = start; i < end; ++i) units.push_back(chars[i].code);
  UErrorCode error = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(units.size()), 0, &error);
  if (U_SUCCESS(error)) {
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()),
                  rightToLeft ? 1 : 0, nullptr, &error);
  }
  const int32_t runs = U_SUCCESS(error) ? ubidi_countRuns(bidi, &error) : 0;
  const bool ordered = U_SUCCESS(error) && runs > 0;
  for (int32_t r = 0; ordered && r < runs; ++r) {
    int32_t from = 0, length = 0;
    const UBiDiDirection direction = ubidi_getVisualRun(bidi, r, &from, &length);
    visit(start + from, start + from + length, direction == UBIDI_RTL);
  }
  if (bidi) ubidi_close(bidi);
  return ordered;
}

}  // namespace

bool hasRightToLeftCode(const std::vector<ParaChar>& chars, int from, int to) {
  return std::any_of(chars.begin() + from, chars.begin() + to,
                     [](const ParaChar& c) { return isRightToLeftCode(c.code); });
}

uint32_t codePointAt(const std::vector<ParaChar>& chars, int i, int end, int& units) {
  uint32_t cp = chars[i].code;
  units = 1;
  if (cp >= 0xd800 && cp <= 0xdbff && i + 1 < end && chars[i + 1].code >= 0xdc00 &&
      chars[i + 1].code <= 0xdfff) {
    cp = 0x10000 + ((cp - 0xd800) << 10) + (chars[i + 1].code - 0xdc00);
    units = 2;
  }
  return cp;
}

bool isRightToLeftCharacter(uint32_t c) {
  return isRightToLeftCode(c) || u_charDirection(static_cast<UChar32>(c)) == U_DIR_NON_SPACING_MARK;
}

bool startsRightToLeft(const std::vector<ParaChar>& chars) {
  for (const ParaChar& c : chars) {
    const UCharDirection d = u_charDirection(c.code);
    if (d == U_LEFT_TO_RIGHT) return false;
    if (isRightToLeftCode(c.code)) return true;
  }
  return false;
}

std::vector<LineGlyph> lineGlyphs(fz_context* ctx, ParagraphFonts& fonts, const std::function<TextStyle(int)>& styleOf,
                                  const std::vector<ParaChar>& chars, const ParaLine& line, double left, float baseline,
                                  bool rightToLeft) {
  Placer placer{ctx, fonts, styleOf, chars, baseline, {}};
  double x = left;
  const bool ordered = hasRightToLeftCode(chars, line.start, line.end) &&
                       forEachVisualRun(chars, line.start, line.end, rightToLeft, [&](int from, int to, bool reversed) {
                         double width = 0;
                         for (int i = from; i < to; ++i) width += chars[i].advance / kUnitsPerPoint;
                         if (reversed) placer.placeRightToLeft(from, to, x);
                         else placer.placeSimply(from, to, x, width, false);
                         x += width;
                       });
  if (!ordered) placer.placeSimply(line.start, line.end, left, 0, false);
  return std::move(placer.out);
}

void shapeRightToLeftAdvances(fz_context* ctx, ParagraphFonts& fonts, const std::function<TextStyle(int)>& styleOf,
                              std::vector<ParaChar>& chars, double horizontalScale) {
  const int count = static_cast<int>(chars.size());
  if (!hasRightToLeftCode(chars, 0, count)) return;
  Placer placer{ctx, fonts, styleOf, chars, 0, {}};
  forEachVisualRun(chars, 0, count, startsRightToLeft(chars), [&](int from, int to, bool reversed) {
    if (!reversed) return;
    for (int i = from; i < to;) {
      SharedFont font;
      const int end = placer.pieceEnd(i, to, font);
      const std::vector<ShapedGlyph> shaped =
          font ? shapeRun(ctx, font.get(), codePointsOf(chars, i, end), true) : std::vector<ShapedGlyph>();
      if (!shaped.empty()) {
        // The code unit each code point of the piece starts at.
        std::vector<int> unitOf;
        for (int k = i; k < end; ++k) {
          const bool tail = k > i && chars[k].code >= 0xdc00 && chars[k].code <= 0xdfff &&
                            chars[k - 1].code >= 0xd800 && chars[k - 1].code <= 0xdbff;
          if (!tail) unitOf.push_back(k);
        }
        for (int k = i; k < end; ++k) chars[k].advance = 0;
        // A character takes the glyphs of its cluster; those a ligature
        // or joined form swallowed take nothing.
        const double size = styleOf(chars[i].style).fontSize * horizontalScale * kUnitsPerPoint;
        for (const ShapedGlyph& g : shaped) {
          if (g.cluster >= 0 && g.cluster < static_cast<int>(unitOf.size())) {
            chars[unitOf[g.cluster]].advance += g.advance * size;
          }
        }
      }
      i = end;
    }
  });
}

}  // namespace zelk
