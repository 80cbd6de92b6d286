#include "paragraph_fonts.h"

#include <mupdf/fitz.h>

#include <algorithm>

#include "font_faces.h"
#include "layout.h"
#include "mupdf_context.h"

namespace zelk {
namespace {

// Lines are set at this multiple of the font size when the font's own
// ascent and descent leave less.
constexpr double kLinePitch = 1.2;

}  // namespace

SharedFont shareFont(fz_font* font) {
  return SharedFont(font, [](fz_font* f) { fz_drop_font(threadContext(), f); });
}

void ParagraphFonts::addDocumentFont(const std::string& face, SharedFont font) {
  if (!face.empty() && font) document_.emplace(face, std::move(font));
}

SharedFont ParagraphFonts::fontFor(fz_context* ctx, const std::string& face) {
  FontRegistry& registry = FontRegistry::instance();
  const bool known = registry.face(face).has_value();
  if (!known) {
    if (auto found = document_.find(face); found != document_.end()) return found->second;
  }
  const std::string name = known ? face : "Helvetica";
  if (auto found = registry_.find(name); found != registry_.end()) return found->second;
  SharedFont font;
  if (fz_font* made = registry.font(ctx, name)) font = shareFont(made);
  registry_.emplace(name, font);
  return font;
}

namespace {

// 0 (no glyph) also when MuPDF fails.
int glyphOf(fz_context* ctx, fz_font* font, uint32_t codePoint) {
  int id = 0;
  if (!font) return 0;
  fz_try(ctx) { id = fz_encode_character(ctx, font, static_cast<int>(codePoint)); }
  fz_catch(ctx) { id = 0; }
  return id;
}

}  // namespace

ParagraphFonts::Glyph ParagraphFonts::glyph(fz_context* ctx, const std::string& face, uint32_t codePoint) {
  Glyph glyph{fontFor(ctx, face), 0};
  glyph.id = glyphOf(ctx, glyph.font.get(), codePoint);
  if (glyph.id == 0 && face != "Helvetica") {
    // A subset font of the document holds only the glyphs it printed.
    Glyph fallback{fontFor(ctx, "Helvetica"), 0};
    fallback.id = glyphOf(ctx, fallback.font.get(), codePoint);
    if (fallback.id != 0) return fallback;
  }
  return glyph;
}

double ParagraphFonts::advance(fz_context* ctx, const TextStyle& style, uint32_t codePoint) {
  const Glyph g = glyph(ctx, style.faceName, codePoint);
  if (!g.font) return 0;
  double width = 0;
  fz_try(ctx) { width = fz_advance_glyph(ctx, g.font.get(), g.id, 0); }
  fz_catch(ctx) { width = 0; }
  return width * style.fontSize * kUnitsPerPoint;
}

LineMetrics ParagraphFonts::metrics(fz_context* ctx, const TextStyle& style) {
  const SharedFont font = fontFor(ctx, style.faceName);
  double ascent = 0.8, descent = 0.2;
  if (font) {
    ascent = std::clamp<double>(fz_font_ascender(ctx, font.get()), 0.1, 2.0);
    descent = std::clamp<double>(-fz_font_descender(ctx, font.get()), 0.0, 1.0);
  }
  const double size = style.fontSize * kUnitsPerPoint;
  return {ascent * size, descent * size, std::max(0.0, kLinePitch - ascent - descent) * size};
}

}  // namespace zelk
