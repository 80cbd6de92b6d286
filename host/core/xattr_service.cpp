/*
 * Answers the window channel's requests to read, write and remove extended attributes. Each
 * handler takes a url and a key from the request and leaves the attributes alone when either is
 * empty. The registered services hold the ExtendedAttributes object by reference, so it must live
 * as long as they can be called.
 */
#include "host/core/xattr_service.h"

#include "host/core/request_members.h"
#include "host/core/window_service.h"
#include "host/os/extended_attributes.h"

namespace gui {

using nlohmann::json;

namespace {

struct Target {
  std::string url;
  std::string key;
  bool empty() const { return url.empty() || key.empty(); }
};

Target ReadTarget(const json& request) { return {StringOr(request, "url"), StringOr(request, "key")}; }

}  // namespace

json GetXAttr(ExtendedAttributes& attributes, const json& request) {
  const Target target = ReadTarget(request);
  // An incomplete target gets {} with no "value", whereas an attribute for which get() yields
  // nothing gets {"value": ""}.
  if (target.empty()) return json::object();
  return {{"value", attributes.get(target.url, target.key).value_or("")}};
}

json SetXAttr(ExtendedAttributes& attributes, const json& request) {
  const Target target = ReadTarget(request);
  const std::string value = StringOr(request, "value");
  // An empty value still goes to set(); it does not turn the request into a removal.
  if (!target.empty()) attributes.set(target.url, target.key, value);
  return json::object();
}

json RemoveXAttr(ExtendedAttributes& attributes, const json& request) {
  const Target target = ReadTarget(request);
  if (!target.empty()) attributes.remove(target.url, target.key);
  return json::object();
}

void AddXAttrServices(ServiceTable& services, ExtendedAttributes& attributes) {
  services.AddImmediate("/File.GetXAttr",
                        [&attributes](const json& request) { return GetXAttr(attributes, request); });
  services.AddImmediate("/File.SetXAttr",
                        [&attributes](const json& request) { return SetXAttr(attributes, request); });
  services.AddImmediate("/File.RemoveXAttr",
                        [&attributes](const json& request) { return RemoveXAttr(attributes, request); });
}

}  // namespace gui
