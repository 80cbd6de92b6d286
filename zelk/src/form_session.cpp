#include "form_session.h"

#include <algorithm>
#include <cmath>

#include "pdf_file.h"

namespace zelk {
namespace {

// Windows virtual-key codes of the keys a field reacts to.
enum KeyCode : int {
  kBackspace = 8,
  kTab = 9,
  kEscape = 27,
  kEnd = 35,
  kHome = 36,
  kLeft = 37,
  kUp = 38,
  kRight = 39,
  kDown = 40,
  kDelete = 46,
};

bool isCaretMove(int keyCode) {
  return keyCode == kLeft || keyCode == kRight || keyCode == kUp || keyCode == kDown || keyCode == kHome ||
         keyCode == kEnd;
}

// The caret is a thin bar; its height is the line's.
constexpr double kCaretWidth = 1;
// How far a field's text keeps off its box's sides, inside its border:
// where the caret of an empty field stands, and where a scrolled one stops.
constexpr double kTextPadding = 2 * kUnitsPerPoint;
// A scroll of less than a pixel at zoom 1 is rounding, not overflow.
constexpr double kScrollSlack = 1;

// The scroll that shows `from` to `to` between `viewStart` and `viewEnd`,
// changing `current` as little as it can and, past that, no further than
// `least` and the content's end demand: no text scrolls out of the view
// while room is left at its end.
double scrolledInto(double current, double from, double to, double least, double contentEnd, double viewStart,
                    double viewEnd) {
  viewEnd = std::max(viewEnd, viewStart);
  double scroll = std::clamp(current, least, std::max(least, contentEnd - viewEnd));
  if (to - scroll > viewEnd) scroll = to - viewEnd;
  if (from - scroll < viewStart) scroll = from - viewStart;
  return std::abs(scroll) < kScrollSlack ? 0 : scroll;
}

// Line breaks as the field keeps them: "\n" in a multi-line field, a
// blank in a single-line one, which cannot hold a break. Other control
// characters have no place in a value (a NUL would cut it short), except
// the tab.
std::string fieldText(const std::string& text, bool multiline) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.push_back(multiline ? '\n' : ' ');
    } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
      out.push_back(c);
    }
  }
  return out;
}

bool isTextual(const WidgetInfo& widget) { return widget.type == FieldType::text || widget.editable; }

// Up or Down alone: with Control they belong to the page, or move the
// caret of a combo box one may type into.
bool isChoiceStep(const InputEvent& event) {
  return event.inputType == InputEvent::keyDown && !event.commandHeld() &&
         (event.keyCode == kUp || event.keyCode == kDown);
}

bool focusable(const WidgetInfo& widget) { return widget.type != FieldType::none && !widget.readOnly; }

}  // namespace

FormSession::FormSession(std::shared_ptr<PdfFile> file, int pageCount, FormSessionHost& host)
    : file_(std::move(file)), pageCount_(pageCount), host_(host) {}

FormSession::~FormSession() { release(); }

void FormSession::pagesChanged(int pageCount) {
  blur();
  dragging_ = false;
  pressed_.reset();
  pageCount_ = pageCount;
}

void FormSession::release() {
  if (focus_ && file_) {
    auto lock = file_->lock();
    file_->setFieldScroll(std::nullopt);
    form_widgets::dropAppearances(focus_->ownAppearances);
  }
  stopBlink();
  list_.reset();
  focus_.reset();
  dragging_ = false;
  pressed_.reset();
  file_.reset();
}

// --- focus ---

void FormSession::sendFocusEvents(bool gained, FieldType type, bool textual) {
  const Json focusChanged = event("/Focus.OnChanged", {{"focusType", gained ? 1 : 0},
                                                       {"focusedFormFieldType", gained ? static_cast<int>(type) : 0}});
  if (gained) {
    host_.sendToApp(focusChanged);
    if (textual) host_.sendToApp(event("formFocusChange", {{"focused", true}}));
  } else {
    if (textual) host_.sendToApp(event("formFocusChange", {{"focused", false}}));
    host_.sendToApp(focusChanged);
  }
}

