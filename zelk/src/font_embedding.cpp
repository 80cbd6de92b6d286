#include "font_embedding.h"

#include "font_faces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include FT_FONT_FORMATS_H
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
// `retainGlyphs` keeps every glyph at its index (the rest left empty), for
// programs whose glyphs the written codes name by index.
fz_buffer* sfntSubset(fz_context* ctx, fz_font* font, const std::vector<EmbeddedGlyph>& glyphs, bool retainGlyphs,
                      std::map<int, int>& newGlyph) {
  unsigned char* data = nullptr;
  const size_t length = fz_buffer_storage(ctx, font->buffer, &data);
  const int index = faceIndexOf(ctx, font);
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
    // The characters keep their map to the glyphs, so that the text can be
    // edited again in the subset it was written in.
    hb_set_t* characters = hb_subset_input_unicode_set(input);
    for (const EmbeddedGlyph& g : glyphs) {
      hb_set_add(kept, static_cast<hb_codepoint_t>(g.glyph));
      for (char32_t c : g.text) hb_set_add(characters, static_cast<hb_codepoint_t>(c));
    }
    // Text in PDF is shaped already: the layout tables serve nothing, and
    // their closure would pull in glyphs nobody drew.
    hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "morx", "kerx", "DSIG"}) {
      hb_set_add(dropped, hb_tag_from_string(tag, -1));
    }
    if (retainGlyphs) hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    plan = hb_subset_plan_create_or_fail(face, input);
  }
  if (plan) subset = hb_subset_plan_execute_or_fail(plan);
  if (subset) {
    const hb_map_t* mapping = hb_subset_plan_old_to_new_glyph_mapping(plan);
    for (const EmbeddedGlyph& g : glyphs) {
      const hb_codepoint_t mapped = hb_map_get(mapping, static_cast<hb_codepoint_t>(g.glyph));
      if (mapped != HB_MAP_VALUE_INVALID) newGlyph[g.glyph] = static_cast<int>(mapped);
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

// ---- Vertical metrics of CFF outlines ----

// Readers that take the CFF outlines out of an OpenType face (MuPDF among
// them) set their lines by the program's FontBBox, not by the face's
// ascent and descent, and would find the written lines taller than they
// were laid out. The FontBBox's bottom and top become the face's descent
// and ascent where their numbers fit the bytes the old ones took.

uint32_t bigEndian(const unsigned char* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// Writes `value` as a DICT integer of exactly `length` bytes; false when
// it does not fit them.
bool putCffInteger(unsigned char* at, size_t length, int value) {
  if (length == 1 && value >= -107 && value <= 107) {
    at[0] = static_cast<unsigned char>(value + 139);
  } else if (length == 2 && value >= 108 && value <= 1131) {
    at[0] = static_cast<unsigned char>((value - 108) / 256 + 247);
    at[1] = static_cast<unsigned char>((value - 108) % 256);
  } else if (length == 2 && value <= -108 && value >= -1131) {
    at[0] = static_cast<unsigned char>((-value - 108) / 256 + 251);
    at[1] = static_cast<unsigned char>((-value - 108) % 256);
  } else if (length == 3 && value >= -32768 && value <= 32767) {
    at[0] = 28;
    at[1] = static_cast<unsigned char>((value >> 8) & 0xff);
    at[2] = static_cast<unsigned char>(value & 0xff);
  } else if (length == 5) {
    at[0] = 29;
    for (int i = 0; i < 4; ++i) at[1 + i] = static_cast<unsigned char>((static_cast<uint32_t>(value) >> (24 - 8 * i)) & 0xff);
  } else {
    return false;
  }
  return true;
}

// The data of the first entry of the INDEX at `at`, and where the INDEX ends.
bool cffIndexFirst(const unsigned char* cff, size_t size, size_t at, size_t& first, size_t& firstEnd, size_t& end) {
  if (at + 2 > size) return false;
  const uint32_t count = bigEndian(cff + at, 2);
  if (count == 0) {
    first = firstEnd = end = at + 2;
    return true;
  }
  if (at + 3 > size) return false;
  const int offSize = cff[at + 2];
  if (offSize < 1 || offSize > 4) return false;
  const size_t offsets = at + 3, data = offsets + (count + 1) * offSize - 1;
  if (offsets + (count + 1) * offSize > size) return false;
  first = data + bigEndian(cff + offsets, offSize);
  firstEnd = data + bigEndian(cff + offsets + offSize, offSize);
  end = data + bigEndian(cff + offsets + count * offSize, offSize);
  return first <= firstEnd && firstEnd <= end && end <= size;
}

void fitCffFontBBox(unsigned char* cff, size_t size, int descent, int ascent) {
  if (size < 4) return;
  size_t first = 0, firstEnd = 0, end = 0;
  if (!cffIndexFirst(cff, size, cff[2], first, firstEnd, end)) return;  // the Name INDEX
  if (!cffIndexFirst(cff, size, end, first, firstEnd, end)) return;     // the Top DICT INDEX
  struct Operand {
    size_t at, length;
  };
  std::vector<Operand> operands;
  for (size_t p = first; p < firstEnd;) {
    const unsigned char b = cff[p];
    size_t length = 0;
    if (b == 28) length = 3;
    else if (b == 29) length = 5;
    else if (b == 30) {
      length = 1;
      while (p + length < firstEnd && (cff[p + length] & 0x0f) != 0x0f && (cff[p + length] & 0xf0) != 0xf0) ++length;
      ++length;
    } else if (b >= 32 && b <= 246) length = 1;
    else if (b >= 247 && b <= 254) length = 2;
    if (length > 0) {
      operands.push_back({p, length});
      p += length;
      continue;
    }
    // An operator.
    if (b == 5 && operands.size() == 4) {
      for (int i : {1, 3}) {
        const Operand& o = operands[i];
        if (cff[o.at] == 30 || o.at + o.length > firstEnd) return;
      }
      std::vector<unsigned char> saved(cff + operands[1].at, cff + operands[3].at + operands[3].length);
      if (!putCffInteger(cff + operands[1].at, operands[1].length, descent) ||
          !putCffInteger(cff + operands[3].at, operands[3].length, ascent)) {
        std::copy(saved.begin(), saved.end(), cff + operands[1].at);
      }
      return;
    }
    operands.clear();
    p += b == 12 ? 2 : 1;
  }
}

// Where the 'CFF ' table of an OpenType file lies in it; false when the
// file has none.
bool openTypeCffTable(const unsigned char* data, size_t size, size_t& offset, size_t& length) {
  if (size < 12 || std::memcmp(data, "OTTO", 4) != 0) return false;
  const uint32_t tables = bigEndian(data + 4, 2);
  for (uint32_t i = 0; i < tables && 12 + 16 * (i + 1) <= size; ++i) {
    const unsigned char* entry = data + 12 + 16 * i;
    if (std::memcmp(entry, "CFF ", 4) != 0) continue;
    offset = bigEndian(entry + 8, 4);
    length = bigEndian(entry + 12, 4);
    return offset <= size && length <= size - offset && length > 0;
  }
  return false;
}

// Fits the FontBBox of the 'CFF ' table of an OpenType file to the face's
// vertical metrics (font units).
void fitOpenTypeCffMetrics(fz_context* ctx, fz_buffer* file, int descent, int ascent) {
  unsigned char* data = nullptr;
  const size_t size = fz_buffer_storage(ctx, file, &data);
  size_t offset = 0, length = 0;
  if (ascent > descent && openTypeCffTable(data, size, offset, length)) {
    fitCffFontBBox(data + offset, length, descent, ascent);
  }
}

// The 'CFF ' table of an OpenType file as a program of its own; null when
// the file has none.
fz_buffer* bareCffOfOpenType(fz_context* ctx, fz_buffer* file) {
  unsigned char* data = nullptr;
  const size_t size = fz_buffer_storage(ctx, file, &data);
  size_t offset = 0, length = 0;
  if (!openTypeCffTable(data, size, offset, length)) return nullptr;
  return fz_new_buffer_from_copied_data(ctx, data + offset, length);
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

// A stream of `data` packed with Flate: incremental saves write streams
// as they are given.
pdf_obj* addPackedStream(fz_context* ctx, pdf_document* doc, fz_buffer* data, pdf_obj* info) {
  size_t packedLength = 0;
  unsigned char* packed = fz_new_deflated_data_from_buffer(ctx, &packedLength, data, FZ_DEFLATE_BEST);
  fz_buffer* buffer = nullptr;
  pdf_obj* stream = nullptr;
  fz_var(buffer);
  fz_try(ctx) {
    buffer = fz_new_buffer_from_data(ctx, packed, packedLength);
    packed = nullptr;
    if (!info) info = pdf_new_dict(ctx, doc, 1);
    else pdf_keep_obj(ctx, info);
    fz_try(ctx) {
      pdf_dict_put(ctx, info, PDF_NAME(Filter), PDF_NAME(FlateDecode));
      stream = pdf_add_stream(ctx, doc, buffer, info, 1);
    }
    fz_always(ctx) { pdf_drop_obj(ctx, info); }
    fz_catch(ctx) { fz_rethrow(ctx); }
  }
  fz_always(ctx) {
    fz_free(ctx, packed);
    fz_drop_buffer(ctx, buffer);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return stream;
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
    std::vector<const EmbeddedGlyph*> mapped;
    for (const EmbeddedGlyph& g : glyphs) {
      if (!g.text.empty()) mapped.push_back(&g);
    }
    for (size_t from = 0; from < mapped.size(); from += 100) {
      const size_t to = std::min(mapped.size(), from + 100);
      fz_append_printf(ctx, cmap, "%d beginbfchar\n", static_cast<int>(to - from));
      for (size_t i = from; i < to; ++i) {
        fz_append_printf(ctx, cmap, simple ? "<%02x> <" : "<%04x> <", mapped[i]->code);
        for (char32_t c : mapped[i]->text) appendUtf16Hex(ctx, cmap, static_cast<int>(c));
        fz_append_string(ctx, cmap, ">\n");
      }
      fz_append_string(ctx, cmap, "endbfchar\n");
    }
    fz_append_string(ctx, cmap,
                     "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    stream = addPackedStream(ctx, doc, cmap, nullptr);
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
    stream = addPackedStream(ctx, doc, program, info);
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
  // A document's subset goes back in as it came, and keeps the tag that
  // tells readers it is one.
  const std::string tagged = fz_font_name(ctx, font);
  const bool subset = program != FontProgram::standard && tagged.size() > 7 && tagged[6] == '+' &&
                      std::all_of(tagged.begin(), tagged.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
  const std::string name = subset ? tagged : baseNameOf(ctx, font);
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
        pdf_array_push_int(ctx, widths, glyphWidthOf(ctx, font, g.glyph));
        if (next == 1 || glyphs[next - 2].code != code - 1) pdf_array_push_int(ctx, differences, code);
        pdf_array_push_name(ctx, differences, glyphNameOf(ctx, font, g.glyph).c_str());
      } else {
        pdf_array_push_int(ctx, widths, 0);
      }
    }
    // A standard face goes by its name alone, with the widths and
    // encoding as written.
    if (program != FontProgram::standard) {
      descriptor = fontDescriptor(ctx, doc, font, name);
      if (program == FontProgram::type1) {
        int lengths[3];
        file = type1Program(ctx, font, lengths);
        putProgram(ctx, doc, descriptor, PDF_NAME(FontFile), file, nullptr, lengths);
      } else {
        putProgram(ctx, doc, descriptor, PDF_NAME(FontFile3), font->buffer, PDF_NAME(Type1C), nullptr);
      }
      pdf_dict_put(ctx, dict, PDF_NAME(FontDescriptor), descriptor);
    }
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
      // A CID-keyed CFF program finds its glyphs by CID, which its charset
      // keeps through subsetting; one keyed by names is read with CID =
      // glyph index, so its glyphs must keep their indices.
      bool cidKeyed = false;
      if (program == FontProgram::openTypeCff) {
        FreeTypeLock lock(ctx);
        FT_Bool keyed = 0;
        cidKeyed = FT_Get_CID_Is_Internally_CID_Keyed(faceOf(font), &keyed) == 0 && keyed;
      }
      file = sfntSubset(ctx, font, glyphs, program == FontProgram::openTypeCff && !cidKeyed, newGlyph);
      subset = file != nullptr;
      if (subset && program == FontProgram::openTypeCff) {
        int ascent = 0, descent = 0;
        {
          FreeTypeLock lock(ctx);
          ascent = faceOf(font)->ascender;
          descent = faceOf(font)->descender;
        }
        fitOpenTypeCffMetrics(ctx, file, descent, ascent);
        // The subset's glyphs have new indices, its charset their CIDs.
        // Some readers take the codes of an OpenType program for glyph
        // indices; every reader looks a bare CID-keyed program's glyphs up
        // by CID.
        if (cidKeyed) {
          if (fz_buffer* bare = bareCffOfOpenType(ctx, file)) {
            fz_drop_buffer(ctx, file);
            file = bare;
            program = FontProgram::cidCff;
          }
        }
      }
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
      pdf_array_push_int(ctx, pdf_array_get(ctx, widths, pdf_array_len(ctx, widths) - 1), glyphWidthOf(ctx, font, g.glyph));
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
        map = addPackedStream(ctx, doc, cidToGid, nullptr);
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
    if (FT_Get_CID_Is_Internally_CID_Keyed(face, &cid) == 0 && cid) return FontProgram::cidCff;
    // MuPDF's own programs of the standard faces: readers have their own.
    const auto registered = FontRegistry::instance().face(font->name);
    return registered && registered->file.empty() ? FontProgram::standard : FontProgram::bareCff;
  }
  if (kind == "Type 1") return FontProgram::type1;
  return FontProgram::none;
}

int faceIndexOf(fz_context* ctx, fz_font* font) {
  if (!font || !font->ft_face) return 0;
  FreeTypeLock lock(ctx);
  return static_cast<int>(faceOf(font)->face_index & 0xffff);
}

int cidOfGlyph(fz_context* ctx, fz_font* font, FontProgram program, int glyph) {
  if (program != FontProgram::cidCff && program != FontProgram::openTypeCff) return glyph;
  FreeTypeLock lock(ctx);
  FT_UInt cid = 0;
  if (FT_Get_CID_From_Glyph_Index(faceOf(font), static_cast<FT_UInt>(glyph), &cid) == 0) return static_cast<int>(cid);
  return glyph;
}

int glyphWidthOf(fz_context* ctx, fz_font* font, int glyph) {
  const float w = fz_advance_glyph(ctx, font, glyph, 0);
  return std::isfinite(w) ? static_cast<int>(std::lround(w * 1000)) : 0;
}

int unicodeGlyphOf(fz_context* ctx, fz_font* font, int unicode) {
  // A font without a FreeType face (a Type 3 font) maps no characters:
  // MuPDF hands the character back as its glyph, which names whatever the
  // font's code of that number draws, or nothing. Its glyphs are reached
  // through those the page drew with it.
  if (!font || !font->ft_face || unicode <= 0) return 0;
  bool sfntWithoutUnicode = false;
  {
    FreeTypeLock lock(ctx);
    FT_Face face = faceOf(font);
    FT_CharMap chosen = face->charmap;
    if (chosen && chosen->encoding == FT_ENCODING_UNICODE) return static_cast<int>(FT_Get_Char_Index(face, unicode));
    int glyph = 0;
    bool hasUnicode = false;
    for (int i = 0; i < face->num_charmaps; ++i) hasUnicode = hasUnicode || face->charmaps[i]->encoding == FT_ENCODING_UNICODE;
    if (hasUnicode && FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
      glyph = static_cast<int>(FT_Get_Char_Index(face, unicode));
      if (chosen) FT_Set_Charmap(face, chosen);
    }
    if (glyph != 0 || hasUnicode) return glyph;
    sfntWithoutUnicode = FT_IS_SFNT(face);
  }
  if (sfntWithoutUnicode) {
    // A symbol or Macintosh map: MuPDF reads those as PDF asks.
    int glyph = 0;
    fz_try(ctx) { glyph = fz_encode_character(ctx, font, unicode); }
    fz_catch(ctx) { glyph = 0; }
    return glyph;
  }
  FreeTypeLock lock(ctx);
  FT_Face face = faceOf(font);
  int glyph = 0;
  if (FT_HAS_GLYPH_NAMES(face)) {
    // A program without a Unicode map may still name its glyphs.
    char uni[16];
    std::snprintf(uni, sizeof uni, unicode < 0x10000 ? "uni%04X" : "u%X", unicode);
    glyph = static_cast<int>(FT_Get_Name_Index(face, uni));
  }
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
