/*
 * Shows dialogs as modal routes and closes them with a value. pushMyDialog wraps the child in a
 * MyDialog frame and pushes a route that builds it; the returned future completes when that route
 * is popped. Controls inside the dialog pop it through dialogCloser, which finds the enclosing
 * route from the control's context, so that function must be called with a context below the
 * route. Both alertAnswerButton and the Escape action rely on it, which gives them the same guard
 * against a second pop.
 */
#include "controls/dialog.h"

#include <cctype>
#include <chrono>
#include <typeinfo>

#include "base/src/logger.h"
#include "base/src/svg_icon.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/intents.h"
#include "ui/widgets/routes.h"
#include "window.h"

namespace folivra {

namespace {

using namespace std::chrono_literals;
using ui::WidgetRef;

constexpr ui::Color kLightBarrier{0x8A000000};  // black at 54 %
constexpr ui::Color kDarkBarrier{0xDE000000};   // black at 87 %

// The cast matters: std::tolower is undefined for negative values other than EOF, which a plain
// char can hold for bytes outside ASCII.
std::string lowerCase(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The search resumes where the last match was cut out, so adjacent matches go too:
// "mydialogdialog" becomes "my". `part` must not be empty, because an empty string is found at
// every position and the loop would not end.
void eraseAll(std::string& text, const std::string& part) {
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

// Read once, when the dialog opens.
ui::Color barrierColor() {
  // There may be no window yet or any more; the light barrier is then used.
  const ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  return window && window->brightness() == Brightness::dark ? kDarkBarrier : kLightBarrier;
}

// Escape in a dialog that takes no click outside.
class EscapeClosesAction : public ui::Action {
 public:
  EscapeClosesAction(std::function<bool()> allowed, std::function<void(std::any)> close)
      : allowed_(std::move(allowed)), close_(std::move(close)) {}
  // While this is false the action is disabled, so Escape does not close the dialog through it.
  bool isEnabled(const ui::Intent&) const override { return allowed_(); }
  void invoke(const ui::Intent&, ui::BuildContext*) override {
    // Asks again instead of relying on an earlier isEnabled, since the answer can change as the
    // dialog's contents do. The empty value makes the dialog complete as if dismissed.
    if (allowed_()) close_({});
  }

 private:
  std::function<bool()> allowed_;
  std::function<void(std::any)> close_;
};

}  // namespace

WidgetRef MyDialog::build(ui::BuildContext& context) const {
  // A scope of its own, so that a control inside that asks for the focus
  // when shown (a default button) takes it over the frame.
  WidgetRef frame = ui::FocusScope({
      .autofocus = args.canAutoFocus,
      .debugLabel = "MyDialog",
      .child = ui::Center({
          .child = ui::AnimatedPhysicalModel({
              .color = ui::Theme::of(context).dialogBackgroundColor,
              .elevation = 20,
              .borderRadius = ui::BorderRadius::circular(8),
              .clip = ui::Clip::antiAlias,
              .duration = 200ms,
              // Text in dialogs starts from the theme's primary text colour.
              .child = ui::DefaultTextStyle({
                  .style = ui::DefaultTextStyle::of(context).args.style.merge(
                      {.color = ThemeEx::of(context).textColor}),
                  .child = ui::SizedBox({
                      .width = args.width.value_or(kDefaultWidth),
                      .height = args.height.value_or(kDefaultHeight),
                      .child = args.child,
                  }),
              }),
          }),
      }),
  });
  // Unset either because the caller gave no condition or because pushMyDialog dropped it for a
  // dialog that a click outside closes. The frame then adds no Escape handling of its own.
  if (!args.escapeCloses) return frame;
  // Above the frame's focus node, so that Escape finds it from the frame as
  // from any control of the contents that leaves the key alone.
  return ui::Actions({
      .actions = {ui::bindAction<ui::DismissIntent>(
          std::make_shared<EscapeClosesAction>(args.escapeCloses, dialogCloser(context)))},
      .child = std::move(frame),
  });
}

WidgetRef AlertDialog::build(ui::BuildContext& context) const {
  const ThemeEx& ex = ThemeEx::of(context);
  // The same radius as the frame's card, used on the icon panel's outer corners only; the side
  // towards the text stays square.
  const ui::Radius round = ui::Radius::circular(8);
  WidgetRef iconPanel = ui::Container({
      .padding = ui::EdgeInsets::symmetric(20, 0),
      .decoration = ui::BoxDecoration{.borderRadius = ui::BorderRadius::horizontal(round, ui::Radius{})},
      .width = 148,
      .child = ui::Column({.children = {
                               ui::Spacer(),
                               SVGIcon({.name = "alert-triangle", .color = kWarnColor, .size = 64}),
                               ui::Spacer(),
                           }}),
  });
  // The left border is the line between the two panels. The spacers share out the height that the
  // title, message and buttons leave, so a longer message shrinks the gaps first.
  WidgetRef textPanel = ui::Container({
      .padding = ui::EdgeInsets::symmetric(32, 16),
      .decoration = ui::BoxDecoration{.border = ui::Border{.left = ui::BorderSide{.color = ex.borderColor, .width = 1}}},
      .child = ui::Column({.children = {
                               ui::Spacer(),
                               ui::Center({.child = ui::Text(args.title, {.style = {.fontSize = 16,
                                                                                    .fontWeight = ui::FontWeight::bold},
                                                                         .textAlign = ui::TextAlign::center})}),
                               ui::Spacer(),
                               ui::Padding({
                                   .padding = ui::EdgeInsets::symmetric(32, 24),
                                   .child = ui::Center({.child = ui::Text(args.message,
                                                                          {.style = {.color = kWarnColor, .fontSize = 16},
                                                                           .textAlign = ui::TextAlign::center})}),
                               }),
                               ui::Spacer(),
                               ui::Row({.mainAxisAlignment = ui::MainAxisAlignment::end, .children = args.buttons}),
                               ui::Spacer(),
                           }}),
  });
  // Stretching gives both panels the full height, without which the dividing border would be only
  // as tall as the text column. The text takes the width the icon panel leaves: 560 - 148 = 412 in
  // an alert from showAlertDialog.
  return ui::Row({
      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
      .children = {iconPanel, ui::Expanded({.child = textPanel})},
  });
}

std::string dialogRouteName(const ui::Widget& child, const std::optional<std::string>& debugLabel) {
  // A given label is used exactly as it is, without lowering its case or cutting "dialog" from it.
  if (debugLabel) return "dialog/" + *debugLabel;
  // typeid on a reference to a polymorphic object gives the class of the actual widget, not
  // ui::Widget. Lowering the case has to come before the cut, which looks for lower case only: a
  // readable name of "AlertDialog" turns into "alertdialog" and then "alert", giving
  // "dialog/alert".
  std::string name = lowerCase(readableTypeName(typeid(child).name()));
  eraseAll(name, "dialog");
  return "dialog/" + name;
}

std::function<void(std::any)> dialogCloser(ui::BuildContext& context) {
  ui::ModalRoute* shown = ui::ModalRoute::of(context);
  // Held weakly, so that a closer kept by a button or an action neither keeps a finished route
  // alive nor reaches a destroyed one. With no modal route around the context the pointer stays
  // empty and calling the closer does nothing.
  std::weak_ptr<ui::Route> route = shown ? shown->weak_from_this() : std::weak_ptr<ui::Route>();
  return [route](std::any result) {
    std::shared_ptr<ui::Route> r = route.lock();
    if (r && r->isCurrent()) r->navigator()->pop(std::move(result));
  };
}

WidgetRef alertAnswerButton(ui::BuildContext& context, MyButton::Args args, std::any answer) {
  // Replaces any onPressed the caller set; the next line does the same to autofocus. The closer is
  // made while the button is built, so the press needs no context.
  args.onPressed = [close = dialogCloser(context), answer = std::move(answer)] { close(answer); };
  args.autofocus = args.active;
  return MyButton(std::move(args));
}

ui::Future<std::any> pushMyDialog(WidgetRef child, const ui::BuildContext& context, MyDialogOptions options) {
  ui::NavigatorState* navigator = ui::Navigator::of(context, true);
  // The caller gets a future that is already complete and empty, which it cannot tell from a
  // dismissed dialog; only the log shows the difference. A null child ends here too, before it is
  // dereferenced for the route name.
  if (!navigator || !child) {
    Logger::warn("showMyDialog: no navigator above the context", "MyDialog");
    return ui::Future<std::any>::fromValue(std::any());
  }
  // `child` is copied, not moved, because the route name below still reads it. The Escape
  // condition is passed on only when clicks outside are ignored; otherwise the route itself
  // handles dismissal.
  auto frame = std::make_shared<const MyDialog>(MyDialog::Args{
      .child = child,
      .width = options.width,
      .height = options.height,
      .canAutoFocus = options.canAutoFocus,
      .escapeCloses = options.barrierDismissible ? nullptr : std::move(options.escapeCloses),
  });
  // The builder holds the frame by shared pointer and returns that same widget on each build, so
  // the contents live as long as the route needs them.
  return navigator->pushRoute(std::make_shared<ui::RawDialogRoute>(ui::RawDialogRoute::Args{
      .settings = {.name = dialogRouteName(*child, options.debugLabel)},
      .builder = [frame](ui::BuildContext&) { return WidgetRef(frame); },
      .barrierDismissible = options.barrierDismissible,
      .barrierColor = barrierColor(),
  }));
}

}  // namespace folivra
