/*
 * Chooses the font and glyph that each character of a paragraph is measured with, and derives
 * advances and line heights from them. glyph() tries the face's own font, then the document's
 * other fonts of that name, then a cached fallback; advance() builds on it, so widths follow the
 * same choice. The document's fonts and drawn glyphs are consulted before the fallback cache, so
 * those registered late still take effect.
 */
#include "paragraph_fonts.h"

#include <mupdf/fitz.h>

#include <algorithm>

#include "font_embedding.h"
#include "font_faces.h"
#include "layout.h"
#include "mupdf_context.h"

namespace zelk {
namespace {

// Lines are set at this multiple of the font size when the font's own
// ascent and descent leave less.
constexpr double kLinePitch = 1.2;

// A typed space the font has no glyph for is left as a gap (see
// kGapSpace) rather than drawn in another face.
bool isGapSpace(uint32_t codePoint) { return codePoint == 0x20 || codePoint == 0xa0; }

// Matching is case-sensitive and finds a part anywhere in the name.
bool fontNameHasAnyOf(const std::string& name, std::initializer_list<const char*> parts) {
  for (const char* part : parts) {
    if (name.find(part) != std::string::npos) return true;
  }
  return false;
}

// The kind of face a font is, for fontconfig, when the system lacks its
// family: by the program's own flags, else by its name.
std::string genericKindOf(fz_context* ctx, fz_font* font, const std::string& face) {
  // The order of the tests matters, as a name can match several: "DejaVu Sans Mono" has to end as
  // monospace, and "MS Sans Serif" as sans-serif although it also contains "Serif".
  if ((font && fz_font_is_monospaced(ctx, font)) ||
      fontNameHasAnyOf(face, {"Mono", "Courier", "CMTT", "SFTT", "Typewriter"})) {
    return "monospace";
  }
  if (fontNameHasAnyOf(face, {"Sans", "sans", "Helvetica", "Arial", "Grotesk", "Gothic", "CMSS", "SFSS", "Verdana", "Calibri"})) {
    return "sans-serif";
  }
  if (fontNameHasAnyOf(face, {"Serif", "Roman", "Times", "Georgia", "Garamond", "CMR", "SFRM", "CMBX", "CMTI", "SFBX", "SFTI"})) {
    return "serif";
  }
  return font && fz_font_is_serif(ctx, font) ? "serif" : "sans-serif";
}

}  // namespace

// Takes over the caller's reference, so the caller must not drop it too. The context is looked up
// at the moment of the drop because a MuPDF context belongs to one thread at a time.
SharedFont shareFont(fz_font* font) {
  return SharedFont(font, [](fz_font* f) { fz_drop_font(threadContext(), f); });
}

// Fonts are compared by pointer: two subsets under one name both stay, in the order they were met,
// while the same font met again is skipped.
void ParagraphFonts::addDocumentFont(const std::string& face, SharedFont font) {
  if (face.empty() || !font) return;
  auto& fonts = document_[face];
  if (std::find(fonts.begin(), fonts.end(), font) == fonts.end()) fonts.push_back(std::move(font));
}

// Glyph 0 means "none" throughout this class, so it is not recorded. The first glyph noted for a
// font and character stays. The key is a bare pointer that holds no reference, which is why the
// font must also be registered through addDocumentFont().
void ParagraphFonts::addDrawnGlyph(const SharedFont& font, uint32_t codePoint, int glyph) {
  if (glyph <= 0 || !font) return;
  drawn_.emplace(std::make_pair(font.get(), codePoint), glyph);
}

int ParagraphFonts::documentGlyphOf(fz_context* ctx, fz_font* font, uint32_t codePoint) const {
  if (const int id = unicodeGlyphOf(ctx, font, static_cast<int>(codePoint))) return id;
  const auto drawn = drawn_.find(std::make_pair(font, codePoint));
  return drawn != drawn_.end() ? drawn->second : 0;
}

// A face the registry knows wins over a document font of the same name. An unknown face without a
// document font shares the "Helvetica" entry, and is looked up in the document again at each call.
SharedFont ParagraphFonts::fontFor(fz_context* ctx, const std::string& face) {
  FontRegistry& registry = FontRegistry::instance();
  const bool known = registry.face(face).has_value();
  if (!known) {
    if (auto found = document_.find(face); found != document_.end()) return found->second.front();
  }
  const std::string name = known ? face : "Helvetica";
  if (auto found = registry_.find(name); found != registry_.end()) return found->second;
  SharedFont font;
  if (fz_font* made = registry.font(ctx, name)) font = shareFont(made);
  // A null font is stored as well, so a failed load is not repeated and callers must expect null.
  registry_.emplace(name, font);
  return font;
}

ParagraphFonts::Glyph ParagraphFonts::glyph(fz_context* ctx, const std::string& face, uint32_t codePoint) {
  Glyph glyph{fontFor(ctx, face), 0};
  glyph.id = documentGlyphOf(ctx, glyph.font.get(), codePoint);
  if (glyph.id != 0) return glyph;
  if (!FontRegistry::instance().face(face)) {
    // The document may hold the whole font beside the subset.
    if (auto found = document_.find(face); found != document_.end()) {
      for (const SharedFont& font : found->second) {
        if (const int id = documentGlyphOf(ctx, font.get(), codePoint)) return {font, id};
      }
    }
  }
  // Tested before the fallback, so the gap keeps the face's own font with id 0, which advance()
  // recognises.
  if (isGapSpace(codePoint)) return glyph;
  const auto key = std::make_pair(face, codePoint);
  auto known = fallbacks_.find(key);
  if (known == fallbacks_.end()) known = fallbacks_.emplace(key, fallbackGlyph(ctx, face, codePoint)).first;
  // A fallback that found nothing is cached too, with id 0; the answer is then the face's own font
  // with its missing-glyph id.
  return known->second.id != 0 ? known->second : glyph;
}

ParagraphFonts::Glyph ParagraphFonts::fallbackGlyph(fz_context* ctx, const std::string& face, uint32_t codePoint) {
  const SharedFont own = fontFor(ctx, face);
  // Weight and slant come from the face's own font, so that a borrowed letter matches its
  // neighbours.
  const bool bold = own && fz_font_is_bold(ctx, own.get()), italic = own && fz_font_is_italic(ctx, own.get());
  if (const auto nearest =
          FontRegistry::nearestFaceWith(face, codePoint, genericKindOf(ctx, own.get(), face), bold, italic)) {
    // A face the registry offers is the registry's font, so that text
    // typed in it and letters lent by it share one embedded font.
    if (const auto offered = FontRegistry::instance().face(nearest->name);
        offered && offered->file == nearest->file && offered->index == nearest->index) {
      const SharedFont font = fontFor(ctx, nearest->name);
      if (const int id = font ? unicodeGlyphOf(ctx, font.get(), static_cast<int>(codePoint)) : 0) return {font, id};
    }
    // One collection file can hold several faces, so the index is part of the key.
    const std::string key = nearest->file + "#" + std::to_string(nearest->index);
    auto loaded = systemFaces_.find(key);
    if (loaded == systemFaces_.end()) {
      fz_font* font = fontOfFace(ctx, *nearest);
      loaded = systemFaces_.emplace(key, font ? shareFont(font) : SharedFont()).first;
    }
    if (const int id = unicodeGlyphOf(ctx, loaded->second.get(), static_cast<int>(codePoint))) {
      return {loaded->second, id};
    }
  }
  // The id may still be 0 here, which glyph() treats as no fallback.
  const SharedFont helvetica = fontFor(ctx, "Helvetica");
  return {helvetica, unicodeGlyphOf(ctx, helvetica.get(), static_cast<int>(codePoint))};
}

double ParagraphFonts::advance(fz_context* ctx, const TextStyle& style, uint32_t codePoint) {
  const Glyph g = glyph(ctx, style.faceName, codePoint);
  if (!g.font) return 0;
  // At font size 12 the gap is 1/3 * 12 = 4 points, then converted to page units.
  if (g.id == 0 && isGapSpace(codePoint)) return kGapSpace * style.fontSize * kUnitsPerPoint;
  double width = 0;
  // MuPDF gives the advance as a fraction of the font size, hence the scaling below. A glyph that
  // cannot be measured takes no width.
  fz_try(ctx) { width = fz_advance_glyph(ctx, g.font.get(), g.id, 0); }
  fz_catch(ctx) { width = 0; }
  return width * style.fontSize * kUnitsPerPoint;
}

LineMetrics ParagraphFonts::metrics(fz_context* ctx, const TextStyle& style) {
  const SharedFont font = fontFor(ctx, style.faceName);
  double ascent = 0.8, descent = 0.2;
  if (font) {
    // The clamps keep odd font data from producing collapsed or huge lines. MuPDF's descender is
    // negative below the baseline, so its sign is turned.
    ascent = std::clamp<double>(fz_font_ascender(ctx, font.get()), 0.1, 2.0);
    descent = std::clamp<double>(-fz_font_descender(ctx, font.get()), 0.0, 1.0);
  }
  const double size = style.fontSize * kUnitsPerPoint;
  // The last value fills the line up to the pitch: ascent 0.8 and descent 0.2 leave 0.2 of the
  // size, while 1.0 and 0.3 already exceed 1.2 and leave 0.
  return {ascent * size, descent * size, std::max(0.0, kLinePitch - ascent - descent) * size};
}

}  // namespace zelk
