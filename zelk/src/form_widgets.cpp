#include "form_widgets.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "mupdf_context.h"
#include "page_loading.h"
#include "page_space.h"
#include "widget_appearances.h"
#include "widget_visibility.h"

namespace zelk::form_widgets {
namespace {

// A page loaded for one call, dropped with it.
class LoadedPage {
 public:
  LoadedPage(fz_context* ctx, pdf_document* doc, int index) : ctx_(ctx) {
    pdf_page* page = nullptr;
    fz_rect bounds{};
    fz_var(page);
    fz_try(ctx) {
      page = loadPage(ctx, doc, index);
      bounds = pdf_bound_page(ctx, page);
    }
    fz_catch(ctx) {
      fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
      page = nullptr;
    }
    page_ = page;
    origin_ = {bounds.x0, bounds.y0};
  }
  ~LoadedPage() { fz_drop_page(ctx_, reinterpret_cast<fz_page*>(page_)); }
  LoadedPage(const LoadedPage&) = delete;
  LoadedPage& operator=(const LoadedPage&) = delete;

  pdf_page* get() const { return page_; }

  // MuPDF's page coordinates (points from the page's top-left, y down) to
  // page space and back.
  double toPageX(float x) const { return (x - origin_.x) * kUnitsPerPoint + kInsetLeft; }
  double toPageY(float y) const { return (y - origin_.y) * kUnitsPerPoint + kInsetTop; }
  fz_point fromPage(double x, double y) const {
    return {static_cast<float>((x - kInsetLeft) / kUnitsPerPoint + origin_.x),
            static_cast<float>((y - kInsetTop) / kUnitsPerPoint + origin_.y)};
  }
  Rect toPage(const fz_rect& r) const {
    return {toPageX(r.x0), toPageY(r.y0), (r.x1 - r.x0) * kUnitsPerPoint, (r.y1 - r.y0) * kUnitsPerPoint};
  }

 private:
  fz_context* ctx_;
  pdf_page* page_ = nullptr;
  fz_point origin_{};
};

FieldType typeOf(enum pdf_widget_type type) {
  switch (type) {
    case PDF_WIDGET_TYPE_BUTTON: return FieldType::pushButton;
    case PDF_WIDGET_TYPE_CHECKBOX: return FieldType::checkBox;
    case PDF_WIDGET_TYPE_RADIOBUTTON: return FieldType::radioButton;
    case PDF_WIDGET_TYPE_COMBOBOX: return FieldType::comboBox;
    case PDF_WIDGET_TYPE_LISTBOX: return FieldType::listBox;
    case PDF_WIDGET_TYPE_TEXT: return FieldType::text;
    case PDF_WIDGET_TYPE_SIGNATURE: return FieldType::signature;
    default: return FieldType::none;
  }
}

// Caller inside fz_try.
pdf_annot* findWidget(fz_context* ctx, pdf_page* page, int object) {
  for (pdf_annot* widget = pdf_first_widget(ctx, page); widget; widget = pdf_next_widget(ctx, widget)) {
    if (pdf_to_num(ctx, pdf_annot_obj(ctx, widget)) == object) return widget;
  }
  return nullptr;
}

// Plain values of one widget, read inside fz_try.
struct RawWidget {
  int object = 0;
  enum pdf_widget_type type = PDF_WIDGET_TYPE_UNKNOWN;
  int flags = 0;
  int maxLength = 0;
  fz_rect rect{};
};

RawWidget readWidget(fz_context* ctx, pdf_annot* widget) {
  RawWidget raw;
  raw.object = pdf_to_num(ctx, pdf_annot_obj(ctx, widget));
  raw.type = pdf_widget_type(ctx, widget);
  raw.flags = pdf_field_flags(ctx, pdf_annot_obj(ctx, widget));
  raw.rect = pdf_bound_widget(ctx, widget);
  if (raw.type == PDF_WIDGET_TYPE_TEXT) raw.maxLength = std::max(0, pdf_text_widget_max_len(ctx, widget));
  return raw;
}

WidgetInfo infoOf(const RawWidget& raw, const LoadedPage& page, int pageIndex) {
  WidgetInfo info;
  info.id = {pageIndex, raw.object};
  info.type = typeOf(raw.type);
  info.readOnly = (raw.flags & PDF_FIELD_IS_READ_ONLY) != 0;
  info.multiline = info.type == FieldType::text && (raw.flags & PDF_TX_FIELD_IS_MULTILINE) != 0;
  info.comb = info.type == FieldType::text && (raw.flags & PDF_TX_FIELD_IS_COMB) != 0;
  info.editable = info.type == FieldType::comboBox && (raw.flags & PDF_CH_FIELD_IS_EDIT) != 0;
  info.multiSelect = info.type == FieldType::listBox && (raw.flags & PDF_CH_FIELD_IS_MULTI_SELECT) != 0;
  info.password = info.type == FieldType::text && (raw.flags & PDF_TX_FIELD_IS_PASSWORD) != 0;
  info.maxLength = raw.maxLength;
  info.rect = page.toPage(raw.rect);
  return info;
}

std::vector<RawWidget> rawWidgets(fz_context* ctx, pdf_page* page) {
  std::vector<RawWidget> widgets;
  int count = 0;
  fz_try(ctx) {
    for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w)) ++count;
  }
  fz_catch(ctx) { return {}; }
  widgets.resize(static_cast<size_t>(count));
  RawWidget* out = widgets.data();
  int read = 0;
  fz_var(read);
  fz_try(ctx) {
    for (pdf_annot* w = pdf_first_widget(ctx, page); w && read < count; w = pdf_next_widget(ctx, w)) {
      if (isWidgetShown(ctx, w)) out[read++] = readWidget(ctx, w);
    }
  }
  fz_catch(ctx) {}
  widgets.resize(static_cast<size_t>(read));
  return widgets;
}

