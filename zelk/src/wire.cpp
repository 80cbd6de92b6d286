/*
 * Translates between the application's JSON bytes and typed values, in both directions. Incoming
 * bytes become a Message that keeps the whole JSON object as its body, and the typed field readers
 * then pull single values out of such objects, giving nothing when a key is absent or its value
 * has the wrong type. Replies are built from the request they answer, so its name and id must
 * still be at hand, and encode turns the finished object into text. The functions share no mutable
 * state.
 */
#include "wire.h"

#include <cmath>

namespace zelk {

std::optional<Message> Message::parse(std::string_view bytes) {
  // With exceptions off, malformed input yields a discarded value, which is not an object, so the
  // next check rejects it together with arrays and bare scalars.
  Json body = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (!body.is_object()) return std::nullopt;
  auto name = textField(body, "_name");
  if (!name) return std::nullopt;
  Message message;
  message.name = *name;
  if (auto it = body.find("_id"); it != body.end() && it->is_number_integer()) {
    message.id = it->get<int64_t>();
  }
  if (auto handler = textField(body, "_handler"); handler && *handler != "NONE") {
    message.handler = *handler;
  }
  // Moved last: the lookups above read from the local body, and name, id and handler are already
  // copies.
  message.body = std::move(body);
  return message;
}

namespace {

// A request "open" with id 7 gets "_name" "RE:open" and "_to" 7; without an id "_to" is -1.
Json replyHead(const Message& request, bool success) {
  // A request without an integer id gets the inherited "match by name" form.
  return Json{{"_name", "RE:" + request.name},
              {"_to", request.id ? *request.id : int64_t{-1}},
              {"_success", success}};
}

}  // namespace

Json successReply(const Message& request, Json fields) {
  Json reply = replyHead(request, true);
  // A field with the same key as one of the head's replaces it, so a caller's "_success" would
  // win.
  for (auto& [key, value] : fields.items()) reply[key] = std::move(value);
  return reply;
}

Json failureReply(const Message& request, int code, std::string_view error) {
  Json reply = replyHead(request, false);
  reply["_error"] = error;
  reply["_errorCode"] = code;
  return reply;
}

bool isSentMessage(std::string_view name) {
  static constexpr std::string_view kSent[] = {"getPasswordComplete", "viewport",
                                               "/DidChangeView",      "stopScrolling",
                                               "/Paint.Invalidate",   "/SetBrightness",
                                               "/Paint.LinkOverlay",  "/Input",
                                               "/Cursor.Update",      "selectAll",
                                               "/Form.Paste",         "/Form.Undo",
                                               "/Form.Redo",          "/Form.KillFocus",
                                               "/Find.Start",         "/Find.Stop",
                                               "/Find.Select",        "/Form.FocusFirstField"};
  for (const std::string_view sent : kSent) {
    if (sent == name) return true;
  }
  return false;
}

Json event(std::string_view name, Json fields) {
  Json message{{"_name", name}};
  for (auto& [key, value] : fields.items()) message[key] = std::move(value);
  return message;
}

std::optional<double> numberField(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  const double value = it->get<double>();
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int> intField(const Json& object, std::string_view key, int min, int max) {
  const auto value = numberField(object, key);
  // Compared as doubles, so with a range of 0 to 10 the value 4.0 gives 4, while 4.5 and 11 give
  // nothing.
  if (!value || *value < min || *value > max || *value != std::floor(*value)) return std::nullopt;
  return static_cast<int>(*value);
}

std::optional<uint32_t> colourField(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  // Unsigned values are read as such, since one above the int64_t maximum would not fit the signed
  // read below.
  if (it->is_number_unsigned()) {
    const uint64_t v = it->get<uint64_t>();
    return v <= 0xffffffffULL ? std::optional<uint32_t>(static_cast<uint32_t>(v)) : std::nullopt;
  }
  const int64_t v = it->get<int64_t>();
  return v >= 0 && v <= 0xffffffffLL ? std::optional<uint32_t>(static_cast<uint32_t>(v)) : std::nullopt;
}

std::optional<std::string> textField(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<bool> boolField(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::string encode(const Json& message) {
  // Compact, with non-ASCII characters written as they are; the default error handler would throw
  // on invalid UTF-8.
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string pathFromUrl(std::string_view url) {
  constexpr std::string_view kScheme = "file://";
  // A plain path returns here undecoded, so a "%20" in a file's name stays as it is.
  if (url.substr(0, kScheme.size()) != kScheme) return std::string(url);
  std::string_view rest = url.substr(kScheme.size());
  // "file://localhost/x" and "file:///x" both name "/x".
  if (rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // Both digits must be present: "%20" gives 2 * 16 + 0 = 32, a space, while "%2" at the end or
    // "%zz" is copied literally. Decoding happens once, so "%2541" becomes "%41".
    if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
      path += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

}  // namespace zelk
