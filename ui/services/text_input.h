#pragma once

#include <memory>
#include <vector>

#include "ui/painting/geometry.h"
#include "ui/services/text_editing.h"

namespace ui {

enum class TextInputType { text, multiline };

// What the input method's action key means; `newline` makes it a line break
// (which then arrives as typed text).
enum class TextInputAction {
  none,
  unspecified,
  done,
  go,
  search,
  send,
  next,
  previous,
  continueAction,
  join,
  route,
  emergencyCall,
  newline,
};

struct TextInputConfiguration {
  TextInputType inputType = TextInputType::text;
  TextInputAction inputAction = TextInputAction::done;
  // The input method is told the text is secret: no suggestions, no learning.
  bool obscureText = false;
  bool autocorrect = true;
  bool readOnly = false;
  // The client receives changes as deltas instead of whole values.
  bool enableDeltaModel = false;
  friend bool operator==(const TextInputConfiguration&, const TextInputConfiguration&) = default;
};

// Whether the field's text may hold line breaks: only a multi-line field
// whose action key is the line break. Elsewhere Enter is the action, and
// line breaks in pasted or committed text become blanks.
inline bool takesLineBreaks(const TextInputConfiguration& configuration) {
  return configuration.inputType == TextInputType::multiline && configuration.inputAction == TextInputAction::newline;
}

// The side of a connection that edits: a text field's state.
class TextInputClient {
 public:
  virtual ~TextInputClient() = default;
  // The value the input method starts from when it attaches.
  virtual TextEditingValue currentTextEditingValue() const = 0;
  // The whole new value (delta model off).
  virtual void updateEditingValue(const TextEditingValue& value) = 0;
  // The changes, in order (delta model on).
  virtual void updateEditingValueWithDeltas(const std::vector<TextEditingDelta>& deltas) { (void)deltas; }
  virtual void performAction(TextInputAction action) = 0;
  // The input method ended the connection; the client should let go of it.
  virtual void connectionClosed() = 0;
  // Some input methods mark a word they may correct.
  virtual void showAutocorrectionPromptRect(int start, int end) {
    (void)start;
    (void)end;
  }
};

// What the platform's input method is told. The Qt embedding installs one
// (qt_input_method.h); without one the connection only keeps its client.
class TextInputPlatform {
 public:
  virtual ~TextInputPlatform() = default;
  virtual void setClient(const TextInputConfiguration& configuration) = 0;
  virtual void clearClient() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void setEditingState(const TextEditingValue& value) = 0;
  // The editable's size, and the transform from its box to the window.
  virtual void setEditableSizeAndTransform(Size size, const Matrix4& transform) = 0;
  // In the editable's coordinates.
  virtual void setComposingRect(const Rect& rect) = 0;
  virtual void setCaretRect(const Rect& rect) = 0;
};

class TextInputConnection;

// The one input method of the process and the client attached to it. Loop
// thread only. Attaching a client detaches the previous one, whose
// connection then reports attached() false.
class TextInput {
 public:
  static std::shared_ptr<TextInputConnection> attach(TextInputClient& client,
                                                     const TextInputConfiguration& configuration);
  // Installs the platform side; nullptr removes it. Not owned.
  static void setPlatform(TextInputPlatform* platform);

  // The platform's reports, passed to the attached client (dropped without one).
  static void updateEditingValue(const TextEditingValue& value);
  static void updateEditingValueWithDeltas(const std::vector<TextEditingDelta>& deltas);
  static void performAction(TextInputAction action);
  static void showAutocorrectionPromptRect(int start, int end);
  static void closeConnection();

  static TextInputConnection* currentConnection();
  static const TextInputConfiguration* currentConfiguration();

 private:
  friend class TextInputConnection;
  static void detach(TextInputConnection& connection);
};

// A client's link to the input method, from attach() until close().
class TextInputConnection {
 public:
  TextInputConnection(TextInputClient& client, TextInputConfiguration configuration)
      : client_(&client), configuration_(configuration) {}
  ~TextInputConnection();
  TextInputConnection(const TextInputConnection&) = delete;
  TextInputConnection& operator=(const TextInputConnection&) = delete;

  // Whether this is still the connection the input method talks to.
  bool attached() const;
  TextInputClient& client() const { return *client_; }
  const TextInputConfiguration& configuration() const { return configuration_; }

  void show();
  void setEditingState(const TextEditingValue& value);
  void setEditableSizeAndTransform(Size size, const Matrix4& transform);
  void setComposingRect(const Rect& rect);
  void setCaretRect(const Rect& rect);
  // Detaches; the client is not told (it asked).
  void close();

 private:
  friend class TextInput;
  TextInputClient* client_;
  TextInputConfiguration configuration_;
};

}  // namespace ui