// A list box's /I names its chosen rows by index and readers take it over
// /V: once the value changes it would keep the old row chosen. Caller
// inside fz_try.
void forgetChosenRows(fz_context* ctx, pdf_annot* widget) {
  // /I is inheritable: it may sit on the widget or on a field above it.
  pdf_obj* node = pdf_annot_obj(ctx, widget);
  for (int depth = 0; node && depth < 32; ++depth, node = pdf_dict_get(ctx, node, PDF_NAME(Parent))) {
    pdf_dict_del(ctx, node, PDF_NAME(I));
  }
}

// MuPDF writes a value in the shortest text encoding, so a chosen option
// written in another one (UTF-16 for a plain word, as some office suites
// write theirs) becomes the same text in other bytes. Readers that match
// the value against the options byte for byte then find no option and
// draw the box empty; the value takes its option's own bytes instead.
void writeValueAsItsOption(fz_context* ctx, pdf_annot* widget) {
  pdf_obj* holder = valueHolder(ctx, pdf_annot_obj(ctx, widget));
  pdf_obj* value = pdf_dict_get(ctx, holder, PDF_NAME(V));
  if (!pdf_is_string(ctx, value)) return;
  const std::string text = pdf_to_text_string(ctx, value);
  pdf_obj* options = pdf_dict_get_inheritable(ctx, pdf_annot_obj(ctx, widget), PDF_NAME(Opt));
  for (int i = 0; i < pdf_array_len(ctx, options); ++i) {
    pdf_obj* option = pdf_array_get(ctx, options, i);
    // A pair exports its first element.
    if (pdf_is_array(ctx, option)) option = pdf_array_get(ctx, option, 0);
    if (!pdf_is_string(ctx, option) || text != pdf_to_text_string(ctx, option)) continue;
    const std::string_view bytes(pdf_to_str_buf(ctx, option), pdf_to_str_len(ctx, option));
    if (bytes != std::string_view(pdf_to_str_buf(ctx, value), pdf_to_str_len(ctx, value))) {
      pdf_dict_put_drop(ctx, holder, PDF_NAME(V), pdf_new_string(ctx, bytes.data(), bytes.size()));
    }
    return;
  }
}

