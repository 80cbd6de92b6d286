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
  params.inputs_ = std::make_shared<const nlohmann::json>(inputs.is_array() ? inputs : nlohmann::json::array());
  return params;
}

std::string DocumentInitialParams::toString() const {
  if (uri_) return uri_->url;
  if (inputs_) return inputs_->dump();
  return "<empty>";
}

}  // namespace folivra
