#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ui/foundation/future.h"

namespace ui {
class BuildContext;
}

namespace folivra {

// What a batch task is to leave at its output path.
enum class TaskOutputKind {
  // One file with something in it; a reserved, still empty name does not count.
  file,
  // A folder holding at least one file.
  folder,
};

// Shown when the engine gives no reason of its own.
inline constexpr std::string_view kTaskFailedText = "The task did not produce its result.";

// Why a finished task's result cannot be offered, or none when it can: the
// engine must report success and the output must hold the result. Reads the
// disk: call it off the loop thread.
std::optional<std::string> finishedTaskFailure(const nlohmann::json& result, const std::filesystem::path& output,
                                               TaskOutputKind kind);

// The engine's reason, or the fixed text when it gave none.
std::string taskFailureText(std::string_view engineText);

// The alert "Error" with `text` and an OK button; completes when it closes.
ui::Future<void> showTaskFailedAlert(const ui::BuildContext& context, std::string text);

}  // namespace folivra