// Whether a button widget's normal appearances name an "on" state.
bool namesOnState(fz_context* ctx, pdf_obj* widget) {
  pdf_obj* normal = pdf_dict_getp(ctx, widget, "AP/N");
  for (int i = 0; i < pdf_dict_len(ctx, normal); ++i) {
    if (!pdf_name_eq(ctx, pdf_dict_get_key(ctx, normal, i), PDF_NAME(Off))) return true;
  }
  return false;
}

// Checking a box gives its field an "on" value, but each of the field's
// boxes only the state its own appearances name: a box without any names
// none and stays "Off", so that readers drawing it from its state show it
// unchecked under a checked value. Such a box is checked by the "on" state
// it is given when clicked ("Yes"): it takes the value when the value is
// that state, and stays "Off" when another box of the field (one field,
// several "on" states) holds the value, or a click on it would uncheck the
// field. Boxes whose appearances name a state keep what they were given.
void showValueOnBoxesWithoutStates(fz_context* ctx, pdf_annot* checkBox) {
  pdf_obj* holder = valueHolder(ctx, pdf_annot_obj(ctx, checkBox));
  pdf_obj* value = pdf_dict_get(ctx, holder, PDF_NAME(V));
  if (!pdf_is_name(ctx, value)) return;
  auto show = [&](pdf_obj* box) {
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, box, PDF_NAME(Subtype)), PDF_NAME(Widget)) ||
        namesOnState(ctx, box))
      return;
    const bool checked = pdf_name_eq(ctx, value, pdf_button_field_on_state(ctx, box));
    pdf_dict_put(ctx, box, PDF_NAME(AS), checked ? value : PDF_NAME(Off));
  };
  pdf_obj* kids = pdf_dict_get(ctx, holder, PDF_NAME(Kids));
  if (!pdf_is_array(ctx, kids)) return show(holder);
  // A field has a handful of boxes: a malformed /Kids must not stall a click.
  constexpr int kMostBoxes = 256;
  for (int i = 0; i < std::min(pdf_array_len(ctx, kids), kMostBoxes); ++i) show(pdf_array_get(ctx, kids, i));
}

// Redraws the page's widgets whose values changed.
void updateAppearances(fz_context* ctx, pdf_page* page, int typedObject = 0) {
  updateWidgetAppearances(ctx, page, typedObject);
}

}  // namespace

std::vector<WidgetInfo> widgetsOnPage(pdf_document* doc, int pageIndex) {
  fz_context* ctx = threadContext();
  const LoadedPage page(ctx, doc, pageIndex);
  if (!page.get()) return {};
  std::vector<WidgetInfo> widgets;
  for (const RawWidget& raw : rawWidgets(ctx, page.get())) {
    if (raw.object > 0) widgets.push_back(infoOf(raw, page, pageIndex));
  }
  return widgets;
}

std::optional<WidgetInfo> widgetAt(pdf_document* doc, const PagePoint& point) {
  std::optional<WidgetInfo> found;
  for (const WidgetInfo& widget : widgetsOnPage(doc, point.pageIndex)) {
    const Rect& r = widget.rect;
    // Later widgets are drawn over earlier ones.
    if (widget.type != FieldType::none && point.x >= r.x && point.x < r.right() && point.y >= r.y &&
        point.y < r.bottom()) {
      found = widget;
    }
  }
  return found;
}

std::optional<WidgetInfo> find(pdf_document* doc, const WidgetId& id) {
  for (const WidgetInfo& widget : widgetsOnPage(doc, id.pageIndex)) {
    if (widget.id == id) return widget;
  }
  return std::nullopt;
}