void FormSession::focus(const WidgetInfo& widget) {
  Focus next;
  next.widget = widget;
  {
    auto lock = file_->lock();
    next.committed = form_widgets::value(file_->document(), widget.id).value_or("");
    next.pages = form_widgets::fieldPages(file_->document(), widget.id);
    if (widget.multiSelect) next.committedChoices = form_widgets::chosenValues(file_->document(), widget.id);
  }
  if (isTextual(widget)) next.editor.emplace(next.committed, static_cast<size_t>(widget.maxLength));
  // A combo box's text is one value, not text to add to: typing replaces it.
  if (widget.type == FieldType::comboBox && next.editor) next.editor->selectAll();
  focus_ = std::move(next);
  if (widget.editable) typedDrawing(true);
  if (isTextFocus()) relayOut();
  sendFocusEvents(true, widget.type, isTextual(widget));
  if (isTextFocus()) {
    caretMoved();
  } else {
    host_.formOverlayChanged();  // its focus frame
  }
}

void FormSession::typedDrawing(bool typed) {
  {
    auto lock = file_->lock();
    pdf_document* doc = file_->document();
    const WidgetId& id = focus_->widget.id;
    pdf_obj* own = std::exchange(focus_->ownAppearances, nullptr);
    const std::string value = form_widgets::value(doc, id).value_or("");
    if (!typed && own && value == focus_->ownValue) {
      // A focus alone changes nothing: not the document's look either.
      form_widgets::putAppearancesBack(doc, id, own);
    } else {
      form_widgets::dropAppearances(own);
      // Only a value that names an option by its code is drawn otherwise:
      // other appearances, the file's own too, stay.
      const auto options = form_widgets::choiceOptions(doc, id);
      if (std::none_of(options.begin(), options.end(), [&](const form_widgets::ChoiceOption& option) {
            return option.value == value && option.shown != value;
          })) {
        return;
      }
      if (typed) {
        focus_->ownAppearances = form_widgets::keepAppearances(doc, id);
        focus_->ownValue = value;
      }
      form_widgets::redrawTyped(doc, id, typed);
    }
  }
  fieldRedrawn();
}

void FormSession::fieldRedrawn() {
  // The edits redrew the field's own page; its other pages follow.
  if (focus_->pages.size() > 1) {
    auto lock = file_->lock();
    form_widgets::redrawPages(file_->document(), {focus_->pages.begin() + 1, focus_->pages.end()});
  }
  for (const int page : focus_->pages) host_.formPageChanged(page);
}

void FormSession::commit() {
  if (!focus_) return;
  if (focus_->widget.multiSelect) {
    std::vector<std::string> chosen;
    {
      auto lock = file_->lock();
      chosen = form_widgets::chosenValues(file_->document(), focus_->widget.id);
    }
    if (chosen == focus_->committedChoices) return;
    focus_->committedChoices = std::move(chosen);
    return host_.formMadeDirty();
  }
  std::optional<std::string> current;
  {
    auto lock = file_->lock();
    current = form_widgets::value(file_->document(), focus_->widget.id);
  }
  if (!current || *current == focus_->committed) return;
  focus_->committed = *current;
  host_.formMadeDirty();
}

void FormSession::blur(bool revert) {
  if (!focus_) return;
  if (revert) {
    bool reverted = false;
    {
      auto lock = file_->lock();
      pdf_document* doc = file_->document();
      const WidgetId& id = focus_->widget.id;
      if (focus_->widget.multiSelect) {
        if (form_widgets::chosenValues(doc, id) != focus_->committedChoices) {
          reverted = form_widgets::setChosenValues(doc, id, focus_->committedChoices);
        }
      } else if (const auto current = form_widgets::value(doc, id);
                 current && *current != focus_->committed) {
        reverted = form_widgets::setValue(doc, id, focus_->committed);
      }
    }
    if (reverted) fieldRedrawn();
  } else {
    commit();
  }
  const WidgetInfo widget = focus_->widget;
  setScroll({});
  if (widget.editable) typedDrawing(false);
  stopBlink();
  list_.reset();
  focus_.reset();
  dragging_ = false;
  pressed_.reset();
  sendFocusEvents(false, widget.type, isTextual(widget));
  host_.formOverlayChanged();  // its caret, list or focus frame
}

