/*
 * Turns a saved tab map into a document tab through the caller's factory; an empty URL or an unset
 * withURL gives null and a warning with masked JSON.
 */
#include "tabs/workspace.h"

#include <nlohmann/json.hpp>

#include "base/src/json_util.h"
#include "base/src/logger.h"
#include "base/src/message_text.h"

namespace folivra {

WorkspacePtr workspaceFromJSON(const WorkspaceFactory& factory, const nlohmann::json& map) {
  std::string url = jsonGet<std::string>(map, "url", "");
  if (url.empty() || !factory.withURL) {
    Logger::warn("A saved document tab without a URL is skipped: " + maskedJsonText(map), "Workspace");
    return nullptr;
  }
  return factory.withURL(url, map);
}

}  // namespace folivra
