/*
 * Holds the text of a box and its other attributes together, and reports changes of either through
 * one owner callback. The attribute setters copy the current value, change one field and store the
 * whole through additional_, whose listener calls the owner unless a layout measurement is being
 * written. Text notifications are compared with the last text seen, so a moved selection stays
 * silent. Undo and redo pass to the attached history and do nothing without one.
 */
#include "controls/advanced_text_editing_controller.h"

#include "base/src/geometry_json.h"
#include "base/src/logger.h"
#include "base/src/text_util.h"
#include "controls/text_editing_history.h"

namespace folivra {
namespace {

constexpr std::string_view kTag = "AdvancedTextEditingController";

std::string alignName(ui::TextAlign align) {
  switch (align) {
    case ui::TextAlign::left: return "TextAlign.left";
    case ui::TextAlign::right: return "TextAlign.right";
    case ui::TextAlign::center: return "TextAlign.center";
    case ui::TextAlign::justify: return "TextAlign.justify";
    case ui::TextAlign::start: return "TextAlign.start";
    case ui::TextAlign::end: return "TextAlign.end";
  }
  return "TextAlign.start";
}

}  // namespace

std::string AdditionalTextEditingValue::toString() const {
  return folivra::toString(rect) + ", " + alignName(align) + ", " + fontFamily.value_or("null") + ", " +
         formatNumber(fontSize) + ", Color(0x" + toHex(color.value) + ")";
}

// The base class is built first, so value() already holds the given text when lastText_ copies it.
AdvancedTextEditingController::AdvancedTextEditingController(AdditionalTextEditingValue additional,
                                                             std::function<void()> onChanged,
                                                             std::string_view text)
    : ui::TextEditingController(text),
      additional_(std::move(additional)),
      onChanged_(std::move(onChanged)),
      lastText_(value().text) {
  // Heard before any history's listeners, which are added later.
  addListener([this] { onValueChanged(); });
  additional_.addListener([this] { onAdditionalValueChanged(); });
}

AdvancedTextEditingController::~AdvancedTextEditingController() = default;

void AdvancedTextEditingController::onValueChanged() {
  Logger::warn("value changed", kTag);
  // The owner was made with the initial text: only another text is news,
  // so that a field opened and left unchanged leaves its document as it was.
  if (lastText_ == value().text) return;
  // Stored before the callback runs, so a notification the callback itself causes with the same
  // text stops at the check above.
  lastText_ = value().text;
  if (onChanged_) onChanged_();
}

void AdvancedTextEditingController::onAdditionalValueChanged() {
  Logger::warn(std::string("additional value changed, updating layout height: ") +
                   (updatingLayoutHeight_ ? "true" : "false"),
               kTag);
  if (!updatingLayoutHeight_ && onChanged_) onChanged_();
}

void AdvancedTextEditingController::setRect(ui::Rect rect) {
  AdditionalTextEditingValue next = additional();
  next.rect = rect;
  setAdditional(std::move(next));
}

void AdvancedTextEditingController::setAlign(ui::TextAlign align) {
  AdditionalTextEditingValue next = additional();
  next.align = align;
  setAdditional(std::move(next));
}

void AdvancedTextEditingController::setFontFamily(std::optional<std::string> family) {
  AdditionalTextEditingValue next = additional();
  next.fontFamily = std::move(family);
  setAdditional(std::move(next));
}

void AdvancedTextEditingController::setFontSize(double size) {
  AdditionalTextEditingValue next = additional();
  next.fontSize = size;
  setAdditional(std::move(next));
}

void AdvancedTextEditingController::setColor(ui::Color color) {
  AdditionalTextEditingValue next = additional();
  next.color = color;
  setAdditional(std::move(next));
}

void AdvancedTextEditingController::setLayoutHeight(double h) {
  // `r` refers into the stored value, so the new rectangle is built in full before that value is
  // replaced.
  const ui::Rect& r = rect();
  setLayoutRect(ui::Rect::fromLTWH(r.left, r.top, r.width(), h));
}

void AdvancedTextEditingController::setLayoutRect(ui::Rect rect) {
  // The flag has to span the whole setRect call: onAdditionalValueChanged reads it during the
  // notification and then leaves the owner uncalled.
  updatingLayoutHeight_ = true;
  setRect(rect);
  updatingLayoutHeight_ = false;
}

void AdvancedTextEditingController::setDragging(bool dragging) {
  // Setting the same state twice does nothing, so ending a drag twice records one step.
  if (dragging == dragging_) return;
  // Changed before the history is asked to record, so isDragging() already answers false while it
  // does.
  dragging_ = dragging;
  if (!dragging && history_) history_->recordCurrentState();
}

void AdvancedTextEditingController::undo() {
  if (history_) history_->undo();
}

void AdvancedTextEditingController::redo() {
  if (history_) history_->redo();
}

// One entry on the stack gives false, two give true.
bool AdvancedTextEditingController::canUndo() const { return history_ && history_->stack().size() > 1; }

}  // namespace folivra
