#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/src/logger.h"
#include "ui/painting/geometry.h"
#include "ui/services/text_input.h"

namespace folivra {

// A text-input client with nothing on screen: while the engine has a form
// text field focused it holds the input connection, so that typed text and
// input-method compositions reach the field as characters. The input
// method's window is placed over the field by updateTextInputRect.
// Loop thread only.
class DummyTextBox : public ui::TextInputClient, public Logging {
 public:
  // Receives each piece of text the user entered (UTF-8).
  using CharacterSink = std::function<void(const std::string& text)>;
  explicit DummyTextBox(CharacterSink sink);
  ~DummyTextBox() override;
  DummyTextBox(const DummyTextBox&) = delete;
  DummyTextBox& operator=(const DummyTextBox&) = delete;

  // Starts from an empty value; reuses its connection while it is the
  // active one.
  void openInputConnection();
  void closeInputConnection();
  bool hasInputConnection() const { return connection_ && connection_->attached(); }
  // The field's place in window coordinates.
  void updateTextInputRect(const ui::Rect& rect);
  const ui::Rect& inputRect() const { return inputRect_; }

  // ui::TextInputClient
  ui::TextEditingValue currentTextEditingValue() const override { return value_; }
  void updateEditingValue(const ui::TextEditingValue& value) override;
  void updateEditingValueWithDeltas(const std::vector<ui::TextEditingDelta>& deltas) override;
  void performAction(ui::TextInputAction) override {}
  void connectionClosed() override;

 private:
  void applyDelta(const ui::TextEditingDelta& delta);
  void send(const std::u16string& text);

  CharacterSink sink_;
  std::shared_ptr<ui::TextInputConnection> connection_;
  ui::Rect inputRect_;
  ui::TextEditingValue value_;
  // The latest text of a composition, typed when the composition ends.
  std::optional<std::u16string> pendingText_;
};

}  // namespace folivra
