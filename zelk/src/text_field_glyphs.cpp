#include "text_field_glyphs.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "font_embedding.h"
#include "page_overlay.h"
#include "text_writer.h"
#include "widget_appearances.h"

namespace zelk {
namespace {

struct LaidOutCharacter {
  int rune = 0;
  float x = 0, y = 0;  // origin on the baseline, in the appearance's space
  float size = 0;
};

// The field's value as MuPDF lays it out for its appearance (and for the
// caret), each character where the appearance's own space puts it.
std::vector<LaidOutCharacter> laidOutValue(fz_context* ctx, pdf_annot* widget, pdf_obj* appearance) {
  fz_layout_block* block = pdf_layout_text_widget(ctx, widget);
  fz_matrix toAppearance = fz_identity;
  fz_try(ctx) {
    // Layout space to the page, the page to the file's space, and that to
    // the appearance's own space, as MuPDF places the appearance.
    fz_matrix pageCtm;
    pdf_page_transform(ctx, pdf_annot_page(ctx, widget), nullptr, &pageCtm);
    const fz_matrix placed = fz_concat(pdf_xobject_matrix(ctx, appearance), pdf_annot_transform(ctx, widget));
    toAppearance = fz_concat(fz_concat(block->matrix, fz_invert_matrix(pageCtm)), fz_invert_matrix(placed));
  }
  fz_catch(ctx) {
    fz_drop_layout(ctx, block);
    fz_rethrow(ctx);
  }
  std::vector<LaidOutCharacter> out;
  for (fz_layout_line* line = block->head; line; line = line->next) {
    for (fz_layout_char* c = line->text; c; c = c->next) {
      int rune = 0;
      fz_chartorune(&rune, c->p);
      const fz_point at = fz_transform_point_xy(c->x, line->y, toAppearance);
      out.push_back({rune, at.x, at.y, line->font_size});
    }
  }
  fz_drop_layout(ctx, block);
  return out;
}

bool formFontEncodes(int rune) { return rune < ' ' || fz_windows_1252_from_unicode(rune) >= 0; }

// The form's font of that name as MuPDF draws it, Helvetica for a missing
// one. A new reference.
fz_font* loadFormFont(fz_context* ctx, pdf_document* doc, pdf_obj* formFont) {
  if (!formFont) return fz_new_base14_font(ctx, "Helvetica");
  pdf_font_desc* desc = pdf_load_font(ctx, doc, nullptr, formFont);
  fz_font* font = fz_keep_font(ctx, desc->font);
  pdf_drop_font(ctx, desc);
  return font;
}

// Runs of glyphs that draw the characters, in the form's font where it has
// the glyph, else in MuPDF's own font that has it. Characters no font has
// are left out.
std::vector<PageOverlay::Run> glyphRuns(fz_context* ctx, fz_font* formFont,
                                        const std::vector<LaidOutCharacter>& characters, const float rgb[3]) {
  std::vector<PageOverlay::Run> runs;
  for (const LaidOutCharacter& c : characters) {
    if (c.rune < ' ') continue;
    fz_font* font = formFont;
    int glyph = unicodeGlyphOf(ctx, formFont, c.rune);
    if (glyph <= 0) glyph = fz_encode_character_with_fallback(ctx, formFont, c.rune, 0, FZ_LANG_UNSET, &font);
    if (glyph <= 0 || !font) continue;
    if (runs.empty() || runs.back().font.get() != font || runs.back().size != c.size) {
      PageOverlay::Run run;
      run.font = shareFont(fz_keep_font(ctx, font));
      run.size = c.size;
      std::copy(rgb, rgb + 3, run.rgb);
      runs.push_back(std::move(run));
    }
    runs.back().glyphs.push_back({glyph, c.rune, c.x, c.y, {}});
  }
  return runs;
}

void rgbOf(int n, const float* colour, float rgb[3]) {
  switch (n) {
    case 1:
      rgb[0] = rgb[1] = rgb[2] = colour[0];
      break;
    case 3:
      std::copy(colour, colour + 3, rgb);
      break;
    case 4:
      for (int i = 0; i < 3; ++i) rgb[i] = (1 - colour[i]) * (1 - colour[3]);
      break;
    default:
      rgb[0] = rgb[1] = rgb[2] = 0;
  }
}

// Where the appearance's text object starts and where it ends (after its
// "ET"); npos when it has none.
std::pair<size_t, size_t> textObjectOf(const std::string& content) {
  const auto isSpace = [&](size_t at) {
    return at >= content.size() || std::isspace(static_cast<unsigned char>(content[at]));
  };
  size_t begin = 0;
  for (begin = content.find("BT"); begin != std::string::npos; begin = content.find("BT", begin + 2)) {
    if ((begin == 0 || isSpace(begin - 1)) && isSpace(begin + 2)) break;
  }
  size_t end = content.rfind("ET");
  for (; end != std::string::npos && end > begin;
       end = end == 0 ? std::string::npos : content.rfind("ET", end - 1)) {
    if (isSpace(end - 1) && isSpace(end + 2)) break;
  }
  if (begin == std::string::npos || end == std::string::npos || end <= begin)
    return {std::string::npos, std::string::npos};
  return {begin, end + 2};
}

std::string streamText(fz_context* ctx, pdf_obj* stream) {
  fz_buffer* buffer = pdf_load_stream(ctx, stream);
  unsigned char* data = nullptr;
  const size_t length = fz_buffer_storage(ctx, buffer, &data);
  std::string text(reinterpret_cast<const char*>(data), length);
  fz_drop_buffer(ctx, buffer);
  return text;
}

// Objects numbered from here on were made since the document was read: a
// document being edited keeps its changes in sections of their own, above
// those of the file. None for a document without such sections.
int firstObjectMadeSinceRead(pdf_document* doc) {
  if (doc->num_incremental_sections <= 0) return INT_MAX;
  int read = 0;
  for (int i = doc->num_incremental_sections; i < doc->num_xref_sections; ++i) {
    read = std::max(read, doc->xref_sections[i].num_objects);
  }
  return read;
}

// Deletes `object` and the objects it leads to that were made since the
// document was read, as a font written for an appearance leads to its
// descriptor, program and character map, which no other object shares.
void deleteMadeObjects(fz_context* ctx, pdf_document* doc, pdf_obj* object, int firstMade, int depth = 0) {
  // A font's objects lie a few levels down; a loop or a deep tree ends here.
  constexpr int kDeepest = 8;
  if (depth > kDeepest) return;
  if (pdf_is_indirect(ctx, object)) {
    const int number = pdf_to_num(ctx, object);
    if (number < firstMade || number >= pdf_xref_len(ctx, doc) || pdf_is_null(ctx, object)) return;
    object = pdf_resolve_indirect(ctx, object);
    pdf_obj* held = pdf_keep_obj(ctx, object);
    fz_try(ctx) {
      pdf_delete_object(ctx, doc, number);
      deleteMadeObjects(ctx, doc, held, firstMade, depth + 1);
    }
    fz_always(ctx) { pdf_drop_obj(ctx, held); }
    fz_catch(ctx) { fz_rethrow(ctx); }
    return;
  }
  for (int i = 0; i < pdf_array_len(ctx, object); ++i) {
    deleteMadeObjects(ctx, doc, pdf_array_get(ctx, object, i), firstMade, depth + 1);
  }
  for (int i = 0; i < pdf_dict_len(ctx, object); ++i) {
    deleteMadeObjects(ctx, doc, pdf_dict_get_val(ctx, object, i), firstMade, depth + 1);
  }
}

// The fonts an earlier drawing wrote for the appearance that it names no
// longer, written since the document was read, go: every keystroke draws
// the field anew.
void dropFontsLeftBehind(fz_context* ctx, pdf_document* doc, pdf_obj* fontsBefore, pdf_obj* fontsNow) {
  const int firstMade = firstObjectMadeSinceRead(doc);
  for (int i = 0; i < pdf_dict_len(ctx, fontsBefore); ++i) {
    pdf_obj* font = pdf_dict_get_val(ctx, fontsBefore, i);
    const char* name = pdf_to_name(ctx, pdf_dict_get_key(ctx, fontsBefore, i));
    if (!pdf_is_indirect(ctx, font) || name != writtenFontName(pdf_to_num(ctx, font))) continue;
    bool named = false;
    for (int j = 0; j < pdf_dict_len(ctx, fontsNow) && !named; ++j) {
      named = pdf_to_num(ctx, pdf_dict_get_val(ctx, fontsNow, j)) == pdf_to_num(ctx, font);
    }
    if (!named) deleteMadeObjects(ctx, doc, font, firstMade);
  }
}

void drawInFontsOfItsOwn(fz_context* ctx, pdf_annot* widget) {
  if (pdf_widget_type(ctx, widget) != PDF_WIDGET_TYPE_TEXT) return;
  pdf_obj* field = pdf_annot_obj(ctx, widget);
  if (isPasswordField(ctx, field)) return;
  if (isTurnedInItsBox(ctx, field)) return;
  pdf_obj* appearance = pdf_dict_getp(ctx, field, "AP/N");
  if (!pdf_is_stream(ctx, appearance) || !pdf_is_indirect(ctx, appearance)) return;
  pdf_document* doc = pdf_annot_page(ctx, widget)->doc;
  const char* fontName = nullptr;
  float size = 0;
  int colourCount = 0;
  float colour[4] = {0, 0, 0, 0};
  pdf_annot_default_appearance(ctx, widget, &fontName, &size, &colourCount, colour);
  pdf_obj* formFont = formFontNamed(ctx, doc, fontName);
  // A composite form font takes the characters it has as they are.
  if (pdf_name_eq(ctx, pdf_dict_get(ctx, formFont, PDF_NAME(Subtype)), PDF_NAME(Type0))) return;

  const std::vector<LaidOutCharacter> characters = laidOutValue(ctx, widget, appearance);
  if (std::all_of(characters.begin(), characters.end(),
                  [](const LaidOutCharacter& c) { return formFontEncodes(c.rune); }))
    return;
  const std::string content = streamText(ctx, appearance);
  const auto [textBegin, textEnd] = textObjectOf(content);
  if (textBegin == std::string::npos) return;
  float rgb[3];
  rgbOf(colourCount, colour, rgb);

  fz_font* font = loadFormFont(ctx, doc, formFont);
  std::vector<PageOverlay::Run> runs;
  fz_try(ctx) { runs = glyphRuns(ctx, font, characters, rgb); }
  fz_always(ctx) { fz_drop_font(ctx, font); }
  fz_catch(ctx) { fz_rethrow(ctx); }

  fz_buffer* drawn = nullptr;
  pdf_obj* resources = nullptr;
  pdf_obj* fonts = nullptr;
  fz_var(drawn);
  fz_var(resources);
  fz_var(fonts);
  fz_try(ctx) {
    // Resources and fonts of the appearance's own: the ones MuPDF gave it
    // may be shared.
    pdf_obj* oldResources = pdf_dict_get(ctx, appearance, PDF_NAME(Resources));
    resources = pdf_is_dict(ctx, oldResources) ? pdf_copy_dict(ctx, oldResources) : pdf_new_dict(ctx, doc, 1);
    pdf_obj* oldFonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
    fonts = pdf_is_dict(ctx, oldFonts) ? pdf_copy_dict(ctx, oldFonts) : pdf_new_dict(ctx, doc, 2);
    drawn = fz_new_buffer(ctx, content.size() + 256);
    fz_append_data(ctx, drawn, content.data(), textBegin);
    writeGlyphRuns(ctx, doc, fonts, runs, fz_identity, false, drawn);
    fz_append_data(ctx, drawn, content.data() + textEnd, content.size() - textEnd);
    pdf_dict_put(ctx, resources, PDF_NAME(Font), fonts);
    pdf_dict_put(ctx, appearance, PDF_NAME(Resources), resources);
    pdf_update_stream(ctx, doc, appearance, drawn, 0);
    // The appearance is the field's own now: no later update may take it
    // for a change that asks for another.
    pdf_clean_obj(ctx, field);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, fonts);
    pdf_drop_obj(ctx, resources);
    fz_drop_buffer(ctx, drawn);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace

void drawTextBeyondFormFont(fz_context* ctx, pdf_annot* widget, pdf_obj* fontsBefore) {
  drawInFontsOfItsOwn(ctx, widget);
  dropFontsLeftBehind(ctx, pdf_annot_page(ctx, widget)->doc, fontsBefore,
                      pdf_dict_getp(ctx, pdf_annot_obj(ctx, widget), "AP/N/Resources/Font"));
}

}  // namespace zelk
