#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/foundation/change_notifier.h"
#include "ui/painting/color.h"
#include "ui/painting/geometry.h"
#include "ui/painting/text_style.h"
#include "ui/widgets/text_editing_controller.h"

namespace folivra {

class TextEditingHistoryState;

// What a text box edits besides its text: the box and the text's style.
struct AdditionalTextEditingValue {
  ui::Rect rect;
  ui::TextAlign align = ui::TextAlign::start;
  std::optional<std::string> fontFamily;
  double fontSize = 14;  // points
  ui::Color color;

  // A size that is not a number never equals, so such a value is always new.
  friend bool operator==(const AdditionalTextEditingValue&, const AdditionalTextEditingValue&) = default;
  // The five values joined by ", ".
  std::string toString() const;
};

// The text controller of a text box edited in place, which carries the
// box's other attributes too, so that the box's owner hears of every change
// of the text or of them through one callback. A history shown around the
// field (text_editing_history.h) attaches itself and answers undo and redo.
class AdvancedTextEditingController : public ui::TextEditingController {
 public:
  // `onChanged` runs after a change of the text (a selection move alone
  // does not count) and of the attributes, but not of the layout height;
  // the owner runs its work without the controller waiting for it.
  AdvancedTextEditingController(AdditionalTextEditingValue additional, std::function<void()> onChanged,
                                std::string_view text = {});
  ~AdvancedTextEditingController() override;

  ui::ValueNotifier<AdditionalTextEditingValue>& additionalValue() { return additional_; }
  const AdditionalTextEditingValue& additional() const { return additional_.value(); }
  void setAdditional(AdditionalTextEditingValue value) { additional_.setValue(std::move(value)); }

  const ui::Rect& rect() const { return additional().rect; }
  ui::TextAlign align() const { return additional().align; }
  const std::optional<std::string>& fontFamily() const { return additional().fontFamily; }
  double fontSize() const { return additional().fontSize; }
  ui::Color color() const { return additional().color; }
  void setRect(ui::Rect rect);
  void setAlign(ui::TextAlign align);
  void setFontFamily(std::optional<std::string> family);
  void setFontSize(double size);
  void setColor(ui::Color color);

  // The box keeps its left, top and width and takes height `h`: the field's
  // own measurement, which is neither reported nor recorded.
  void setLayoutHeight(double h);
  // As setLayoutHeight, for a measured box that also moved to stay on its page.
  void setLayoutRect(ui::Rect rect);
  bool isUpdatingLayoutHeight() const { return updatingLayoutHeight_; }

  // Set by the owner while it drags the box: nothing is recorded meanwhile,
  // and the state the drag leaves becomes one step when it ends (also when
  // the drag's last move already set the final box).
  bool isDragging() const { return dragging_; }
  void setDragging(bool dragging);
  // Set by the owner while the whole box moves.
  bool isMoving = false;

  // Through the attached history; nothing without one.
  void undo();
  void redo();
  // A history is attached and holds more than one step.
  bool canUndo() const;

  TextEditingHistoryState* history() const { return history_; }
  // Called by the history as it attaches itself and lets go.
  void setHistory(TextEditingHistoryState* history) { history_ = history; }

 private:
  void onValueChanged();
  void onAdditionalValueChanged();

  ui::ValueNotifier<AdditionalTextEditingValue> additional_;
  std::function<void()> onChanged_;
  TextEditingHistoryState* history_ = nullptr;
  bool updatingLayoutHeight_ = false;
  bool dragging_ = false;
  std::u16string lastText_;
};

}  // namespace folivra