std::vector<int> fieldPages(pdf_document* doc, const WidgetId& id) {
  fz_context* ctx = threadContext();
  std::vector<int> pages{id.pageIndex};
  // At most this many sibling widgets are looked at: a field is drawn on
  // a handful of pages, and a malformed /Kids must not stall each edit.
  constexpr int kMostSiblings = 256;
  int found[kMostSiblings];
  int count = 0;
  pdf_obj* widget = nullptr;
  fz_var(count);
  fz_var(widget);
  fz_try(ctx) {
    widget = pdf_load_object(ctx, doc, id.object);
    pdf_obj* parent = pdf_dict_get(ctx, widget, PDF_NAME(Parent));
    pdf_obj* kids = pdf_dict_get(ctx, parent, PDF_NAME(Kids));
    const int kidCount = std::min(pdf_array_len(ctx, kids), kMostSiblings);
    for (int i = 0; i < kidCount; ++i) {
      pdf_obj* page = pdf_dict_get(ctx, pdf_array_get(ctx, kids, i), PDF_NAME(P));
      found[count++] = page ? pdf_lookup_page_number(ctx, doc, page) : -1;
    }
  }
  fz_always(ctx) { pdf_drop_obj(ctx, widget); }
  fz_catch(ctx) {}
  for (int i = 0; i < count; ++i) {
    if (found[i] >= 0 && std::find(pages.begin(), pages.end(), found[i]) == pages.end()) pages.push_back(found[i]);
  }
  return pages;
}

void redrawPages(pdf_document* doc, const std::vector<int>& pages) {
  fz_context* ctx = threadContext();
  for (const int index : pages) {
    const LoadedPage page(ctx, doc, index);
    if (page.get()) updateAppearances(ctx, page.get());
  }
}

std::optional<std::string> value(pdf_document* doc, const WidgetId& id) {
  fz_context* ctx = threadContext();
  const LoadedPage page(ctx, doc, id.pageIndex);
  if (!page.get()) return std::nullopt;
  const char* text = nullptr;
  bool found = false;
  fz_try(ctx) {
    if (pdf_annot* widget = findWidget(ctx, page.get(), id.object)) {
      found = true;
      text = pdf_field_value(ctx, pdf_annot_obj(ctx, widget));
    }
  }
  fz_catch(ctx) { return std::nullopt; }
  if (!found) return std::nullopt;
  return std::string(text ? text : "");
}

bool setValue(pdf_document* doc, const WidgetId& id, const std::string& value, bool typed) {
  fz_context* ctx = threadContext();
  const LoadedPage page(ctx, doc, id.pageIndex);
  if (!page.get()) return false;
  const char* text = value.c_str();
  int ok = 0;
  fz_try(ctx) {
    if (pdf_annot* widget = findWidget(ctx, page.get(), id.object)) {
      ok = pdf_set_field_value(ctx, doc, pdf_annot_obj(ctx, widget), text, 1);
      const enum pdf_widget_type type = pdf_widget_type(ctx, widget);
      if (ok && (type == PDF_WIDGET_TYPE_COMBOBOX || type == PDF_WIDGET_TYPE_LISTBOX)) {
        writeValueAsItsOption(ctx, widget);
      }
      if (ok && type == PDF_WIDGET_TYPE_LISTBOX) {
        forgetChosenRows(ctx, widget);
        scrollListBoxToChoice(ctx, widget);
      }
    }
  }
  fz_catch(ctx) { ok = 0; }
  updateAppearances(ctx, page.get(), typed ? id.object : 0);
  return ok != 0;
}

std::vector<std::string> chosenValues(pdf_document* doc, const WidgetId& id) {
  fz_context* ctx = threadContext();
  const LoadedPage page(ctx, doc, id.pageIndex);
  if (!page.get()) return {};
  std::vector<std::string> values;
  fz_try(ctx) {
    if (pdf_annot* widget = findWidget(ctx, page.get(), id.object)) {
      pdf_obj* value = pdf_dict_get_inheritable(ctx, pdf_annot_obj(ctx, widget), PDF_NAME(V));
      if (pdf_is_string(ctx, value)) values.push_back(pdf_to_text_string(ctx, value));
      for (int i = 0; i < pdf_array_len(ctx, value); ++i) {
        pdf_obj* one = pdf_array_get(ctx, value, i);
        if (pdf_is_string(ctx, one)) values.push_back(pdf_to_text_string(ctx, one));
      }
    }
  }
  fz_catch(ctx) { return {}; }
  return values;
}