std::optional<WidgetInfo> FormSession::nextFocusable(int startPage, int direction,
                                                     const std::optional<WidgetId>& after) {
  if (pageCount_ <= 0) return std::nullopt;
  const int pages = after ? pageCount_ + 1 : pageCount_;
  for (int step = 0; step < pages; ++step) {
    const int page = ((startPage + direction * step) % pageCount_ + pageCount_) % pageCount_;
    std::vector<WidgetInfo> widgets;
    {
      auto lock = file_->lock();
      widgets = form_widgets::widgetsOnPage(file_->document(), page);
    }
    if (direction < 0) std::reverse(widgets.begin(), widgets.end());
    auto it = widgets.begin();
    if (step == 0 && after) {
      it = std::find_if(widgets.begin(), widgets.end(), [&](const WidgetInfo& w) { return w.id == *after; });
      if (it != widgets.end()) ++it;
    }
    for (; it != widgets.end(); ++it) {
      if (focusable(*it) && !(after && it->id == *after)) return *it;
    }
  }
  return std::nullopt;
}

void FormSession::moveFocus(int direction) {
  const auto next = nextFocusable(focus_->widget.id.pageIndex, direction, focus_->widget.id);
  blur();
  if (next) focus(*next);
}

void FormSession::focusFirstField(const Message& message) {
  const auto page = intField(message.body, "pageIndex", 0, std::max(pageCount_ - 1, 0));
  // A field with the focus moves on with its own Tab.
  if (focus_ || !page) return;
  const int direction = boolField(message.body, "backward").value_or(false) ? -1 : 1;
  if (const auto first = nextFocusable(*page, direction, std::nullopt)) focus(*first);
}

// --- pointer ---

bool FormSession::pointer(const InputEvent& event, const std::optional<PagePoint>& at) {
  if (!file_ || event.inputClass != InputEvent::pointer) return false;
  if (event.inputType == InputEvent::down) {
    if (event.button != InputEvent::primary) return false;
    // The further presses of a multiple click whose first press put the
    // list away are the list's too: they reach nothing it was lying over.
    // While it is still down (it scrolled), they go to it.
    if (listTookClick_ && event.clickCount > 1 && !list_) return true;
    listTookClick_ = false;
    // An open list lies over the page: a press on a row chooses its
    // option, or scrolls the list, and any other press closes it, a press
    // on its box included.
    std::optional<WidgetId> listClosed;
    if (list_) {
      const std::optional<ChoiceList::Row> row = at ? list_->rowAt(*at) : std::nullopt;
      const bool onList = at && list_->contains(*at);
      listTookClick_ = onList;
      if (row && row->kind != ChoiceList::Row::Kind::option) {
        list_->scroll(row->kind);
        host_.formOverlayChanged();
        return true;
      }
      listClosed = list_->widget();
      closeList();
      if (row) {
        if (setChoice(row->value)) commit();
        return true;
      }
      if (onList) return true;
    }
    std::optional<WidgetInfo> hit;
    if (at) {
      auto lock = file_->lock();
      hit = form_widgets::widgetAt(file_->document(), *at);
    }
    if (!hit || !focusable(*hit)) {
      blur();
      return false;
    }
    if (!focus_ || !(focus_->widget.id == hit->id)) {
      blur();
      focus(*hit);
      // The click lands on the value as it was drawn, from its start: the
      // scroll to the caret at its end is not on screen yet.
      if (isTextFocus()) setScroll({});
    }
    if (isTextFocus()) {
      FormTextEditor& editor = *focus_->editor;
      const size_t offset = offsetUnder(*at);
      if (event.clickCount >= 3) {
        editor.selectAll();
      } else if (event.clickCount == 2) {
        editor.selectWordAt(offset);
      } else {
        editor.moveTo(offset, event.shift());
        dragging_ = true;
      }
      caretMoved();
    } else if (hit->type == FieldType::checkBox || hit->type == FieldType::radioButton) {
      pressed_ = hit->id;  // toggles on the up
    } else if (hit->type == FieldType::listBox) {
      chooseListRow(*at, event);
    }
    if (hit->type == FieldType::comboBox && !(listClosed && *listClosed == hit->id)) dropDownList();
    return true;
  }
  if (event.inputType == InputEvent::move) {
    if (!dragging_ || !isTextFocus() || event.button != InputEvent::primary) return false;
    if (at && at->pageIndex == focus_->widget.id.pageIndex) {
      focus_->editor->moveTo(offsetUnder(*at), true);
      caretMoved();
    }
    return true;
  }
  if (event.inputType == InputEvent::up) {
    if (listTookClick_) return true;
    const bool wasDragging = std::exchange(dragging_, false);
    const auto pressed = std::exchange(pressed_, std::nullopt);
    if (!pressed) return wasDragging;
    std::optional<WidgetInfo> hit;
    if (at) {
      auto lock = file_->lock();
      hit = form_widgets::widgetAt(file_->document(), *at);
    }
    // Released off the box: no toggle, as with any button.
    if (hit && hit->id == *pressed && focus_ && focus_->widget.id == *pressed) toggleFocused();
    return true;
  }
  return false;
}

