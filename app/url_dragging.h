#pragma once

#include <string>
#include <vector>

#include "ui/foundation/change_notifier.h"
#include "ui/painting/geometry.h"
#include "window_commands.h"

namespace folivra {

// The intents of files dragged over the window, which the window object
// handles. Positions are in the window, in logical pixels.
struct DraggingEnteredIntent : Intent {
  explicit DraggingEnteredIntent(ui::Offset position = {}) : position(position) {}
  std::string typeName() const override { return "DraggingEnteredIntent"; }
  ui::Offset position;
};

struct DraggingUpdatedIntent : Intent {
  explicit DraggingUpdatedIntent(ui::Offset position = {}) : position(position) {}
  std::string typeName() const override { return "DraggingUpdatedIntent"; }
  ui::Offset position;
};

struct DraggingExitedIntent : Intent {
  std::string typeName() const override { return "DraggingExitedIntent"; }
};

struct PerformDragOperationIntent : Intent {
  explicit PerformDragOperationIntent(std::vector<std::string> urls = {}) : urls(std::move(urls)) {}
  std::string typeName() const override { return "PerformDragOperationIntent"; }
  std::vector<std::string> urls;
};

// Lives while files are dragged over the window; notifies on each move.
class URLDraggingSession : public ui::ChangeNotifier {};

}  // namespace folivra
