#include "pdf/src/dummy_text_box.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "ui/foundation/utf.h"

namespace folivra {

namespace {

bool composing(const ui::TextRange& range) { return range.start >= 0 && range.end >= 0; }

std::string range(const ui::TextRange& range) {
  return std::to_string(range.start) + "," + std::to_string(range.end);
}

// The text inserted into `before` to make `after`, when `before` is a prefix
// of `after` followed by a suffix of it (the prefix taken first, as long as
// it goes, then the longest suffix within the rest).
std::optional<std::u16string> insertedText(const std::u16string& before, const std::u16string& after) {
  if (before.size() >= after.size()) return std::nullopt;
  std::size_t prefix = 0;
  while (prefix < before.size() && before[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (prefix + suffix < before.size() &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  if (prefix + suffix != before.size()) return std::nullopt;
  return after.substr(prefix, after.size() - prefix - suffix);
}

}  // namespace

DummyTextBox::DummyTextBox(CharacterSink sink) : sink_(std::move(sink)) {}

DummyTextBox::~DummyTextBox() {
  if (hasInputConnection()) connection_->close();
}

void DummyTextBox::openInputConnection() {
  logWarn(">>>>>>>>>>>>> openInputConnection()");
  value_ = {};
  pendingText_.reset();
  if (!hasInputConnection()) {
    // Multi-line, so that Enter and Space arrive as text rather than as an
    // action; deltas, so that a composition can be told from typed text.
    connection_ = ui::TextInput::attach(*this, {.inputType = ui::TextInputType::multiline,
                                                .inputAction = ui::TextInputAction::newline,
                                                .enableDeltaModel = true});
  }
  // The input method starts from the same empty value as this box.
  connection_->setEditingState(value_);
  connection_->show();
}

void DummyTextBox::closeInputConnection() {
  logWarn("<<<<<<<<<<<<< closeInputConnection");
  value_ = {};
  pendingText_.reset();
  if (hasInputConnection()) connection_->close();
  connection_.reset();
}

void DummyTextBox::connectionClosed() {
  // The input method let go (another client attached, or the platform
  // closed it): nothing to close any more.
  connection_.reset();
}

void DummyTextBox::updateTextInputRect(const ui::Rect& rect) {
  inputRect_ = rect;
  if (!hasInputConnection() || rect.hasNaN()) return;
  connection_->setEditableSizeAndTransform(rect.size(), ui::Matrix4::identity());
  connection_->setComposingRect(rect);
  connection_->setCaretRect(rect);
}

void DummyTextBox::updateEditingValue(const ui::TextEditingValue& value) {
  std::optional<std::u16string> inserted = insertedText(value_.text, value.text);
  value_ = value;
  if (inserted && !composing(value.composing)) send(*inserted);
}

void DummyTextBox::updateEditingValueWithDeltas(const std::vector<ui::TextEditingDelta>& deltas) {
  for (const ui::TextEditingDelta& delta : deltas) {
    value_ = ui::applyDelta(value_, delta);
    applyDelta(delta);
  }
}

// Only kinds and ranges are logged: a form field may hold a password.
void DummyTextBox::applyDelta(const ui::TextEditingDelta& delta) {
  std::visit(
      [this](const auto& d) {
        using Delta = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<Delta, ui::TextEditingDeltaInsertion>) {
          logDebug("[insert][" + std::to_string(d.insertionOffset) + "][" + range(d.composing) + "]");
          pendingText_.reset();
          if (!composing(d.composing)) send(d.textInserted);
        } else if constexpr (std::is_same_v<Delta, ui::TextEditingDeltaDeletion>) {
          logDebug("[delete][" + range(d.deletedRange) + "][" + range(d.composing) + "]");
          pendingText_.reset();
        } else if constexpr (std::is_same_v<Delta, ui::TextEditingDeltaReplacement>) {
          logDebug("[replace][" + range(d.replacedRange) + "][" + range(d.composing) + "]");
          if (composing(d.composing)) {
            pendingText_ = d.replacementText;
          } else {
            // A commit that replaces the composed text ends the composition:
            // its earlier text must not follow at the next caret move.
            pendingText_.reset();
            send(d.replacementText);
          }
        } else {
          logDebug("[nonText][" + range(d.composing) + "]");
          if (pendingText_) send(*std::exchange(pendingText_, std::nullopt));
        }
      },
      delta);
}

void DummyTextBox::send(const std::u16string& text) {
  if (!text.empty() && sink_) sink_(ui::utf16ToUtf8(text));
}

}  // namespace folivra
