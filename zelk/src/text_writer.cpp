#include "text_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "document_info.h"
#include "font_embedding.h"
#include "font_faces.h"

namespace zelk {

// One font dictionary of the written text: a font, or for a simple font
// one set of up to 255 of its glyphs.
struct GlyphTextWriter::FontSlot {
  fz_font* font = nullptr;  // kept
  FontProgram program = FontProgram::none;
  pdf_obj* dict = nullptr;  // indirect, filled by finish()
  std::string name;         // the resource name
  std::map<int, int> codeOfGlyph;
  std::vector<EmbeddedGlyph> glyphs;
  int nextCode = 1;  // of a simple font
  // The document's own Type 3 font: its dictionary goes in as it is, and
  // its codes are its glyphs.
  bool documents = false;

  bool oneByte() const { return documents || isSimpleProgram(program); }
  bool full() const { return isSimpleProgram(program) && nextCode > 255; }
};

namespace {

// A file that claims PDF/A conformance (in its XMP metadata) must embed
// every font, the standard faces too.
bool claimsPdfA(fz_context* ctx, pdf_document* doc) {
  const std::optional<std::string> packet = metadataPacket(ctx, doc);
  return packet && packet->find("pdfaid:part") != std::string::npos;
}

// Text drawn in a Tr mode that strokes gets the run's stroke colour.
bool modeStrokes(int mode) { return mode == 1 || mode == 2 || mode == 5 || mode == 6; }

// Whether two MuPDF fonts are loads of one Type 3 font: the store may have
// let the first go and loaded the dictionary again.
bool sameType3Font(fz_font* a, fz_font* b) {
  if (a == b) return true;
  if (!a->t3procs || !b->t3procs || !a->t3widths || !b->t3widths ||
      std::memcmp(&a->t3matrix, &b->t3matrix, sizeof a->t3matrix) != 0) {
    return false;
  }
  for (int i = 0; i < 256; ++i) {
    fz_buffer* pa = a->t3procs[i];
    fz_buffer* pb = b->t3procs[i];
    if (!pa != !pb || a->t3widths[i] != b->t3widths[i]) return false;
    if (pa && (pa->len != pb->len || std::memcmp(pa->data, pb->data, pa->len) != 0)) return false;
  }
  return true;
}

// The dictionary of the Type 3 font among the fonts of `resources`, and of
// the forms they draw, that MuPDF loads as `font`; null when none is.
// `foundIn` receives the resources that name it.
pdf_obj* type3DictionaryIn(fz_context* ctx, pdf_document* doc, pdf_obj* resources, fz_font* font,
                           std::vector<pdf_obj*>& seen, pdf_obj*& foundIn) {
  if (!pdf_is_dict(ctx, resources) || seen.size() > 64 ||
      std::find(seen.begin(), seen.end(), resources) != seen.end()) {
    return nullptr;
  }
  seen.push_back(resources);
  pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
  for (int i = 0; i < pdf_dict_len(ctx, fonts); ++i) {
    pdf_obj* dict = pdf_dict_get_val(ctx, fonts, i);
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Subtype)), PDF_NAME(Type3))) continue;
    pdf_font_desc* desc = nullptr;
    fz_try(ctx) { desc = pdf_load_font(ctx, doc, resources, dict); }
    fz_catch(ctx) { desc = nullptr; }
    const bool same = desc && desc->font && sameType3Font(desc->font, font);
    pdf_drop_font(ctx, desc);
    if (same) {
      foundIn = resources;
      return dict;
    }
  }
  pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
  for (int i = 0; i < pdf_dict_len(ctx, xobjects); ++i) {
    pdf_obj* form = pdf_dict_get_val(ctx, xobjects, i);
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, form, PDF_NAME(Subtype)), PDF_NAME(Form))) continue;
    if (pdf_obj* found =
            type3DictionaryIn(ctx, doc, pdf_dict_get(ctx, form, PDF_NAME(Resources)), font, seen, foundIn)) {
      return found;
    }
  }
  return nullptr;
}

bool isPdfWhitespace(int c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0; }

