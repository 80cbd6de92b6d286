#include "widget_appearances.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <sstream>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "page_loading.h"
#include "pdf_file.h"
#include "text_field_glyphs.h"

namespace zelk {

pdf_obj* valueHolder(fz_context* ctx, pdf_obj* widget) {
  pdf_obj* field = widget;
  for (int depth = 0; field && depth < 32; ++depth, field = pdf_dict_get(ctx, field, PDF_NAME(Parent))) {
    if (pdf_dict_get(ctx, field, PDF_NAME(V))) return field;
  }
  return nullptr;
}

namespace {

// The usual colour of chosen rows in list boxes.
constexpr float kChosenRowRgb[3] = {0.6f, 0.75f, 0.85f};
// Space between a list box's edge and its rows, in points.
constexpr float kListPadding = 2;
// A row's height per point of font size.
constexpr float kRowHeightPerSize = 1.15f;
// The size used when the field asks for automatic sizing (0).
constexpr float kAutomaticSize = 12;

bool formAsksForAppearances(fz_context* ctx, pdf_document* doc) {
  return pdf_to_bool(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/NeedAppearances"));
}

// Whether the widget's normal appearance draws: a stream, or states each of
// which is a stream. A state given as anything else draws nothing.
bool hasNormalAppearance(fz_context* ctx, pdf_obj* widget) {
  pdf_obj* normal = pdf_dict_getp(ctx, widget, "AP/N");
  if (pdf_is_stream(ctx, normal)) return true;
  const int states = pdf_is_dict(ctx, normal) ? pdf_dict_len(ctx, normal) : 0;
  for (int i = 0; i < states; ++i)
    if (!pdf_is_stream(ctx, pdf_dict_get_val(ctx, normal, i))) return false;
  return states > 0;
}

// Whether a text or choice widget draws nothing: its normal appearance is
// missing, not a stream (such fields have no states to choose from), or a
// stream that only marks its variable text, or saves and restores the
// graphics state, around nothing.
bool appearanceMissingOrEmpty(fz_context* ctx, pdf_obj* widget) {
  pdf_obj* normal = pdf_dict_getp(ctx, widget, "AP/N");
  if (!pdf_is_stream(ctx, normal)) return true;
  fz_buffer* content = pdf_load_stream(ctx, normal);
  unsigned char* data = nullptr;
  const size_t length = fz_buffer_storage(ctx, content, &data);
  std::istringstream words(std::string(reinterpret_cast<const char*>(data), length));
  fz_drop_buffer(ctx, content);
  static constexpr std::string_view kDrawingNothing[] = {"/Tx", "BMC", "EMC", "q", "Q"};
  for (std::string word; words >> word;) {
    if (std::ranges::find(kDrawingNothing, word) == std::end(kDrawingNothing)) return false;
  }
  return true;
}

// A field whose own appearance holds more than its value shows: rich text,
// or text shaped by a format or keystroke action. MuPDF would draw the
// plain value instead.
bool appearanceRicherThanValue(fz_context* ctx, pdf_obj* widget) {
  constexpr int kRichTextFlag = 1 << 25;
  // A bounded walk: a malformed field tree may loop.
  pdf_obj* field = widget;
  for (int depth = 0; field && depth < 32; ++depth, field = pdf_dict_get(ctx, field, PDF_NAME(Parent))) {
    if (pdf_dict_gets(ctx, field, "RV")) return true;
  }
  if (pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, widget, PDF_NAME(Ff))) & kRichTextFlag) return true;
  pdf_obj* actions = pdf_dict_get(ctx, widget, PDF_NAME(AA));
  if (!actions) actions = pdf_dict_get(ctx, pdf_dict_get(ctx, widget, PDF_NAME(Parent)), PDF_NAME(AA));
  return pdf_dict_get(ctx, actions, PDF_NAME(F)) || pdf_dict_get(ctx, actions, PDF_NAME(K));
}

// Drawn for each character of a password field's value.
constexpr char kMaskCharacter = '*';

// One mask character for each character of `utf8`, with the value's byte
// offset of each (and of the end).
std::string maskOf(const char* utf8, std::vector<size_t>& valueOffsets) {
  std::string mask;
  valueOffsets.clear();
  const char* p = utf8;
  while (*p) {
    valueOffsets.push_back(static_cast<size_t>(p - utf8));
    int rune = 0;
    p += fz_chartorune(&rune, p);
    mask += kMaskCharacter;
  }
  valueOffsets.push_back(static_cast<size_t>(p - utf8));
  return mask;
}

enum class Masking { noValue, done, failed };

// Runs `work` (which may throw MuPDF's errors) while `holder`, the value
// holder of the widget `object`, holds `shown` in place of its value, then
// puts the value back. The objects are left clean: the value put back is
// no change that would have MuPDF draw it. False when `work` or putting
// the value back failed.
template <typename Work>
bool withValueShown(fz_context* ctx, pdf_obj* object, pdf_obj* holder, const std::string& shown,
                    const Work& work) {
  pdf_obj* value = pdf_keep_obj(ctx, pdf_dict_get(ctx, holder, PDF_NAME(V)));
  bool done = true;
  fz_try(ctx) {
    pdf_dict_put_text_string(ctx, holder, PDF_NAME(V), shown.c_str());
    work();
  }
  fz_catch(ctx) { done = false; }
  fz_try(ctx) {
    pdf_dict_put(ctx, holder, PDF_NAME(V), value);
    pdf_clean_obj(ctx, holder);
    pdf_clean_obj(ctx, object);
  }
  fz_catch(ctx) { done = false; }
  pdf_drop_obj(ctx, value);
  return done;
}

// Runs `work` while the password field of `widget` holds the mask in place
// of its value, as withValueShown does. Throws MuPDF's errors only before
// the mask is made.
template <typename Work>
Masking withMaskedValue(fz_context* ctx, pdf_annot* widget, std::vector<size_t>& valueOffsets,
                        const Work& work) {
  pdf_obj* object = pdf_annot_obj(ctx, widget);
  pdf_obj* holder = valueHolder(ctx, object);
  if (!holder) return Masking::noValue;
  const std::string mask =
      maskOf(pdf_to_text_string(ctx, pdf_dict_get(ctx, holder, PDF_NAME(V))), valueOffsets);
  if (mask.empty()) return Masking::noValue;
  return withValueShown(ctx, object, holder, mask, work) ? Masking::done : Masking::failed;
}

// The masked appearance names the length of the mask it shows: drawing the
// page again does not build a new one (a new object each time) for a value
// it already shows. Stars show that length anyway.
const char* const kShownMaskKey = "FVShownMask";

bool isPasswordWidget(fz_context* ctx, pdf_annot* widget) {
  return pdf_widget_type(ctx, widget) == PDF_WIDGET_TYPE_TEXT && isPasswordField(ctx, pdf_annot_obj(ctx, widget));
}

// Gives a password field's widget an appearance of its value masked,
// whatever appearance the file gave it: MuPDF would draw the value as it
// is. noValue for any other widget.
Masking maskPasswordAppearance(fz_context* ctx, pdf_annot* widget, std::vector<size_t>& maskOffsets) {
  pdf_obj* object = pdf_annot_obj(ctx, widget);
  if (!isPasswordWidget(ctx, widget)) return Masking::noValue;
  return withMaskedValue(ctx, widget, maskOffsets, [&] {
    pdf_dict_del(ctx, object, PDF_NAME(AP));
    pdf_annot_request_resynthesis(ctx, widget);
    pdf_update_annot(ctx, widget);
    // The value holds the mask meanwhile.
    const char* mask = pdf_to_text_string(ctx, pdf_dict_get(ctx, valueHolder(ctx, object), PDF_NAME(V)));
    pdf_obj* shown = pdf_dict_getp(ctx, object, "AP/N");
    if (pdf_is_stream(ctx, shown)) pdf_dict_puts_drop(ctx, shown, kShownMaskKey, pdf_new_int(ctx, int64_t(std::strlen(mask))));
  });
}

// Whether the widget's appearance already shows its value masked.
bool showsItsMask(fz_context* ctx, pdf_annot* widget) {
  pdf_obj* object = pdf_annot_obj(ctx, widget);
  pdf_obj* holder = valueHolder(ctx, object);
  if (!holder) return false;
  std::vector<size_t> offsets;
  const std::string mask = maskOf(pdf_to_text_string(ctx, pdf_dict_get(ctx, holder, PDF_NAME(V))), offsets);
  pdf_obj* shown = pdf_dict_gets(ctx, pdf_dict_getp(ctx, object, "AP/N"), kShownMaskKey);
  return pdf_is_int(ctx, shown) && pdf_to_int64(ctx, shown) == int64_t(mask.size());
}

bool isVariableTextWidget(enum pdf_widget_type type) {
  return type == PDF_WIDGET_TYPE_TEXT || type == PDF_WIDGET_TYPE_COMBOBOX || type == PDF_WIDGET_TYPE_LISTBOX;
}

// Whether this program builds the widget's appearance: a text or choice
// field that draws nothing and whose value alone says what to show. The
// file's own appearances, and those of buttons and signatures, stay.
bool appearanceToBuild(fz_context* ctx, pdf_obj* widget, enum pdf_widget_type type) {
  return isVariableTextWidget(type) && appearanceMissingOrEmpty(ctx, widget) &&
         !appearanceRicherThanValue(ctx, widget);
}

// Text for a simple font: Latin-1 bytes; none when a character has no
// such byte.
std::optional<std::string> latinText(const char* utf8) {
  std::string out;
  for (const char* p = utf8; p && *p;) {
    int rune = 0;
    p += fz_chartorune(&rune, p);
    if (rune <= 0 || rune >= 256) return std::nullopt;
    out += static_cast<char>(rune);
  }
  return out;
}

// Whether the form's font of that name, if it has one, is a simple font
// (one byte a character); Helvetica stands in for a missing one.
bool listFontIsSimple(fz_context* ctx, pdf_document* doc, const char* fontName) {
  pdf_obj* formFont = formFontNamed(ctx, doc, fontName);
  if (!formFont) return true;
  pdf_obj* subtype = pdf_dict_get(ctx, formFont, PDF_NAME(Subtype));
  return pdf_name_eq(ctx, subtype, PDF_NAME(Type1)) || pdf_name_eq(ctx, subtype, PDF_NAME(TrueType)) ||
         pdf_name_eq(ctx, subtype, PDF_NAME(MMType1));
}

void appendPdfString(fz_context* ctx, fz_buffer* out, const std::string& bytes) {
  fz_append_byte(ctx, out, '(');
  for (const char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') fz_append_byte(ctx, out, '\\');
    if (c == '\r' || c == '\n') {
      fz_append_byte(ctx, out, ' ');
      continue;
    }
    fz_append_byte(ctx, out, c);
  }
  fz_append_byte(ctx, out, ')');
}

void appendColour(fz_context* ctx, fz_buffer* out, int n, const float* colour, bool stroke) {
  switch (n) {
    case 1: fz_append_printf(ctx, out, stroke ? "%g G\n" : "%g g\n", colour[0]); break;
    case 3: fz_append_printf(ctx, out, stroke ? "%g %g %g RG\n" : "%g %g %g rg\n", colour[0], colour[1], colour[2]); break;
    case 4:
      fz_append_printf(ctx, out, stroke ? "%g %g %g %g K\n" : "%g %g %g %g k\n", colour[0], colour[1], colour[2],
                       colour[3]);
      break;
    default: fz_append_string(ctx, out, stroke ? "0 G\n" : "0 g\n");
  }
}

// The widget's box filled with its background colour, or stroked one point
// wide in its border colour; nothing when the widget has no such colour.
void appendWidgetBox(fz_context* ctx, fz_buffer* out, pdf_annot* widget, float width, float height, bool border) {
  int count = 0;
  float colour[4];
  if (border) {
    pdf_annot_MK_BC(ctx, widget, &count, colour);
  } else {
    pdf_annot_MK_BG(ctx, widget, &count, colour);
  }
  if (count <= 0) return;
  appendColour(ctx, out, count, colour, border);
  if (border) {
    fz_append_printf(ctx, out, "1 w 0.5 0.5 %g %g re S\n", width - 1, height - 1);
  } else {
    fz_append_printf(ctx, out, "0 0 %g %g re f\n", width, height);
  }
}

// The shown text and the export value of each option.
struct ListOption {
  std::string shown;
  std::string exported;
};

std::vector<ListOption> listOptions(fz_context* ctx, pdf_obj* field) {
  pdf_obj* options = pdf_dict_get_inheritable(ctx, field, PDF_NAME(Opt));
  std::vector<ListOption> out;
  const int count = pdf_array_len(ctx, options);
  for (int i = 0; i < count; ++i) {
    pdf_obj* option = pdf_array_get(ctx, options, i);
    if (pdf_is_array(ctx, option)) {
      out.push_back({pdf_to_text_string(ctx, pdf_array_get(ctx, option, 1)),
                     pdf_to_text_string(ctx, pdf_array_get(ctx, option, 0))});
    } else {
      const std::string text = pdf_to_text_string(ctx, option);
      out.push_back({text, text});
    }
  }
  return out;
}

// The chosen rows: those /I names, else those whose export value is /V.
std::vector<bool> chosenRows(fz_context* ctx, pdf_obj* field, const std::vector<ListOption>& options) {
  std::vector<bool> chosen(options.size(), false);
  pdf_obj* indices = pdf_dict_get_inheritable(ctx, field, PDF_NAME(I));
  if (pdf_array_len(ctx, indices) > 0) {
    for (int i = 0; i < pdf_array_len(ctx, indices); ++i) {
      const int row = pdf_array_get_int(ctx, indices, i);
      if (row >= 0 && static_cast<size_t>(row) < chosen.size()) chosen[static_cast<size_t>(row)] = true;
    }
    return chosen;
  }
  pdf_obj* value = pdf_dict_get_inheritable(ctx, field, PDF_NAME(V));
  auto choose = [&](pdf_obj* one) {
    if (!pdf_is_string(ctx, one)) return;
    const std::string text = pdf_to_text_string(ctx, one);
    for (size_t row = 0; row < options.size(); ++row) {
      if (options[row].exported == text) chosen[row] = true;
    }
  };
  if (pdf_is_array(ctx, value)) {
    for (int i = 0; i < pdf_array_len(ctx, value); ++i) choose(pdf_array_get(ctx, value, i));
  } else {
    choose(value);
  }
  return chosen;
}

// The font resources of the appearance: the form's own font of that name,
// else Helvetica under that name.
pdf_obj* listFontResources(fz_context* ctx, pdf_document* doc, const char* fontName) {
  pdf_obj* resources = pdf_new_dict(ctx, doc, 1);
  fz_try(ctx) {
    pdf_obj* fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 1);
    pdf_obj* formFont = formFontNamed(ctx, doc, fontName);
    if (formFont) {
      pdf_dict_puts(ctx, fonts, fontName, formFont);
    } else {
      pdf_obj* helvetica = pdf_dict_puts_dict(ctx, fonts, fontName, 4);
      pdf_dict_put(ctx, helvetica, PDF_NAME(Type), PDF_NAME(Font));
      pdf_dict_put(ctx, helvetica, PDF_NAME(Subtype), PDF_NAME(Type1));
      pdf_dict_put_name(ctx, helvetica, PDF_NAME(BaseFont), "Helvetica");
      pdf_dict_put(ctx, helvetica, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, resources);
    fz_rethrow(ctx);
  }
  return resources;
}

// The list's top row (/TI) is the field's: with the field apart from its
// widget it sits on a parent, and the rows other readers draw and a click
// lands on start there.
pdf_obj* topRowHolder(fz_context* ctx, pdf_obj* widget) {
  pdf_obj* node = widget;
  for (int depth = 0; node && depth < 32; ++depth, node = pdf_dict_get(ctx, node, PDF_NAME(Parent))) {
    if (pdf_dict_get(ctx, node, PDF_NAME(TI))) return node;
  }
  return nullptr;
}

float listRowHeight(fz_context* ctx, pdf_annot* widget) {
  const char* fontName = nullptr;
  float size = 0;
  int colourCount = 0;
  float colour[4] = {0, 0, 0, 0};
  pdf_annot_default_appearance(ctx, widget, &fontName, &size, &colourCount, colour);
  if (!(size > 0)) size = kAutomaticSize;
  return size * kRowHeightPerSize;
}

}  // namespace

