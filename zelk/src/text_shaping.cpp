/*
 * Shapes one run of text with HarfBuzz, using the font program MuPDF holds, and returns glyphs
 * with advances and offsets as fractions of the em. Fonts that are neither TrueType nor OpenType
 * CFF, and empty text, give an empty result.
 */
#include "text_shaping.h"

#include <hb.h>

#include "font_embedding.h"

namespace zelk {

std::vector<ShapedGlyph> shapeRun(fz_context* ctx, fz_font* font, const std::vector<uint32_t>& text, bool rightToLeft) {
  std::vector<ShapedGlyph> glyphs;
  const FontProgram program = fontProgramOf(ctx, font);
  if (text.empty() || (program != FontProgram::trueType && program != FontProgram::openTypeCff)) return glyphs;
  unsigned char* data = nullptr;
  const size_t size = fz_buffer_storage(ctx, font->buffer, &data);
  // The blob borrows the font's bytes without copying them, so the font's buffer has to outlive
  // it; it is released before returning.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(size),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(faceIndexOf(ctx, font)));
  hb_font_t* hbFont = hb_font_create(face);
  const int upem = static_cast<int>(hb_face_get_upem(face));
  // With the scale set to the units per em, positions come back in font units: an advance of 1024
  // at 2048 units per em becomes 0.5.
  hb_font_set_scale(hbFont, upem, upem);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  // Fills in only what is still unset, such as the script, so the direction given above holds.
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(hbFont, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
  if (upem > 0) {
    for (unsigned i = 0; i < count; ++i) {
      // After shaping, `codepoint` holds a glyph index, and `cluster` an index into `text`.
      glyphs.push_back({static_cast<int>(info[i].codepoint), static_cast<int>(info[i].cluster),
                        static_cast<float>(position[i].x_advance) / upem, static_cast<float>(position[i].x_offset) / upem,
                        static_cast<float>(position[i].y_offset) / upem});
    }
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(hbFont);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return glyphs;
}

}  // namespace zelk