// Adds to `names` every name that the glyph procedure `proc` writes: the
// names of the resources it draws from among them, and any others (marked
// content tags, inline image keys), which may only keep a resource more.
// False when the procedure cannot be read to its end.
bool addNamesOfGlyph(fz_context* ctx, pdf_obj* proc, std::set<std::string>& names) {
  if (!pdf_is_stream(ctx, proc)) return true;
  fz_stream* in = nullptr;
  pdf_lexbuf buffer;
  pdf_lexbuf_init(ctx, &buffer, PDF_LEXBUF_SMALL);
  bool whole = true;
  fz_var(in);
  fz_try(ctx) {
    in = pdf_open_stream(ctx, proc);
    for (pdf_token token = pdf_lex(ctx, in, &buffer); token != PDF_TOK_EOF;
         token = pdf_lex(ctx, in, &buffer)) {
      if (token == PDF_TOK_ERROR) {
        whole = false;
        break;
      }
      if (token == PDF_TOK_NAME) {
        names.insert(buffer.scratch);
      } else if (token == PDF_TOK_KEYWORD && std::strcmp(buffer.scratch, "ID") == 0) {
        // An inline image's samples are no tokens: they end at EI.
        int before = fz_read_byte(ctx, in), at = fz_read_byte(ctx, in);
        for (;;) {
          if (at == EOF) break;
          if (at == 'E' && isPdfWhitespace(before) && fz_peek_byte(ctx, in) == 'I') {
            fz_read_byte(ctx, in);
            const int after = fz_peek_byte(ctx, in);
            if (after == EOF || isPdfWhitespace(after)) break;
          }
          before = at;
          at = fz_read_byte(ctx, in);
        }
      }
    }
  }
  fz_always(ctx) {
    fz_drop_stream(ctx, in);
    pdf_lexbuf_fin(ctx, &buffer);
  }
  fz_catch(ctx) { whole = false; }
  return whole;
}

// Of `resources`, what the glyph procedures of the Type 3 font `font` name:
// each kind of resource with only the entries whose names they write, a new
// dictionary. Null when a procedure cannot be read, as what it draws is then
// unknown.
pdf_obj* resourcesOfGlyphs(fz_context* ctx, pdf_document* doc, pdf_obj* font, pdf_obj* resources) {
  std::set<std::string> names;
  pdf_obj* procs = pdf_dict_get(ctx, font, PDF_NAME(CharProcs));
  for (int i = 0; i < pdf_dict_len(ctx, procs); ++i) {
    if (!addNamesOfGlyph(ctx, pdf_dict_get_val(ctx, procs, i), names)) return nullptr;
  }
  pdf_obj* out = pdf_new_dict(ctx, doc, 8);
  fz_try(ctx) {
    for (int i = 0; i < pdf_dict_len(ctx, resources); ++i) {
      pdf_obj* key = pdf_dict_get_key(ctx, resources, i);
      pdf_obj* kind = pdf_dict_get_val(ctx, resources, i);
      if (!pdf_is_dict(ctx, kind)) {
        pdf_dict_put_drop(ctx, out, key, pdf_deep_copy_obj(ctx, kind));  // /ProcSet
        continue;
      }
      pdf_obj* kept = nullptr;
      for (int k = 0; k < pdf_dict_len(ctx, kind); ++k) {
        pdf_obj* name = pdf_dict_get_key(ctx, kind, k);
        if (!names.count(pdf_to_name(ctx, name))) continue;
        if (!kept) kept = pdf_dict_put_dict(ctx, out, key, 4);
        // A direct value would take the new dictionary for its parent.
        pdf_dict_put_drop(ctx, kept, name, pdf_deep_copy_obj(ctx, pdf_dict_get_val(ctx, kind, k)));
      }
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, out);
    fz_rethrow(ctx);
  }
  return out;
}

}  // namespace

pdf_obj* type3FontCarrying(fz_context* ctx, pdf_document* doc, pdf_obj* font, pdf_obj* namedIn) {
  if (!namedIn || !pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type3)) ||
      pdf_dict_get(ctx, font, PDF_NAME(Resources))) {
    return nullptr;
  }
  pdf_obj* copy = pdf_add_object_drop(ctx, doc, pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, font)));
  fz_try(ctx) {
    // Only what the glyphs draw: the rest of the resources, what the user
    // took off the page among it, would stay in the file through the copy.
    if (pdf_obj* drawn = resourcesOfGlyphs(ctx, doc, copy, namedIn))
      pdf_dict_put_drop(ctx, copy, PDF_NAME(Resources), drawn);
    // A shared direct dictionary would take the copy for its parent.
    else if (pdf_is_indirect(ctx, namedIn))
      pdf_dict_put(ctx, copy, PDF_NAME(Resources), namedIn);
    else
      pdf_dict_put_drop(ctx, copy, PDF_NAME(Resources), pdf_deep_copy_obj(ctx, namedIn));
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, copy);
    fz_rethrow(ctx);
  }
  return copy;
}

