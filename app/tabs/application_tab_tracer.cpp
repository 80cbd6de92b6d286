/*
 * Forwards the tab model's events to the shared tracer, flattening page parameters from a JSON
 * object into pairs of key and optional text.
 */
#include "tabs/application_tab_tracer.h"

#include <nlohmann/json.hpp>

#include "trace/tracer.h"

namespace folivra {

void ApplicationTabTracer::event(const std::string& name) { tracer_->fireEvent(name); }

void ApplicationTabTracer::page(const std::string& path, const nlohmann::json& params) {
  if (!params.is_object() || params.empty()) return tracer_->setPage(path);
  TraceParams pairs;
  for (const auto& [key, value] : params.items()) {
    if (value.is_null()) {
      pairs.emplace_back(key, std::nullopt);
    } else {
      // dump() would put quotes around a string, so strings are taken directly; the number 3
      // becomes the text 3 and a boolean becomes true or false.
      pairs.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
    }
  }
  tracer_->setPage(path, pairs);
}

void ApplicationTabTracer::setLastPDFDocumentURL(const std::string& url) { tracer_->setLastPDFDocumentURL(url); }

void ApplicationTabTracer::setContext(const std::string& name, const nlohmann::json& context) {
  tracer_->setContexts(name, context);
}

}  // namespace folivra
