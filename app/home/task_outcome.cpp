/*
 * Decides whether a finished batch task left a usable result, and shows the alert when it did not.
 * The engine's own report is checked first and the disk second, so a reported failure costs no
 * disk read. Either check yields a text ready to show; no value means success.
 */
#include "home/task_outcome.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "base/src/file_util.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "l10n/app_localizations.h"
#include "ui/widgets/basic.h"

namespace folivra {

namespace fs = std::filesystem;

namespace {

// Looks only at the folder's direct entries, so one holding nothing but subfolders counts as
// empty. With the error_code overloads, a missing or unreadable folder gives false instead of
// throwing.
bool holdsAnyFile(const fs::path& output) {
  std::error_code error;
  if (!fs::is_directory(output, error)) return false;
  for (fs::directory_iterator entry(output, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code ignored;
    if (entry->is_regular_file(ignored)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> finishedTaskFailure(const nlohmann::json& result, const fs::path& output,
                                               TaskOutputKind kind) {
  auto success = result.find("_success");
  // A missing flag is a failure, and so is a value other than the boolean true, such as the string
  // "true".
  if (success == result.end() || *success != true) {
    auto error = result.find("_error");
    // get<std::string> throws on another JSON type, so a non-string reason becomes "" and ends as
    // the fixed text.
    return taskFailureText(error != result.end() && error->is_string() ? error->get<std::string>() : "");
  }
  bool written = kind == TaskOutputKind::file ? holdsWrittenFile(output) : holdsAnyFile(output);
  if (!written) return std::string(kTaskFailedText);
  return std::nullopt;
}

std::string taskFailureText(std::string_view engineText) {
  return engineText.empty() ? std::string(kTaskFailedText) : std::string(engineText);
}

ui::Future<void> showTaskFailedAlert(const ui::BuildContext& context, std::string text) {
  ui::WidgetRef ok = ui::Builder({.builder = [](ui::BuildContext& context) -> ui::WidgetRef {
    return alertAnswerButton(context,
                             {.active = true,
                              .debugLabel = "task_failed_ok",
                              .label = std::string(AppLocalizations::of(context).ok())},
                             true);
  }});
  // Fixed English, like the tools' other fixed texts.
  ui::Future<std::optional<bool>> closed =
      showAlertDialog<bool>(context, "task_failed", "Error", std::move(text), {std::move(ok)});
  co_await closed;
}

}  // namespace folivra