GlyphTextWriter::GlyphTextWriter(fz_context* ctx, pdf_document* doc, pdf_obj* fonts, pdf_obj* sources)
    : ctx_(ctx), doc_(doc), fonts_(fonts), sources_(sources), embedStandard_(claimsPdfA(ctx, doc)) {}

GlyphTextWriter::~GlyphTextWriter() {
  for (auto& slot : slots_) {
    pdf_drop_obj(ctx_, slot->dict);
    fz_drop_font(ctx_, slot->font);
  }
  fz_drop_font(ctx_, helvetica_);
}

GlyphTextWriter::FontSlot* GlyphTextWriter::slotFor(fz_font* font, int glyph) {
  if (auto found = current_.find(font); found != current_.end()) {
    FontSlot* slot = found->second;
    if (!slot || slot->codeOfGlyph.count(glyph) || !slot->full()) return slot;
  }
  FontProgram program = fontProgramOf(ctx_, font);
  pdf_obj* own = program == FontProgram::none ? documentFontOf(font) : nullptr;
  if (program == FontProgram::none && !own) return current_[font] = nullptr;
  if (program == FontProgram::standard && embedStandard_) program = FontProgram::bareCff;
  auto slot = std::make_unique<FontSlot>();
  slot->font = fz_keep_font(ctx_, font);
  slot->program = program;
  slot->documents = own != nullptr;
  slots_.push_back(std::move(slot));
  FontSlot* made = slots_.back().get();
  made->dict = own ? own : pdf_add_new_dict(ctx_, doc_, 8);
  made->name = writtenFontName(pdf_to_num(ctx_, made->dict));
  pdf_dict_puts(ctx_, fonts_, made->name.c_str(), made->dict);
  return current_[font] = made;
}

pdf_obj* GlyphTextWriter::documentFontOf(fz_font* font) {
  if (!sources_ || !font || !font->t3procs) return nullptr;
  std::vector<pdf_obj*> seen;
  pdf_obj* foundIn = nullptr;
  pdf_obj* dict = type3DictionaryIn(ctx_, doc_, sources_, font, seen, foundIn);
  if (!dict) return nullptr;
  // The written text's resources are not those that named the font: one
  // that draws from those is written as a copy that carries them. One
  // written in the resources directly is copied too, into an object of its
  // own, which the written text's fonts name.
  if (pdf_obj* carrier = type3FontCarrying(ctx_, doc_, dict, foundIn)) return carrier;
  return pdf_is_indirect(ctx_, dict) ? pdf_keep_obj(ctx_, dict)
                                     : pdf_add_object_drop(ctx_, doc_, pdf_deep_copy_obj(ctx_, dict));
}

