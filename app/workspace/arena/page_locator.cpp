/*
 * Runs a dialog in which the user picks a place in a document, with a viewer beside a page number
 * field and a close button. A number submitted in the field goes to the viewer controller, and a
 * page the controller reports is written back to the field. A release over the viewer turns its
 * position into a Destination and closes the dialog with it after a delay; the close button
 * returns an empty one. showPageLocatorDialog opens the dialog and unwraps the result. Page
 * indexes count from 0 in the code and from 1 in the field.
 */
#include "workspace/arena/page_locator.h"

#include <algorithm>
#include <any>
#include <string>
#include <utility>

#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/viewport.h"
#include "theme.h"
#include "ui/gestures/events.h"
#include "ui/material/ink_well.h"
#include "ui/rendering/render_box.h"
#include "ui/services/key_event.h"
#include "ui/services/text_editing_operations.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/intents.h"
#include "ui/widgets/scroll_view.h"
#include "ui/widgets/text_editing_controller.h"
#include "ui/widgets/text_field.h"
#include "workspace/arena/page_number_text.h"
#include "workspace/arena/viewer.h"

namespace folivra {

namespace {

constexpr double kCloseButtonSize = 24;
constexpr double kPageBoxWidth = 120;
constexpr double kPageBoxHeight = 36;
constexpr double kPageFieldWidth = 40;
constexpr double kBottomSpace = 100;
constexpr double kWindowShare = 0.65;
constexpr ui::Size kMinimumSize{800, 600};
constexpr ui::Color kRippleColor{0x403069FE};

}  // namespace

void PageLocatorState::initState() {
  const PageLocator& locator = widget();
  int pageIndex = 0;
  if (locator.destination) {
    // The page the viewer starts on: a caller's index can be anything, and
    // one past the last int has no number to show.
    const int last = static_cast<int>(locator.editor->document().pages().size()) - 1;
    // With 5 pages last is 4, so a page of 12 becomes 4 and the field shows 5. An empty document
    // gives a last of -1, which the inner max lifts to 0, as clamp needs an upper bound not below
    // the lower one.
    pageIndex = std::clamp(locator.destination->page, 0, std::max(last, 0));
  } else if (auto* viewport = dynamic_cast<PDFViewport*>(locator.editor->viewport())) {
    pageIndex = viewport->mostVisiblePage();
  }
  // Made before the controller, whose page callback writes to it.
  pageField_ = std::make_shared<ui::TextEditingController>();
  pageField_->setText(std::to_string(pageIndex + 1));
  viewerController_ =
      std::make_shared<PDFViewerController>(locator.editor, locator.destination, [this](int page) {
        if (!mounted()) return;
        pageField_->setText(std::to_string(page + 1));
        selectPageNumberWhileTyping();
      });
}

// A pending close is dropped with the state, so a dialog that went away during the delay is not
// closed a second time.
void PageLocatorState::dispose() { closeTimer_.cancel(); }

void PageLocatorState::onPressed(ui::Offset globalPosition) {
  // The first release wins: another one during the delay would replace the destination and restart
  // the timer.
  if (closing_) return;
  closing_ = true;
  // Taken at once rather than when the timer fires, as the viewer could scroll in between. The
  // closer is fetched now too, so the timer needs no context.
  std::optional<Destination> destination = viewerController_->getDestination(globalPosition);
  closeTimer_ = ui::Timer(PageLocator::kCloseDelay, [close = dialogCloser(context()), destination] {
    // The any holds a std::optional<Destination>, the type showMyDialog is instantiated with; a
    // bare Destination would be a different type inside it.
    close(std::any(destination));
  });
}

ui::KeyEventResult PageLocatorState::onKey(const ui::KeyEvent& event) {
  if (event.type != ui::KeyEventType::down) return ui::KeyEventResult::ignored;
  const bool down = event.logicalKey == ui::LogicalKeyboardKey::arrowDown;
  // Keys other than the up and down arrows are reported as ignored, which leaves them to other
  // handlers.
  if (!down && event.logicalKey != ui::LogicalKeyboardKey::arrowUp) return ui::KeyEventResult::ignored;
  viewerController_->scroll(down ? ui::AxisDirection::down : ui::AxisDirection::up,
                            event.modifiers.meta ? ui::ScrollIncrementType::page : ui::ScrollIncrementType::line);
  return ui::KeyEventResult::handled;
}

// The field counts from 1 and goTo from 0, so "5" goes to index 4. Text that parsePageNumber does
// not accept moves nothing and stays in the field, selected.
void PageLocatorState::submitPageNumber(const std::string& text) {
  // The viewer refuses a page outside the document with a warning.
  if (std::optional<int> number = parsePageNumber(text)) viewerController_->goTo(*number - 1);
  selectPageNumberWhileTyping();
}

// The field keeps the focus after Enter: the number it shows, refused or
// the viewer's new page, is selected as on gaining the focus, so that the
// next number typed replaces it rather than running on from it.
void PageLocatorState::selectPageNumberWhileTyping() {
  // The controller's page callback comes here too, so without the focus test scrolling the viewer
  // would select text in a field the user is not in.
  if (pageFieldFocus_.hasFocus()) pageField_->setValue(ui::selectAllText(pageField_->value()));
}

// The layer over the viewer keeps presses from it (a press would select or
// click in the engine) and answers a release with the close.
ui::WidgetRef PageLocatorState::viewerArea() {
  // The handler holds its own copy of the controller pointer, so it does not reach through this
  // state.
  auto forward = [controller = viewerController_](const ui::PointerEvent& event) {
    controller->handlePointerEvent(event);
  };
  // Presses stop here and releases go to onPressed, however far the pointer moved in between.
  // Moves pass on only with a button held, so plain hovering does not reach the viewer; cancels
  // and signals pass on as they are. The opaque behaviour makes the layer take hits over its whole
  // area.
  ui::WidgetRef layer = ui::Listener({
      .onPointerDown = [](const ui::PointerEvent&) {},
      .onPointerMove =
          [forward](const ui::PointerEvent& event) {
            if (event.buttons != 0) forward(event);
          },
      .onPointerUp = [this](const ui::PointerEvent& event) { onPressed(event.position); },
      .onPointerCancel = forward,
      .onPointerSignal = forward,
      .behavior = ui::HitTestBehavior::opaque,
      .child = ui::InkWell({
          .onTap = [] {},
          .mouseCursor = ui::MouseCursor::precise,
          .hoverColor = ui::Colors::transparent,
          .highlightColor = ui::Colors::transparent,
          .splashColor = kRippleColor,
          .child = ui::SizedBox::expand(),
      }),
  });
  // Later children of a Stack lie above earlier ones, so the layer has to come second to get the
  // pointer before the viewer.
  return ui::Stack({.children = {
                        ui::Positioned::fill(PDFViewer(viewerController_)),
                        ui::Positioned::fill(std::move(layer)),
                    }});
}

ui::WidgetRef PageLocatorState::sidePanel(ui::BuildContext& context) {
  const ThemeEx& ex = ThemeEx::of(context);
  const int pageCount = static_cast<int>(widget().editor->document().pages().size());
  // Closes with an empty optional of the same type a pick uses, so the caller reads both alike. A
  // radius of half the size makes the 24 by 24 button round.
  ui::WidgetRef closeButton = MyIconButton({
      .icon = SVGIcon({.name = "arrow-right-1", .size = 16}),
      .padding = ui::EdgeInsets::zero(),
      .borderRadius = kCloseButtonSize / 2,
      .onPressed = [close = dialogCloser(context)] { close(std::any(std::optional<Destination>())); },
      .constraints = ui::BoxConstraints::tight({kCloseButtonSize, kCloseButtonSize}),
      .debugLabel = "page_locator_close",
  });
  ui::WidgetRef pageBox = ui::Container({
      .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = ex.borderColor, .width = 0.5}),
                                      .borderRadius = ui::BorderRadius::circular(4)},
      .width = kPageBoxWidth,
      .height = kPageBoxHeight,
      .child = ui::Row({
          .mainAxisAlignment = ui::MainAxisAlignment::center,
          .children = {
              ui::SizedBox({.width = kPageFieldWidth,
                            .child = ui::TextField({
                                .controller = pageField_,
                                .focusNode = &pageFieldFocus_,
                                .style = {.color = ex.textColor, .fontSize = 14},
                                .border = false,
                                .contentPadding = ui::EdgeInsets{0, 10, 0, 4},
                                .textAlign = ui::TextAlign::center,
                                .selectAllOnFocus = true,
                                // Enter keeps the focus: a number the viewer refused
                                // is there to correct, and the next one to type.
                                .textInputAction = ui::TextInputAction::none,
                                .cursorColor = ex.textColor,
                                .onSubmitted = [this](const std::string& text) { submitPageNumber(text); },
                            })}),
              ui::Container({.color = ex.borderColor, .width = 0.5, .height = kPageBoxHeight - 12}),
              ui::SizedBox({.width = 8}),
              ui::Text(std::to_string(pageCount), {.style = {.color = ex.secondaryTextColor, .fontSize = 14}}),
          },
      }),
  });
  // The page box is centred in the height left between the close button's row and the 100 kept
  // free at the bottom.
  return ui::SizedBox({.width = PageLocator::kPanelWidth,
                       .child = ui::Column({.children = {
                                                ui::Padding({.padding = ui::EdgeInsets::all(PageLocator::kInset),
                                                             .child = ui::Row({.mainAxisAlignment = ui::MainAxisAlignment::end,
                                                                               .children = {std::move(closeButton)}})}),
                                                ui::Expanded({.child = ui::Center({.child = std::move(pageBox)})}),
                                                ui::SizedBox({.height = kBottomSpace}),
                                            }})});
}

