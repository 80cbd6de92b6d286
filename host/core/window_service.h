#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace gui {

class Window;

// Completes a request with the members of its reply ({} when there is nothing to say).
using ReplyMembers = std::function<void(nlohmann::json members)>;

// A native service behind one method of the window channel. It reads the
// request's members before it returns (a malformed request throws the JSON
// library's error) and answers at once, or later when it waits for the user.
// It fails by throwing any other exception, or by answering FailureReply().
using WindowService = std::function<void(const nlohmann::json& request, Window& window, ReplyMembers reply)>;

// A service that answers at once with the members it returns.
using ImmediateService = std::function<nlohmann::json(const nlohmann::json& request)>;

// {"_success": false, "error": text}: how a failing service answers.
nlohmann::json FailureReply(std::string_view error);
bool IsFailureReply(const nlohmann::json& reply);

// The services that the host's parts provide, by method name.
class ServiceTable {
 public:
  void Add(std::string method, WindowService service);
  void AddImmediate(std::string method, ImmediateService service);
  // Null when no part of the host provides the method.
  const WindowService* Find(std::string_view method) const;

 private:
  std::map<std::string, WindowService, std::less<>> services_;
};

}  // namespace gui
