/*
 * Decides whether a path may be overwritten by comparing it with the files open tabs show. The
 * checks go from cheap to costly: no tabs, no files shown, an equal spelling, and only then a
 * comparison on disk in the window's file worker. A match leads to an alert, and the answer is
 * false however that alert is closed.
 */
#include "controls/file_in_use_alert.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "base/src/file_util.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "l10n/app_localizations.h"
#include "ui/widgets/basic.h"
#include "window.h"
#include "window_tabs.h"

namespace folivra {

namespace {

bool anySpellsFile(const std::vector<std::string>& files, const std::string& path,
                   bool (*same)(const std::filesystem::path&, const std::filesystem::path&)) {
  return std::ranges::any_of(files, [&](const std::string& file) { return same(file, path); });
}

}  // namespace

// `path` is taken by value because the coroutine needs it after suspending. `writer` is used only
// before the first suspension.
ui::Future<bool> mayReplaceFile(std::string path, const Workspace* writer) {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  WindowTabModel* tabs = window ? window->tabModel() : nullptr;
  if (!tabs) co_return true;
  std::vector<std::string> shown = tabs->filesShown(writer);
  if (shown.empty()) co_return true;
  // The same spelling needs no disk; a link or ".." to the file does.
  if (!anySpellsFile(shown, path, isSameFile)) {
    // The task owns its list and a copy of the path, as it runs apart from this coroutine; `path`
    // itself is still needed for the alert.
    std::function<bool()> asksDisk = [shown = std::move(shown), path] {
      return anySpellsFile(shown, path, isSameFileOnDisk);
    };
    ui::Future<bool> linked = window->fileWorker().run(std::move(asksDisk));
    if (!co_await linked) co_return true;
    // The window may have closed during the wait, so the old pointer must not be used again. The
    // file is known to be shown by now, hence false.
    window = ApplicationWindow::instanceOrNull();
    if (!window) co_return false;
  }
  ui::BuildContext* context = window->rootContext();
  if (!context) co_return false;
  ui::WidgetRef ok = ui::Builder({.builder = [](ui::BuildContext& buttonContext) -> ui::WidgetRef {
    return alertAnswerButton(buttonContext,
                             {.active = true,
                              .debugLabel = "file_in_use_ok",
                              .height = 40,
                              .width = 100,
                              .label = std::string(AppLocalizations::of(buttonContext).ok())},
                             true);
  }});
  const std::string name = std::filesystem::path(path).filename().string();
  // Fixed English, like the program's other file errors.
  ui::Future<std::optional<bool>> closed = showAlertDialog<bool>(
      *context, "file_in_use", "The document \"" + name + "\" is open in a tab.",
      "Close that tab before replacing the file, or choose another name.", {std::move(ok)});
  // Waits only so that the caller resumes after the alert has gone; the button's value is not
  // read.
  co_await closed;
  co_return false;
}

}  // namespace folivra