void FormSession::toggleFocused() {
  bool toggled;
  {
    auto lock = file_->lock();
    toggled = form_widgets::toggle(file_->document(), focus_->widget.id);
  }
  if (!toggled) return;
  fieldRedrawn();
  // A toggle is a committed value at once.
  commit();
}

// --- keys ---

void FormSession::key(const InputEvent& event) {
  if (!focus_ || event.inputClass != InputEvent::key) return;
  if (event.inputType == InputEvent::keyUp) return;
  // Edit shortcuts come as their own "/Form.*" messages; acting on their
  // keys as well would do each edit twice. With a command key only the
  // caret moves of text are the field's: a choice leaves them to the view.
  if (event.commandHeld() && !(isTextFocus() && event.inputType == InputEvent::keyDown && isCaretMove(event.keyCode))) {
    return;
  }
  if (event.inputType == InputEvent::keyDown) {
    if (event.keyCode == kTab) return moveFocus(event.shift() ? -1 : 1);
    if (event.keyCode == kEscape) return blur(true);
  }
  // Enter, or typing into the box, puts the list away; Up and Down step
  // through it.
  if (list_ && event.inputType == InputEvent::typed) closeList();
  switch (focus_->widget.type) {
    case FieldType::text:
      return textKey(event);
    case FieldType::comboBox:
    case FieldType::listBox:
      // A combo box one may type into steps through its options with Up
      // and Down; every other key edits its text.
      if (isTextFocus() && !isChoiceStep(event)) return textKey(event);
      return choiceKey(event);
    case FieldType::checkBox:
    case FieldType::radioButton:
      if (event.inputType == InputEvent::typed && event.character == " ") toggleFocused();
      return;
    default:
      return;
  }
}

void FormSession::textKey(const InputEvent& event) {
  FormTextEditor& editor = *focus_->editor;
  if (event.inputType == InputEvent::typed) return typeCharacter(event.character);
  if (event.inputType != InputEvent::keyDown) return;
  const bool extend = event.shift();
  switch (event.keyCode) {
    case kLeft:
    case kRight: {
      const int direction = event.keyCode == kLeft ? -1 : 1;
      if (event.control()) {
        editor.moveByWord(direction, extend);
      } else {
        editor.moveByCharacter(direction, extend);
      }
      return caretMoved();
    }
    case kHome:
    case kEnd:
      if (event.control()) {
        editor.moveTo(event.keyCode == kHome ? 0 : editor.value().size(), extend);
        return caretMoved();
      }
      return moveToLineEdge(event.keyCode == kHome ? -1 : 1, extend);
    case kUp:
    case kDown:
      return moveVertically(event.keyCode == kUp ? -1 : 1, extend);
    case kBackspace:
      return editorChanged(editor.deleteBackward());
    case kDelete:
      return editorChanged(editor.deleteForward());
    default:
      return;
  }
}

