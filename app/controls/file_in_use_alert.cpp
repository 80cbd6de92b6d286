#include "controls/file_in_use_alert.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "controls/buttons.h"
#include "controls/dialog.h"
#include "l10n/app_localizations.h"
#include "ui/widgets/basic.h"
#include "window.h"
#include "window_tabs.h"

namespace folivra {

ui::Future<bool> mayReplaceFile(std::string path, const Workspace* writer) {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  WindowTabModel* tabs = window ? window->tabModel() : nullptr;
  if (!tabs || !tabs->showsFile(path, writer)) co_return true;
  ui::BuildContext* context = window->rootContext();
  if (!context) co_return false;
  ui::WidgetRef ok = ui::Builder({.builder = [](ui::BuildContext& buttonContext) -> ui::WidgetRef {
    return MyButton({.onPressed = [close = dialogCloser(buttonContext)] { close(true); },
                     .active = true,
                     .debugLabel = "file_in_use_ok",
                     .height = 40,
                     .width = 100,
                     .label = std::string(AppLocalizations::of(buttonContext).ok())});
  }});
  const std::string name = std::filesystem::path(path).filename().string();
  // Fixed English, like the program's other file errors.
  ui::Future<std::optional<bool>> closed =
      showAlertDialog<bool>(*context, "file_in_use", "The document \"" + name + "\" is open in a tab.",
                            "Close that tab before replacing the file, or choose another name.", {std::move(ok)});
  co_await closed;
  co_return false;
}

}  // namespace folivra
