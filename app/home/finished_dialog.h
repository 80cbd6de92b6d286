#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/foundation/future.h"
#include "ui/widgets/framework.h"

namespace folivra {

// What the finished dialog offers and how it saves.
struct FinishedDialogArgs {
  std::string message;
  // The results may replace their source files ("Save" besides "Save As...").
  bool canSave = false;
  // The destination asked for is a folder, else one PDF file.
  bool chooseFolder = false;
  // Saves to the destination, or over the sources without one; true only
  // when everything was saved.
  std::function<ui::Future<bool>(std::optional<std::string> destination)> saveImpl;
};

// The dialog at the end of a tool run that offers to save its results.
class FinishedDialog : public ui::StatefulWidget {
 public:
  // Shown when saving did not complete; the tools' texts are fixed English.
  static constexpr std::string_view kSaveFailedMessage = "Some files could not be saved.";
  static constexpr double kWidth = 440;
  static constexpr double kHeight = 260;

  explicit FinishedDialog(FinishedDialogArgs args, ui::Key key = {})
      : ui::StatefulWidget(std::move(key)), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  FinishedDialogArgs args;
};

// Completes with true when something was saved and the dialog closed,
// false on Cancel; a failed save keeps the dialog open.
ui::Future<std::optional<bool>> showFinishedDialog(const ui::BuildContext& context, FinishedDialogArgs args);

}  // namespace folivra
