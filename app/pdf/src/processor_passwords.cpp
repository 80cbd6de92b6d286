#include "pdf/src/processor_passwords.h"

#include <nlohmann/json.hpp>

#include "base/src/channel.h"
#include "pdf/src/processor.h"

namespace folivra {
namespace {

// A wrong password or an unreadable file is an answer here, not a failure
// to report: whoever opens the file reports it.
PostOptions quiet() {
  PostOptions options;
  options.reportFailure = false;
  return options;
}

}  // namespace

ui::Future<bool> ChannelProcessorPasswords::isEncrypted(std::string path) {
  nlohmann::json request = {
      {"_name", "/GetProperties"}, {"url", std::move(path)}, {"password", ""}, {"properties", {"encrypted"}}};
  NativeMessagePtr reply = co_await channel_.post(std::move(request), quiet());
  const nlohmann::json& data = (*reply)["data"];
  if (!data.is_object()) co_return false;
  auto encrypted = data.find("encrypted");
  co_return encrypted != data.end() && encrypted->is_boolean() && encrypted->get<bool>();
}

ui::Future<bool> ChannelProcessorPasswords::verifyPassword(std::string url, std::string password) {
  nlohmann::json request = {{"_name", "/VerifyPassword"}, {"url", std::move(url)}, {"password", std::move(password)}};
  NativeMessagePtr reply = co_await channel_.post(std::move(request), quiet());
  // Only an explicit true verifies: the empty message of a dropped request,
  // a reply without "_success" and one whose "_success" is not a flag say
  // nothing about the password.
  const nlohmann::json& success = (*reply)["_success"];
  co_return success.is_boolean() && success.get<bool>() && reply->success();
}

ui::Future<bool> SharedProcessorPasswords::isEncrypted(std::string path) {
  return Processor::instance().isEncrypted(std::move(path));
}

ui::Future<bool> SharedProcessorPasswords::verifyPassword(std::string url, std::string password) {
  return Processor::instance().verifyPassword(std::move(url), std::move(password));
}

}  // namespace folivra
