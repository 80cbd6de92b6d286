/*
 * Records how each glyph on a page was painted, so that it can be looked up later by its origin. A
 * device derived from MuPDF's receives the page's text calls and passes each glyph to the shared
 * map, where calls for the same origin add up. The lookup then turns the collected flags into one
 * render mode. Origins are comparable only if they come from a run with the same matrix.
 */
#include "text_paint.h"

#include <algorithm>
#include <cmath>

namespace zelk {
namespace {

// `super` has to stay the first member: the callbacks receive an `fz_device*` and cast it back to
// this struct.
struct PaintDevice {
  fz_device super;
  TextPaints* paints;
};

uint32_t argbOf(fz_context* ctx, fz_colorspace* space, const float* colour) {
  float rgb[3] = {0, 0, 0};
  // A missing or unconvertible colour becomes opaque black. The error is caught here so that one
  // bad colour does not end the run over the page.
  if (space && colour) {
    fz_try(ctx) { fz_convert_color(ctx, space, colour, fz_device_rgb(ctx), rgb, nullptr, fz_default_color_params); }
    fz_catch(ctx) { rgb[0] = rgb[1] = rgb[2] = 0; }
  }
  auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return 0xff000000u | (byte(rgb[0]) << 16) | (byte(rgb[1]) << 8) | byte(rgb[2]);
}

void noteText(fz_device* dev, const fz_text* text, fz_matrix ctm, bool filled, bool stroked, bool hidden,
              uint32_t strokeColour) {
  TextPaints* paints = reinterpret_cast<PaintDevice*>(dev)->paints;
  for (const fz_text_span* span = text->head; span; span = span->next) {
    // The glyphs' width against their height as drawn: the horizontal
    // scaling, whatever the text is turned by.
    const fz_matrix trm = fz_concat(span->trm, ctm);
    // The second row of the matrix gives the height and the first the width, both as lengths, so
    // rotation cancels out. A width of 6 against a height of 12 gives 0.5; a zero height or width
    // falls back to 1.
    const float height = std::hypot(trm.c, trm.d);
    const float scale = height > 0 ? std::hypot(trm.a, trm.b) / height : 1;
    for (int i = 0; i < span->len; ++i) {
      const fz_point origin = fz_transform_point_xy(span->items[i].x, span->items[i].y, ctm);
      paints->note(origin, filled, stroked, hidden, strokeColour, scale > 0 ? scale : 1);
      // A ligature's glyph is followed by its further characters, which
      // have none of their own: it stands for no one character.
      const bool ligature = i + 1 < span->len && span->items[i + 1].gid < 0;
      paints->noteGlyph(origin, span->font, span->items[i].gid, ligature ? -1 : span->items[i].ucs);
    }
  }
}

}  // namespace

// Rounding absorbs small float differences, so 9.996 and 10.004 both become 1000. Glyphs that
// share a rounded origin share one entry.
std::pair<long, long> TextPaints::keyOf(fz_point origin) {
  // Hundredths of a point: the same glyph gives the same origin to every device.
  return {std::lround(origin.x * 100), std::lround(origin.y * 100)};
}

void TextPaints::note(fz_point origin, bool filled, bool stroked, bool hidden, uint32_t strokeColour,
                      float horizontalScale) {
  Seen& seen = glyphs_[keyOf(origin)];
  seen.horizontalScale = horizontalScale;
  // The flags only ever turn on, so text filled by one call and stroked by another ends up with
  // both. The scaling is that of the latest call.
  seen.filled = seen.filled || filled;
  seen.hidden = seen.hidden || hidden;
  if (stroked) {
    seen.stroked = true;
    seen.strokeColour = strokeColour;
  }
}

void TextPaints::noteGlyph(fz_point origin, const fz_font* font, int glyph, int unicode) {
  // An item without a glyph must not overwrite the font and glyph already noted at this origin.
  if (glyph < 0) return;
  Seen& seen = glyphs_[keyOf(origin)];
  seen.font = font;
  seen.glyph = glyph;
  seen.unicode = unicode;
}

TextPaint TextPaints::at(fz_point origin) const {
  const auto found = glyphs_.find(keyOf(origin));
  if (found == glyphs_.end()) return {};
  const Seen& seen = found->second;
  // Hidden is only the starting value, and the branches below override it when the glyph was also
  // painted. Text that is filled and also clips has both flags and comes out as 0, not 3.
  TextPaint paint{seen.hidden ? 3 : 0, 0xff000000, seen.horizontalScale, seen.font, seen.glyph, seen.unicode};
  if (seen.filled && seen.stroked) {
    paint.renderMode = 2;
    paint.strokeColour = seen.strokeColour;
  } else if (seen.stroked) {
    paint.renderMode = 1;
    paint.strokeColour = seen.strokeColour;
  } else if (seen.filled) {
    paint.renderMode = 0;
  }
  return paint;
}

TextPaints TextPaints::read(fz_context* ctx, fz_page* page) {
  TextPaints paints;
  auto* dev = fz_new_derived_device(ctx, PaintDevice);
  // The device points at the local map, so it is dropped before the map is returned.
  dev->paints = &paints;
  dev->super.fill_text = [](fz_context*, fz_device* d, const fz_text* text, fz_matrix ctm, fz_colorspace*,
                            const float*, float, fz_color_params) { noteText(d, text, ctm, true, false, false, 0); };
  dev->super.stroke_text = [](fz_context* c, fz_device* d, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                              fz_colorspace* space, const float* colour, float, fz_color_params) {
    noteText(d, text, ctm, false, true, false, argbOf(c, space, colour));
  };
  dev->super.ignore_text = [](fz_context*, fz_device* d, const fz_text* text, fz_matrix ctm) {
    noteText(d, text, ctm, false, false, true, 0);
  };
  // Text that only clips (mode 7) paints nothing; written again it stays
  // unpainted. Modes 4 to 6 fill or stroke as well, which counts first.
  dev->super.clip_text = [](fz_context*, fz_device* d, const fz_text* text, fz_matrix ctm, fz_rect) {
    noteText(d, text, ctm, false, false, true, 0);
  };
  dev->super.clip_stroke_text = [](fz_context*, fz_device* d, const fz_text* text, const fz_stroke_state*,
                                   fz_matrix ctm, fz_rect) { noteText(d, text, ctm, false, false, true, 0); };
  fz_try(ctx) {
    // Runs the page's own contents without its annotations; under the identity matrix the origins
    // stay in page space.
    fz_run_page_contents(ctx, page, &dev->super, fz_identity, nullptr);
    fz_close_device(ctx, &dev->super);
  }
  fz_always(ctx) { fz_drop_device(ctx, &dev->super); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return paints;
}

}  // namespace zelk
