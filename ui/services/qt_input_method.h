#pragma once

#include "ui/services/text_input.h"

class QInputMethodEvent;
class QInputMethodQueryEvent;
class QKeyEvent;

namespace ui {

// The Qt side of text input. The embedding installs one with
// TextInput::setPlatform, hands it the window's input-method and key events,
// and lets it answer the input method's queries.
//
// The toolkit keeps the text being composed inside the editing value (the
// composing range); Qt sends it apart as a pre-edit string. Each event is
// turned into the value it leaves and one delta, with UTF-16 offsets (Qt
// strings count the same units). Queries about an obscured field never get
// its text.
class QtTextInputPlatform final : public TextInputPlatform {
 public:
  QtTextInputPlatform() = default;
  ~QtTextInputPlatform() override;

  void setClient(const TextInputConfiguration& configuration) override;
  void clearClient() override;
  void show() override;
  void hide() override;
  void setEditingState(const TextEditingValue& value) override;
  void setEditableSizeAndTransform(Size size, const Matrix4& transform) override;
  void setComposingRect(const Rect& rect) override;
  void setCaretRect(const Rect& rect) override;

  // Pre-edit, commit and replacement of surrounding text. True when a client
  // took the event.
  bool handleInputMethodEvent(const QInputMethodEvent& event);
  // A key press that no shortcut took: its text is typed. Enter types a line
  // break in a multi-line connection and performs the input action in any
  // other; keys without printable text are left alone.
  bool handleKeyText(const QKeyEvent& event);
  // Fills in every queried property that the client can answer.
  void answerQuery(QInputMethodQueryEvent& query) const;

  bool hasClient() const { return hasClient_; }
  const TextEditingValue& value() const { return value_; }

 private:
  // Moves to `next` and tells the client, as a delta or the whole value.
  void report(TextEditingValue next, TextRange changedInOld);
  Rect toWindow(const Rect& rect) const;
  void updateInputMethod() const;

  bool hasClient_ = false;
  TextInputConfiguration configuration_;
  TextEditingValue value_;
  Size editableSize_;
  Matrix4 transform_;
  Rect caretRect_;
  Rect composingRect_;
};

}  // namespace ui
