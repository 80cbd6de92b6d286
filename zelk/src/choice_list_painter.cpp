#include "choice_list_painter.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <cstring>

#include "mupdf_context.h"

namespace zelk {
namespace {

struct Colours {
  float card[3], frame[3], text[3], chosen[3], chosenText[3];
};
constexpr Colours kLight{{1, 1, 1}, {0.55f, 0.55f, 0.55f}, {0, 0, 0}, {0.12f, 0.53f, 0.9f}, {1, 1, 1}};
constexpr Colours kDark{{0.19f, 0.19f, 0.19f}, {0.45f, 0.45f, 0.45f}, {0.9f, 0.9f, 0.9f}, {0.12f, 0.45f, 0.8f}, {1, 1, 1}};

void fillRect(fz_context* ctx, fz_device* device, fz_rect r, const float rgb[3]) {
  fz_path* path = fz_new_path(ctx);
  fz_try(ctx) {
    fz_rectto(ctx, path, r.x0, r.y0, r.x1, r.y1);
    fz_fill_path(ctx, device, path, 0, fz_identity, fz_device_rgb(ctx), rgb, 1, fz_default_color_params);
  }
  fz_always(ctx) { fz_drop_path(ctx, path); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// One line of UTF-8 text from `x` on the baseline `y`, cut at `right`.
// Characters the font lacks come from MuPDF's fallback fonts.
void showLine(fz_context* ctx, fz_device* device, fz_font* font, const std::string& line, float x, float y,
              float size, float right, const float rgb[3]) {
  fz_text* text = fz_new_text(ctx);
  fz_try(ctx) {
    const char* s = line.c_str();
    while (*s && x < right) {
      int c = 0;
      s += fz_chartorune(&c, s);
      fz_font* used = font;
      const int glyph = fz_encode_character_with_fallback(ctx, font, c, 0, FZ_LANG_UNSET, &used);
      fz_show_glyph(ctx, text, used, fz_make_matrix(size, 0, 0, -size, x, y), glyph, c, 0, 0, FZ_BIDI_LTR,
                    FZ_LANG_UNSET);
      x += fz_advance_glyph(ctx, used, glyph, 0) * size;
    }
    fz_fill_text(ctx, device, text, fz_identity, fz_device_rgb(ctx), rgb, 1, fz_default_color_params);
  }
  fz_always(ctx) { fz_drop_text(ctx, text); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace

Tile paintChoiceList(const ChoiceListView& list, PixelBox whole, PixelBox shown, double scale, bool dark) {
  fz_context* ctx = threadContext();
  if (!ctx || shown.width <= 0 || shown.height <= 0 || scale <= 0) return {};
  const Colours& colours = dark ? kDark : kLight;
  const float row = static_cast<float>(list.rowHeight * scale), w = static_cast<float>(whole.width);
  const float height = static_cast<float>(whole.height);
  const float border = std::max(1.0f, static_cast<float>(scale / 2));
  const float size = row * 0.6f, indent = row * 0.25f;
  Tile tile;
  fz_pixmap* pixmap = nullptr;
  fz_device* device = nullptr;
  fz_font* font = nullptr;
  fz_var(pixmap);
  fz_var(device);
  fz_var(font);
  fz_try(ctx) {
    // B, G, R, A: the frame's own order.
    pixmap = fz_new_pixmap(ctx, fz_device_bgr(ctx), shown.width, shown.height, nullptr, 1);
    fz_clear_pixmap(ctx, pixmap);
    // Only the part shown is drawn, however far the zoom takes the whole.
    device = fz_new_draw_device(ctx, fz_translate(static_cast<float>(-shown.left), static_cast<float>(-shown.top)),
                                pixmap);
    font = fz_new_base14_font(ctx, "Helvetica");
    fillRect(ctx, device, fz_make_rect(0, 0, w, height), colours.frame);
    fillRect(ctx, device, fz_make_rect(border, border, w - border, height - border), colours.card);
    for (size_t i = 0; i < list.rows.size(); ++i) {
      const float top = row * static_cast<float>(i);
      const bool chosen = list.chosen == i;
      if (chosen) fillRect(ctx, device, fz_make_rect(border, top + border, w - border, top + row - border), colours.chosen);
      showLine(ctx, device, font, list.rows[i], indent, top + row * 0.7f, size, w - indent,
               chosen ? colours.chosenText : colours.text);
    }
    fz_close_device(ctx, device);
    tile.width = shown.width;
    tile.height = shown.height;
    tile.pixels.assign(fz_pixmap_samples(ctx, pixmap),
                       fz_pixmap_samples(ctx, pixmap) + static_cast<size_t>(shown.width) * shown.height * 4);
  }
  fz_always(ctx) {
    fz_drop_font(ctx, font);
    fz_drop_device(ctx, device);
    fz_drop_pixmap(ctx, pixmap);
  }
  fz_catch(ctx) { return {}; }
  return tile;
}

}  // namespace zelk
