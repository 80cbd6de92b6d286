#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "choice_list.h"
#include "form_blink_clock.h"
#include "form_text_editor.h"
#include "form_widgets.h"
#include "input_event.h"
#include "layout.h"
#include "wire.h"

namespace zelk {

class PdfFile;

// What a form session tells its document connection.
class FormSessionHost {
 public:
  virtual ~FormSessionHost() = default;
  // An event or a reply for the application.
  virtual void sendToApp(const Json& message) = 0;
  // A field's value was drawn anew on this page: its tiles are stale.
  virtual void formPageChanged(int pageIndex) = 0;
  // A committed value or a field edit changed the document.
  virtual void formMadeDirty() = 0;
  // The caret or the field's selection moved, or the caret blinked.
  virtual void formOverlayChanged() = 0;
  // Runs `task` on the connection's message thread, after the messages
  // already waiting. The caret's clock ticks through here.
  virtual void postToMessageThread(std::function<void()> task) = 0;
};

// The focused form field of one document and everything typed into it.
// Lives on the connection's message thread; every call takes the
// document's lock itself. Field values and selected text never reach a
// log: they leave only in replies to the application.
class FormSession {
 public:
  static constexpr FormBlinkClock::Ticks kBlinkPeriod{500};

  FormSession(std::shared_ptr<PdfFile> file, int pageCount, FormSessionHost& host);
  ~FormSession();
  FormSession(const FormSession&) = delete;
  FormSession& operator=(const FormSession&) = delete;

  // Pointer input at `at` (none: off every page). True when a form widget
  // took it: a down on a widget, or a drag or up that a down on the
  // focused text field began. A down elsewhere removes the focus and is
  // left to the caller.
  bool pointer(const InputEvent& event, const std::optional<PagePoint>& at);
  // Key and character input for the focused field.
  void key(const InputEvent& event);
  // "/Form.*" requests; false for any other name.
  bool handle(const Message& message);
  // "selectAll": true when a focused text field took it.
  bool selectAll();

  // The focused text field's selection and its caret while shown, in page space.
  std::vector<PageRect> highlights() const;
  std::optional<PageRect> caret() const;
  // The focused field's box when it shows no caret (a check box, radio
  // button, choice field or push button), to be framed as focused.
  std::optional<PageRect> focusFrame() const;
  // The focused combo box's option list while it is dropped down.
  const std::optional<ChoiceList>& choiceList() const { return list_; }

  // Drops the focus without events (the document is going away).
  void release();
  // A save is coming: the focused field's value counts as committed.
  void commitFocused() { commit(); }
  // The page list changed: the focus (on pages that may have moved) is
  // committed and removed.
  void pagesChanged(int pageCount);

 private:
  struct Focus {
    WidgetInfo widget;
    std::string committed;                   // the value when focused or last committed
    std::vector<std::string> committedChoices;  // the same of a list box that may choose several
    std::optional<std::string> listAnchor;      // such a list box's option a Shift+click ranges from
    std::optional<FormTextEditor> editor;    // text fields
    FieldLayout text;                        // text fields: the value as laid out, unscrolled
    Point scroll;  // text fields: how far the text is drawn moved back, in its own space
    std::vector<int> pages;                  // where the field is drawn
    // A combo box one may type into, drawn as typed: the appearances it had
    // (kept, or null) and its value then. Left with that value, it shows
    // them again, the file's own look.
    pdf_obj* ownAppearances = nullptr;
    std::string ownValue;
  };

  bool isTextFocus() const { return focus_ && focus_->editor.has_value(); }
  void focus(const WidgetInfo& widget);
  // Commits (unless `revert`), then sends the focus-loss events.
  void blur(bool revert = false);
  void commit();
  // The field's value was drawn anew: every page showing it is stale.
  void fieldRedrawn();
  // A combo box one may type into shows its text as typed while focused,
  // and the name of the option its value names otherwise.
  void typedDrawing(bool typed);
  void moveFocus(int direction);
  // The first field that takes the focus in the page order, from
  // `startPage` on (`direction` -1: the last, from it back), round the
  // ends. With `after`, the search begins behind that widget of
  // `startPage` and ends on that page's fields before it.
  std::optional<WidgetInfo> nextFocusable(int startPage, int direction, const std::optional<WidgetId>& after);
  // "/Form.FocusFirstField": Tab into the form while no field has the focus.
  void focusFirstField(const Message& message);

  void textKey(const InputEvent& event);
  void choiceKey(const InputEvent& event);
  void typeCharacter(const std::string& character);
  // After an edit of the focused text: writes it into the field and redraws.
  void editorChanged(bool edited, bool marksDirty = false);
  void caretMoved();
  // Scrolls a field's text so that the caret shows inside its box: a
  // single-line field's sideways, a multi-line field's lines up and down.
  void scrollToCaret();
  void setScroll(Point scroll);
  void relayOut();
  // In the field's own space, unscrolled.
  size_t offsetAt(double x, double y) const;
  // Under a point of the page, where the text is drawn scrolled.
  size_t offsetUnder(const PagePoint& at) const;
  // A rectangle of the field's own space, unscrolled, as drawn on the page:
  // scrolled and cut off at the box; none when nothing of it shows.
  std::optional<PageRect> shown(const Rect& own) const;
  size_t lineOf(size_t offset) const;
  double caretX(size_t offset) const;
  void moveVertically(int direction, bool extend);
  void moveToLineEdge(int direction, bool extend);
  void stepChoice(int direction);
  // Sets the focused choice field's value; an editable combo box's text
  // follows. False when nothing changed.
  bool setChoice(const std::string& option);
  void chooseListRow(const PagePoint& at, const InputEvent& event);
  // A Control+click (adds or removes one option) or a Shift+click (the
  // options from the anchor's to this one) in a list box that may choose
  // several.
  void extendListChoice(const std::string& option, bool range);
  void dropDownList();
  void closeList();
  void toggleFocused();

  void formCopy(const Message& message, bool cut);
  void formPaste(const Message& message);
  void formHistory(bool redo);
  void focusedRect(const Message& message);

  void restartBlink();
  void stopBlink();
  void blinked(uint64_t generation);
  void sendFocusEvents(bool gained, FieldType type, bool textual);

  std::shared_ptr<PdfFile> file_;
  int pageCount_;
  FormSessionHost& host_;
  std::optional<Focus> focus_;
  bool dragging_ = false;
  std::optional<WidgetId> pressed_;  // a check box or radio button pressed, not yet released
  std::optional<ChoiceList> list_;   // the focused combo box's, dropped down
  bool listTookClick_ = false;       // the last press was on the list
  bool caretShown_ = false;
  std::optional<FormBlinkClock::Id> blinkTimer_;
  uint64_t blinkGeneration_ = 0;
};

}  // namespace zelk
