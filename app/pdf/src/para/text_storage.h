#pragma once

#include <string>

#include "ui/foundation/change_notifier.h"
#include "ui/painting/color.h"
#include "ui/painting/text_style.h"

namespace ui {
class FocusNode;
}

namespace folivra {

// The text a text floating bar edits: the face family, size, colour and
// alignment of the current selection or caret. Listeners hear when any of
// them may have changed. The bar asks the focus node for the focus before it
// sets a size, so that the text keeps the keyboard afterwards.
class TextStorage : public ui::ChangeNotifier {
 public:
  // Whether the text is there to be styled: a text block of the page is
  // once its text has loaded from the engine. Listeners hear the change.
  virtual bool inited() const = 0;
  virtual std::string fontFamily() const = 0;
  virtual void setFontFamily(const std::string& family) = 0;
  virtual double fontSize() const = 0;
  virtual void setFontSize(double size) = 0;
  virtual ui::Color color() const = 0;
  virtual void setColor(ui::Color color) = 0;
  virtual ui::TextAlign align() const = 0;
  virtual void setAlign(ui::TextAlign align) = 0;
  virtual ui::FocusNode& focusNode() = 0;
};

}  // namespace folivra