bool setChosenValues(pdf_document* doc, const WidgetId& id, const std::vector<std::string>& values) {
  fz_context* ctx = threadContext();
  const LoadedPage page(ctx, doc, id.pageIndex);
  if (!page.get()) return false;
  bool ok = false;
  fz_try(ctx) {
    pdf_annot* widget = findWidget(ctx, page.get(), id.object);
    if (widget && pdf_choice_widget_is_multiselect(ctx, widget)) {
      pdf_obj* object = pdf_annot_obj(ctx, widget);
      // MuPDF sets one value where the field keeps it and marks the field
      // for redrawing; the whole choice then takes its place, in the
      // options' order and bytes.
      ok = pdf_set_field_value(ctx, doc, object, values.empty() ? "" : values.front().c_str(), 1) != 0;
      pdf_obj* holder = valueHolder(ctx, object);
      if (ok && holder) {
        pdf_obj* chosen = pdf_new_array(ctx, doc, static_cast<int>(values.size()));
        pdf_dict_put_drop(ctx, holder, PDF_NAME(V), chosen);
        pdf_obj* options = pdf_dict_get_inheritable(ctx, object, PDF_NAME(Opt));
        for (int i = 0; i < pdf_array_len(ctx, options); ++i) {
          pdf_obj* option = pdf_array_get(ctx, options, i);
          if (pdf_is_array(ctx, option)) option = pdf_array_get(ctx, option, 0);
          if (!pdf_is_string(ctx, option)) continue;
          const std::string text = pdf_to_text_string(ctx, option);
          if (std::find(values.begin(), values.end(), text) == values.end()) continue;
          pdf_array_push_drop(ctx, chosen,
                              pdf_new_string(ctx, pdf_to_str_buf(ctx, option), pdf_to_str_len(ctx, option)));
        }
      }
      if (ok) {
        forgetChosenRows(ctx, widget);
        // MuPDF redraws nothing when the first value was the field's already.
        pdf_annot_request_resynthesis(ctx, widget);
      }
    }
  }
  fz_catch(ctx) { ok = false; }
  updateAppearances(ctx, page.get());
  return ok;
}

void redrawTyped(pdf_document* doc, const WidgetId& id, bool typed) {
  fz_context* ctx = threadContext();
  const LoadedPage page(ctx, doc, id.pageIndex);
  if (!page.get()) return;
  fz_try(ctx) {
    if (pdf_annot* widget = findWidget(ctx, page.get(), id.object)) {
      pdf_dict_del(ctx, pdf_annot_obj(ctx, widget), PDF_NAME(AP));
      pdf_annot_request_resynthesis(ctx, widget);
    }
  }
  fz_catch(ctx) {}
  updateAppearances(ctx, page.get(), typed ? id.object : 0);
}

pdf_obj* keepAppearances(pdf_document* doc, const WidgetId& id) {
  fz_context* ctx = threadContext();
  const LoadedPage page(ctx, doc, id.pageIndex);
  if (!page.get()) return nullptr;
  pdf_obj* kept = nullptr;
  fz_try(ctx) {
    if (pdf_annot* widget = findWidget(ctx, page.get(), id.object)) {
      kept = pdf_keep_obj(ctx, pdf_dict_get(ctx, pdf_annot_obj(ctx, widget), PDF_NAME(AP)));
    }
  }
  fz_catch(ctx) { kept = nullptr; }
  return kept;
}

void putAppearancesBack(pdf_document* doc, const WidgetId& id, pdf_obj* kept) {
  fz_context* ctx = threadContext();
  const LoadedPage page(ctx, doc, id.pageIndex);
  fz_try(ctx) {
    pdf_annot* widget = page.get() ? findWidget(ctx, page.get(), id.object) : nullptr;
    if (widget) {
      pdf_obj* object = pdf_annot_obj(ctx, widget);
      pdf_dict_put(ctx, object, PDF_NAME(AP), kept);
      // No change that would have MuPDF draw the widget anew.
      pdf_clean_obj(ctx, object);
    }
  }
  fz_always(ctx) { pdf_drop_obj(ctx, kept); }
  fz_catch(ctx) {}
}

void dropAppearances(pdf_obj* kept) { pdf_drop_obj(threadContext(), kept); }