void FormSession::typeCharacter(const std::string& character) {
  if (character.empty()) return;
  if (character == "\r" || character == "\n") {
    if (!focus_->widget.multiline) return commit();
    return editorChanged(focus_->editor->insert("\n"));
  }
  // The Tab key's own character, when the application sends one, moved the
  // focus; other control characters type nothing.
  const std::string text = fieldText(character, focus_->widget.multiline);
  if (text.empty() || text == "\t") return;
  editorChanged(focus_->editor->insert(text));
}

void FormSession::choiceKey(const InputEvent& event) {
  if (event.inputType == InputEvent::typed && (event.character == "\r" || event.character == "\n")) {
    return commit();
  }
  if (isChoiceStep(event)) stepChoice(event.keyCode == kUp ? -1 : 1);
}

// A click on a list box's row chooses its option, a committed value at
// once, as a click on a check box is.
void FormSession::chooseListRow(const PagePoint& at, const InputEvent& event) {
  std::optional<std::string> option;
  {
    auto lock = file_->lock();
    option = form_widgets::listOptionAt(file_->document(), focus_->widget.id, at);
  }
  if (!option) return;
  if (focus_->widget.multiSelect && (event.commandHeld() || event.shift())) {
    return extendListChoice(*option, event.shift());
  }
  focus_->listAnchor = option;
  if (setChoice(*option)) commit();
}

void FormSession::extendListChoice(const std::string& option, bool range) {
  bool changed = false;
  {
    auto lock = file_->lock();
    pdf_document* doc = file_->document();
    const WidgetId& id = focus_->widget.id;
    const auto options = form_widgets::choiceOptions(doc, id);
    std::vector<std::string> chosen = form_widgets::chosenValues(doc, id);
    const auto indexOf = [&](const std::string& value) {
      return std::find_if(options.begin(), options.end(),
                          [&](const form_widgets::ChoiceOption& o) { return o.value == value; }) -
             options.begin();
    };
    // Without an anchor yet a range starts at the first option chosen.
    if (range && !focus_->listAnchor && !chosen.empty()) focus_->listAnchor = chosen.front();
    if (range && focus_->listAnchor) {
      auto to = indexOf(option), from = indexOf(*focus_->listAnchor);
      if (from == static_cast<std::ptrdiff_t>(options.size())) from = to;  // an option gone from the list
      if (from > to) std::swap(from, to);
      chosen.clear();
      for (auto i = from; i <= to && i < static_cast<std::ptrdiff_t>(options.size()); ++i) {
        chosen.push_back(options[static_cast<size_t>(i)].value);
      }
    } else {
      const auto found = std::find(chosen.begin(), chosen.end(), option);
      if (found == chosen.end()) {
        chosen.push_back(option);
      } else {
        chosen.erase(found);
      }
      focus_->listAnchor = option;
    }
    if (chosen != form_widgets::chosenValues(doc, id))
      changed = form_widgets::setChosenValues(doc, id, chosen);
  }
  if (!changed) return;
  fieldRedrawn();
  commit();
}

void FormSession::stepChoice(int direction) {
  std::string option;
  {
    auto lock = file_->lock();
    pdf_document* doc = file_->document();
    const auto options = form_widgets::choiceOptions(doc, focus_->widget.id);
    if (options.empty()) return;
    const std::string current = form_widgets::value(doc, focus_->widget.id).value_or("");
    const auto found =
        std::find_if(options.begin(), options.end(),
                     [&](const form_widgets::ChoiceOption& option) { return option.value == current; });
    // No choice yet: Down takes the first option, Up the last.
    int index = found == options.end() ? (direction > 0 ? -1 : static_cast<int>(options.size()))
                                        : static_cast<int>(found - options.begin());
    index = std::clamp(index + direction, 0, static_cast<int>(options.size()) - 1);
    option = options[index].value;
  }
  setChoice(option);
}

