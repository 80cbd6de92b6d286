#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "field_space.h"
#include "layout.h"

typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;

namespace zelk {

// Form field types, numbered as the application knows them.
enum class FieldType : int {
  none = 0,
  pushButton = 1,
  checkBox = 2,
  radioButton = 3,
  comboBox = 4,
  listBox = 5,
  text = 6,
  signature = 7,
};

struct PagePoint {
  int pageIndex = 0;
  double x = 0;  // page space: document units from the slot's top-left
  double y = 0;
};

// One widget of a page, named by its annotation object.
struct WidgetId {
  int pageIndex = -1;
  int object = 0;
  bool operator==(const WidgetId&) const = default;
};

struct WidgetInfo {
  WidgetId id;
  FieldType type = FieldType::none;
  bool readOnly = false;
  bool multiline = false;     // text fields
  bool comb = false;          // text fields spaced out one character a cell
  bool editable = false;      // combo boxes that take typed text
  bool multiSelect = false;   // list boxes whose options may be chosen together
  bool password = false;      // text fields whose value is a secret: shown masked, never copied
  int maxLength = 0;          // text fields: the most characters, 0 for no limit
  Rect rect;                  // page space
};

// Where one character of a text field's value is drawn.
struct FieldGlyph {
  size_t offset = 0;  // byte offset in the value
  double left = 0;    // the field's own space
  double right = 0;
};

// One line of a text field as MuPDF lays it out for its appearance, in the
// field's own space.
struct FieldLine {
  size_t start = 0;  // byte offset of the line's first character
  double x = 0;      // where an empty line's caret goes
  double top = 0;
  double bottom = 0;
  std::vector<FieldGlyph> glyphs;
};

// A text field's lines, top to bottom, and the space they run in.
struct FieldLayout {
  FieldSpace space;
  std::vector<FieldLine> lines;
};

// MuPDF's form widgets, read and changed through the document. Every
// function expects the document's lock held and catches MuPDF's errors:
// a broken widget reads as absent and a failed change as false. No field
// scripts run: values are set without their trigger events.
namespace form_widgets {

// The topmost widget under `point`.
std::optional<WidgetInfo> widgetAt(pdf_document* doc, const PagePoint& point);
// The page's widgets in the page's order, those not shown on screen left
// out.
std::vector<WidgetInfo> widgetsOnPage(pdf_document* doc, int pageIndex);
std::optional<WidgetInfo> find(pdf_document* doc, const WidgetId& id);

std::optional<std::string> value(pdf_document* doc, const WidgetId& id);
// The pages that show the widget's field, its own page first: a field's
// widgets (and a radio group's buttons) may lie on several pages.
std::vector<int> fieldPages(pdf_document* doc, const WidgetId& id);
// Redraws the widgets of `pages` whose fields changed: a page of a
// field's other widget that is not shown before the file is saved would
// otherwise keep the old value's appearance in it.
void redrawPages(pdf_document* doc, const std::vector<int>& pages);
// Sets a text or choice field's value and redraws the page's widgets
// (redrawPages redraws the field's widgets on its other pages).
// `typed`: the value is a combo box's text being typed, drawn as it is
// rather than as the name of the option it names.
bool setValue(pdf_document* doc, const WidgetId& id, const std::string& value, bool typed = false);
// Redraws a combo box one may type into: with its text as typed while it
// is typed into, else with the name of the option its value names.
void redrawTyped(pdf_document* doc, const WidgetId& id, bool typed);
// The widget's appearance dictionary, kept (null: none), for
// putAppearancesBack or dropAppearances.
pdf_obj* keepAppearances(pdf_document* doc, const WidgetId& id);
// Gives the widget the kept appearances again, as they were, and drops them.
void putAppearancesBack(pdf_document* doc, const WidgetId& id, pdf_obj* kept);
void dropAppearances(pdf_obj* kept);
// The export values a choice field has chosen: none, one, or, in a list
// box that may choose several, any of its options.
std::vector<std::string> chosenValues(pdf_document* doc, const WidgetId& id);
// Chooses those options of a list box that may choose several, written in
// their options' own bytes, and redraws the page's widgets.
bool setChosenValues(pdf_document* doc, const WidgetId& id, const std::vector<std::string>& values);
// Check boxes and radio buttons.
bool toggle(pdf_document* doc, const WidgetId& id);
// A choice field's option: the text its row shows, and the export value
// that choosing it gives the field. /Opt pairs them, as a country's name
// with its code; an option written alone is both.
struct ChoiceOption {
  std::string shown;
  std::string value;
};
// A choice field's options, in list order; entries without an export
// value are left out, since they cannot be told apart or chosen.
std::vector<ChoiceOption> choiceOptions(pdf_document* doc, const WidgetId& id);
// The export value of the list box option whose row is drawn under
// `point`; none elsewhere.
std::optional<std::string> listOptionAt(pdf_document* doc, const WidgetId& id, const PagePoint& point);
// The page's paper in page space; none when the page tree breaks.
std::optional<Rect> paper(pdf_document* doc, int pageIndex);
// A text field's current value as its appearance draws it.
FieldLayout textLayout(pdf_document* doc, const WidgetId& id);

}  // namespace form_widgets
}  // namespace zelk
