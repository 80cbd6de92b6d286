/*
 * Registers services by method name and wraps those that answer at once, so that callers find one
 * kind of service whichever way it was added.
 */
#include "host/core/window_service.h"

namespace gui {

using nlohmann::json;

json FailureReply(std::string_view error) { return {{"_success", false}, {"error", error}}; }

// Needs both members: {"_success": false} without "error" does not count.
bool IsFailureReply(const json& reply) {
  const auto success = reply.find("_success");
  return success != reply.end() && *success == false && reply.contains("error");
}

// Adding a method again replaces its earlier service.
void ServiceTable::Add(std::string method, WindowService service) {
  services_.insert_or_assign(std::move(method), std::move(service));
}

void ServiceTable::AddImmediate(std::string method, ImmediateService service) {
  Add(std::move(method), [service = std::move(service)](const json& request, Window&, ReplyMembers reply) {
    reply(service(request));
  });
}

const WindowService* ServiceTable::Find(std::string_view method) const {
  const auto service = services_.find(method);
  return service == services_.end() ? nullptr : &service->second;
}

}  // namespace gui
