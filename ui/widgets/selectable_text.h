#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/widgets/editable_text.h"

namespace ui {

// Text the user can select and copy but not change, starting from the
// ambient DefaultTextStyle like Text and wrapping unless maxLines says
// otherwise. A mouse drag or a double click selects; once focused (by a
// click) Shift with the arrows extends the selection, Ctrl+A selects all
// and Ctrl+C copies:
//   SelectableText("Error 42", {.style = {.color = Colors::red}})
class SelectableText : public StatefulWidget {
 public:
  struct Args {
    Key key;
    TextStyle style;
    TextAlign textAlign = TextAlign::start;
    std::optional<int> maxLines;
    FocusNode* focusNode = nullptr;
    Color selectionColor{0x663069FE};
  };
  explicit SelectableText(std::string data);
  SelectableText(std::string data, Args args)
      : StatefulWidget(args.key), data(std::move(data)), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;

  std::string data;
  Args args;
};

class SelectableTextState : public State<SelectableText> {
 public:
  const TextEditingController& controller() const { return *controller_; }
  void initState() override;
  void didUpdateWidget(const SelectableText& oldWidget) override;
  WidgetRef build(BuildContext& context) override;

 private:
  std::shared_ptr<TextEditingController> controller_;
  GlobalKey editableKey_;
};

}  // namespace ui