bool FormSession::setChoice(const std::string& option) {
  bool changed = false;
  {
    auto lock = file_->lock();
    pdf_document* doc = file_->document();
    if (option != form_widgets::value(doc, focus_->widget.id).value_or("")) {
      changed = form_widgets::setValue(doc, focus_->widget.id, option, focus_->widget.editable);
    }
  }
  if (!changed) return false;
  fieldRedrawn();
  if (list_) {
    list_->follow(option);
    host_.formOverlayChanged();
  }
  if (!isTextFocus()) return true;
  // The text typed so far gives way to the option, which the next typing
  // replaces in turn.
  {
    auto lock = file_->lock();
    focus_->editor.emplace(form_widgets::value(file_->document(), focus_->widget.id).value_or(""),
                           static_cast<size_t>(focus_->widget.maxLength));
  }
  focus_->editor->selectAll();
  relayOut();
  caretMoved();
  return true;
}

void FormSession::dropDownList() {
  std::vector<form_widgets::ChoiceOption> options;
  std::string current;
  std::optional<Rect> paper;
  {
    auto lock = file_->lock();
    pdf_document* doc = file_->document();
    options = form_widgets::choiceOptions(doc, focus_->widget.id);
    current = form_widgets::value(doc, focus_->widget.id).value_or("");
    paper = form_widgets::paper(doc, focus_->widget.id.pageIndex);
  }
  if (options.empty() || !paper) return;
  list_.emplace(focus_->widget, std::move(options), current, *paper);
  host_.formOverlayChanged();
}

void FormSession::closeList() {
  if (!list_) return;
  list_.reset();
  host_.formOverlayChanged();
}

// --- text layout and caret ---

void FormSession::editorChanged(bool edited, bool marksDirty) {
  if (!edited) return;
  bool written;
  {
    auto lock = file_->lock();
    written = form_widgets::setValue(file_->document(), focus_->widget.id, focus_->editor->value(),
                                     focus_->widget.editable);
  }
  fieldRedrawn();
  relayOut();
  if (written && marksDirty) host_.formMadeDirty();
  caretMoved();
}

void FormSession::relayOut() {
  auto lock = file_->lock();
  focus_->text = form_widgets::textLayout(file_->document(), focus_->widget.id);
}

void FormSession::caretMoved() {
  scrollToCaret();
  restartBlink();
  host_.formOverlayChanged();
}

void FormSession::scrollToCaret() {
  const auto& lines = focus_->text.lines;
  // A comb's characters keep to their cells, however wide they are drawn.
  if (lines.empty() || focus_->widget.comb) return setScroll({});
  if (focus_->widget.multiline) {
    // The lines wrap inside the box; those below it come up into sight.
    const FieldLine& line = lines[lineOf(focus_->editor->caret())];
    return setScroll({0, scrolledInto(focus_->scroll.y, line.top, line.bottom, 0, lines.back().bottom,
                                      kTextPadding, focus_->text.space.height - kTextPadding)});
  }
  // A centred or right-aligned value runs out of the box on the left too.
  double left = INFINITY, right = -INFINITY;
  for (const FieldLine& line : lines) {
    for (const FieldGlyph& glyph : line.glyphs) {
      left = std::min(left, glyph.left);
      right = std::max(right, glyph.right);
    }
  }
  if (left > right) return setScroll({});
  const double viewStart = kTextPadding, viewEnd = focus_->text.space.width - kTextPadding;
  const double x = caretX(focus_->editor->caret());
  Point scroll;
  scroll.x = scrolledInto(focus_->scroll.x, x, x + kCaretWidth, std::min(0.0, left - viewStart),
                          right + kCaretWidth, viewStart, viewEnd);
  setScroll(scroll);
}

void FormSession::setScroll(Point scroll) {
  if (scroll.x == focus_->scroll.x && scroll.y == focus_->scroll.y) return;
  focus_->scroll = scroll;
  // The text moves back along its own axes, wherever they lie on the page.
  const Point moved = focus_->text.space.vectorToPage({-scroll.x, -scroll.y});
  {
    auto lock = file_->lock();
    file_->setFieldScroll(
        scroll.x == 0 && scroll.y == 0
            ? std::nullopt
            : std::optional<FieldScroll>(
                  FieldScroll{focus_->widget.id.object, moved.x / kUnitsPerPoint, moved.y / kUnitsPerPoint}));
  }
  host_.formPageChanged(focus_->widget.id.pageIndex);
}

