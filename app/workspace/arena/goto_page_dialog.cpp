/*
 * Shows a small dialog that takes a page number counted from 1 and passes the viewport an index
 * counted from 0. The Go button and the field's submit both lead to submitPageIndex(), which
 * parses the text, moves the view and closes, in that order; the close button only closes. The
 * viewport is looked up at each use rather than stored, and each use copes with there being none.
 * The text lives in a controller that the state creates once and shares with the field.
 */
#include "workspace/arena/goto_page_dialog.h"

#include <optional>
#include <string>
#include <utility>

#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "l10n/app_localizations.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/viewport.h"
#include "theme.h"
#include "ui/services/text_editing_operations.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/text_editing_controller.h"
#include "ui/widgets/text_field.h"
#include "workspace/arena/page_number_text.h"

namespace folivra {

namespace {

// Used for the header's padding, the box's padding and the gap above the button, so changing it
// moves all three.
constexpr double kInset = 16;
constexpr double kFieldWidth = 64;

}  // namespace

void GotoPageDialogState::initState() {
  pageField_ = std::make_shared<ui::TextEditingController>();
  // The page most in view, selected, so that typing replaces it.
  if (PDFViewport* viewport = pdfViewportOf(*widget().editor)) {
    // Page indexes count from 0, so index 4 is shown as "5"; submitPageIndex() takes the 1 off
    // again. Without a viewport the field starts empty.
    pageField_->setText(std::to_string(viewport->mostVisiblePage() + 1));
    // Has to follow setText(), because the selection is worked out from the text now in the field.
    pageField_->setValue(ui::selectAllText(pageField_->value()));
  }
}

int GotoPageDialogState::pageCount() const {
  // Feeds only the "/ 12" style label beside the field; submitPageIndex() does not check the
  // number against it.
  return static_cast<int>(widget().editor->document().pages().size());
}

void GotoPageDialogState::submitPageIndex() {
  // Returning here, before the closer is called, is what keeps the dialog open. The text "12" goes
  // on as goToPage(11).
  std::optional<int> number = parsePageNumber(pageField_->text());
  if (!number) return;
  // The viewport turns away a page outside the document with a warning.
  if (PDFViewport* viewport = pdfViewportOf(*widget().editor)) viewport->goToPage(*number - 1);
  // Reached whether or not there was a viewport to move. The empty result says nothing about where
  // the view went.
  dialogCloser(context())({});
}

ui::WidgetRef GotoPageDialogState::header(ui::BuildContext& context) {
  // The closer is obtained while building and stored in the handler, so the press needs no
  // context.
  return ui::Padding({.padding = ui::EdgeInsets::all(kInset),
                      .child = ui::Row({.mainAxisAlignment = ui::MainAxisAlignment::end,
                                        .children = {MyIconButton({
                                            .icon = SVGIcon({.name = "arrow-right-1", .size = 16}),
                                            .padding = ui::EdgeInsets::zero(),
                                            .borderRadius = 12,
                                            .onPressed = [close = dialogCloser(context)] { close({}); },
                                            .constraints = ui::BoxConstraints::tight({24, 24}),
                                            .debugLabel = "goto_page_close",
                                        })}})});
}

ui::WidgetRef GotoPageDialogState::editField(ui::BuildContext& context) {
  // The field draws no colour of its own: the text takes the theme's, so
  // that it reads on the dark dialog too.
  const ThemeEx& ex = ThemeEx::of(context);
  // Autofocus makes the selection from initState() useful, as keys typed right after opening land
  // in the field. The submit handler ignores its argument because submitPageIndex() reads the same
  // text from the controller.
  return ui::SizedBox({.width = kFieldWidth,
                       .child = ui::TextField({
                           .controller = pageField_,
                           .style = {.color = ex.textColor, .fontSize = 16},
                           .dense = true,
                           .textAlign = ui::TextAlign::center,
                           .autofocus = true,
                           .cursorColor = ex.textColor,
                           .onSubmitted = [this](const std::string&) { submitPageIndex(); },
                       })});
}

ui::WidgetRef GotoPageDialogState::buttonArea(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  // The button stays active whatever the field holds; with text that is no number a press simply
  // has no effect.
  return ui::Center({.child = MyButton({.onPressed = [this] { submitPageIndex(); },
                                        .active = true,
                                        .debugLabel = "goto_page_go",
                                        .label = std::string(texts.go())})});
}

ui::WidgetRef GotoPageDialogState::build(ui::BuildContext& context) {
  const ThemeEx& ex = ThemeEx::of(context);
  // The minimum main axis sizes make the box wrap its contents instead of filling the dialog.
  ui::WidgetRef box = ui::Container({
      .padding = ui::EdgeInsets::all(kInset),
      .decoration = ui::BoxDecoration{.color = ex.panelColor,
                                      .border = ui::Border::all({.color = ex.borderColor, .width = 0.5}),
                                      .borderRadius = ui::BorderRadius::circular(8)},
      .child = ui::Column({
          .mainAxisSize = ui::MainAxisSize::min,
          .children = {
              ui::Row({.mainAxisSize = ui::MainAxisSize::min,
                       .children = {editField(context), ui::SizedBox({.width = 8}),
                                    ui::Text("/ " + std::to_string(pageCount()),
                                             {.style = {.color = ex.secondaryTextColor, .fontSize = 16}})}}),
              ui::SizedBox({.height = kInset}),
              buttonArea(context),
          },
      }),
  });
  // Answering `ignored` leaves every key to the other handlers. The header takes 16 + 24 + 16 = 56
  // in height and the spacer below takes 40, so in a column of 300 the box is centred in the
  // remaining 204.
  return ui::Focus({
      .onKeyEvent = [](ui::FocusNode&, const ui::KeyEvent&) { return ui::KeyEventResult::ignored; },
      .debugLabel = "GotoPageDialogFocus",
      .child = ui::Column({.children = {
                               header(context),
                               ui::Expanded({.child = ui::Center({.child = std::move(box)})}),
                               ui::SizedBox({.height = 40}),
                           }}),
  });
}

std::unique_ptr<ui::StateBase> GotoPageDialog::createState() const { return std::make_unique<GotoPageDialogState>(); }

ui::Future<void> showGotoPageDialogDialog(const ui::BuildContext& context, std::shared_ptr<Editor> editor) {
  // Built before the wait: temporaries inside a co_await expression do not
  // live long enough with every compiler.
  MyDialogOptions options{.canAutoFocus = false, .height = GotoPageDialog::kHeight, .width = GotoPageDialog::kWidth};
  // The widget takes over this reference to the editor and so keeps it alive while the dialog
  // shows. The context is not used after the wait, and the dialog's result is dropped, so callers
  // learn only that it has closed.
  ui::Future<std::optional<bool>> closed = showMyDialog<bool>(GotoPageDialog(std::move(editor)), context, std::move(options));
  co_await closed;
}

}  // namespace folivra
