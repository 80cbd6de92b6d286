/*
 * Draws an open choice list in two stages. layOutChoiceList turns the rows into glyphs with fonts
 * and positions that do not depend on the zoom, and paintChoiceList later scales that view into
 * the pixels of a tile. The drawing helpers free what they make and pass MuPDF's errors on, so
 * that paintChoiceList handles them in one place and returns an empty tile.
 */
#include "choice_list_painter.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <cstring>

#include "mupdf_context.h"

namespace zelk {
namespace {

// Red, green and blue from 0 to 1, as fz_device_rgb takes them.
struct Colours {
  float card[3], frame[3], text[3], chosen[3], chosenText[3];
};
constexpr Colours kLight{{1, 1, 1}, {0.55f, 0.55f, 0.55f}, {0, 0, 0}, {0.12f, 0.53f, 0.9f}, {1, 1, 1}};
constexpr Colours kDark{{0.19f, 0.19f, 0.19f}, {0.45f, 0.45f, 0.45f}, {0.9f, 0.9f, 0.9f}, {0.12f, 0.45f, 0.8f}, {1, 1, 1}};

// Control characters show nothing; a tab shows as a blank. MuPDF is
// called in small steps, so that no allocation of ours happens inside its
// error handling.
std::vector<ChoiceListView::Glyph> layOutLine(fz_context* ctx, fz_font* helvetica, const std::string& text) {
  std::vector<ChoiceListView::Glyph> glyphs;
  // Counted in units of the font size, so the painter multiplies it by the size in pixels at any
  // zoom.
  float x = 0;
  for (size_t i = 0; i < text.size();) {
    int rune = 0;
    // Steps on by at least one byte, so that the loop ends whatever the text holds.
    i += static_cast<size_t>(std::max(fz_chartorune(&rune, text.c_str() + i), 1));
    if (rune == '\t') rune = ' ';
    if (rune < ' ' || rune == 0x7f) continue;
    fz_font* font = nullptr;
    int id = 0;
    float advance = 0;
    // The font is changed inside the try block and read after it; without fz_var its value could
    // be lost when MuPDF jumps out on an error.
    fz_var(font);
    fz_try(ctx) {
      fz_font* found = helvetica;
      id = fz_encode_character_with_fallback(ctx, helvetica, rune, 0, FZ_LANG_UNSET, &found);
      advance = fz_advance_glyph(ctx, found, id, 0);
      // The lookup only lends the font, so a reference is taken for the glyph to hold.
      font = fz_keep_font(ctx, found);
    }
    fz_catch(ctx) { font = nullptr; }
    // A character whose glyph cannot be had is left out, and the next one takes its place.
    if (!font) continue;
    glyphs.push_back({shareFont(font), id, rune, x});
    x += advance;
  }
  return glyphs;
}

// The path is made before the try block, so the drop in fz_always has a valid path to free; the
// error then goes on to the caller's handler.
void fillRect(fz_context* ctx, fz_device* device, fz_rect r, const float rgb[3]) {
  fz_path* path = fz_new_path(ctx);
  fz_try(ctx) {
    fz_rectto(ctx, path, r.x0, r.y0, r.x1, r.y1);
    fz_fill_path(ctx, device, path, 0, fz_identity, fz_device_rgb(ctx), rgb, 1, fz_default_color_params);
  }
  fz_always(ctx) { fz_drop_path(ctx, path); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// A triangle pointing up or down, centred in the row.
void fillArrow(fz_context* ctx, fz_device* device, float centreX, float top, float row, int direction,
               const float rgb[3]) {
  // Device y grows downwards, so direction 1 points down: a row of 20 at top 40 has its middle at
  // 50, its tip at 52.4 and its base at 47.6. Direction -1 swaps the two.
  const float half = row * 0.2f, middle = top + row / 2, tip = middle + direction * half * 0.6f,
              base = middle - direction * half * 0.6f;
  fz_path* path = fz_new_path(ctx);
  fz_try(ctx) {
    fz_moveto(ctx, path, centreX - half, base);
    fz_lineto(ctx, path, centreX + half, base);
    fz_lineto(ctx, path, centreX, tip);
    fz_closepath(ctx, path);
    fz_fill_path(ctx, device, path, 0, fz_identity, fz_device_rgb(ctx), rgb, 1, fz_default_color_params);
  }
  fz_always(ctx) { fz_drop_path(ctx, path); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// One row's glyphs from `x` on the baseline `y`, those past `right` left out.
void showRow(fz_context* ctx, fz_device* device, const ChoiceListView::Row& row, float x, float y, float size,
             float right, const float rgb[3]) {
  if (row.glyphs.empty()) return;
  fz_text* text = fz_new_text(ctx);
  fz_try(ctx) {
    for (const ChoiceListView::Glyph& g : row.glyphs) {
      const float at = x + g.x * size;
      // Tested where a glyph starts, so the last one shown may reach a little past `right`.
      if (at > right) break;
      // The height is negated because glyph outlines have y pointing up while the device's y
      // points down.
      fz_show_glyph(ctx, text, g.font.get(), fz_make_matrix(size, 0, 0, -size, at, y), g.id, g.unicode, 0, 0,
                    FZ_BIDI_LTR, FZ_LANG_UNSET);
    }
    fz_fill_text(ctx, device, text, fz_identity, fz_device_rgb(ctx), rgb, 1, fz_default_color_params);
  }
  fz_always(ctx) { fz_drop_text(ctx, text); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace

ChoiceListView layOutChoiceList(fz_context* ctx, const ChoiceList& list) {
  ChoiceListView view;
  view.area = list.area().rect;
  view.rowHeight = list.rowHeight();
  view.chosen = list.chosenRow();
  fz_font* helvetica = nullptr;
  if (ctx) {
    fz_try(ctx) { helvetica = fz_new_base14_font(ctx, "Helvetica"); }
    fz_catch(ctx) { helvetica = nullptr; }
  }
  // Holds Helvetica until the last row is laid out; the glyphs keep references of their own.
  const SharedFont keep = helvetica ? shareFont(helvetica) : nullptr;
  for (const ChoiceList::Row& row : list.rows()) {
    ChoiceListView::Row shown;
    // Without a font the row stays blank: the list still chooses.
    if (row.kind == ChoiceList::Row::Kind::option && helvetica) shown.glyphs = layOutLine(ctx, helvetica, row.text);
    // The sign is the direction fillArrow takes: -1 points up, 1 down, and 0 stands for a row of
    // text.
    if (row.kind == ChoiceList::Row::Kind::moreAbove) shown.scrolls = -1;
    if (row.kind == ChoiceList::Row::Kind::moreBelow) shown.scrolls = 1;
    view.rows.push_back(std::move(shown));
  }
  return view;
}

Tile paintChoiceList(const ChoiceListView& list, PixelBox whole, PixelBox shown, double scale, bool dark) {
  fz_context* ctx = threadContext();
  if (!ctx || shown.width <= 0 || shown.height <= 0 || scale <= 0) return {};
  const Colours& colours = dark ? kDark : kLight;
  const float row = static_cast<float>(list.rowHeight * scale), w = static_cast<float>(whole.width);
  const float height = static_cast<float>(whole.height);
  // Half a document unit wide, but at least one pixel, so that the frame does not vanish at a
  // small zoom.
  const float border = std::max(1.0f, static_cast<float>(scale / 2));
  // A row of 30 pixels gets text of size 18, starting 7.5 pixels in, with its baseline 21 below
  // the row's top.
  const float size = row * 0.6f, indent = row * 0.25f;
  // Made before MuPDF's error handling, which an exception must not cross.
  Tile tile{shown.width, shown.height, std::vector<uint8_t>(static_cast<size_t>(shown.width) * shown.height * 4)};
  fz_pixmap* pixmap = nullptr;
  fz_device* device = nullptr;
  // Both are set inside the try block and dropped in fz_always, so they need fz_var to keep their
  // values through an error.
  fz_var(pixmap);
  fz_var(device);
  fz_try(ctx) {
    // B, G, R, A: the frame's own order, written straight into the tile.
    pixmap = fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), shown.width, shown.height, nullptr, 1,
                                     shown.width * 4, tile.pixels.data());
    fz_clear_pixmap(ctx, pixmap);
    // Only the part shown is drawn, however far the zoom takes the whole.
    device = fz_new_draw_device(ctx, fz_translate(static_cast<float>(-shown.left), static_cast<float>(-shown.top)),
                                pixmap);
    // The whole area is filled with the frame's colour and the card laid over it, smaller by the
    // border on each side, which leaves the frame standing.
    fillRect(ctx, device, fz_make_rect(0, 0, w, height), colours.frame);
    fillRect(ctx, device, fz_make_rect(border, border, w - border, height - border), colours.card);
    for (size_t i = 0; i < list.rows.size(); ++i) {
      const ChoiceListView::Row& shownRow = list.rows[i];
      // Rows are placed from the corner of the whole list; the device's translation brings the
      // wanted part into the tile.
      const float top = row * static_cast<float>(i);
      const bool chosen = list.chosen == i;
      if (chosen) fillRect(ctx, device, fz_make_rect(border, top + border, w - border, top + row - border), colours.chosen);
      if (shownRow.scrolls != 0) {
        fillArrow(ctx, device, w / 2, top, row, shownRow.scrolls, colours.text);
      } else {
        showRow(ctx, device, shownRow, indent, top + row * 0.7f, size, w - indent,
                chosen ? colours.chosenText : colours.text);
      }
    }
    // Closing finishes the drawing and may raise an error, so it belongs inside the try block and
    // comes before the drop.
    fz_close_device(ctx, device);
  }
  fz_always(ctx) {
    // Both drops accept null, which covers an error before either was made. The pixels belong to
    // the tile and outlast the pixmap.
    fz_drop_device(ctx, device);
    fz_drop_pixmap(ctx, pixmap);
  }
  fz_catch(ctx) { return {}; }
  return tile;
}

}  // namespace zelk
