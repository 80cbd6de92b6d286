/*
 * Lays out the about box and opens it over the window. showAboutAppDialog looks up the window's
 * root context and passes an AboutAppDialog to showMyDialog, with the size taken from the class
 * constants. build then reads texts and colours from its own context and stacks the rows in one
 * column. The button closes the dialog through a closer taken from that same context. The widget
 * keeps no state of its own, and no caller waits for the dialog's end.
 */
#include "about_dialog.h"

#include <string>

#include "base/src/open_url.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "l10n/app_localizations.h"
#include "system.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"
#include "window.h"

namespace folivra {

// Only the title and the button label come from the localized texts; the product name, company and
// domain are shown the same in every language.
ui::WidgetRef AboutAppDialog::build(ui::BuildContext& context) const {
  const AppLocalizations& texts = AppLocalizations::of(context);
  const ThemeEx& ex = ThemeEx::of(context);
  const ui::Color accent = ui::Theme::of(context).colorScheme.secondary;
  // Taken while the context is at hand. The button's callback holds its own copy, so it does not
  // need the context when it is pressed later.
  auto close = dialogCloser(context);
  // The five gaps add up to 24 + 6 + 20 + 6 + 24 = 80. With 36 of vertical padding and the 32 high
  // button that takes 148 of the 290 in kHeight, leaving 142 for five lines of text, so a new row
  // means checking kHeight too.
  const auto gap = [](double height) { return ui::SizedBox({.height = height}); };
  // The column is only as tall as its rows, and the alignment puts it at the top, so spare height
  // gathers below the button.
  return ui::Align(
      {
          .alignment = ui::Alignment::topCenter(),
          .child =
              ui::Padding(
                  {
                      .padding = ui::EdgeInsets{.left = 24, .top = 20, .right = 24, .bottom = 16},
                      .child =
                          ui::Column(
                              {
                                  .mainAxisSize = ui::MainAxisSize::min,
                                  .children =
                                      {
                                          ui::Text(
                                              withAppName(texts.aboutApp()),
                                              {.style =
                                                   {.fontSize = 15, .fontWeight = ui::FontWeight::w600}}),
                                          gap(24),
                                          ui::Text(
                                              "Folivra", {.style = {.fontSize = 22,
                                                                    .fontWeight = ui::FontWeight::w600}}),
                                          gap(6),
                                          ui::Text(
                                              System::instance().appVersion(),
                                              {.style = {.color = ex.secondaryTextColor, .fontSize = 13}}),
                                          gap(20),
                                          ui::Text(std::string(kMakerCompanyName),
                                                   {.style =
                                                        {.color = ex.secondaryTextColor, .fontSize = 13}}),
                                          gap(6),
                                          ui::MouseRegion(
                                              {
                                                  .cursor = ui::MouseCursor::click,
                                                  .child =
                                                      ui::GestureDetector(
                                                          {
                                                              .onTap =
                                                                  [] {
                                                                    // The constant is a bare domain, as the row displays
                                                                    // it, so the scheme is added here. A constant that
                                                                    // already held a scheme would end up with two.
                                                                    openURL("https://" +
                                                                            std::string(kMakerWebDomain));
                                                                  },
                                                              .behavior = ui::HitTestBehavior::opaque,
                                                              .child =
                                                                  ui::Text(
                                                                      std::
                                                                          string(kMakerWebDomain),
                                                                      {.style =
                                                                           {.color = accent, .fontSize = 13}}),
                                                          }),
                                              }),
                                          gap(24),
                                          MyButton({.onPressed = [close] { close({}); },
                                                    .debugLabel = "about_close",
                                                    .height = 32,
                                                    .width = 100,
                                                    .label = std::string(texts.close())}),
                                      },
                              }),
                  }),
      });
}

void showAboutAppDialog() {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  // WindowLayoutState sets this context when it builds and clears it when disposed, so it is null
  // before the first build and after the layout is gone, even while the window exists.
  ui::BuildContext* root = window ? window->rootContext() : nullptr;
  if (!root) return;
  // The dialog yields no value, hence std::monostate and the empty close({}) in build; this
  // function returns without waiting for the box to close.
  ui::unawaited(
      showMyDialog<std::monostate>(
          std::make_shared<AboutAppDialog>(), *root,
          {.canAutoFocus = false, .height = AboutAppDialog::kHeight, .width = AboutAppDialog::kWidth}),
      "showAboutAppDialog");
}

}  // namespace folivra
