#include "font_embedding.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include FT_FONT_FORMATS_H
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace zelk {
namespace {

// MuPDF shares FreeType between threads under this lock.
class FreeTypeLock {
 public:
  explicit FreeTypeLock(fz_context* ctx) : ctx_(ctx) { fz_lock(ctx_, FZ_LOCK_FREETYPE); }
  ~FreeTypeLock() { fz_unlock(ctx_, FZ_LOCK_FREETYPE); }
  FreeTypeLock(const FreeTypeLock&) = delete;
  FreeTypeLock& operator=(const FreeTypeLock&) = delete;

 private:
  fz_context* ctx_;
};

FT_Face faceOf(fz_font* font) { return static_cast<FT_Face>(font->ft_face); }

// ---- Font programs ----

// One face of a TrueType or OpenType file (of a collection too) cut down to
// `glyphs` and what they are built from; `newGlyph` receives the index each
// kept glyph has in the subset. Null when HarfBuzz cannot subset the face.
fz_buffer* sfntSubset(fz_context* ctx, fz_font* font, const std::vector<int>& glyphs, std::map<int, int>& newGlyph) {
  unsigned char* data = nullptr;
  const size_t length = fz_buffer_storage(ctx, font->buffer, &data);
  int index = 0;
  {
    FreeTypeLock lock(ctx);
    index = static_cast<int>(faceOf(font)->face_index & 0xffff);
  }
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(length),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index));
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  hb_subset_plan_t* plan = nullptr;
  hb_face_t* subset = nullptr;
  fz_buffer* out = nullptr;
  if (input) {
    hb_set_t* kept = hb_subset_input_glyph_set(input);
    hb_set_add(kept, 0);
    for (int g : glyphs) hb_set_add(kept, static_cast<hb_codepoint_t>(g));
    // Text in PDF is shaped already: the layout tables serve nothing, and
    // their closure would pull in glyphs nobody drew.
    hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "morx", "kerx", "DSIG"}) {
      hb_set_add(dropped, hb_tag_from_string(tag, -1));
    }
    plan = hb_subset_plan_create_or_fail(face, input);
  }
  if (plan) subset = hb_subset_plan_execute_or_fail(plan);
  if (subset) {
    const hb_map_t* mapping = hb_subset_plan_old_to_new_glyph_mapping(plan);
    for (int g : glyphs) {
      const hb_codepoint_t mapped = hb_map_get(mapping, static_cast<hb_codepoint_t>(g));
      if (mapped != HB_MAP_VALUE_INVALID) newGlyph[g] = static_cast<int>(mapped);
    }
    hb_blob_t* result = hb_face_reference_blob(subset);
    unsigned size = 0;
    const char* bytes = hb_blob_get_data(result, &size);
    if (bytes && size > 0) {
      fz_try(ctx) { out = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes), size); }
      fz_catch(ctx) { out = nullptr; }
    }
    hb_blob_destroy(result);
    hb_face_destroy(subset);
  }
  if (plan) hb_subset_plan_destroy(plan);
  if (input) hb_subset_input_destroy(input);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return out;
}