void GlyphTextWriter::write(const std::vector<PageOverlay::Run>& runs, fz_matrix toStream, bool yDown,
                            fz_buffer* content) {
  if (runs.empty()) return;
  fz_append_string(ctx_, content, "BT\n");
  const PageOverlay::Run* state = nullptr;  // the run whose mode and colours are set
  for (const PageOverlay::Run& run : runs) {
    if (!run.font || !(run.size > 0) || !(run.horizontalScale > 0)) continue;
    if (!state ? run.horizontalScale != 1 : state->horizontalScale != run.horizontalScale) {
      fz_append_printf(ctx_, content, "%g Tz\n", run.horizontalScale * 100);
    }
    if (!state || state->renderMode != run.renderMode || !std::equal(run.rgb, run.rgb + 3, state->rgb)) {
      fz_append_printf(ctx_, content, "%d Tr %g %g %g rg\n", run.renderMode, run.rgb[0], run.rgb[1], run.rgb[2]);
    }
    if (modeStrokes(run.renderMode) &&
        (!state || !modeStrokes(state->renderMode) || !std::equal(run.strokeRgb, run.strokeRgb + 3, state->strokeRgb))) {
      fz_append_printf(ctx_, content, "%g %g %g RG\n", run.strokeRgb[0], run.strokeRgb[1], run.strokeRgb[2]);
    }
    state = &run;
    // Glyphs on one baseline in one font go into one TJ array, each placed
    // by the difference between where it stands and where the advances of
    // those before it leave it.
    const FontSlot* selected = nullptr;
    bool open = false;
    float lineX = 0, lineY = 0;
    double pen = 0;  // from the array's first glyph, in text space
    for (const PageOverlay::Glyph& g : run.glyphs) {
      fz_font* font = run.font.get();
      int glyph = g.id;
      FontSlot* slot = slotFor(font, glyph);
      if (slot && !slot->documents && isSimpleProgram(slot->program) && !slot->codeOfGlyph.count(glyph) &&
          glyphNameOf(ctx_, font, glyph).empty()) {
        slot = nullptr;  // a simple font names its glyphs; this one has no name
      }
      if (!slot) {
        // A font without an embeddable program (a Type 3 font, say):
        // Helvetica draws what it can of the run.
        if (!helvetica_) helvetica_ = FontRegistry::instance().font(ctx_, "Helvetica");
        if (!helvetica_) continue;
        font = helvetica_;
        glyph = unicodeGlyphOf(ctx_, helvetica_, g.unicode);
        if (glyph <= 0) continue;
        slot = slotFor(font, glyph);
        if (!slot) continue;
      }
      auto known = slot->codeOfGlyph.find(glyph);
      if (known == slot->codeOfGlyph.end()) {
        const int code = slot->documents                  ? glyph
                         : isSimpleProgram(slot->program) ? slot->nextCode++
                                                          : cidOfGlyph(ctx_, font, slot->program, glyph);
        if (code < 0 || code > (slot->oneByte() ? 0xff : 0xffff)) continue;
        known = slot->codeOfGlyph.emplace(glyph, code).first;
        std::u32string text;
        if (g.unicode > 0) text = std::u32string(1, static_cast<char32_t>(g.unicode)) + g.more;
        slot->glyphs.push_back({code, glyph, std::move(text)});
      }
      if (!open || slot != selected || g.y != lineY) {
        if (open) fz_append_string(ctx_, content, "] TJ\n");
        if (slot != selected) fz_append_printf(ctx_, content, "/%s %g Tf\n", slot->name.c_str(), run.size);
        selected = slot;
        const fz_matrix m = fz_concat(fz_make_matrix(1, 0, 0, yDown ? -1 : 1, g.x, g.y), toStream);
        fz_append_printf(ctx_, content, "%g %g %g %g %g %g Tm [", m.a, m.b, m.c, m.d, m.e, m.f);
        open = true;
        lineX = g.x;
        lineY = g.y;
        pen = 0;
      } else {
        // An adjustment is in the text's own units, which Tz scales.
        const double unit = run.size * run.horizontalScale;
        const double adjust = std::round(-((g.x - lineX) - pen) * 10000 / unit) / 10;
        if (adjust != 0) {
          fz_append_printf(ctx_, content, "%g", adjust);
          pen -= adjust * unit / 1000;
        }
      }
      fz_append_printf(ctx_, content, slot->oneByte() ? "<%02x>" : "<%04x>", known->second);
      pen += glyphWidthOf(ctx_, font, glyph) * run.size * run.horizontalScale / 1000.0;
    }
    if (open) fz_append_string(ctx_, content, "] TJ\n");
  }
  fz_append_string(ctx_, content, "ET\n");
}

void GlyphTextWriter::finish() {
  for (auto& slot : slots_) {
    if (slot->glyphs.empty()) {
      pdf_dict_dels(ctx_, fonts_, slot->name.c_str());
      continue;
    }
    if (slot->documents) continue;
    fillFontDictionary(ctx_, doc_, slot->dict, slot->font, slot->program, slot->glyphs);
  }
}

void writeBlocksText(fz_context* ctx, pdf_document* doc, pdf_obj* fonts,
                     const std::function<void(GlyphTextWriter&)>& write, pdf_obj* sources) {
  bool failed = false;
  {
    GlyphTextWriter writer(ctx, doc, fonts, sources);
    fz_try(ctx) {
      write(writer);
      writer.finish();
    }
    fz_catch(ctx) { failed = true; }
  }
  if (failed) fz_rethrow(ctx);
}

std::string writtenFontName(int object) { return "FVF" + std::to_string(object); }

void writeGlyphRuns(fz_context* ctx, pdf_document* doc, pdf_obj* fonts, const std::vector<PageOverlay::Run>& runs,
                    fz_matrix toStream, bool yDown, fz_buffer* content) {
  writeBlocksText(ctx, doc, fonts, [&](GlyphTextWriter& writer) { writer.write(runs, toStream, yDown, content); });
}

}  // namespace zelk
