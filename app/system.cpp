/*
 * Holds the window channel and product facts for the process and sends attribute requests to the
 * host through that channel. setup() must run before a request can be sent, since channel() throws
 * until then. Reading awaits the reply and reduces it to a text or none; writing awaits the reply
 * and ignores its content.
 */
#include "system.h"

#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/src/channel.h"
#include "base/src/json_util.h"

namespace folivra {

using nlohmann::json;

namespace {

std::unique_ptr<System>& theSystem() {
  static std::unique_ptr<System> system;
  return system;
}

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\n\r\f\v") == std::string::npos; }

// Built outside the coroutines, whose braced JSON literals the compiler
// mistranslates.
json getXAttrRequest(const std::string& url, const std::string& key) {
  return json{{"_name", "/File.GetXAttr"}, {"url", url}, {"key", key}};
}

json setXAttrRequest(const std::string& url, const std::string& value) {
  return json{{"_name", "/File.SetXAttr"}, {"url", url}, {"key", System::kViewportAttribute}, {"value", value}};
}

}  // namespace

System& System::instance() {
  auto& system = theSystem();
  if (!system) system = std::make_unique<System>();
  return *system;
}

// References from instance() dangle after this, and the next instance() needs setup() again.
void System::resetForTesting() { theSystem().reset(); }

void System::setup(const json& reply, Channel& channel) {
  // The stored pointer doubles as the mark that setup has run; testing it first leaves the earlier
  // values untouched.
  if (channel_) throw std::logic_error("System has already been initialised");
  channel_ = &channel;
  productIdentifier_ = jsonGet<std::string>(reply, "productIdentifier", "");
  appVersion_ = jsonGet<std::string>(reply, "appVersion", "");
}

Channel& System::channel() const {
  if (!channel_) throw std::logic_error("System is used before it was set up");
  return *channel_;
}

ui::Future<std::optional<std::string>> System::getXAttr(std::string url, std::string key) {
  // Returning before channel() lets a blank url yield none even without setup.
  if (isBlank(url)) co_return std::nullopt;
  NativeMessagePtr reply = co_await channel().send(getXAttrRequest(url, key));
  if (reply->isEmpty() || !reply->success()) co_return std::nullopt;
  const json& value = (*reply)["value"];
  // Null has to be tested first, or it would fail the string check below.
  if (value.is_null()) co_return std::nullopt;
  if (!value.is_string()) throw TypeError("\"value\" of /File.GetXAttr is not a string");
  co_return value.get<std::string>();
}

ui::Future<void> System::setXAttr(std::string url, std::string value) {
  co_await channel().send(setXAttrRequest(url, value));
}

}  // namespace folivra