// The lengths PDF asks of an embedded Type 1 program: its clear part, its
// encrypted part and its trailer of zeros. A program in segments (PFB) is
// joined into the plain form on the way.
fz_buffer* type1Program(fz_context* ctx, fz_font* font, int lengths[3]) {
  unsigned char* data = nullptr;
  const size_t size = fz_buffer_storage(ctx, font->buffer, &data);
  lengths[0] = lengths[1] = lengths[2] = 0;
  if (size > 6 && data[0] == 0x80) {
    fz_buffer* joined = fz_new_buffer(ctx, size);
    fz_try(ctx) {
      size_t at = 0;
      int part = 0;
      while (at + 6 <= size && data[at] == 0x80 && data[at + 1] != 3) {
        const int type = data[at + 1];
        const size_t n = data[at + 2] | (data[at + 3] << 8) | (data[at + 4] << 16) | (size_t(data[at + 5]) << 24);
        at += 6;
        if (n > size - at) break;
        if (type == 2) part = 1;
        else if (part == 1) part = 2;
        fz_append_data(ctx, joined, data + at, n);
        lengths[part] += static_cast<int>(n);
        at += n;
      }
    }
    fz_catch(ctx) {
      fz_drop_buffer(ctx, joined);
      fz_rethrow(ctx);
    }
    return joined;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t clear = text.find("eexec");
  if (clear == std::string_view::npos) {
    lengths[0] = static_cast<int>(size);
    return fz_keep_buffer(ctx, font->buffer);
  }
  clear += 5;
  while (clear < size && (text[clear] == '\r' || text[clear] == '\n' || text[clear] == ' ' || text[clear] == '\t')) {
    ++clear;
  }
  size_t trailer = size;
  if (const size_t mark = text.rfind("cleartomark"); mark != std::string_view::npos && mark > clear) {
    trailer = mark;
    while (trailer > clear && (text[trailer - 1] == '0' || text[trailer - 1] == '\r' || text[trailer - 1] == '\n' ||
                               text[trailer - 1] == ' ' || text[trailer - 1] == '\t')) {
      --trailer;
    }
  }
  lengths[0] = static_cast<int>(clear);
  lengths[1] = static_cast<int>(trailer - clear);
  lengths[2] = static_cast<int>(size - trailer);
  return fz_keep_buffer(ctx, font->buffer);
}

// ---- Dictionaries ----

// Six capitals that mark a subset, from the glyphs it holds.
std::string subsetTag(const std::vector<EmbeddedGlyph>& glyphs, const std::string& name) {
  uint32_t hash = 2166136261u;
  auto mix = [&](uint32_t v) { hash = (hash ^ v) * 16777619u; };
  for (char c : name) mix(static_cast<unsigned char>(c));
  for (const EmbeddedGlyph& g : glyphs) mix(static_cast<uint32_t>(g.glyph));
  std::string tag;
  for (int i = 0; i < 6; ++i, hash /= 26) tag.push_back(static_cast<char>('A' + hash % 26));
  return tag;
}

std::string baseNameOf(fz_context* ctx, fz_font* font) {
  std::string name = fz_font_name(ctx, font);
  // The name of a document's subset font carries its old tag.
  if (name.size() > 7 && name[6] == '+') name.erase(0, 7);
  if (name.empty()) name = "Font";
  return name;
}

int widthOf(fz_context* ctx, fz_font* font, int glyph) {
  const float w = fz_advance_glyph(ctx, font, glyph, 0);
  return std::isfinite(w) ? static_cast<int>(std::lround(w * 1000)) : 0;
}

void appendUtf16Hex(fz_context* ctx, fz_buffer* out, int unicode) {
  if (unicode < 0 || unicode > 0x10ffff || (unicode >= 0xd800 && unicode <= 0xdfff)) unicode = 0xfffd;
  if (unicode < 0x10000) {
    fz_append_printf(ctx, out, "%04x", unicode);
  } else {
    const int v = unicode - 0x10000;
    fz_append_printf(ctx, out, "%04x%04x", 0xd800 + (v >> 10), 0xdc00 + (v & 0x3ff));
  }
}

pdf_obj* toUnicodeStream(fz_context* ctx, pdf_document* doc, const std::vector<EmbeddedGlyph>& glyphs, bool simple) {
  fz_buffer* cmap = fz_new_buffer(ctx, 256 + glyphs.size() * 16);
  pdf_obj* stream = nullptr;
  fz_try(ctx) {
    fz_append_string(ctx, cmap,
                     "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n");
    fz_append_string(ctx, cmap, simple ? "<00> <FF>\n" : "<0000> <FFFF>\n");
    fz_append_string(ctx, cmap, "endcodespacerange\n");
    for (size_t from = 0; from < glyphs.size(); from += 100) {
      const size_t to = std::min(glyphs.size(), from + 100);
      fz_append_printf(ctx, cmap, "%d beginbfchar\n", static_cast<int>(to - from));
      for (size_t i = from; i < to; ++i) {
        fz_append_printf(ctx, cmap, simple ? "<%02x> <" : "<%04x> <", glyphs[i].code);
        appendUtf16Hex(ctx, cmap, glyphs[i].unicode);
        fz_append_string(ctx, cmap, ">\n");
      }
      fz_append_string(ctx, cmap, "endbfchar\n");
    }
    fz_append_string(ctx, cmap,
                     "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    stream = pdf_add_stream(ctx, doc, cmap, nullptr, 0);
  }
  fz_always(ctx) { fz_drop_buffer(ctx, cmap); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return stream;
}

pdf_obj* fontDescriptor(fz_context* ctx, pdf_document* doc, fz_font* font, const std::string& name) {
  fz_rect box = fz_make_rect(0, -0.2f, 1, 0.8f);
  {
    FreeTypeLock lock(ctx);
    FT_Face face = faceOf(font);
    if (face && face->units_per_EM > 0) {
      const float scale = 1.0f / face->units_per_EM;
      box = fz_make_rect(face->bbox.xMin * scale, face->bbox.yMin * scale, face->bbox.xMax * scale,
                         face->bbox.yMax * scale);
    }
  }
  pdf_obj* descriptor = pdf_add_new_dict(ctx, doc, 10);
  fz_try(ctx) {
    pdf_dict_put(ctx, descriptor, PDF_NAME(Type), PDF_NAME(FontDescriptor));
    pdf_dict_put_name(ctx, descriptor, PDF_NAME(FontName), name.c_str());
    // Symbolic: the glyphs are named by the font's own encoding or by ours.
    pdf_dict_put_int(ctx, descriptor, PDF_NAME(Flags), 4);
    pdf_obj* bbox = pdf_dict_put_array(ctx, descriptor, PDF_NAME(FontBBox), 4);
    for (float v : {box.x0, box.y0, box.x1, box.y1}) pdf_array_push_int(ctx, bbox, std::lround(v * 1000));
    pdf_dict_put_int(ctx, descriptor, PDF_NAME(ItalicAngle), 0);
    const int ascent = static_cast<int>(std::lround(fz_font_ascender(ctx, font) * 1000));
    pdf_dict_put_int(ctx, descriptor, PDF_NAME(Ascent), ascent);
    pdf_dict_put_int(ctx, descriptor, PDF_NAME(Descent), std::lround(fz_font_descender(ctx, font) * 1000));
    pdf_dict_put_int(ctx, descriptor, PDF_NAME(CapHeight), ascent);
    pdf_dict_put_int(ctx, descriptor, PDF_NAME(StemV), 80);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, descriptor);
    fz_rethrow(ctx);
  }
  return descriptor;
}

// Adds the program as a stream under `key` of the descriptor.
void putProgram(fz_context* ctx, pdf_document* doc, pdf_obj* descriptor, pdf_obj* key, fz_buffer* program,
                pdf_obj* subtype, const int* lengths) {
  pdf_obj* info = pdf_new_dict(ctx, doc, 3);
  pdf_obj* stream = nullptr;
  fz_var(stream);
  fz_try(ctx) {
    if (subtype) pdf_dict_put(ctx, info, PDF_NAME(Subtype), subtype);
    if (lengths) {
      pdf_dict_put_int(ctx, info, PDF_NAME(Length1), lengths[0]);
      pdf_dict_put_int(ctx, info, PDF_NAME(Length2), lengths[1]);
      pdf_dict_put_int(ctx, info, PDF_NAME(Length3), lengths[2]);
    } else if (key == PDF_NAME(FontFile2)) {
      pdf_dict_put_int(ctx, info, PDF_NAME(Length1), static_cast<int64_t>(fz_buffer_storage(ctx, program, nullptr)));
    }
    stream = pdf_add_stream(ctx, doc, program, info, 0);
    pdf_dict_put(ctx, descriptor, key, stream);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, stream);
    pdf_drop_obj(ctx, info);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

void fillSimpleFont(fz_context* ctx, pdf_document* doc, pdf_obj* dict, fz_font* font, FontProgram program,
                    const std::vector<EmbeddedGlyph>& glyphs) {
  const std::string name = baseNameOf(ctx, font);
  fz_buffer* file = nullptr;
  pdf_obj* descriptor = nullptr;
  pdf_obj* toUnicode = nullptr;
  fz_var(file);
  fz_var(descriptor);
  fz_var(toUnicode);
  fz_try(ctx) {
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Font));
    pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Type1));
    pdf_dict_put_name(ctx, dict, PDF_NAME(BaseFont), name.c_str());
    const int first = glyphs.front().code, last = glyphs.back().code;
    pdf_dict_put_int(ctx, dict, PDF_NAME(FirstChar), first);
    pdf_dict_put_int(ctx, dict, PDF_NAME(LastChar), last);
    pdf_obj* widths = pdf_dict_put_array(ctx, dict, PDF_NAME(Widths), last - first + 1);
    pdf_obj* encoding = pdf_dict_put_dict(ctx, dict, PDF_NAME(Encoding), 2);
    pdf_dict_put(ctx, encoding, PDF_NAME(Type), PDF_NAME(Encoding));
    pdf_obj* differences = pdf_dict_put_array(ctx, encoding, PDF_NAME(Differences), glyphs.size() + 1);
    size_t next = 0;
    for (int code = first; code <= last; ++code) {
      if (next < glyphs.size() && glyphs[next].code == code) {
        const EmbeddedGlyph& g = glyphs[next++];
        pdf_array_push_int(ctx, widths, widthOf(ctx, font, g.glyph));
        if (next == 1 || glyphs[next - 2].code != code - 1) pdf_array_push_int(ctx, differences, code);
        pdf_array_push_name(ctx, differences, glyphNameOf(ctx, font, g.glyph).c_str());
      } else {
        pdf_array_push_int(ctx, widths, 0);
      }
    }
    descriptor = fontDescriptor(ctx, doc, font, name);
    if (program == FontProgram::type1) {
      int lengths[3];
      file = type1Program(ctx, font, lengths);
      putProgram(ctx, doc, descriptor, PDF_NAME(FontFile), file, nullptr, lengths);
    } else {
      putProgram(ctx, doc, descriptor, PDF_NAME(FontFile3), font->buffer, PDF_NAME(Type1C), nullptr);
    }
    pdf_dict_put(ctx, dict, PDF_NAME(FontDescriptor), descriptor);
    toUnicode = toUnicodeStream(ctx, doc, glyphs, true);
    pdf_dict_put(ctx, dict, PDF_NAME(ToUnicode), toUnicode);
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, file);
    pdf_drop_obj(ctx, descriptor);
    pdf_drop_obj(ctx, toUnicode);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

