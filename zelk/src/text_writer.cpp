#include "text_writer.h"

#include <map>
#include <string>

#include "font_faces.h"

namespace zelk {
namespace {

// The embedded font of `font` under a resource name in `fonts`; the name
// is the font object's, so that every stream names one font alike.
std::string fontResource(fz_context* ctx, pdf_document* doc, pdf_obj* fonts, fz_font* font) {
  pdf_obj* added = pdf_add_cid_font(ctx, doc, font);
  const std::string name = "FVF" + std::to_string(pdf_to_num(ctx, added));
  fz_try(ctx) {
    // Named by its face rather than by the font file's own name, so that
    // reading the text back finds the face it was written in.
    if (const char* face = fz_font_name(ctx, font); face && *face) {
      pdf_dict_put_name(ctx, added, PDF_NAME(BaseFont), face);
      pdf_obj* descendant = pdf_array_get(ctx, pdf_dict_get(ctx, added, PDF_NAME(DescendantFonts)), 0);
      pdf_dict_put_name(ctx, descendant, PDF_NAME(BaseFont), face);
      pdf_obj* descriptor = pdf_dict_get(ctx, descendant, PDF_NAME(FontDescriptor));
      if (descriptor) pdf_dict_put_name(ctx, descriptor, PDF_NAME(FontName), face);
    }
    pdf_dict_puts(ctx, fonts, name.c_str(), added);
  }
  fz_always(ctx) { pdf_drop_obj(ctx, added); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return name;
}

}  // namespace

void writeGlyphRuns(fz_context* ctx, pdf_document* doc, pdf_obj* fonts, const std::vector<PageOverlay::Run>& runs,
                    fz_matrix toStream, bool yDown, fz_buffer* content) {
  if (runs.empty()) return;
  std::map<fz_font*, std::string> names;
  fz_font* helvetica = nullptr;
  fz_var(helvetica);
  fz_try(ctx) {
    fz_append_string(ctx, content, "BT\n");
    for (const PageOverlay::Run& run : runs) {
      fz_font* font = run.font.get();
      if (!font) continue;
      auto named = names.find(font);
      if (named == names.end()) {
        std::string name;
        fz_try(ctx) { name = fontResource(ctx, doc, fonts, font); }
        fz_catch(ctx) { name.clear(); }
        named = names.emplace(font, name).first;
      }
      bool standIn = named->second.empty();
      if (standIn) {
        // A font without an outline file (a Type 3 font, say) cannot be
        // embedded; Helvetica draws what it can of the run.
        if (!helvetica) helvetica = FontRegistry::instance().font(ctx, "Helvetica");
        if (!helvetica) continue;
        if (!names.count(helvetica)) names.emplace(helvetica, fontResource(ctx, doc, fonts, helvetica));
        named = names.find(helvetica);
      }
      fz_append_printf(ctx, content, "/%s %g Tf %g %g %g rg\n", named->second.c_str(), run.size, run.rgb[0],
                       run.rgb[1], run.rgb[2]);
      for (const PageOverlay::Glyph& g : run.glyphs) {
        int id = g.id;
        if (standIn) id = fz_encode_character(ctx, helvetica, g.unicode);
        if (id <= 0 || id > 0xffff) continue;
        const fz_matrix m =
            fz_concat(fz_make_matrix(1, 0, 0, yDown ? -1 : 1, g.x, g.y), toStream);
        fz_append_printf(ctx, content, "%g %g %g %g %g %g Tm <%04x> Tj\n", m.a, m.b, m.c, m.d, m.e, m.f, id);
      }
    }
    fz_append_string(ctx, content, "ET\n");
  }
  fz_always(ctx) { fz_drop_font(ctx, helvetica); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace zelk