ui::WidgetRef PageLocatorState::build(ui::BuildContext& context) {
  const ThemeEx& ex = ThemeEx::of(context);
  // Asks for the focus at the start, so the arrow keys can scroll the viewer without a click
  // first.
  return ui::Focus({
      .autofocus = true,
      .onKeyEvent = [this](ui::FocusNode&, const ui::KeyEvent& event) { return onKey(event); },
      .debugLabel = "PageLocatorFocus",
      .child = ui::Row({.children = {
                            ui::Expanded({.child = ui::Padding({
                                              .padding = ui::EdgeInsets::all(PageLocator::kInset),
                                              .child = ui::Container({
                                                  .decoration = ui::BoxDecoration{
                                                      .border = ui::Border::all({.color = ex.borderColor, .width = 0.5})},
                                                  .child = viewerArea(),
                                              }),
                                          })}),
                            sidePanel(context),
                        }}),
  });
}

std::unique_ptr<ui::StateBase> PageLocator::createState() const { return std::make_unique<PageLocatorState>(); }

ui::Future<std::optional<Destination>> showPageLocatorDialog(const ui::BuildContext& context,
                                                             std::shared_ptr<Editor> editor,
                                                             std::optional<Destination> destination) {
  ui::Size window;
  // The dialog takes 65% of this box each way, but at least 800 by 600: a box of 2000 by 1200
  // gives 1300 by 780, and one of 1000 by 900 gives 800 by 600.
  if (auto* box = dynamic_cast<ui::RenderBox*>(context.findRenderObject()); box && box->hasSize()) window = box->size();
  MyDialogOptions options{.canAutoFocus = false,
                          .height = std::max(window.height * kWindowShare, kMinimumSize.height),
                          .width = std::max(window.width * kWindowShare, kMinimumSize.width)};
  // The context is a reference and is not used after the co_await, when what it names may be gone.
  // The editor and destination are held by value and moved into the widget.
  ui::Future<std::optional<std::optional<Destination>>> closed =
      showMyDialog<std::optional<Destination>>(PageLocator(std::move(editor), std::move(destination)), context,
                                               std::move(options));
  // The outer optional is empty when the dialog ended without a result, the inner one when the
  // close button was used or the release gave no destination. The caller gets nullopt in either
  // case.
  std::optional<std::optional<Destination>> picked = co_await closed;
  co_return picked ? *picked : std::nullopt;
}

}  // namespace folivra