size_t FormSession::lineOf(size_t offset) const {
  const auto& lines = focus_->text.lines;
  size_t line = 0;
  for (size_t i = 1; i < lines.size() && lines[i].start <= offset; ++i) line = i;
  return line;
}

// Where the caret stops at the end of a line: after its last character,
// before a soft wrap's blank or a hard break.
static size_t lineEnd(const FieldLine& line, const FormTextEditor& editor) {
  if (line.glyphs.empty()) return line.start;
  return editor.nextBoundary(line.glyphs.back().offset);
}

double FormSession::caretX(size_t offset) const {
  const auto& lines = focus_->text.lines;
  if (lines.empty()) return kTextPadding;
  const FieldLine& line = lines[lineOf(offset)];
  for (const FieldGlyph& glyph : line.glyphs) {
    if (glyph.offset >= offset) return glyph.left;
  }
  return line.glyphs.empty() ? line.x : line.glyphs.back().right;
}

size_t FormSession::offsetAt(double x, double y) const {
  const auto& lines = focus_->text.lines;
  if (lines.empty()) return 0;
  size_t nearest = 0;
  double distance = INFINITY;
  for (size_t i = 0; i < lines.size(); ++i) {
    const double d = y < lines[i].top ? lines[i].top - y : y > lines[i].bottom ? y - lines[i].bottom : 0;
    if (d < distance) {
      distance = d;
      nearest = i;
    }
  }
  const FieldLine& line = lines[nearest];
  for (const FieldGlyph& glyph : line.glyphs) {
    // A combining mark's glyph is part of the character before it.
    if (x < (glyph.left + glyph.right) / 2 && focus_->editor->isBoundary(glyph.offset)) return glyph.offset;
  }
  return lineEnd(line, *focus_->editor);
}

size_t FormSession::offsetUnder(const PagePoint& at) const {
  const Point own = focus_->text.space.fromPage({at.x, at.y});
  return offsetAt(own.x + focus_->scroll.x, own.y + focus_->scroll.y);
}

void FormSession::moveVertically(int direction, bool extend) {
  FormTextEditor& editor = *focus_->editor;
  const auto& lines = focus_->text.lines;
  const size_t line = lines.empty() ? 0 : lineOf(editor.caret());
  if (lines.empty() || (direction < 0 && line == 0) || (direction > 0 && line + 1 >= lines.size())) {
    editor.moveTo(direction < 0 ? 0 : editor.value().size(), extend);
  } else {
    const FieldLine& target = lines[line + direction];
    editor.moveTo(offsetAt(caretX(editor.caret()), (target.top + target.bottom) / 2), extend);
  }
  caretMoved();
}

void FormSession::moveToLineEdge(int direction, bool extend) {
  FormTextEditor& editor = *focus_->editor;
  const auto& lines = focus_->text.lines;
  if (lines.empty()) {
    editor.moveTo(0, extend);
  } else {
    const FieldLine& line = lines[lineOf(editor.caret())];
    editor.moveTo(direction < 0 ? line.start : lineEnd(line, editor), extend);
  }
  caretMoved();
}

std::optional<PageRect> FormSession::shown(const Rect& own) const {
  const FieldSpace& space = focus_->text.space;
  const double left = std::max(own.x - focus_->scroll.x, 0.0);
  const double right = std::min(own.right() - focus_->scroll.x, space.width);
  const double top = std::max(own.y - focus_->scroll.y, 0.0);
  const double bottom = std::min(own.bottom() - focus_->scroll.y, space.height);
  if (!(left < right && top < bottom)) return std::nullopt;
  return PageRect{focus_->widget.id.pageIndex, space.toPage(Rect{left, top, right - left, bottom - top})};
}

std::vector<PageRect> FormSession::highlights() const {
  std::vector<PageRect> rects;
  if (!isTextFocus() || !focus_->editor->hasSelection()) return rects;
  const size_t start = focus_->editor->selectionStart(), end = focus_->editor->selectionEnd();
  for (const FieldLine& line : focus_->text.lines) {
    double left = INFINITY, right = -INFINITY;
    for (const FieldGlyph& glyph : line.glyphs) {
      if (glyph.offset < start || glyph.offset >= end) continue;
      left = std::min(left, glyph.left);
      right = std::max(right, glyph.right);
    }
    if (left >= right) continue;
    if (auto rect = shown({left, line.top, right - left, line.bottom - line.top})) rects.push_back(*rect);
  }
  return rects;
}

