#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "pdf/src/uri.h"

namespace folivra {

// How a document opens: an existing file, or a new document the engine
// makes from a list of input items ({"format", "url" or "data"}). Exactly one
// of the two is set.
class DocumentInitialParams {
 public:
  static DocumentInitialParams fromURI(URI uri);
  // `inputs` must be a JSON list; the empty list makes an empty document.
  static DocumentInitialParams fromNewDocumentInput(const nlohmann::json& inputs);

  const std::optional<URI>& uri() const { return uri_; }
  // Null for a file.
  const nlohmann::json* newDocumentInput() const { return inputs_.get(); }

  // The files the document is read from: the URL's, else the file of every
  // input item that names one ("url"), in order.
  std::vector<std::string> files() const;

  // The URL, else the input list's text, else "<empty>".
  std::string toString() const;

 private:
  std::optional<URI> uri_;
  std::shared_ptr<const nlohmann::json> inputs_;
};

}  // namespace folivra
