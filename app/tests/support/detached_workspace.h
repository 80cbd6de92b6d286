#pragma once

#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "pdf/src/editor.h"
#include "workspace/workspace.h"

namespace folivra::testing {

// The environment of a tab with no file attributes behind it: nothing is
// stored for the file, nothing written back, and there is no root view.
inline WorkspaceEnvironment detachedWorkspaceEnvironment(EditorServices services,
                                                         nlohmann::json preferredViewport = nlohmann::json::object()) {
  WorkspaceEnvironment environment;
  environment.editorServices = std::move(services);
  environment.readAttribute = [](std::string, std::string) {
    return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
  };
  environment.writeViewportAttribute = [](std::string, std::string) { return ui::Future<void>::fromValue(); };
  environment.preferredViewport = [preferredViewport] { return preferredViewport; };
  environment.hasRootContext = [] { return false; };
  return environment;
}

}  // namespace folivra::testing