std::vector<ListBoxRow> listBoxRows(fz_context* ctx, pdf_annot* widget, size_t optionCount) {
  pdf_obj* field = pdf_annot_obj(ctx, widget);
  const fz_rect rect = pdf_dict_get_rect(ctx, field, PDF_NAME(Rect));
  const float height = rect.y1 - rect.y0;
  const float rowHeight = listRowHeight(ctx, widget);
  // From the top row (/TI) down while they fit.
  std::vector<ListBoxRow> rows;
  for (size_t option =
           static_cast<size_t>(std::max(0, pdf_dict_get_int(ctx, topRowHolder(ctx, field), PDF_NAME(TI))));
       option < optionCount; ++option) {
    const float top = kListPadding + static_cast<float>(rows.size()) * rowHeight;
    if (top >= height) break;
    rows.push_back({option, top, top + rowHeight});
  }
  return rows;
}

std::optional<std::string> listBoxOptionAt(fz_context* ctx, pdf_annot* widget, float fromTop) {
  pdf_obj* field = pdf_annot_obj(ctx, widget);
  // A turned box is drawn by MuPDF, whose rows lie elsewhere.
  if (isTurnedInItsBox(ctx, field)) return std::nullopt;
  const std::vector<ListOption> options = listOptions(ctx, field);
  for (const ListBoxRow& row : listBoxRows(ctx, widget, options.size())) {
    if (fromTop >= row.top && fromTop < row.bottom) {
      if (options[row.option].exported.empty()) return std::nullopt;
      return options[row.option].exported;
    }
  }
  return std::nullopt;
}

