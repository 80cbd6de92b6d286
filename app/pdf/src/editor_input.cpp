// The editor's keyboard focus, the engine's form-field keys and text input,
// and the editing commands (undo, redo, cut, copy, paste, select all).

#include <algorithm>
#include <chrono>
#include <climits>
#include <random>

#include <nlohmann/json.hpp>

#include "base/src/geometry_json.h"
#include "base/src/undo_manager.h"
#include "pdf/src/channel.h"
#include "pdf/src/dummy_text_box.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/element_clipboard.h"
#include "pdf/src/engine_key_input.h"
#include "pdf/src/page.h"
#include "pdf/src/text_selection_details.h"
#include "pdf/src/viewport.h"
#include "ui/foundation/utf.h"
#include "ui/services/clipboard.h"
#include "ui/widgets/focus_manager.h"

namespace folivra {

using nlohmann::json;

namespace {

std::int64_t wallClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

json named(const char* name) { return json{{"_name", name}}; }

// A key that types its text, as a text field takes it: with no modifier
// but Shift, and no control character in the text.
bool typesText(const ui::KeyEvent& event) {
  const ui::KeyModifiers& held = event.modifiers;
  if (event.character.empty() || held.control || held.alt || held.meta) return false;
  return std::none_of(event.character.begin(), event.character.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Backspace with no modifier but Shift, as a text field takes it: it takes
// back the last character typed.
bool erasesBack(const ui::KeyEvent& event) {
  const ui::KeyModifiers& held = event.modifiers;
  return event.logicalKey == ui::LogicalKeyboardKey::backspace && !held.control && !held.alt && !held.meta;
}

// Enter of either keyboard part with no modifier but Shift: a free text's
// field, which has many lines, breaks the line there.
bool breaksLine(const ui::KeyEvent& event) {
  const ui::KeyModifiers& held = event.modifiers;
  const ui::LogicalKeyboardKey& key = event.logicalKey;
  return (key == ui::LogicalKeyboardKey::enter || key == ui::LogicalKeyboardKey::numpadEnter) &&
         !held.control && !held.alt && !held.meta;
}

// The text a form-field reply carries; none when the request failed.
std::optional<std::string> replyText(const NativeMessage& reply) {
  const json& text = reply["text"];
  if (!reply.success() || !text.is_string()) return std::nullopt;
  return text.get<std::string>();
}

}  // namespace

void Editor::requestFocus() { focusNode_->requestFocus(); }

void Editor::focusFirstFormField() {
  if (!success() || focusedFormFieldType_ != ServerFormFieldType::UNKNOWN) return;
  const PDFViewport* viewport = framedViewport();
  sendToEngine(
      {{"_name", "/Form.FocusFirstField"}, {"pageIndex", viewport ? viewport->mostVisiblePage() : 0}});
}

void Editor::sendToEngine(json message, bool mute) {
  if (channel_) ui::unawaited(channel_->send(std::move(message), mute));
}

// The engine tells of a form text field gaining or losing the focus; each
// change starts the text input afresh.
void Editor::onFormFocusChange(bool focused) {
  dummyTextBox_->closeInputConnection();
  inputRectTimer_.cancel();
  isFormTextFieldFocused_ = focused;
  if (!focused) return;
  requestFocus();
  installKeys();
  dummyTextBox_->openInputConnection();
  inputRectTimer_ = ui::Timer::periodic(kInputRectInterval, [this] { ui::unawaited(updateInputRect()); });
}

// Installed when the first field of any kind takes the focus, or typing is
// first held, and kept: the handler itself checks what is going on.
void Editor::installKeys() {
  if (!focusNode_->onKeyEvent) {
    focusNode_->onKeyEvent = [this](ui::FocusNode&, const ui::KeyEvent& event) { return onKey(event); };
  }
}

std::shared_ptr<Editor::TypingHold> Editor::holdTyping() {
  installKeys();
  dropHeldTyping();
  auto hold = std::make_shared<TypingHold>();
  typingHold_ = hold;
  return hold;
}

void Editor::dropHeldTyping() {
  if (std::shared_ptr<TypingHold> hold = typingHold_.lock()) hold->typed.clear();
  typingHold_.reset();
}

void Editor::onDummyCharInput(const std::string& text) {
  if (focusedFormFieldType_ == ServerFormFieldType::UNKNOWN) return;
  const std::int64_t now = wallClockMs();
  const std::u16string units = ui::utf8ToUtf16(text);
  const std::vector<std::size_t> boundaries = ui::graphemeBoundaries(units);
  for (std::size_t i = 1; i < boundaries.size(); ++i) {
    const std::u16string_view cluster =
        std::u16string_view(units).substr(boundaries[i - 1], boundaries[i] - boundaries[i - 1]);
    sendToEngine(characterInputMessage(ui::utf16ToUtf8(cluster), now));
  }
}

// The focused field's rectangle on its page, as the engine gives it; none
// when no field has the focus, the reply is unusable or the editor went.
ui::Future<std::optional<Editor::FieldRect>> Editor::focusedFieldRect() {
  if (!channel_) co_return std::nullopt;
  std::weak_ptr<int> alive = lifetime_;
  NativeMessagePtr reply = co_await channel_->post(named("/Form.GetFocusedAnnotationRect"));
  if (alive.expired() || !reply->success() || !reply->contains("rect")) co_return std::nullopt;
  const json& pageIndex = (*reply)["pageIndex"];
  if (!pageIndex.is_number_integer()) co_return std::nullopt;
  const std::int64_t index = pageIndex.get<std::int64_t>();
  if (index < 0 || index > INT_MAX || !getPageAtIndex(static_cast<int>(index))) co_return std::nullopt;
  co_return FieldRect{static_cast<int>(index), rectFromJson((*reply)["rect"])};
}

// Places the input method's window over the focused field: the engine gives
// the field's rectangle on its page, which goes through document and view
// space to the window.
ui::Future<void> Editor::updateInputRect() {
  std::weak_ptr<int> alive = lifetime_;
  const std::optional<FieldRect> field = co_await focusedFieldRect();
  if (alive.expired() || !field) co_return;
  PDFPage* page = getPageAtIndex(field->pageIndex);
  PDFViewport* viewport = framedViewport();
  if (!page || !viewport || !viewport->contextBound().value()) co_return;
  const ui::Rect inView = viewport->pageToViewportRect(field->rect, *page);
  const ui::Offset topLeft = viewport->viewportToGlobal(inView.topLeft());
  dummyTextBox_->updateTextInputRect(ui::Rect::fromOffsetSize(topLeft, inView.size()));
}

// A field that Tab gave the focus to may lie outside the view; one that
// shows whole, as a clicked one does, leaves the view where it is.
ui::Future<void> Editor::bringFocusedFieldIntoView() {
  std::weak_ptr<int> alive = lifetime_;
  const std::optional<FieldRect> field = co_await focusedFieldRect();
  if (alive.expired() || !field) co_return;
  if (PDFViewport* viewport = framedViewport()) viewport->bringIntoView(field->pageIndex, field->rect);
}

// Typing held for a field being made stops here. Otherwise every key
// reaches a focused form field; the keys the field acts on stop there
// (Space and Enter also type), the others still reach the document's
// shortcuts and text input.
ui::KeyEventResult Editor::onKey(const ui::KeyEvent& event) {
  if (std::shared_ptr<TypingHold> hold = typingHold_.lock()) {
    if (typesText(event) || breaksLine(event)) {
      if (event.isDownOrRepeat()) hold->typed += breaksLine(event) ? "\n" : event.character;
      return ui::KeyEventResult::handled;
    }
    // A slip mended while the box is placed: the field would have taken it.
    if (erasesBack(event)) {
      if (event.isDownOrRepeat() && !hold->typed.empty()) {
        std::u16string typed = ui::utf8ToUtf16(hold->typed);
        typed.erase(ui::previousGraphemeBoundary(typed, typed.size()));
        hold->typed = ui::utf16ToUtf8(typed);
      }
      return ui::KeyEventResult::handled;
    }
    if (event.logicalKey == ui::LogicalKeyboardKey::escape) dropHeldTyping();
  }
  if (focusedFormFieldType_ == ServerFormFieldType::UNKNOWN) return ui::KeyEventResult::ignored;
  const std::int64_t now = wallClockMs();
  sendToEngine(keyInputMessage(event, now));
  const ui::LogicalKeyboardKey& key = event.logicalKey;
  const char* typed = key == ui::LogicalKeyboardKey::space   ? " "
                      : key == ui::LogicalKeyboardKey::enter ? "\r"
                                                             : nullptr;
  if (typed && event.isDownOrRepeat()) sendToEngine(characterInputMessage(typed, now));
  return formFieldTakesKey(focusedFormFieldType_, isFormTextFieldFocused_, event) ? ui::KeyEventResult::handled
                                                                                  : ui::KeyEventResult::ignored;
}

void Editor::undo() {
  if (isFormTextFieldFocused_) {
    sendToEngine(named("/Form.Undo"));
  } else if (std::shared_ptr<PDFElement> element = selectedElement_; element && element->handleUndo()) {
    return;
  } else if (canUndo()) {
    ui::unawaited(undoManager_->undo(), "editor undo");
  }
}

void Editor::redo() {
  if (isFormTextFieldFocused_) {
    sendToEngine(named("/Form.Redo"));
  } else if (std::shared_ptr<PDFElement> element = selectedElement_; element && element->handleRedo()) {
    return;
  } else if (canRedo()) {
    ui::unawaited(undoManager_->redo(), "editor redo");
  }
}

// The manager answers from its nested stacks while they are open.
bool Editor::canUndo() const { return undoManager_->canUndo(); }
bool Editor::canRedo() const { return undoManager_->canRedo(); }

// A text selection, and an element that cannot be cut, stay as they are.
ui::Future<void> Editor::cut() {
  if (isFormTextFieldFocused_) {
    co_await formCut();
    co_return;
  }
  std::shared_ptr<PDFElement> element = selectedElement_;
  if (!element || !element->canCut()) co_return;
  co_await copyElementToClipboard(element);
  co_await element->deleteElement();
}

ui::Future<void> Editor::copy() {
  if (isFormTextFieldFocused_) {
    co_await formCopy();
  } else if (std::shared_ptr<PDFElement> element = selectedElement_) {
    co_await copyElementToClipboard(std::move(element));
  } else {
    co_await copySelectedText();
  }
}

// The command has no point of its own: near the view's centre, a little
// apart each time, so that repeated pastes do not stack exactly.
ui::Future<void> Editor::paste() {
  if (isFormTextFieldFocused_) {
    co_await formPaste();
    co_return;
  }
  PDFViewport* viewport = framedViewport();
  if (!viewport || !viewport->contextBound().value()) co_return;
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> offset(0, 99);
  const int across = offset(random);
  const ui::Offset point = commandPastePoint(viewport->globalRect(), across, offset(random));
  ui::unawaited(pasteClipboardAt(*this, point), "Editor.paste");
}

void Editor::selectAll() { sendToEngine(named("selectAll")); }

ui::Future<std::optional<std::string>> Editor::selectedFormText() {
  if (!channel_) co_return std::nullopt;
  NativeMessagePtr reply = co_await channel_->post(named("/Form.Copy"));
  co_return replyText(*reply);
}

ui::Future<void> Editor::formCopy() {
  std::optional<std::string> text = co_await selectedFormText();
  if (text) ui::Clipboard::setText(*text);
}

ui::Future<void> Editor::formCut() {
  if (!channel_) co_return;
  NativeMessagePtr reply = co_await channel_->post(named("/Form.Cut"));
  if (std::optional<std::string> text = replyText(*reply)) ui::Clipboard::setText(*text);
}

ui::Future<void> Editor::formPaste() {
  std::weak_ptr<int> alive = lifetime_;
  std::optional<std::string> text = co_await ui::Clipboard::getText();
  if (alive.expired() || !text) co_return;
  sendToEngine(json{{"_name", "/Form.Paste"}, {"text", *text}});
}

ui::Future<void> Editor::copySelectedText() {
  TextSelectionDetails details = co_await currentTextSelectionDetails();
  if (!details.text.empty()) ui::Clipboard::setText(details.text);
}

}  // namespace folivra