bool toggle(pdf_document* doc, const WidgetId& id) {
  fz_context* ctx = threadContext();
  const LoadedPage page(ctx, doc, id.pageIndex);
  if (!page.get()) return false;
  int changed = 0;
  fz_try(ctx) {
    if (pdf_annot* widget = findWidget(ctx, page.get(), id.object)) {
      changed = pdf_toggle_widget(ctx, widget);
      if (changed && pdf_widget_type(ctx, widget) == PDF_WIDGET_TYPE_CHECKBOX)
        showValueOnBoxesWithoutStates(ctx, widget);
    }
  }
  fz_catch(ctx) { changed = 0; }
  updateAppearances(ctx, page.get());
  return changed != 0;
}

std::optional<std::string> listOptionAt(pdf_document* doc, const WidgetId& id, const PagePoint& point) {
  fz_context* ctx = threadContext();
  const LoadedPage page(ctx, doc, id.pageIndex);
  pdf_obj* pageObject = nullptr;
  PageSpace space;
  if (!page.get() || point.pageIndex != id.pageIndex || !pageAt(ctx, doc, id.pageIndex, pageObject, space)) {
    return std::nullopt;
  }
  std::optional<std::string> option;
  fz_try(ctx) {
    pdf_annot* widget = findWidget(ctx, page.get(), id.object);
    if (widget && pdf_widget_type(ctx, widget) == PDF_WIDGET_TYPE_LISTBOX) {
      // The rows run down the box as it stands in the page's own space,
      // before the page is turned for showing.
      const fz_rect box = pdf_dict_get_rect(ctx, pdf_annot_obj(ctx, widget), PDF_NAME(Rect));
      option = listBoxOptionAt(ctx, widget, box.y1 - space.toUser(Point{point.x, point.y}).y);
    }
  }
  fz_catch(ctx) { option.reset(); }
  return option;
}

std::vector<ChoiceOption> choiceOptions(pdf_document* doc, const WidgetId& id) {
  fz_context* ctx = threadContext();
  const LoadedPage page(ctx, doc, id.pageIndex);
  if (!page.get()) return {};
  pdf_annot* widget = nullptr;
  int count = 0;
  fz_try(ctx) {
    widget = findWidget(ctx, page.get(), id.object);
    if (widget) count = pdf_choice_widget_options(ctx, widget, 1, nullptr);
  }
  fz_catch(ctx) { return {}; }
  if (!widget || count <= 0) return {};
  std::vector<const char*> values(static_cast<size_t>(count)), shown(static_cast<size_t>(count));
  const char** valuesOut = values.data();
  const char** shownOut = shown.data();
  fz_try(ctx) {
    pdf_choice_widget_options(ctx, widget, 1, valuesOut);
    pdf_choice_widget_options(ctx, widget, 0, shownOut);
  }
  fz_catch(ctx) { return {}; }
  std::vector<ChoiceOption> options;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!values[i] || !*values[i]) continue;
    options.push_back({shown[i] && *shown[i] ? shown[i] : values[i], values[i]});
  }
  return options;
}

std::optional<Rect> paper(pdf_document* doc, int pageIndex) {
  pdf_obj* pageObject = nullptr;
  PageSpace space;
  if (!pageAt(threadContext(), doc, pageIndex, pageObject, space)) return std::nullopt;
  const fz_rect& b = space.bounds;
  const Point corner = space.fromMuPdf({b.x0, b.y0});
  return Rect{corner.x, corner.y, (b.x1 - b.x0) * kUnitsPerPoint, (b.y1 - b.y0) * kUnitsPerPoint};
}

