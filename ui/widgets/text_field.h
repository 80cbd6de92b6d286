#pragma once

#include "ui/painting/geometry.h"
#include "ui/widgets/editable_text.h"

namespace ui {

// A text field: an editable text in a box with an optional outline and
// inner spacing. Without a controller it keeps its own.
//
//   TextField({.controller = name, .hintText = "Name", .dense = true,
//              .onSubmitted = [](const std::string& text) { ... }})
class TextField : public StatefulWidget {
 public:
  struct Args {
    Key key;
    std::shared_ptr<TextEditingController> controller;
    FocusNode* focusNode = nullptr;
    TextStyle style;
    std::string hintText;
    // Grey unless set.
    TextStyle hintStyle;
    // Less inner spacing (6 across, 4 down, instead of 12 all round) unless
    // contentPadding is set.
    bool dense = false;
    // A one-pixel outline around the field.
    bool border = true;
    Color borderColor{0xFF9E9E9E};
    std::optional<Color> fillColor;
    std::optional<EdgeInsets> contentPadding;
    TextAlign textAlign = TextAlign::start;
    std::optional<int> maxLines = 1;
    int minLines = 1;
    bool obscureText = false;
    // A disabled field shows its text and takes neither input nor the focus.
    bool enabled = true;
    bool autofocus = false;
    bool selectAllOnFocus = false;
    bool autocorrect = true;
    std::optional<TextInputAction> textInputAction;
    Color cursorColor = Colors::black;
    Color selectionColor{0x663069FE};
    std::function<void(const std::string&)> onChanged;
    std::function<void(const std::string&)> onSubmitted;
    // After a click has placed the caret.
    std::function<void()> onTap;
  };
  explicit TextField(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

class TextFieldState : public State<TextField> {
 public:
  TextEditingController& controller() const;
  EditableTextState* editableText() const;
  void initState() override;
  void didUpdateWidget(const TextField& oldWidget) override;
  WidgetRef build(BuildContext& context) override;

 private:
  void ensureController();

  std::shared_ptr<TextEditingController> ownController_;
  GlobalKey editableKey_;
};

}  // namespace ui