void scrollListBoxToChoice(fz_context* ctx, pdf_annot* widget) {
  pdf_obj* field = pdf_annot_obj(ctx, widget);
  const std::vector<ListOption> options = listOptions(ctx, field);
  const std::vector<bool> chosen = chosenRows(ctx, field, options);
  const auto first = std::find(chosen.begin(), chosen.end(), true);
  if (first == chosen.end()) return;
  const size_t choice = static_cast<size_t>(first - chosen.begin());
  // The whole rows the box has room for, counted from its size alone: a
  // top row past the last option (a file's, or one whose options were
  // cut) shows none, and the choice must still come into sight.
  const fz_rect rect = pdf_dict_get_rect(ctx, field, PDF_NAME(Rect));
  const float height = rect.y1 - rect.y0, rowHeight = listRowHeight(ctx, widget);
  size_t whole = 0;
  while (whole < options.size() && kListPadding + static_cast<float>(whole + 1) * rowHeight <= height)
    ++whole;
  // A box too low for one keeps its top.
  if (whole == 0) return;
  pdf_obj* holder = topRowHolder(ctx, field);
  const size_t top = static_cast<size_t>(std::max(0, pdf_dict_get_int(ctx, holder, PDF_NAME(TI))));
  size_t newTop = top;
  if (choice < top) {
    newTop = choice;
  } else if (choice >= top + whole) {
    newTop = choice + 1 - whole;
  }
  if (newTop == top) return;
  if (!holder) holder = valueHolder(ctx, field);
  pdf_dict_put_int(ctx, holder ? holder : field, PDF_NAME(TI), static_cast<int64_t>(newTop));
}