std::optional<PageRect> FormSession::caret() const {
  if (!isTextFocus() || !caretShown_ || focus_->editor->hasSelection()) return std::nullopt;
  const size_t offset = focus_->editor->caret();
  double top = 0, bottom = focus_->text.space.height;
  if (!focus_->text.lines.empty()) {
    const FieldLine& line = focus_->text.lines[lineOf(offset)];
    top = line.top;
    bottom = line.bottom;
  }
  return shown({caretX(offset), top, kCaretWidth, bottom - top});
}

std::optional<PageRect> FormSession::focusFrame() const {
  if (!focus_ || isTextFocus()) return std::nullopt;
  return PageRect{focus_->widget.id.pageIndex, focus_->widget.rect};
}

// --- blinking ---

void FormSession::restartBlink() {
  stopBlink();
  caretShown_ = true;
  const uint64_t generation = ++blinkGeneration_;
  blinkTimer_ = FormBlinkClock::instance().every(kBlinkPeriod, [this, generation] {
    host_.postToMessageThread([this, generation] { blinked(generation); });
  });
}

void FormSession::stopBlink() {
  if (blinkTimer_) FormBlinkClock::instance().cancel(*blinkTimer_);
  blinkTimer_.reset();
  ++blinkGeneration_;  // a tick already handed over is stale
  caretShown_ = false;
}

void FormSession::blinked(uint64_t generation) {
  if (generation != blinkGeneration_ || !isTextFocus()) return;
  caretShown_ = !caretShown_;
  host_.formOverlayChanged();
}

// --- form requests ---

bool FormSession::selectAll() {
  if (!isTextFocus()) return false;
  focus_->editor->selectAll();
  caretMoved();
  return true;
}

bool FormSession::handle(const Message& message) {
  const std::string& name = message.name;
  if (name == "/Form.GetFocusedAnnotationRect") {
    focusedRect(message);
  } else if (name == "/Form.Copy") {
    formCopy(message, false);
  } else if (name == "/Form.Cut") {
    formCopy(message, true);
  } else if (name == "/Form.Paste") {
    formPaste(message);
  } else if (name == "/Form.Undo") {
    formHistory(false);
  } else if (name == "/Form.Redo") {
    formHistory(true);
  } else if (name == "/Form.KillFocus") {
    blur();
  } else if (name == "/Form.FocusFirstField") {
    focusFirstField(message);
  } else {
    return false;
  }
  return true;
}

void FormSession::focusedRect(const Message& message) {
  if (!focus_) return host_.sendToApp(failureReply(message, kWrongState, "no form field has the focus"));
  const Rect& r = focus_->widget.rect;
  host_.sendToApp(successReply(
      message, {{"rect", {r.x, r.y, r.right(), r.bottom()}}, {"pageIndex", focus_->widget.id.pageIndex}}));
}

void FormSession::formCopy(const Message& message, bool cut) {
  // A password stays where it was typed: the clipboard is open to every
  // program, and a cut would lose what was not copied.
  if (isTextFocus() && focus_->widget.password) {
    return host_.sendToApp(failureReply(message, kWrongState, "a password field's value is not copied"));
  }
  std::string text;
  if (isTextFocus()) {
    text = focus_->editor->selectedText();
    if (cut) editorChanged(focus_->editor->cutSelection(), true);
  }
  host_.sendToApp(successReply(message, {{"text", std::move(text)}}));
}

void FormSession::formPaste(const Message& message) {
  const auto text = textField(message.body, "text");
  if (!isTextFocus() || !text) return;
  editorChanged(focus_->editor->insert(fieldText(*text, focus_->widget.multiline)), true);
}

void FormSession::formHistory(bool redo) {
  if (!isTextFocus()) return;
  FormTextEditor& editor = *focus_->editor;
  editorChanged(redo ? editor.redo() : editor.undo(), true);
}

}  // namespace zelk