void fillCidFont(fz_context* ctx, pdf_document* doc, pdf_obj* dict, fz_font* font, FontProgram program,
                 const std::vector<EmbeddedGlyph>& glyphs) {
  fz_buffer* file = nullptr;
  fz_buffer* cidToGid = nullptr;
  pdf_obj* descendant = nullptr;
  pdf_obj* descriptor = nullptr;
  pdf_obj* toUnicode = nullptr;
  pdf_obj* map = nullptr;
  fz_var(file);
  fz_var(cidToGid);
  fz_var(descendant);
  fz_var(descriptor);
  fz_var(toUnicode);
  fz_var(map);
  fz_try(ctx) {
    std::map<int, int> newGlyph;
    bool subset = false;
    if (program == FontProgram::trueType || program == FontProgram::openTypeCff) {
      std::vector<int> used;
      for (const EmbeddedGlyph& g : glyphs) used.push_back(g.glyph);
      file = sfntSubset(ctx, font, used, newGlyph);
      subset = file != nullptr;
      if (!file) {
        // Only a whole file can go in unchanged, never one face of a collection.
        unsigned char* data = nullptr;
        const size_t size = fz_buffer_storage(ctx, font->buffer, &data);
        if (size >= 4 && std::memcmp(data, "ttcf", 4) == 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot subset the face");
        file = fz_keep_buffer(ctx, font->buffer);
      }
    } else {
      file = fz_keep_buffer(ctx, font->buffer);
    }
    const std::string name = (subset ? subsetTag(glyphs, baseNameOf(ctx, font)) + "+" : "") + baseNameOf(ctx, font);

    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Font));
    pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Type0));
    pdf_dict_put_name(ctx, dict, PDF_NAME(BaseFont), name.c_str());
    pdf_dict_put(ctx, dict, PDF_NAME(Encoding), PDF_NAME(Identity_H));

    descendant = pdf_add_new_dict(ctx, doc, 8);
    pdf_dict_put(ctx, descendant, PDF_NAME(Type), PDF_NAME(Font));
    const bool trueType = program == FontProgram::trueType;
    pdf_dict_put(ctx, descendant, PDF_NAME(Subtype), trueType ? PDF_NAME(CIDFontType2) : PDF_NAME(CIDFontType0));
    pdf_dict_put_name(ctx, descendant, PDF_NAME(BaseFont), name.c_str());
    pdf_obj* info = pdf_dict_put_dict(ctx, descendant, PDF_NAME(CIDSystemInfo), 3);
    pdf_dict_put_string(ctx, info, PDF_NAME(Registry), "Adobe", 5);
    pdf_dict_put_string(ctx, info, PDF_NAME(Ordering), "Identity", 8);
    pdf_dict_put_int(ctx, info, PDF_NAME(Supplement), 0);
    pdf_obj* widths = pdf_dict_put_array(ctx, descendant, PDF_NAME(W), glyphs.size() * 2);
    for (const EmbeddedGlyph& g : glyphs) {
      pdf_array_push_int(ctx, widths, g.code);
      pdf_array_push_array(ctx, widths, 1);
      pdf_array_push_int(ctx, pdf_array_get(ctx, widths, pdf_array_len(ctx, widths) - 1), widthOf(ctx, font, g.glyph));
    }

    if (trueType) {
      if (!subset) {
        pdf_dict_put(ctx, descendant, PDF_NAME(CIDToGIDMap), PDF_NAME(Identity));
      } else {
        // The codes are the glyphs' indices in the whole face; the map
        // takes them to their indices in the subset.
        const int top = glyphs.empty() ? 0 : std::max_element(glyphs.begin(), glyphs.end(), [](auto& a, auto& b) {
                                                  return a.code < b.code;
                                                })->code;
        cidToGid = fz_new_buffer(ctx, (top + 1) * 2);
        std::vector<unsigned char> bytes(static_cast<size_t>(top + 1) * 2, 0);
        for (const EmbeddedGlyph& g : glyphs) {
          const auto found = newGlyph.find(g.glyph);
          const int mapped = found == newGlyph.end() ? 0 : found->second;
          bytes[g.code * 2] = static_cast<unsigned char>(mapped >> 8);
          bytes[g.code * 2 + 1] = static_cast<unsigned char>(mapped & 0xff);
        }
        fz_append_data(ctx, cidToGid, bytes.data(), bytes.size());
        map = pdf_add_stream(ctx, doc, cidToGid, nullptr, 0);
        pdf_dict_put(ctx, descendant, PDF_NAME(CIDToGIDMap), map);
      }
    }

    descriptor = fontDescriptor(ctx, doc, font, name);
    if (trueType) putProgram(ctx, doc, descriptor, PDF_NAME(FontFile2), file, nullptr, nullptr);
    else if (program == FontProgram::openTypeCff) putProgram(ctx, doc, descriptor, PDF_NAME(FontFile3), file, PDF_NAME(OpenType), nullptr);
    else putProgram(ctx, doc, descriptor, PDF_NAME(FontFile3), file, PDF_NAME(CIDFontType0C), nullptr);
    pdf_dict_put(ctx, descendant, PDF_NAME(FontDescriptor), descriptor);

    pdf_obj* descendants = pdf_dict_put_array(ctx, dict, PDF_NAME(DescendantFonts), 1);
    pdf_array_push(ctx, descendants, descendant);
    toUnicode = toUnicodeStream(ctx, doc, glyphs, false);
    pdf_dict_put(ctx, dict, PDF_NAME(ToUnicode), toUnicode);
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, file);
    fz_drop_buffer(ctx, cidToGid);
    pdf_drop_obj(ctx, descendant);
    pdf_drop_obj(ctx, descriptor);
    pdf_drop_obj(ctx, toUnicode);
    pdf_drop_obj(ctx, map);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace

