/*
 * Changes a page's text while it is drawn: a forwarding MuPDF device leaves out or moves glyphs on
 * their way to another device, and a separate function paints the overlay's own runs. Both public
 * constructors share one builder; a set overlay comes with a zero shift, a null one means shifting
 * only. Painted and invisible text goes through withKept, which has keptText build a filtered
 * copy, with hidden deciding about the glyphs. MuPDF errors travel on to the caller once the
 * temporary text is dropped.
 */
#include "page_overlay.h"

#include <cmath>

namespace zelk {
namespace {

// Passes everything on to its target but text, which it may leave out in
// part (the glyphs an overlay hides) or move (by `textShift`, device space).
struct TextDevice {
  // Must stay the first member: MuPDF hands the callbacks a plain fz_device pointer, and
  // asTextDevice casts it back to the whole struct.
  fz_device super;
  // Borrowed: no close or drop callback is set below, so closing or dropping this device leaves
  // the target open for its owner to finish.
  fz_device* target;
  const PageOverlay* overlay;  // null: every glyph is kept
  fz_point textShift;
};

TextDevice* asTextDevice(fz_device* dev) { return reinterpret_cast<TextDevice*>(dev); }
fz_device* target(fz_device* dev) { return asTextDevice(dev)->target; }
// The shift is applied after `ctm`, so it is not scaled with the text. With a scale of 2 and a
// shift of 10, x = 5 lands at 2 * 5 + 10 = 20; the other order would give 30.
fz_matrix shifted(fz_device* dev, fz_matrix ctm) {
  const fz_point shift = asTextDevice(dev)->textShift;
  return fz_concat(ctm, fz_translate(shift.x, shift.y));
}

// How far a glyph the page reads back may stand from where it was written.
constexpr float kOriginSlack = 0.1f;  // points

// Tries the cheap test first, the glyph's origin against the listed origins, and measures the
// glyph only when none matches. Either test alone is enough to hide it.
bool hidden(fz_context* ctx, const PageOverlay& overlay, fz_font* font, fz_matrix trm, int glyph, fz_matrix ctm) {
  const fz_point origin = fz_transform_point(fz_make_point(trm.e, trm.f), ctm);
  // The slack holds for each axis on its own: with a listed origin of (100, 200), a glyph at
  // (100.05, 200) matches and one at (100.2, 200) does not.
  for (const fz_point& p : overlay.hiddenOrigins) {
    if (std::fabs(p.x - origin.x) <= kOriginSlack && std::fabs(p.y - origin.y) <= kOriginSlack) return true;
  }
  // The box is measured in text space through `trm`, then taken to page coordinates, where the
  // overlay's rectangles are.
  fz_rect box = fz_bound_glyph(ctx, font, glyph < 0 ? 0 : glyph, trm);
  box = fz_transform_rect(box, ctm);
  // Testing the middle keeps neighbours that merely reach into a rectangle: a glyph from x = 10 to
  // 20 has its middle at 15, so a rectangle from 0 to 16 can hide it, but one from 0 to 14 cannot.
  const fz_point middle{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
  for (const fz_rect& r : overlay.hidden) {
    if (fz_is_point_inside_rect(middle, r)) return true;
  }
  return false;
}

// The text without the hidden glyphs; null when nothing is left. `ctm`
// takes the text to page coordinates.
fz_text* keptText(fz_context* ctx, const fz_text* text, fz_matrix ctm, const PageOverlay& overlay) {
  // Made before fz_try: if this throws, there is nothing to drop yet.
  fz_text* kept = fz_new_text(ctx);
  bool any = false;
  fz_try(ctx) {
    for (const fz_text_span* span = text->head; span; span = span->next) {
      // Starts afresh with each span, so a continuation at the head of a span is kept whatever
      // happened to the span before.
      bool dropping = false;
      for (int i = 0; i < span->len; ++i) {
        const fz_text_item& item = span->items[i];
        // The span's matrix carries size and slant only; each item brings its own position, which
        // has to be filled in before the glyph is tested or shown.
        fz_matrix trm = span->trm;
        trm.e = item.x;
        trm.f = item.y;
        // A glyph of -1 continues the one before (a ligature's extra characters).
        if (item.gid >= 0) dropping = hidden(ctx, overlay, span->font, trm, item.gid, ctm);
        // A continuation item does not change `dropping`, so it shares the fate of the glyph it
        // belongs to; otherwise characters of a hidden ligature would stay behind in the text.
        if (dropping) continue;
        fz_show_glyph(ctx, kept, span->font, trm, item.gid, item.ucs, span->wmode, span->bidi_level,
                      static_cast<fz_bidi_direction>(span->markup_dir), static_cast<fz_text_language>(span->language));
        any = true;
      }
    }
  }
  fz_catch(ctx) {
    fz_drop_text(ctx, kept);
    fz_rethrow(ctx);
  }
  // An empty text is reported as null so that withKept can skip the target altogether.
  if (!any) {
    fz_drop_text(ctx, kept);
    return nullptr;
  }
  return kept;
}

// Draws what the device keeps of `text`, where it puts it.
template <typename Draw>
void withKept(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, Draw draw) {
  const PageOverlay* overlay = asTextDevice(dev)->overlay;
  // With no overlay the original text goes through uncopied, and only the matrix changes.
  if (!overlay) return draw(text, shifted(dev, ctm));
  // Filtering uses the matrix without the shift, since the overlay's positions are those of the
  // page as written; the shift only affects where the kept text is drawn.
  fz_text* kept = keptText(ctx, text, ctm, *overlay);
  if (!kept) return;
  // The copy belongs to this call, so it must be dropped even when the target throws.
  fz_try(ctx) { draw(kept, shifted(dev, ctm)); }
  fz_always(ctx) { fz_drop_text(ctx, kept); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

fz_device* newTextDevice(fz_context* ctx, fz_device* targetDevice, const PageOverlay* overlay,
                         fz_point textShift) {
  // The device comes zeroed, and MuPDF skips a call whose callback is null. A kind of drawing
  // without a forwarder below would therefore vanish without an error.
  auto* dev = fz_new_derived_device(ctx, TextDevice);
  dev->target = targetDevice;
  dev->overlay = overlay;
  dev->textShift = textShift;
  // The callbacks are plain function pointers, so these lambdas capture nothing and reach their
  // state through the device argument.
  dev->super.fill_path = [](fz_context* c, fz_device* d, const fz_path* p, int eo, fz_matrix m, fz_colorspace* cs,
                            const float* col, float a, fz_color_params cp) { fz_fill_path(c, target(d), p, eo, m, cs, col, a, cp); };
  dev->super.stroke_path = [](fz_context* c, fz_device* d, const fz_path* p, const fz_stroke_state* s, fz_matrix m,
                              fz_colorspace* cs, const float* col, float a, fz_color_params cp) {
    fz_stroke_path(c, target(d), p, s, m, cs, col, a, cp);
  };
  dev->super.clip_path = [](fz_context* c, fz_device* d, const fz_path* p, int eo, fz_matrix m, fz_rect sc) {
    fz_clip_path(c, target(d), p, eo, m, sc);
  };
  dev->super.clip_stroke_path = [](fz_context* c, fz_device* d, const fz_path* p, const fz_stroke_state* s,
                                   fz_matrix m, fz_rect sc) { fz_clip_stroke_path(c, target(d), p, s, m, sc); };
  dev->super.fill_text = [](fz_context* c, fz_device* d, const fz_text* t, fz_matrix m, fz_colorspace* cs,
                            const float* col, float a, fz_color_params cp) {
    // Capturing by reference is fine here, because withKept calls the lambda before it returns.
    // `at` is the matrix with the shift already in it.
    withKept(c, d, t, m, [&](const fz_text* kept, fz_matrix at) {
      fz_fill_text(c, target(d), kept, at, cs, col, a, cp);
    });
  };
  dev->super.stroke_text = [](fz_context* c, fz_device* d, const fz_text* t, const fz_stroke_state* s,
                              fz_matrix m, fz_colorspace* cs, const float* col, float a, fz_color_params cp) {
    withKept(c, d, t, m, [&](const fz_text* kept, fz_matrix at) {
      fz_stroke_text(c, target(d), kept, s, at, cs, col, a, cp);
    });
  };
  // Text used as a clip keeps all its glyphs: the clip must be pushed whole
  // for its pop to match.
  dev->super.clip_text = [](fz_context* c, fz_device* d, const fz_text* t, fz_matrix m, fz_rect sc) {
    // The shift still applies, so that the clip moves along with the other text.
    fz_clip_text(c, target(d), t, shifted(d, m), sc);
  };
  dev->super.clip_stroke_text = [](fz_context* c, fz_device* d, const fz_text* t, const fz_stroke_state* s,
                                   fz_matrix m, fz_rect sc) {
    fz_clip_stroke_text(c, target(d), t, s, shifted(d, m), sc);
  };
  // Invisible text is filtered too, so hidden blocks also lose the glyphs that a scan's OCR layer
  // holds.
  dev->super.ignore_text = [](fz_context* c, fz_device* d, const fz_text* t, fz_matrix m) {
    withKept(c, d, t, m, [&](const fz_text* kept, fz_matrix at) { fz_ignore_text(c, target(d), kept, at); });
  };
  dev->super.fill_shade = [](fz_context* c, fz_device* d, fz_shade* s, fz_matrix m, float a, fz_color_params cp) {
    fz_fill_shade(c, target(d), s, m, a, cp);
  };
  dev->super.fill_image = [](fz_context* c, fz_device* d, fz_image* i, fz_matrix m, float a, fz_color_params cp) {
    fz_fill_image(c, target(d), i, m, a, cp);
  };
  dev->super.fill_image_mask = [](fz_context* c, fz_device* d, fz_image* i, fz_matrix m, fz_colorspace* cs,
                                  const float* col, float a, fz_color_params cp) {
    fz_fill_image_mask(c, target(d), i, m, cs, col, a, cp);
  };
  dev->super.clip_image_mask = [](fz_context* c, fz_device* d, fz_image* i, fz_matrix m, fz_rect sc) {
    fz_clip_image_mask(c, target(d), i, m, sc);
  };
  dev->super.pop_clip = [](fz_context* c, fz_device* d) { fz_pop_clip(c, target(d)); };
  dev->super.begin_mask = [](fz_context* c, fz_device* d, fz_rect area, int lum, fz_colorspace* cs, const float* bc,
                             fz_color_params cp) { fz_begin_mask(c, target(d), area, lum, cs, bc, cp); };
  dev->super.end_mask = [](fz_context* c, fz_device* d) { fz_end_mask(c, target(d)); };
  dev->super.begin_group = [](fz_context* c, fz_device* d, fz_rect area, fz_colorspace* cs, int iso, int ko, int bm,
                              float a) { fz_begin_group(c, target(d), area, cs, iso, ko, bm, a); };
  dev->super.end_group = [](fz_context* c, fz_device* d) { fz_end_group(c, target(d)); };
  // The result must be handed back: nonzero tells the interpreter that the target already has this
  // tile and its contents need not be run again.
  dev->super.begin_tile = [](fz_context* c, fz_device* d, fz_rect area, fz_rect view, float xs, float ys, fz_matrix m,
                             int id) { return fz_begin_tile_id(c, target(d), area, view, xs, ys, m, id); };
  dev->super.end_tile = [](fz_context* c, fz_device* d) { fz_end_tile(c, target(d)); };
  dev->super.render_flags = [](fz_context* c, fz_device* d, int set, int clear) {
    fz_render_flags(c, target(d), set, clear);
  };
  dev->super.set_default_colorspaces = [](fz_context* c, fz_device* d, fz_default_colorspaces* cs) {
    fz_set_default_colorspaces(c, target(d), cs);
  };
  dev->super.begin_layer = [](fz_context* c, fz_device* d, const char* name) { fz_begin_layer(c, target(d), name); };
  dev->super.end_layer = [](fz_context* c, fz_device* d) { fz_end_layer(c, target(d)); };
  return &dev->super;
}

}  // namespace

// Only the overlay's address is kept, so the overlay must outlive the device.
fz_device* newHidingDevice(fz_context* ctx, fz_device* target, const PageOverlay& overlay) {
  return newTextDevice(ctx, target, &overlay, {0, 0});
}

fz_device* newTextShiftingDevice(fz_context* ctx, fz_device* target, fz_point shift) {
  return newTextDevice(ctx, target, nullptr, shift);
}

// Each run becomes a text object of its own, because font, colours, alpha and render mode are set
// per run. A render mode outside 0 to 3 paints nothing.
void drawOverlayText(fz_context* ctx, fz_device* device, const PageOverlay& overlay, fz_matrix ctm) {
  for (const PageOverlay::Run& run : overlay.runs) {
    if (!run.font || run.glyphs.empty()) continue;
    fz_text* text = fz_new_text(ctx);
    fz_try(ctx) {
      // For size 12 and a horizontal scale of 0.5 the matrix is (6, 0, 0, -12, x, y): half as
      // wide, full height, and flipped by the negative size.
      for (const PageOverlay::Glyph& g : run.glyphs) {
        // Page coordinates run downwards; glyphs stand upright.
        const fz_matrix trm = fz_make_matrix(run.size * run.horizontalScale, 0, 0, -run.size, g.x, g.y);
        fz_show_glyph(ctx, text, run.font.get(), trm, g.id, g.unicode, 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
      }
      // Painted as the page paints the block: invisible text (a scan's
      // OCR layer) stays invisible, outlined text outlined.
      if (run.renderMode == 3) fz_ignore_text(ctx, device, text, ctm);
      // In mode 2 the fill comes first, so the outline lies on top of it.
      if (run.renderMode == 0 || run.renderMode == 2) {
        fz_fill_text(ctx, device, text, ctm, fz_device_rgb(ctx), run.rgb, run.alpha, fz_default_color_params);
      }
      if (run.renderMode == 1 || run.renderMode == 2) {
        // The line width comes from MuPDF's default stroke state; a run carries only the stroke's
        // colour and alpha.
        fz_stroke_text(ctx, device, text, &fz_default_stroke_state, ctm, fz_device_rgb(ctx), run.strokeRgb, run.alpha,
                       fz_default_color_params);
      }
    }
    fz_always(ctx) { fz_drop_text(ctx, text); }
    fz_catch(ctx) { fz_rethrow(ctx); }
  }
}

}  // namespace zelk
