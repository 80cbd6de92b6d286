/*
 * Shows the dialog that offers to save a tool's results. Save goes straight to doSave() without a
 * destination, while Save As first asks for one in a system panel; both end in the saveImpl the
 * caller passed in. Its answer decides whether the dialog closes or shows the failure text and
 * lets the user try again. saving_ and failed_ are the state that build() draws from.
 */
#include "home/finished_dialog.h"

#include "controls/dialog.h"
#include "home/home_blocks.h"
#include "l10n/app_localizations.h"
#include "theme.h"
#include "ui/material/progress_indicator.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/state_coroutine.h"
#include "window.h"

namespace folivra {

namespace {

constexpr std::string_view kPanelFailed = "The destination panel failed";
constexpr std::string_view kSaveFailed = "Saving the results failed";

// Outside the coroutines: a literal inside their handlers trips the compiler.
void warnFailure(std::string_view what, const std::exception& error) {
  Logger::warn(std::string(what) + ": " + error.what());
}

std::vector<std::string> pdfFileTypes() { return {"pdf"}; }

class FinishedDialogState : public ui::State<FinishedDialog> {
 public:
  ui::WidgetRef build(ui::BuildContext& context) override {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const FinishedDialogArgs& args = widget().args;
    ui::Widgets column{ui::Spacer(),
                       ui::Text(saving_ ? std::string(texts.saving()) : args.message,
                                {.style = {.color = Greys::g700, .fontSize = 16}, .textAlign = ui::TextAlign::center})};
    if (failed_) {
      column.push_back(ui::SizedBox({.height = 8}));
      column.push_back(ui::Text(std::string(FinishedDialog::kSaveFailedMessage),
                                {.style = {.color = MyThemeManager::kError, .fontSize = 14}}));
    }
    column.push_back(ui::Spacer());
    // The buttons give way to the progress circle, so no second save and no cancel can start while
    // one is under way.
    if (saving_) {
      column.push_back(ui::SizedBox({.width = 40, .height = 40, .child = ui::CircularProgressIndicator({})}));
    } else {
      // With canSave there are three buttons. Without it the plain Save is hidden and the active
      // button takes over its label, yet it still asks for a destination.
      column.push_back(ui::Row({
          .mainAxisAlignment = ui::MainAxisAlignment::center,
          .children = {HomeButton({.label = std::string(texts.cancel()), .onPressed = [this] { close(false); }}),
                       HomeButton({.label = std::string(texts.save()),
                                   .visible = args.canSave,
                                   .onPressed = [this] { ui::unawaited(doSave(std::nullopt)); }}),
                       HomeButton({.label = std::string(args.canSave ? texts.saveAs() : texts.save()),
                                   .active = true,
                                   .onPressed = [this] { ui::unawaited(onSaveAsPressed()); }})},
      }));
    }
    column.push_back(ui::SizedBox({.height = 24}));
    return ui::Padding({.padding = ui::EdgeInsets::symmetric(24, 0),
                        .child = ui::Column({.children = std::move(column)})});
  }

 private:
  void close(bool saved) { dialogCloser(context())(saved); }

  ui::Future<void> onSaveAsPressed() {
    ApplicationWindow& window = ApplicationWindow::instance();
    std::optional<std::string> destination;
    try {
      if (widget().args.chooseFolder) {
        OpenPanelOptions folders{.allowsMultipleSelection = false, .canChooseDirectories = true, .canChooseFiles = false};
        std::vector<std::string> chosen = co_await window.showOpenPanel(std::move(folders));
        // An empty choice means the panel was dismissed, and the destination stays unset.
        if (!chosen.empty()) destination = chosen.front();
      } else {
        destination = co_await window.showSavePanel(pdfFileTypes());
      }
    } catch (const std::exception& error) {
      // A failed panel is logged and then treated like a dismissed one.
      warnFailure(kPanelFailed, error);
    }
    // Without a destination this must stop here: doSave() would take the missing value as the
    // order to save over the sources.
    if (!destination || !mounted()) co_return;
    co_await doSave(std::move(destination));
  }

  ui::Future<void> doSave(std::optional<std::string> destination) {
    // Also clears the failure text of an earlier try.
    setState([&] {
      saving_ = true;
      failed_ = false;
    });
    bool saved = false;
    try {
      saved = co_await widget().args.saveImpl(destination);
    } catch (const std::exception& error) {
      // saved is still false here, so an exception takes the same way as a save that returned
      // false.
      warnFailure(kSaveFailed, error);
    }
    if (!mounted()) co_return;
    if (!saved) {
      // The list stays: the user may try another destination or cancel.
      setState([&] {
        saving_ = false;
        failed_ = true;
      });
      co_return;
    }
    close(true);
    // The destination belongs to the coroutine, so it can still be used once the dialog has
    // closed. A save over the sources has none and opens no viewer.
    if (destination) {
      if (ApplicationWindow* window = ApplicationWindow::instanceOrNull()) window->showFileViewer(*destination);
    }
  }

  bool saving_ = false;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ui::StateBase> FinishedDialog::createState() const { return std::make_unique<FinishedDialogState>(); }

ui::Future<std::optional<bool>> showFinishedDialog(const ui::BuildContext& context, FinishedDialogArgs args) {
  // A click beside the dialog does not close it, so unsaved results are not dropped by accident.
  return showMyDialog<bool>(std::make_shared<FinishedDialog>(std::move(args)), context,
                            {.barrierDismissible = false, .height = FinishedDialog::kHeight, .width = FinishedDialog::kWidth});
}

}  // namespace folivra
