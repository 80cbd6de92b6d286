#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "tabs/tab_model.h"

namespace folivra {

class Tracer;

// The tab model's trail in the application's tracer: the page of the
// selected tab, the document opened last and the "Tabs" context.
class ApplicationTabTracer : public TabTracer {
 public:
  explicit ApplicationTabTracer(std::shared_ptr<Tracer> tracer) : tracer_(std::move(tracer)) {}

  void event(const std::string& name) override;
  // The parameters' texts are written as they are, other values as JSON.
  void page(const std::string& path, const nlohmann::json& params) override;
  void setLastPDFDocumentURL(const std::string& url) override;
  void setContext(const std::string& name, const nlohmann::json& context) override;

 private:
  std::shared_ptr<Tracer> tracer_;
};

}  // namespace folivra
