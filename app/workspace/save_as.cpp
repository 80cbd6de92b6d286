/*
 * Runs Save As as a chain of awaited steps: the panel yields a path, mayReplaceFile decides
 * whether it may be written, and the editor's save gives the result.
 */
#include "workspace/save_as.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/src/logger.h"
#include "controls/file_in_use_alert.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "window.h"
#include "workspace/workspace.h"

namespace folivra {

ui::Future<bool> saveDocumentAs(std::shared_ptr<EditorWorkspace> workspace) {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (!workspace || !window) co_return false;
  const std::string name = workspace->editor().document().fileName();
  std::optional<std::string> proposedName;
  if (!name.empty()) proposedName = name;
  std::vector<std::string> fileTypes{"pdf"};
  std::optional<std::string> path;
  bool panelFailed = false;
  try {
    path = co_await window->showSavePanel(std::move(fileTypes), std::nullopt, proposedName);
  } catch (const std::exception& error) {
    Logger::warn(std::string("[save as] ") + error.what());
    // A catch handler cannot contain co_await, so the failure is only noted here and reported
    // after the block.
    panelFailed = true;
  }
  // Without a panel there is nowhere to save to: say so rather than nothing.
  if (panelFailed) co_await workspace->editor().document().reportSaveFailure();
  // The path is still empty after a cancelled or failed panel; testing it first keeps the
  // dereference valid.
  if (!path || !co_await mayReplaceFile(*path, workspace.get())) co_return false;
  co_return co_await workspace->editor().save(std::move(path));
}

}  // namespace folivra
