/*
 * Lets a paste recover the copied object by comparing the clipboard's current string with the key
 * of the data last set. The string is read afresh on every paste, so a copy made in another
 * program takes precedence over the remembered data.
 */
#include "base/src/ui_clipboard.h"

#include <atomic>

#include "ui/services/clipboard.h"

namespace folivra {
namespace {

// Atomic, so data built on different threads still gets distinct numbers.
std::atomic<std::uint64_t> nextIdentity{1};

}  // namespace

UIClipboardData::UIClipboardData(std::optional<std::string> text, std::any object)
    : text_(std::move(text)),
      object_(std::move(object)),
      key_(UIClipboard::marker() + "-" + std::to_string(nextIdentity++)) {}

UIClipboard::UIClipboard(ReadText readText, WriteText writeText)
    : readText_(std::move(readText)), writeText_(std::move(writeText)) {}

UIClipboard& UIClipboard::application() {
  // Both of the toolkit's clipboards answer at once; one that did not would
  // read as empty rather than hold the loop.
  static UIClipboard clipboard(
      [] {
        ui::Future<std::optional<std::string>> text = ui::Clipboard::getText();
        return text.isCompleted() && !text.hasError() ? text.value() : std::nullopt;
      },
      [](const std::string& text) { ui::Clipboard::setText(text); });
  return clipboard;
}

const std::string& UIClipboard::marker() {
  static const std::string value = "FolivraClip7Q2x9K";
  return value;
}

void UIClipboard::setData(std::shared_ptr<const UIClipboardData> data) {
  remembered_ = std::move(data);
  // The key is written only for data without text. Data with both is pasted as its text alone,
  // without the object. Null forgets the data but leaves the system clipboard as it was.
  if (remembered_) writeText_(remembered_->text().value_or(remembered_->key()));
}

std::shared_ptr<const UIClipboardData> UIClipboard::getData() {
  std::optional<std::string> text = readText_();
  if (!text) return nullptr;
  if (!text->starts_with(marker())) return std::make_shared<UIClipboardData>(std::move(*text), std::any());
  if (remembered_ && remembered_->key() == *text) return remembered_;
  // The key names some other data, so what is remembered can no longer be what the clipboard
  // holds.
  remembered_.reset();
  return nullptr;
}

}  // namespace folivra