FontProgram fontProgramOf(fz_context* ctx, fz_font* font) {
  if (!font || !font->buffer || !font->ft_face || font->t3procs) return FontProgram::none;
  FreeTypeLock lock(ctx);
  FT_Face face = faceOf(font);
  const char* format = FT_Get_Font_Format(face);
  const std::string kind = format ? format : "";
  if (kind == "TrueType" && FT_IS_SFNT(face)) return FontProgram::trueType;
  if (kind == "CFF") {
    if (FT_IS_SFNT(face)) return FontProgram::openTypeCff;
    FT_Bool cid = 0;
    return FT_Get_CID_Is_Internally_CID_Keyed(face, &cid) == 0 && cid ? FontProgram::cidCff : FontProgram::bareCff;
  }
  if (kind == "Type 1") return FontProgram::type1;
  return FontProgram::none;
}

int cidOfGlyph(fz_context* ctx, fz_font* font, FontProgram program, int glyph) {
  if (program != FontProgram::cidCff && program != FontProgram::openTypeCff) return glyph;
  FreeTypeLock lock(ctx);
  FT_UInt cid = 0;
  if (FT_Get_CID_From_Glyph_Index(faceOf(font), static_cast<FT_UInt>(glyph), &cid) == 0) return static_cast<int>(cid);
  return glyph;
}

std::string glyphNameOf(fz_context* ctx, fz_font* font, int glyph) {
  if (!font || !font->ft_face) return {};
  FreeTypeLock lock(ctx);
  FT_Face face = faceOf(font);
  char name[64] = {};
  if (!FT_HAS_GLYPH_NAMES(face) || FT_Get_Glyph_Name(face, static_cast<FT_UInt>(glyph), name, sizeof name) != 0) {
    return {};
  }
  return name;
}

void fillFontDictionary(fz_context* ctx, pdf_document* doc, pdf_obj* dict, fz_font* font, FontProgram program,
                        const std::vector<EmbeddedGlyph>& glyphs) {
  if (glyphs.empty() || program == FontProgram::none) fz_throw(ctx, FZ_ERROR_GENERIC, "nothing to embed");
  std::vector<EmbeddedGlyph> sorted = glyphs;
  std::sort(sorted.begin(), sorted.end(), [](const EmbeddedGlyph& a, const EmbeddedGlyph& b) { return a.code < b.code; });
  if (isSimpleProgram(program)) fillSimpleFont(ctx, doc, dict, font, program, sorted);
  else fillCidFont(ctx, doc, dict, font, program, sorted);
}

}  // namespace zelk
