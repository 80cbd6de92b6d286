#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/gestures/events.h"
#include "ui/rendering/editable.h"
#include "ui/services/text_input.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/caret_blink.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/text_editing_controller.h"
#include "ui/widgets/text_editing_history.h"

namespace ui {

// How far an editing command reaches.
enum class TextEditingUnit { character, word, line, document, verticalLine };

// The editing core of a text field: shows the controller's value in an
// editable box, keeps the input method's connection while focused, blinks
// the caret, records the undo history and carries out editing commands and
// selection gestures. It answers the text-editing intents (moves, deletions,
// clipboard, select all, undo, redo) with actions that an enclosing Actions
// may override: a map above the field that binds an intent handles it
// instead. Decoration, gestures and key bindings are the text field's
// (text_field.h).
class EditableText : public StatefulWidget {
 public:
  struct Args {
    Key key;
    std::shared_ptr<TextEditingController> controller;
    // The field makes its own when none is given.
    FocusNode* focusNode = nullptr;
    bool autofocus = false;
    TextStyle style;
    std::string hintText;
    TextStyle hintStyle;
    TextAlign textAlign = TextAlign::start;
    std::optional<int> maxLines = 1;
    int minLines = 1;
    // See EditableConfiguration::fillsWidth.
    bool fillsWidth = true;
    bool obscureText = false;
    bool readOnly = false;
    bool autocorrect = true;
    bool selectAllOnFocus = false;
    // By default a new line in multi-line fields and done in one-line ones.
    // A multi-line field with another action wraps its text but takes no
    // line break: Enter is the action there too.
    std::optional<TextInputAction> textInputAction;
    Color cursorColor = Colors::black;
    Color selectionColor{0x663069FE};
    // After every change of the text, with the new text.
    std::function<void(const std::string&)> onChanged;
    // When the input action (Enter, but where it is a line break) finishes editing;
    // then done, go, search and send give up the focus, next and previous
    // move it on.
    std::function<void(const std::string&)> onSubmitted;
  };
  explicit EditableText(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

class EditableTextState : public State<EditableText>, public TextInputClient {
 public:
  bool hasFocus() const { return hasFocus_; }
  FocusNode& focusNode() const;
  // Takes the keyboard focus, or shows the input method when it has it.
  void requestKeyboard();

  const TextEditingValue& value() const { return controller().value(); }
  // The entry of every change that is not the input method's.
  void userUpdateTextEditingValue(const TextEditingValue& value);

  // Editing commands (the standard text-editing intents end here).
  void moveSelection(TextEditingUnit unit, bool forward, bool extend);
  // A move by an arrow key, by character or word: the caret goes the way
  // the arrow points, so in a right-to-left field Right goes back in the
  // text, by characters in the order they are shown.
  void moveSelectionHorizontally(TextEditingUnit unit, bool rightward, bool extend);
  void deleteText(TextEditingUnit unit, bool forward);
  void selectAll();
  void copySelection();
  void cutSelection();
  Future<void> pasteText();
  void undo();
  void redo();
  const TextEditingHistory& history() const { return *history_; }

  // Selection gestures, at points in the editable box's coordinates: a
  // click (with Shift: from the caret to the point), a double click (the
  // word under the point), a range between two points. A drag places the
  // caret where it starts and then extends from that offset, which stays
  // put while the text scrolls.
  void selectPositionAt(Offset local, bool extend = false);
  void selectWordAt(Offset local);
  void selectRange(Offset from, Offset to);

  RenderEditable* renderEditable() const;
  const CaretBlink& caretBlink() const { return blink_; }
  bool hasInputConnection() const { return connection_ && connection_->attached(); }

  // TextInputClient
  TextEditingValue currentTextEditingValue() const override { return value(); }
  void updateEditingValue(const TextEditingValue& value) override;
  void updateEditingValueWithDeltas(const std::vector<TextEditingDelta>& deltas) override;
  void performAction(TextInputAction action) override;
  void connectionClosed() override;

  void initState() override;
  void didUpdateWidget(const EditableText& oldWidget) override;
  void dispose() override;
  WidgetRef build(BuildContext& context) override;

 private:
  TextEditingController& controller() const { return *widget().args.controller; }
  void setFocused(bool focused);
  ActionMap editingActions();
  static TextInputConfiguration inputConfiguration(const EditableText::Args& args);
  // Sets the value; `fromInputMethod` keeps it from being echoed back.
  void setValue(const TextEditingValue& value, bool fromInputMethod);
  void onControllerChanged();
  void openInputConnection();
  void closeInputConnection();
  void updateCaretBlink();
  void reportGeometryAfterFrame();
  void reportGeometry();
  void finishComposing();
  void handleScrollSignal(const PointerEvent& event);
  void handlePanZoomUpdate(const PointerEvent& event);

  std::unique_ptr<FocusNode> ownFocusNode_;
  GlobalKey boxKey_;
  ActionMap actions_;
  std::shared_ptr<TextInputConnection> connection_;
  std::optional<TextEditingHistory> history_;
  CaretBlink blink_;
  ListenerId controllerListener_{};
  bool hasFocus_ = false;
  bool settingValue_ = false;
  bool geometryReportPending_ = false;
};

}  // namespace ui