FieldLayout textLayout(pdf_document* doc, const WidgetId& id) {
  fz_context* ctx = threadContext();
  const LoadedPage page(ctx, doc, id.pageIndex);
  pdf_obj* pageObject = nullptr;
  PageSpace pageSpace;
  if (!page.get() || !pageAt(ctx, doc, id.pageIndex, pageObject, pageSpace)) return {};
  fz_layout_block* block = nullptr;
  fz_rect box{};
  int turn = 0;
  int lineCount = 0;
  // A password field is laid out as it is drawn, masked; each masked byte
  // maps back to its place in the value.
  std::vector<size_t> valueOffsets;
  fz_var(block);
  fz_try(ctx) {
    if (pdf_annot* widget = findWidget(ctx, page.get(), id.object)) {
      pdf_obj* object = pdf_annot_obj(ctx, widget);
      box = pdf_dict_get_rect(ctx, object, PDF_NAME(Rect));
      turn = pdf_dict_get_int(ctx, pdf_dict_get(ctx, object, PDF_NAME(MK)), PDF_NAME(R));
      block = isPasswordField(ctx, object) ? layOutMaskedValue(ctx, widget, valueOffsets)
                                           : pdf_layout_text_widget(ctx, widget);
    }
  }
  fz_catch(ctx) { block = nullptr; }
  FieldLayout layout;
  // MuPDF lays the text out in the appearance's own space, from the box's
  // lower-left corner, and draws that space turned by /MK /R into the box.
  // Its layout's matrix leaves the turn out, so the space is found here.
  const bool sideways = ((turn % 180) + 180) % 180 == 90;
  const float width = sideways ? box.y1 - box.y0 : box.x1 - box.x0;
  const float height = sideways ? box.x1 - box.x0 : box.y1 - box.y0;
  const fz_matrix turned = fz_rotate(static_cast<float>(turn));
  const fz_rect turnedBox = fz_transform_rect(fz_make_rect(0, 0, width, height), turned);
  const fz_matrix appearanceToUser =
      fz_concat(turned, fz_translate(box.x0 - turnedBox.x0, box.y0 - turnedBox.y0));
  // Own space: units from the top-left, y down.
  const auto k = static_cast<float>(kUnitsPerPoint);
  const fz_matrix ownToUser = fz_concat(fz_make_matrix(1 / k, 0, 0, -1 / k, 0, height), appearanceToUser);
  const auto toPage = [&](double x, double y) {
    return pageSpace.toPage(fz_transform_point_xy(static_cast<float>(x), static_cast<float>(y), ownToUser));
  };
  FieldSpace& space = layout.space;
  space.width = width * kUnitsPerPoint;
  space.height = height * kUnitsPerPoint;
  space.origin = toPage(0, 0);
  const Point alongEnd = toPage(1, 0), downEnd = toPage(0, 1);
  space.across = {alongEnd.x - space.origin.x, alongEnd.y - space.origin.y};
  space.down = {downEnd.x - space.origin.x, downEnd.y - space.origin.y};
  if (!block || !block->head) {
    fz_drop_layout(ctx, block);
    return layout;
  }
  const auto ownX = [&](float x) { return (x - box.x0) * kUnitsPerPoint; };
  const auto ownY = [&](float y) { return (height - (y - box.y0)) * kUnitsPerPoint; };
  for (fz_layout_line* line = block->head; line; line = line->next) ++lineCount;
  // The characters point into the laid-out value, whose first line starts
  // at its first byte.
  const char* base = block->head->p;
  const auto offsetOf = [&](const char* p) {
    const size_t at = static_cast<size_t>(p - base);
    if (valueOffsets.empty()) return at;
    return valueOffsets[std::min(at, valueOffsets.size() - 1)];
  };
  std::vector<FieldLine>& lines = layout.lines;
  lines.resize(static_cast<size_t>(lineCount));
  size_t index = 0;
  for (fz_layout_line* line = block->head; line; line = line->next, ++index) {
    FieldLine& out = lines[index];
    const double baseline = ownY(line->y);
    // A caret reaches a little above the capitals and below the baseline.
    out.start = offsetOf(line->p);
    out.x = ownX(line->x);
    out.top = baseline - line->font_size * 0.9 * kUnitsPerPoint;
    out.bottom = baseline + line->font_size * 0.25 * kUnitsPerPoint;
    for (fz_layout_char* c = line->text; c; c = c->next) {
      out.glyphs.push_back({offsetOf(c->p), ownX(c->x), ownX(c->x + c->advance)});
    }
  }
  fz_drop_layout(ctx, block);
  return layout;
}

}  // namespace zelk::form_widgets