namespace {

// A list box as readers show one: its rows from the top row (/TI) down, the
// chosen ones highlighted, in the field's font, size and colour.
void writeListBoxAppearance(fz_context* ctx, pdf_annot* widget) {
  pdf_obj* field = pdf_annot_obj(ctx, widget);
  // A turned box keeps what MuPDF made of it.
  if (isTurnedInItsBox(ctx, field)) return;
  const fz_rect rect = pdf_dict_get_rect(ctx, field, PDF_NAME(Rect));
  const float width = rect.x1 - rect.x0, height = rect.y1 - rect.y0;
  if (!(width > 2 * kListPadding) || !(height > 2 * kListPadding)) return;

  const char* fontName = "Helv";
  float size = 0;
  int colourCount = 0;
  float colour[4] = {0, 0, 0, 0};
  pdf_annot_default_appearance(ctx, widget, &fontName, &size, &colourCount, colour);
  if (!(size > 0)) size = kAutomaticSize;
  const std::string font = fontName && *fontName ? fontName : "Helv";
  const std::vector<ListOption> options = listOptions(ctx, field);
  // The rows are written as single bytes in a simple font: options that
  // need more, or a form font of another kind, keep MuPDF's appearance.
  if (!listFontIsSimple(ctx, pdf_annot_page(ctx, widget)->doc, font.c_str())) return;
  for (const ListOption& option : options) {
    if (!latinText(option.shown.c_str())) return;
  }
  const std::vector<bool> chosen = chosenRows(ctx, field, options);
  const float rowHeight = size * kRowHeightPerSize;
  // Each option that shows with the top edge of its row, y up.
  std::vector<std::pair<size_t, float>> visibleRows;
  for (const ListBoxRow& row : listBoxRows(ctx, widget, options.size())) {
    visibleRows.emplace_back(row.option, height - row.top);
  }

  fz_buffer* content = fz_new_buffer(ctx, 512);
  pdf_obj* resources = nullptr;
  fz_var(resources);
  fz_try(ctx) {
    fz_append_string(ctx, content, "/Tx BMC\nq\n");
    appendWidgetBox(ctx, content, widget, width, height, false);
    fz_append_printf(ctx, content, "%g %g %g %g re W n\n", kListPadding / 2, kListPadding / 2,
                     width - kListPadding, height - kListPadding);
    fz_append_printf(ctx, content, "%g %g %g rg\n", kChosenRowRgb[0], kChosenRowRgb[1], kChosenRowRgb[2]);
    for (const auto& [row, rowTop] : visibleRows) {
      if (chosen[row]) {
        fz_append_printf(ctx, content, "%g %g %g %g re f\n", kListPadding / 2, rowTop - rowHeight,
                         width - kListPadding, rowHeight);
      }
    }
    fz_append_string(ctx, content, "BT\n");
    fz_append_byte(ctx, content, '/');
    fz_append_string(ctx, content, font.c_str());
    fz_append_printf(ctx, content, " %g Tf\n", size);
    appendColour(ctx, content, colourCount, colour, false);
    for (const auto& [row, rowTop] : visibleRows) {
      // The baseline leaves room for the font's ascent and descent alike.
      fz_append_printf(ctx, content, "1 0 0 1 %g %g Tm ", kListPadding, rowTop - rowHeight + size * 0.3f);
      appendPdfString(ctx, content, *latinText(options[row].shown.c_str()));
      fz_append_string(ctx, content, " Tj\n");
    }
    fz_append_string(ctx, content, "ET\nQ\n");
    appendWidgetBox(ctx, content, widget, width, height, true);
    fz_append_string(ctx, content, "EMC\n");
    resources = listFontResources(ctx, pdf_annot_page(ctx, widget)->doc, font.c_str());
    pdf_set_annot_appearance(ctx, widget, "N", nullptr, fz_identity, fz_make_rect(0, 0, width, height), resources,
                             content);
    // The appearance is the field's own now: no later update may take it
    // for a change that asks for another.
    pdf_clean_obj(ctx, field);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, resources);
    fz_drop_buffer(ctx, content);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// A combo box whose /Opt pairs its value with a name, as a country's code
// with the country's name, drawn with the name, as readers show it: MuPDF
// draws the value itself. The value stays, and a box one may type into
// shows what is typed while it is typed into (`typedObject`).
void showPairedName(fz_context* ctx, pdf_annot* widget, int typedObject) {
  pdf_obj* object = pdf_annot_obj(ctx, widget);
  if (typedObject != 0 && pdf_to_num(ctx, object) == typedObject) return;
  pdf_obj* holder = valueHolder(ctx, object);
  pdf_obj* value = pdf_dict_get(ctx, holder, PDF_NAME(V));
  if (!pdf_is_string(ctx, value)) return;
  const std::string text = pdf_to_text_string(ctx, value);
  for (const ListOption& option : listOptions(ctx, object)) {
    if (option.exported != text) continue;
    if (option.shown.empty() || option.shown == text) return;
    withValueShown(ctx, object, holder, option.shown, [&] {
      pdf_dict_del(ctx, object, PDF_NAME(AP));
      pdf_annot_request_resynthesis(ctx, widget);
      pdf_update_annot(ctx, widget);
    });
    return;
  }
}

// The mark of an "on" state in a box of `width` × `height`, in the stroking
// or filling colour set before: a check mark, or a dot for a radio button.
void appendOnMark(fz_context* ctx, fz_buffer* out, float width, float height, bool radio) {
  const float side = std::min(width, height);
  const float left = (width - side) / 2, bottom = (height - side) / 2;
  if (radio) {
    // A circle of four Bézier arcs.
    const float r = side / 4, cx = width / 2, cy = height / 2, k = 0.5523f * r;
    fz_append_printf(ctx, out, "%g %g m\n", cx + r, cy);
    fz_append_printf(ctx, out, "%g %g %g %g %g %g c\n", cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    fz_append_printf(ctx, out, "%g %g %g %g %g %g c\n", cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    fz_append_printf(ctx, out, "%g %g %g %g %g %g c\n", cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    fz_append_printf(ctx, out, "%g %g %g %g %g %g c\nf\n", cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    return;
  }
  fz_append_printf(ctx, out, "%g w 1 J 1 j\n", side / 10);
  fz_append_printf(ctx, out, "%g %g m %g %g l %g %g l S\n", left + 0.2f * side, bottom + 0.52f * side,
                   left + 0.42f * side, bottom + 0.28f * side, left + 0.8f * side, bottom + 0.74f * side);
}

// Gives each state of a check box or radio button that the file gives as
// anything but a stream, or not at all, and so draws nothing, a plain
// appearance: the box in the widget's colours and, in an "on" state, its
// mark in the field's text colour. Without it a box the user checks
// vanishes. The file's own streams stay.
void writeMissingButtonStates(fz_context* ctx, pdf_annot* widget) {
  const enum pdf_widget_type type = pdf_widget_type(ctx, widget);
  if (type != PDF_WIDGET_TYPE_CHECKBOX && type != PDF_WIDGET_TYPE_RADIOBUTTON) return;
  pdf_obj* field = pdf_annot_obj(ctx, widget);
  pdf_obj* normal = pdf_dict_getp(ctx, field, "AP/N");
  if (pdf_is_stream(ctx, normal) || !pdf_is_dict(ctx, normal)) return;
  // A turned box keeps what the file has.
  if (isTurnedInItsBox(ctx, field)) return;
  std::vector<std::string> blank;
  for (int i = 0; i < pdf_dict_len(ctx, normal); ++i) {
    if (pdf_is_stream(ctx, pdf_dict_get_val(ctx, normal, i))) continue;
    blank.emplace_back(pdf_to_name(ctx, pdf_dict_get_key(ctx, normal, i)));
  }
  // The state shown may have no entry at all, as when the file gives only
  // an "off" picture and checking the box names MuPDF's default on state.
  pdf_obj* shown = pdf_dict_get(ctx, field, PDF_NAME(AS));
  if (pdf_is_name(ctx, shown) && !pdf_dict_get(ctx, normal, shown)) blank.emplace_back(pdf_to_name(ctx, shown));
  if (blank.empty()) return;
  const fz_rect rect = pdf_dict_get_rect(ctx, field, PDF_NAME(Rect));
  const float width = rect.x1 - rect.x0, height = rect.y1 - rect.y0;
  if (!(width > 2) || !(height > 2)) return;
  const char* fontName = nullptr;
  float size = 0;
  int colourCount = 0;
  float colour[4] = {0, 0, 0, 0};
  pdf_annot_default_appearance(ctx, widget, &fontName, &size, &colourCount, colour);
  pdf_document* doc = pdf_annot_page(ctx, widget)->doc;
  fz_buffer* content = nullptr;
  pdf_obj* states = nullptr;
  pdf_obj* appearances = nullptr;
  pdf_obj* stream = nullptr;
  fz_var(content);
  fz_var(states);
  fz_var(appearances);
  fz_var(stream);
  fz_try(ctx) {
    // The widget gets appearance and state dictionaries of its own: the
    // file's may be shared with widgets of other sizes, which keep theirs.
    states = pdf_copy_dict(ctx, normal);
    for (const std::string& state : blank) {
      fz_drop_buffer(ctx, content);
      content = nullptr;
      content = fz_new_buffer(ctx, 256);
      fz_append_string(ctx, content, "q\n");
      appendWidgetBox(ctx, content, widget, width, height, false);
      appendWidgetBox(ctx, content, widget, width, height, true);
      if (state != "Off") {
        const bool radio = type == PDF_WIDGET_TYPE_RADIOBUTTON;
        appendColour(ctx, content, colourCount, colour, !radio);
        appendOnMark(ctx, content, width, height, radio);
      }
      fz_append_string(ctx, content, "Q\n");
      pdf_drop_obj(ctx, stream);
      stream = nullptr;
      stream = pdf_new_xobject(ctx, doc, fz_make_rect(0, 0, width, height), fz_identity, nullptr, content);
      pdf_dict_puts(ctx, states, state.c_str(), stream);
    }
    appearances = pdf_copy_dict(ctx, pdf_dict_get(ctx, field, PDF_NAME(AP)));
    pdf_dict_put(ctx, appearances, PDF_NAME(N), states);
    pdf_dict_put(ctx, field, PDF_NAME(AP), appearances);
    // The appearances are the field's own now, as the file's would be.
    pdf_clean_obj(ctx, field);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, stream);
    pdf_drop_obj(ctx, appearances);
    pdf_drop_obj(ctx, states);
    fz_drop_buffer(ctx, content);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// The fonts that the appearances of a page's text fields name, kept before
// any of them is drawn anew: MuPDF draws the page's changed fields anew
// together, while updating the first.
class TextFieldFonts {
 public:
  // Never throws: a broken widget keeps none.
  TextFieldFonts(fz_context* ctx, pdf_annot* first) : ctx_(ctx) {
    for (pdf_annot* widget = first; widget; widget = pdf_next_widget(ctx, widget)) {
      fz_try(ctx) {
        if (pdf_widget_type(ctx, widget) == PDF_WIDGET_TYPE_TEXT) {
          pdf_obj* object = pdf_annot_obj(ctx, widget);
          if (pdf_obj* fonts = pdf_dict_getp(ctx, object, "AP/N/Resources/Font")) {
            fonts_.emplace_back(pdf_to_num(ctx, object), pdf_keep_obj(ctx, fonts));
          }
        }
      }
      fz_catch(ctx) {}
    }
  }
  ~TextFieldFonts() {
    for (const auto& [object, fonts] : fonts_) pdf_drop_obj(ctx_, fonts);
  }
  TextFieldFonts(const TextFieldFonts&) = delete;
  TextFieldFonts& operator=(const TextFieldFonts&) = delete;

  // Those of the widget object; null for none.
  pdf_obj* of(pdf_obj* widget) const {
    const int number = pdf_to_num(ctx_, widget);
    for (const auto& [object, fonts] : fonts_) {
      if (object == number) return fonts;
    }
    return nullptr;
  }

 private:
  fz_context* ctx_;
  std::vector<std::pair<int, pdf_obj*>> fonts_;
};

bool pageHasWidget(fz_context* ctx, pdf_obj* page) {
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(Subtype)), PDF_NAME(Widget))) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool updateWidgetAppearances(fz_context* ctx, pdf_page* page, int typedObject) {
  bool allBuilt = true;
  pdf_annot* widget = nullptr;
  fz_try(ctx) { widget = pdf_first_widget(ctx, page); }
  fz_catch(ctx) {
    widget = nullptr;
    allBuilt = false;
  }
  const TextFieldFonts fontsBefore(ctx, widget);
  std::vector<size_t> maskOffsets;
  for (; widget; widget = pdf_next_widget(ctx, widget)) {
    // One broken field leaves the others drawn.
    fz_try(ctx) {
      pdf_obj* object = pdf_annot_obj(ctx, widget);
      const enum pdf_widget_type type = pdf_widget_type(ctx, widget);
      const Masking masking = maskPasswordAppearance(ctx, widget, maskOffsets);
      if (masking == Masking::failed) allBuilt = false;
      if (masking == Masking::noValue) {
        writeMissingButtonStates(ctx, widget);
        const bool build = appearanceToBuild(ctx, object, type);
        if (build) {
          // MuPDF keeps an appearance that it did not make itself: the
          // empty one goes first.
          pdf_dict_del(ctx, object, PDF_NAME(AP));
          pdf_annot_request_resynthesis(ctx, widget);
        } else if (isVariableTextWidget(type) || !hasNormalAppearance(ctx, object)) {
          // Left as the file has it, for its readers to build if they must.
          allBuilt = false;
        }
        const bool changed = pdf_update_annot(ctx, widget) != 0;
        if (type == PDF_WIDGET_TYPE_LISTBOX && (build || changed)) writeListBoxAppearance(ctx, widget);
        if (type == PDF_WIDGET_TYPE_COMBOBOX && (build || changed)) showPairedName(ctx, widget, typedObject);
        if (type == PDF_WIDGET_TYPE_TEXT && (build || changed))
          drawTextBeyondFormFont(ctx, widget, fontsBefore.of(object));
      }
    }
    fz_catch(ctx) { allBuilt = false; }
  }
  // The page's other annotations.
  fz_try(ctx) { pdf_update_page(ctx, page); }
  fz_catch(ctx) {}
  return allBuilt;
}

void maskPasswordFields(fz_context* ctx, pdf_page* page) {
  std::vector<size_t> maskOffsets;
  pdf_annot* widget = nullptr;
  fz_try(ctx) { widget = pdf_first_widget(ctx, page); }
  fz_catch(ctx) { return; }
  for (; widget; widget = pdf_next_widget(ctx, widget)) {
    fz_try(ctx) {
      if (isPasswordWidget(ctx, widget) && !showsItsMask(ctx, widget)) maskPasswordAppearance(ctx, widget, maskOffsets);
    }
    fz_catch(ctx) {}
  }
}

bool isPasswordField(fz_context* ctx, pdf_obj* field) {
  return pdf_name_eq(ctx, pdf_dict_get_inheritable(ctx, field, PDF_NAME(FT)), PDF_NAME(Tx)) &&
         (pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, field, PDF_NAME(Ff))) & PDF_TX_FIELD_IS_PASSWORD) != 0;
}

pdf_obj* formFontNamed(fz_context* ctx, pdf_document* doc, const char* fontName) {
  if (!fontName) return nullptr;
  return pdf_dict_gets(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/DR/Font"), fontName);
}

bool isTurnedInItsBox(fz_context* ctx, pdf_obj* widget) {
  return pdf_dict_get_int(ctx, pdf_dict_get(ctx, widget, PDF_NAME(MK)), PDF_NAME(R)) % 360 != 0;
}

fz_layout_block* layOutMaskedValue(fz_context* ctx, pdf_annot* widget, std::vector<size_t>& valueOffsets) {
  fz_layout_block* block = nullptr;
  const Masking masking =
      withMaskedValue(ctx, widget, valueOffsets, [&] { block = pdf_layout_text_widget(ctx, widget); });
  if (masking == Masking::done) return block;
  fz_drop_layout(ctx, block);
  valueOffsets.clear();
  // Nothing to hide: the empty field is laid out as it is.
  return masking == Masking::noValue ? pdf_layout_text_widget(ctx, widget) : nullptr;
}

namespace {

// The most field tree nodes looked at for password fields, and the deepest.
constexpr int kMostFieldNodes = 200000;
constexpr int kDeepestField = 32;

// Collects the values of password fields in the tree below `node` and the
// appearances of their widgets that show a value. Throws MuPDF's errors.
void collectPasswordParts(fz_context* ctx, pdf_obj* node, int depth, int& budget,
                          std::vector<std::pair<pdf_obj*, bool>>& found) {
  if (!pdf_is_dict(ctx, node) || depth > kDeepestField || --budget < 0) return;
  if (isPasswordField(ctx, node)) {
    if (pdf_dict_get(ctx, node, PDF_NAME(V))) found.emplace_back(node, false);
    pdf_obj* holder = valueHolder(ctx, node);
    if (pdf_dict_get(ctx, node, PDF_NAME(AP)) && holder &&
        *pdf_to_text_string(ctx, pdf_dict_get(ctx, holder, PDF_NAME(V)))) {
      found.emplace_back(node, true);
    }
  }
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  for (int i = 0; i < pdf_array_len(ctx, kids) && budget >= 0; ++i) {
    collectPasswordParts(ctx, pdf_array_get(ctx, kids, i), depth + 1, budget, found);
  }
}

}  // namespace

WithheldPasswords::WithheldPasswords(fz_context* ctx, pdf_document* doc) : ctx_(ctx) {
  // Every part is found before any is taken: a widget finds its value
  // through its parents.
  std::vector<std::pair<pdf_obj*, bool>> found;
  int budget = kMostFieldNodes;
  fz_try(ctx) {
    pdf_obj* fields = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
    for (int i = 0; i < pdf_array_len(ctx, fields) && budget >= 0; ++i) {
      collectPasswordParts(ctx, pdf_array_get(ctx, fields, i), 0, budget, found);
    }
  }
  fz_catch(ctx) {}
  parts_.reserve(found.size());
  for (const auto& [owner, appearance] : found) {
    pdf_obj* key = appearance ? PDF_NAME(AP) : PDF_NAME(V);
    Part part{pdf_keep_obj(ctx, owner), nullptr, appearance};
    fz_try(ctx) {
      part.value = pdf_keep_obj(ctx, pdf_dict_get(ctx, owner, key));
      pdf_dict_del(ctx, owner, key);
    }
    fz_catch(ctx) {}
    parts_.push_back(part);
  }
}

WithheldPasswords::~WithheldPasswords() {
  for (auto part = parts_.rbegin(); part != parts_.rend(); ++part) {
    fz_try(ctx_) {
      if (part->value) pdf_dict_put(ctx_, part->owner, part->appearance ? PDF_NAME(AP) : PDF_NAME(V), part->value);
      pdf_clean_obj(ctx_, part->owner);
    }
    fz_catch(ctx_) {}
    pdf_drop_obj(ctx_, part->value);
    pdf_drop_obj(ctx_, part->owner);
  }
}

namespace {

// updateWidgetAppearances() of page `index`; false when the page cannot
// be loaded or a widget is left as the file has it.
bool buildPageAppearances(fz_context* ctx, pdf_document* doc, int index) {
  bool allBuilt = false;
  pdf_page* page = nullptr;
  fz_var(allBuilt);
  fz_var(page);
  fz_try(ctx) {
    page = loadPage(ctx, doc, index);
    allBuilt = updateWidgetAppearances(ctx, page);
  }
  fz_always(ctx) { fz_drop_page(ctx, reinterpret_cast<fz_page*>(page)); }
  fz_catch(ctx) { allBuilt = false; }
  return allBuilt;
}

}  // namespace

bool buildMissingWidgetAppearances(fz_context* ctx, PdfFile& file, AppearanceBuild& build, int pages) {
  pdf_document* doc = file.document();
  if (build.nextPage < 0) {
    int count = 0;
    fz_try(ctx) {
      pdf_obj* form = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm");
      build.formAsks = formAsksForAppearances(ctx, doc);
      count = pdf_array_len(ctx, pdf_dict_get(ctx, form, PDF_NAME(Fields))) > 0 ? pdf_count_pages(ctx, doc) : 0;
    }
    fz_catch(ctx) { count = 0; }
    build.pageCount = count;
    build.nextPage = 0;
  }
  const int end = std::min(build.pageCount, build.nextPage + std::max(1, pages));
  for (; build.nextPage < end; ++build.nextPage) {
    bool hasWidget = false;
    fz_try(ctx) { hasWidget = pageHasWidget(ctx, file.pageObject(build.nextPage)); }
    fz_catch(ctx) { build.allBuilt = false; }
    if (hasWidget && !buildPageAppearances(ctx, doc, build.nextPage)) build.allBuilt = false;
  }
  if (build.nextPage < build.pageCount) return false;
  // Every field's appearance is this program's now, list boxes with their
  // chosen rows, and readers may show them as they are. Anything left as
  // the file has it keeps the request, so that readers still build it.
  if (build.formAsks && build.allBuilt) {
    fz_try(ctx) { pdf_dict_putp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/NeedAppearances", PDF_FALSE); }
    fz_catch(ctx) {}
  }
  return true;
}

void buildWidgetAppearancesOfPages(fz_context* ctx, pdf_document* doc, const std::vector<int>& indexes) {
  for (const int index : indexes) buildPageAppearances(ctx, doc, index);
}

}  // namespace zelk
