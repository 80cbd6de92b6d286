/*
 * Builds the opening parameters from a URL or an input list; each factory fills one member and
 * leaves the other unset, and files and toString ask for the URL first.
 */
#include "pdf/src/document_initial_params.h"

#include <nlohmann/json.hpp>

namespace folivra {

DocumentInitialParams DocumentInitialParams::fromURI(URI uri) {
  DocumentInitialParams params;
  params.uri_ = std::move(uri);
  return params;
}

DocumentInitialParams DocumentInitialParams::fromNewDocumentInput(const nlohmann::json& inputs) {
  DocumentInitialParams params;
  // Any other JSON value counts as the empty list.
  params.inputs_ = std::make_shared<const nlohmann::json>(inputs.is_array() ? inputs : nlohmann::json::array());
  return params;
}

std::vector<std::string> DocumentInitialParams::files() const {
  if (uri_) return {uri_->url};
  std::vector<std::string> files;
  for (const nlohmann::json& item : inputs_ ? *inputs_ : nlohmann::json::array()) {
    // An item that is no object gets end() and is skipped.
    const auto url = item.is_object() ? item.find("url") : item.end();
    if (url != item.end() && url->is_string()) files.push_back(url->get<std::string>());
  }
  return files;
}

std::string DocumentInitialParams::toString() const {
  if (uri_) return uri_->url;
  if (inputs_) return inputs_->dump();
  return "<empty>";
}

}  // namespace folivra
