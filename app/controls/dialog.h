#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>

#include "controls/buttons.h"
#include "ui/foundation/future.h"
#include "ui/painting/color.h"
#include "ui/widgets/navigator.h"

namespace folivra {

// The standard frame of every dialog: a raised card of a fixed size centred
// in the window, the contents filling it.
class MyDialog : public ui::StatelessWidget {
 public:
  static constexpr double kDefaultWidth = 580;
  static constexpr double kDefaultHeight = 380;
  struct Args {
    ui::Key key;
    ui::WidgetRef child;
    std::optional<double> width;   // unset: 580
    std::optional<double> height;  // unset: 380
    // The frame takes the keyboard focus as soon as it is shown.
    bool canAutoFocus = true;
    // See MyDialogOptions.
    std::function<bool()> escapeCloses;
  };
  explicit MyDialog(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

// The warning alert: an icon panel, then the title, the message and the
// caller's buttons, laid out in order and aligned to the right (a Spacer in
// the list parts them).
class AlertDialog : public ui::StatelessWidget {
 public:
  static constexpr ui::Color kWarnColor{0xFFC62828};
  struct Args {
    ui::Key key;
    std::string title;
    std::string message;
    ui::Widgets buttons;
  };
  explicit AlertDialog(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

struct MyDialogOptions {
  bool barrierDismissible = true;
  // A dialog that a click outside closes closes on Escape too. One that
  // takes no click outside, so that no stray click loses what it holds,
  // closes on Escape without a value, as its Cancel does, whenever this
  // answers true; unset, Escape leaves it open.
  std::function<bool()> escapeCloses;
  bool canAutoFocus = true;
  // Names the route "dialog/" + label; unset: the child's class name in
  // lower case without "dialog".
  std::optional<std::string> debugLabel;
  std::optional<double> height;
  std::optional<double> width;
};

// The route name of a dialog showing `child`.
std::string dialogRouteName(const ui::Widget& child, const std::optional<std::string>& debugLabel);

// Shows `child` in the standard frame as a modal route of the window's
// navigator; completes with the value the route is popped with, or empty.
ui::Future<std::any> pushMyDialog(ui::WidgetRef child, const ui::BuildContext& context, MyDialogOptions options);

// What a control of a dialog calls to close it with a value: pops the
// dialog's own route, and only while it is on top, since a second answer
// (Enter twice, OK pressed twice) before the route has left would otherwise
// pop the screen under it.
std::function<void(std::any)> dialogCloser(ui::BuildContext& context);

// A button of an alert, built in `context` inside it, that closes the alert
// with `answer`. The active one is the alert's default answer: it also has
// the keyboard's focus, so that Enter takes it.
ui::WidgetRef alertAnswerButton(ui::BuildContext& context, MyButton::Args args, std::any answer);

// Completes with the value a control of `child` closes the dialog with
// (dialogCloser), or empty when it is dismissed by a
// click outside the frame.
template <class T>
ui::Future<std::optional<T>> showMyDialog(ui::WidgetRef child, const ui::BuildContext& context,
                                          MyDialogOptions options = {}) {
  return ui::routeResult<T>(pushMyDialog(std::move(child), context, std::move(options)));
}

// The warning alert named `name`, 560 × 320; completes with the value a
// button closes it with, or empty when dismissed.
template <class T>
ui::Future<std::optional<T>> showAlertDialog(const ui::BuildContext& context, std::string name, std::string title,
                                             std::string message, ui::Widgets buttons) {
  return showMyDialog<T>(AlertDialog({.title = std::move(title), .message = std::move(message), .buttons = std::move(buttons)}),
                         context, {.debugLabel = std::move(name), .height = 320, .width = 560});
}

}  // namespace folivra
